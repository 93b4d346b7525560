#pragma once
// The application menu as data; the front end turns it into native menus.
#include <string>
#include <vector>

namespace shell {

enum class PredefinedItem { undo, redo, cut, copy, paste, select_all, minimize, close_window, quit, about };

struct AboutMetadata {
    std::string name;
    std::string version;
};

struct MenuItem {
    enum class Kind { custom, predefined, separator };
    Kind kind{Kind::custom};
    std::string text;         // custom items; the predefined About's given text
    std::string id;           // custom items' identity in menu events
    std::string accelerator;  // "CmdOrCtrl+N", empty for none
    bool enabled{true};
    PredefinedItem predefined{PredefinedItem::quit};
    AboutMetadata about;      // the About item only

    static MenuItem custom(std::string text, std::string id, std::string accelerator = {}) {
        MenuItem item;
        item.text = std::move(text);
        item.id = std::move(id);
        item.accelerator = std::move(accelerator);
        return item;
    }
    static MenuItem of(PredefinedItem which) {
        MenuItem item;
        item.kind = Kind::predefined;
        item.predefined = which;
        return item;
    }
    static MenuItem separator() {
        MenuItem item;
        item.kind = Kind::separator;
        return item;
    }
};

struct Submenu {
    std::string title;
    std::vector<MenuItem> items;
};

struct MenuBar {
    std::vector<Submenu> submenus;
};

struct MenuEvent {
    std::string id;
};

// The texts and accelerators the desktop toolkit gives the predefined items.
std::string predefined_text(PredefinedItem which);
std::string predefined_accelerator(PredefinedItem which);

}  // namespace shell
