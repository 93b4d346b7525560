#pragma once
// The GTK front end over the shell's core: it owns the main loop, creates the window `main` with
// its web view at the loop's first ready event, runs the setup hook, and hands window, menu and
// page events to the application.
#include <memory>
#include <string>

#include "shell/core/shell.h"
#include "shell/gtk/gobject_ref.h"
#include "shell/gtk/main_thread.h"
#include "shell/gtk/native_services.h"
#include "shell/gtk/web_view.h"

namespace shell::gtk {

class AppWindow;
class FrontEndHandle;

struct FrontEndOptions {
    AutomationOptions automation;
};

class FrontEnd {
public:
    // Opens the display. Main thread, once per process.
    static Result<std::unique_ptr<FrontEnd>> create(FrontEndOptions options);
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;
    ~FrontEnd();

    NativeServices& native_services() { return services_; }
    MainThreadCalls& main_thread() { return calls_; }

    // Runs the loop until the user quits. An error means start-up failed at the first ready event
    // (window, web view or setup hook), and then the exit handlers do not run.
    Result<void> run(Application& app);

    // Main thread. Hides or shows again the menu bar of the window `label`; nothing happens to a
    // window that never got a menu.
    Result<void> set_menu_hidden(const std::string& label, bool hidden);
    bool has_window(const std::string& label) const;

    // Used by the windows and the setup hook's handle.
    void install_menu(const MenuBar& menu);
    void menu_clicked(const std::string& id);
    void quit();

private:
    explicit FrontEnd(FrontEndOptions options);
    void first_ready(Application& app);
    void finish_with(Error error);
    AppWindow* window(const std::string& label) const;

    FrontEndOptions options_;
    MainThreadCalls calls_;
    GtkNativeServices services_{calls_};
    GOwned<GMainLoop, g_main_loop_unref> loop_;
    Application* app_{nullptr};
    std::unique_ptr<FrontEndHandle> handle_;
    std::unique_ptr<AppWindow> main_window_;
    std::optional<Error> start_up_failure_;
};

}  // namespace shell::gtk
