#pragma once
// The host program: start-up, the application's two window commands, the setup hook with the
// native menu, and the forwarding of menu clicks to the interface.
#include "shell/core/shell.h"

namespace shell::gtk {
class FrontEnd;
}

namespace nimbrel {

// Every start-up failure ends the process with this status.
inline constexpr int kStartUpFailureStatus = 101;

// What the window commands act on; the front end is there from the first command on.
struct HostWindows {
    shell::gtk::FrontEnd* front_end{nullptr};
};

// The process entry after the runtime's start-up.
[[noreturn]] void host_main();

// Configures the builder, builds the application context on its own thread, builds the
// application and runs the event loop; ends the process.
[[noreturn]] void run();

// The context thread's body: the built context as a new AppContext, or null when building it
// failed.
void* context_creation_thread(void* unused);

// The application's command handler: true when the command is one of its own (and answered).
bool invoke_app_command(HostWindows& windows, const shell::CommandRequest& request, const shell::Reply& reply);

shell::Result<void> set_menu_hidden(HostWindows& windows, const shell::CommandRequest& request);
shell::Result<void> set_traffic_lights_hidden(const shell::CommandRequest& request);

// The setup hook: logging, the About item, the application menu and its listener.
shell::Result<void> setup_application(shell::AppHandle& app);
shell::MenuBar application_menu(const shell::Identity& identity);

// The menu listener: clicks on the application's own items reach the interface as "nimbrel:menu".
void forward_menu_event(shell::AppHandle& app, const shell::MenuEvent& event);

}  // namespace nimbrel
