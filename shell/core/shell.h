#pragma once
// The shell: the ordered list of services the host registers, and the built application that the
// native front end drives. No GTK in here.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_context.h"
#include "command.h"
#include "menu.h"
#include "platform.h"
#include "result.h"
#include "window_background.h"

namespace shell {

struct AssetResponse {
    int status{200};
    std::string content_type;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // Content-Security-Policy on pages
};

enum class LogLevel { error, warn, info, debug, trace };

struct LogConfig {
    LogLevel level_filter{LogLevel::info};
    std::string file_name;  // empty: the product name followed by ".log"
};

class Application;

// The application handle that the setup hook and the menu listener get. Main thread only.
class AppHandle {
public:
    virtual ~AppHandle() = default;
    virtual const AppContext& context() const = 0;
    virtual Result<void> register_logger(const LogConfig& config) = 0;
    virtual Result<void> set_application_menu(MenuBar menu) = 0;
    virtual void on_menu_event(std::function<void(AppHandle&, const MenuEvent&)> listener) = 0;
    virtual Result<void> emit(const std::string& event, const nlohmann::json& payload) = 0;
};

using SetupHook = std::function<Result<void>(AppHandle&)>;

// Window-state flags.
enum StateFlags : std::uint32_t {
    state_size = 1,
    state_position = 2,
    state_maximized = 4,
    state_visible = 8,
    state_decorations = 16,
    state_fullscreen = 32,
    state_all = 63,
};

struct OpenerOptions {
    bool open_links_on_click{false};
};
struct WindowStateOptions {
    std::uint32_t state_flags{state_all};
    std::vector<std::string> denylist;
    std::vector<std::string> skip_initial_state;
    std::string file_name{".window-state.json"};
};

// Settings every page of the interface gets inside the page itself (see start_data.h): the keys of
// one store file, as they stand when the page is served.
struct StartDataOptions {
    std::string store_file;
    std::vector<std::string> keys;
};

// Where the per-user files live; resolved from the XDG folders and the identifier.
struct UserFolders {
    std::string config_dir;  // $XDG_CONFIG_HOME/<identifier>: nimbrel.json, .window-state.json
    std::string data_dir;    // $XDG_DATA_HOME/<identifier>: the web engine's data
    std::string log_dir;     // data_dir + "/logs"
};
Result<UserFolders> resolve_user_folders(const std::string& identifier);

class Builder {
public:
    Builder& opener(OpenerOptions options);
    Builder& invoke_handler(AppCommandHandler handler);
    Builder& file_system();
    Builder& dialog();
    Builder& settings_store();
    Builder& window_state(WindowStateOptions options);
    // Needs the settings store.
    Builder& start_data(StartDataOptions options);
    // Needs the settings store.
    Builder& window_background(WindowBackgroundOptions options);
    Builder& setup(SetupHook hook);

    // Initialises the registered services in their order (the window-state file is read here).
    Result<std::unique_ptr<Application>> build(AppContext context, UserFolders folders,
                                               NativeServices& native);

private:
    enum class Service { opener, file_system, dialog, settings_store, window_state };
    std::vector<Service> order_;
    OpenerOptions opener_options_;
    AppCommandHandler app_command_handler_;
    WindowStateOptions window_state_options_;
    std::optional<StartDataOptions> start_data_options_;
    std::optional<WindowBackgroundOptions> window_background_options_;
    SetupHook setup_hook_;
};

// The built application as the front end drives it.
class Application {
public:
    virtual ~Application() = default;
    virtual const AppContext& context() const = 0;
    virtual const UserFolders& folders() const = 0;
    // Scripts to inject at document start into pages of the asset origin (the link-click script).
    virtual const std::vector<std::string>& page_scripts() const = 0;
    // Main thread. Application commands are answered synchronously; platform commands are checked
    // against the permission table and run on the worker pool; `reply` may run on any thread.
    virtual void dispatch(CommandRequest request, Reply reply) = 0;
    // What windows and web views are painted in before their page paints, as the settings store
    // holds it now; nothing when no window background is configured. Main thread.
    virtual std::optional<Rgb> window_background() const = 0;
    // `path` is the request's path, percent-decoded, without query or fragment.
    virtual AssetResponse serve_asset(std::string_view path) const = 0;
    // Window-state persistence, main thread.
    // Restores the saved state (when the window-state service is registered), then shows and
    // focuses the window: create windows hidden and let this show them.
    virtual void window_created(NativeWindow& window) = 0;
    virtual void window_moved(NativeWindow& window) = 0;
    virtual void window_resized(NativeWindow& window) = 0;
    virtual void window_close_requested(NativeWindow& window) = 0;
    // Runs the setup hook with the front end's handle.
    virtual Result<void> run_setup(AppHandle& handle) = 0;
    virtual Result<void> register_logger(const LogConfig& config) = 0;
    // Writes one record to the log file, once a logger is registered; from any thread.
    virtual void log(LogLevel level, std::string_view target, std::string_view message) = 0;
    // Exit handlers: every open store saved, the window-state file written.
    virtual void exit(const std::vector<NativeWindow*>& open_windows) = 0;
};

}  // namespace shell
