/*
 * Builds a GtkMenuBar from the menu model, wiring each item's activate signal to the MenuActions
 * held by the bar. Items that have an accelerator are recorded so the window's key handler can
 * fire them through activate_accelerator. The handlers hold only a weak pointer to the actions, so
 * an activation that arrives after the bar is gone does nothing.
 */
#include "shell/gtk/menu_bar.h"

namespace shell::gtk {
namespace {

template <typename Callback>
void connect_activate(GtkWidget* item, Callback callback) {
    // The callback lives on the heap for as long as the connection lasts, and the destroy notify
    // frees it when the handler goes. The unary plus turns the captureless lambda into the plain
    // function pointer that G_CALLBACK needs.
    auto* heap_callback = new Callback(std::move(callback));
    g_signal_connect_data(
        item, "activate",
        G_CALLBACK(+[](GtkMenuItem*, gpointer data) { (*static_cast<Callback*>(data))(); }),
        heap_callback, [](gpointer data, GClosure*) { delete static_cast<Callback*>(data); },
        static_cast<GConnectFlags>(0));
}

}  // namespace

std::string without_mnemonic_marks(const std::string& text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            result += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '&') {
            result += '&';
            ++i;
        }
    }
    return result;
}

std::unique_ptr<NativeMenuBar> NativeMenuBar::build(const MenuBar& model, MenuActions actions) {
    std::unique_ptr<NativeMenuBar> menu(new NativeMenuBar());
    menu->actions_ = std::make_shared<MenuActions>(std::move(actions));
    // g_object_ref_sink turns the new bar's floating reference into one the bar owns; the titles
    // and submenus belong to the containers they are appended to.
    menu->bar_ = GObjectRef<GtkWidget>::adopt(GTK_WIDGET(g_object_ref_sink(gtk_menu_bar_new())));
    for (const auto& submenu : model.submenus) {
        GtkWidget* title = gtk_menu_item_new_with_label(without_mnemonic_marks(submenu.title).c_str());
        GtkWidget* items = gtk_menu_new();
        for (const auto& item : submenu.items) gtk_menu_shell_append(GTK_MENU_SHELL(items), menu->build_item(item));
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), items);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu->bar_.get()), title);
    }
    gtk_widget_show_all(menu->bar_.get());
    return menu;
}

NativeMenuBar::~NativeMenuBar() {
    // Out of whatever holds it; the reference of our own is dropped after.
    if (bar_) gtk_widget_destroy(bar_.get());
}

GtkWidget* NativeMenuBar::build_item(const MenuItem& item) {
    if (item.kind == MenuItem::Kind::separator) return gtk_separator_menu_item_new();

    const bool predefined = item.kind == MenuItem::Kind::predefined;
    // A predefined item keeps its own text when it has some, but its accelerator always comes from
    // predefined_accelerator.
    const std::string text = predefined && item.text.empty() ? predefined_text(item.predefined) : item.text;
    const std::string accelerator_text = predefined ? predefined_accelerator(item.predefined) : item.accelerator;

    GtkWidget* widget = gtk_menu_item_new_with_label(without_mnemonic_marks(text).c_str());
    gtk_widget_set_sensitive(widget, item.enabled);
    if (auto accelerator = parse_accelerator(accelerator_text)) {
        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(widget))), accelerator->key,
                                  accelerator->modifiers);
        shortcuts_.push_back({*accelerator, widget});
    }
    std::weak_ptr<MenuActions> actions = actions_;
    if (predefined) {
        connect_activate(widget, [actions, item] {
            if (auto live = actions.lock(); live && live->predefined) live->predefined(item);
        });
    } else {
        connect_activate(widget, [actions, id = item.id] {
            if (auto live = actions.lock(); live && live->custom) live->custom(id);
        });
    }
    return widget;
}

bool NativeMenuBar::activate_accelerator(const GdkEventKey& event) const {
    const auto pressed = accelerator_of(event);
    for (const auto& shortcut : shortcuts_) {
        // The first enabled match wins; a disabled item is skipped, so another item with the same
        // accelerator can still fire.
        if (shortcut.accelerator == pressed && gtk_widget_is_sensitive(shortcut.item)) {
            gtk_menu_item_activate(GTK_MENU_ITEM(shortcut.item));
            return true;
        }
    }
    return false;
}

}  // namespace shell::gtk
