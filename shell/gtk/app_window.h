#pragma once
// One top-level window: a GtkWindow holding the menu bar (once installed) above the web view. It
// turns GTK's window events into the application's window-state events and keeps keys typed into
// the web view away from the menu's accelerators.
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>

#include "shell/core/shell.h"
#include "shell/gtk/menu_bar.h"
#include "shell/gtk/native_window.h"
#include "shell/gtk/web_view.h"

namespace shell::gtk {

struct WindowHooks {
    std::function<void()> close_requested;  // after the application has been told
    std::function<void()> quit;
    std::function<void(const std::string& id)> menu_clicked;
};

class AppWindow {
public:
    static Result<std::unique_ptr<AppWindow>> create(Application& app, MainThreadCalls& calls,
                                                     const WindowConfig& config, const AutomationOptions& automation,
                                                     WindowHooks hooks);
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;
    ~AppWindow();

    const std::string& label() const { return label_; }
    GtkWindow* gtk_window() const { return window_; }
    GtkNativeWindow& native() { return *native_; }
    WebViewHost& web_view() { return *web_view_; }

    // Starts loading the interface; the window stays hidden until `show`.
    void load(const std::string& page);
    // Tells the application that the window exists: it restores the saved state and shows it.
    void show();
    void install_menu(const MenuBar& menu);
    bool has_menu() const { return menu_ != nullptr; }
    void set_menu_hidden(bool hidden);
    // Reports a move or resize still waiting to be reported.
    void flush_geometry();

private:
    AppWindow(Application& app, std::string label, WindowHooks hooks);
    void build(const WindowConfig& config, const WindowIcon& icon);
    void run_predefined(const MenuItem& item);
    // The window's own background (seen before the web view first draws, and beside it while the
    // window is resized): the interface's last theme.
    void paint_background();

    static gboolean key_pressed(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean configured(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean state_changed(GtkWidget*, GdkEventWindowState* event, gpointer self);
    static gboolean mapped(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean delete_requested(GtkWidget*, GdkEvent*, gpointer self);

    void geometry_changed();
    void schedule(guint& source, guint delay_ms, void (AppWindow::*action)());
    void settled();
    void report_geometry();

    Application& app_;
    std::string label_;
    WindowHooks hooks_;
    GtkWindow* window_{nullptr};
    GtkWidget* layout_{nullptr};
    std::unique_ptr<WebViewHost> web_view_;
    std::unique_ptr<GtkNativeWindow> native_;
    std::unique_ptr<NativeMenuBar> menu_;
    GObjectRef<GtkCssProvider> background_css_;
    std::optional<Rgb> painted_background_;

    // The moves and resizes that placing a restored window causes are the restore's own, not the
    // user's: until the window has settled on screen they only set the baseline.
    bool settling_{true};
    gint64 mapped_at_{0};
    guint settle_source_{0};
    guint report_source_{0};
    Point reported_position_;
    Size reported_size_;
};

}  // namespace shell::gtk
