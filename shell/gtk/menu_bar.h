#pragma once
// The application menu as a GtkMenuBar. Accelerators are shown as text only: no accelerator group
// is attached, so GTK never fires them before the web view sees a key; the window's key handler
// activates them itself while the window, not the web view, has the keyboard.
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/core/menu.h"
#include "shell/gtk/accelerator.h"
#include "shell/gtk/gobject_ref.h"

namespace shell::gtk {

struct MenuActions {
    std::function<void(const std::string& id)> custom;
    std::function<void(const MenuItem& item)> predefined;
};

class NativeMenuBar {
public:
    static std::unique_ptr<NativeMenuBar> build(const MenuBar& model, MenuActions actions);
    NativeMenuBar(const NativeMenuBar&) = delete;
    NativeMenuBar& operator=(const NativeMenuBar&) = delete;
    ~NativeMenuBar();

    GtkWidget* widget() const { return bar_.get(); }
    // Activates the enabled item whose accelerator the key press spells; false when none does.
    bool activate_accelerator(const GdkEventKey& event) const;

private:
    struct Shortcut {
        Accelerator accelerator;
        GtkWidget* item;
    };
    NativeMenuBar() = default;
    GtkWidget* build_item(const MenuItem& item);

    GObjectRef<GtkWidget> bar_;
    std::shared_ptr<MenuActions> actions_;
    std::vector<Shortcut> shortcuts_;
};

// Menu texts mark a mnemonic with "&" ("&&" for a literal "&"); the application's items use none.
std::string without_mnemonic_marks(const std::string& text);

}  // namespace shell::gtk
