/*
 * Turns a compiled-in AppContext into a running Application. Builder records which optional
 * platform services were asked for, with their options. build checks that record, constructs
 * BuiltApplication and adds the services in the order they were requested. BuiltApplication owns a
 * registry of command handlers that its services fill in, plus a worker pool and a timer thread.
 * dispatch routes a request either to the application's own handler or, after the permission
 * check, to a registry handler run on the pool. The front end also calls it for assets, window
 * events, logging, the setup hook and exit; the setup hook and exit each run once.
 */
#include <algorithm>
#include <exception>
#include <optional>

#include "app_service.h"
#include "arguments.h"
#include "assets.h"
#include "clipboard_service.h"
#include "dialog_service.h"
#include "event_service.h"
#include "fs_service.h"
#include "link_click_script.h"
#include "logger.h"
#include "opener_service.h"
#include "path_service.h"
#include "permissions.h"
#include "shell.h"
#include "start_data.h"
#include "store_service.h"
#include "timer_thread.h"
#include "window_state.h"
#include "worker_pool.h"

namespace shell {

namespace {

// Labels in config order, handed to the event service's constructor.
std::vector<std::string> window_labels(const AppContext& context) {
    std::vector<std::string> labels;
    for (const auto& window : context.windows) labels.push_back(window.label);
    return labels;
}

// The reference points either into the context's table or at a function-local static, so it stays
// valid as long as the context does. A service without a table entry gets no allow and no deny
// entries.
const Scope& scope_of(const AppContext& context, const std::string& service) {
    static const Scope none;
    const auto found = context.permissions.scopes.find(service);
    return found == context.permissions.scopes.end() ? none : found->second;
}

// Platform commands run here; whatever a handler throws becomes an error answer, since nothing
// may escape into the front end's thread.
Result<CommandAnswer> run_handler(const CommandHandler& handler, const CommandRequest& request) {
    try {
        return handler(request);
    } catch (const std::exception& error) {
        // what() goes into the message. A throw of any other type, below, yields only the command.
        return make_error("command " + command_name(request.key) + " failed: " + error.what());
    } catch (...) {
        return make_error("command " + command_name(request.key) + " failed");
    }
}

class BuiltApplication final : public Application {
public:
    // Initialisation follows declaration order. events_ reads context_, not the moved-from
    // parameter, which works because context_ is declared and initialised first. timer_ takes
    // *pool_, which is declared just before it.
    BuiltApplication(AppContext context, UserFolders folders, NativeServices& native)
        : context_(std::move(context)), folders_(std::move(folders)), native_(native),
          pool_(std::make_unique<WorkerPool>(WorkerPool::default_thread_count())),
          timer_(std::make_unique<TimerThread>(*pool_)), events_(native, window_labels(context_)), clipboard_(native) {
        // The shell's own services are always there, whether or not this shell implements a
        // given command of theirs.
        for (const auto* service : {"app", "event", "image", "menu", "path", "resources", "tray", "webview", "window"})
            registry_.declare_service(service);
        register_app_commands(registry_, context_.identity);
        register_path_commands(registry_);
        events_.register_commands(registry_);
        clipboard_.register_commands(registry_);
        // Stores are the only resources closed here, so this command answers with an error unless
        // add_settings_store has run.
        registry_.add("resources", "close", [this](const CommandRequest& request) { return close_resource(request); });
    }

    ~BuiltApplication() override {
        // No new timed work, then every queued command finishes while the services still exist.
        timer_.reset();
        // Without these resets, the services declared after pool_ would be destroyed before it
        // while its threads could still run their handlers.
        pool_.reset();
    }

    // Copy and move are deleted because the handler registered in the constructor captures this.
    BuiltApplication(const BuiltApplication&) = delete;
    BuiltApplication& operator=(const BuiltApplication&) = delete;
    BuiltApplication(BuiltApplication&&) = delete;
    BuiltApplication& operator=(BuiltApplication&&) = delete;

    // The opener's scope comes from the table. The link-click script is queued for pages only when
    // the options ask for it.
    void add_opener(const OpenerOptions& options) {
        opener_ = std::make_unique<OpenerService>(native_, scope_of(context_, "opener"));
        opener_->register_commands(registry_);
        if (options.open_links_on_click) page_scripts_.emplace_back(link_click_script);
    }
    void add_file_system() {
        file_system_ = std::make_unique<FileSystemService>(scope_of(context_, "fs"));
        file_system_->register_commands(registry_);
    }
    void add_dialog() {
        dialog_ = std::make_unique<DialogService>(native_);
        dialog_->register_commands(registry_);
    }
    // The store shares the timer thread and the logger. Start data and the window background read
    // through store_, so they yield nothing without it.
    void add_settings_store() {
        store_ = std::make_unique<SettingsStoreService>(folders_.config_dir, *timer_, native_, logger_);
        store_->register_commands(registry_);
    }
    // The state file is read here, at build time, so restore in window_created already has the
    // saved data. build has checked the name to be non-empty and free of slashes.
    void add_window_state(const WindowStateOptions& options) {
        window_state_ = std::make_unique<WindowStateService>(folders_.config_dir + "/" + options.file_name, options);
        window_state_->read();
        window_state_->register_commands(registry_);
    }
    void set_app_command_handler(AppCommandHandler handler) { app_command_handler_ = std::move(handler); }
    void set_setup_hook(SetupHook hook) { setup_hook_ = std::move(hook); }
    void set_start_data(StartDataOptions options) { start_data_ = std::move(options); }
    void set_window_background(WindowBackgroundOptions options) { window_background_ = std::move(options); }

    const AppContext& context() const override { return context_; }
    const UserFolders& folders() const override { return folders_; }
    const std::vector<std::string>& page_scripts() const override { return page_scripts_; }

    // Each path answers through reply once: synchronously for every refusal, and from a worker
    // thread when a handler is found.
    void dispatch(CommandRequest request, Reply reply) override {
        const auto service = service_of(request.key);
        if (service.empty()) {
            // The application's own commands lie outside the permission table.
            if (app_command_handler_ && app_command_handler_(request, reply)) return;
            // An application handler that returns false leaves the answer to this line, so it must
            // not have called reply itself.
            reply(make_error("command " + request.key + " not found"));
            return;
        }
        // The permission check runs before the registry lookup. A command that is both unpermitted
        // and unimplemented is therefore reported as unpermitted.
        if (auto allowed = check_command(context_.permissions, request.key, request.window_label); !allowed) {
            reply(allowed.error());
            return;
        }
        const CommandHandler* handler = registry_.find(request.key);
        if (handler == nullptr) {
            // has_service tells a service declared in the constructor or by an added service, but
            // lacking this command, apart from a service that is unknown altogether.
            reply(make_error(registry_.has_service(service)
                                 ? "Command " + request.key + " is not supported by this shell"
                                 : "plugin " + std::string(service) + " not found"));
            return;
        }
        // The request and reply are moved into the task. dispatch returns at once, and the
        // handler's result, or its caught exception, is answered from a pool thread.
        pool_->post([handler, request = std::move(request), reply = std::move(reply)] {
            reply(run_handler(*handler, request));
        });
    }

    std::optional<Rgb> window_background() const override {
        // Both the options and the store are needed. Without either, no colour is returned.
        if (!window_background_ || !store_) return std::nullopt;
        return shell::window_background(*window_background_,
                                        store_->peek(window_background_->store_file, window_background_->key));
    }

    AssetResponse serve_asset(std::string_view path) const override {
        auto response = serve_embedded_asset(context_, path);
        // Only successful HTML responses get start data. Example: keys {"theme"} put {"theme":
        // <stored value>} into each 200 text/html body through with_start_data. Scripts, styles
        // and errors go out unchanged.
        if (start_data_ && store_ && response.status == 200 && response.content_type == "text/html") {
            nlohmann::json data = nlohmann::json::object();
            for (const auto& key : start_data_->keys) data[key] = store_->peek(start_data_->store_file, key);
            response.body = with_start_data(response.body, data);
        }
        return response;
    }

    void window_created(NativeWindow& window) override {
        const auto label = window.label();
        const auto config = std::find_if(context_.windows.begin(), context_.windows.end(),
                                         [&](const WindowConfig& window_config) { return window_config.label == label; });
        // A window missing from the config counts as visible. With window state the service
        // decides how the window appears. Otherwise a visible window is shown and focused and a
        // hidden one is left alone.
        const bool visible = config == context_.windows.end() || config->visible;
        if (window_state_) window_state_->restore(window, visible);
        else if (visible) (void)window.show_and_focus();
    }
    // Move, resize and close events matter only to window state; without it they are dropped.
    void window_moved(NativeWindow& window) override {
        if (window_state_) window_state_->moved(window);
    }
    void window_resized(NativeWindow& window) override {
        if (window_state_) window_state_->resized(window);
    }
    void window_close_requested(NativeWindow& window) override {
        if (window_state_) window_state_->close_requested(window);
    }

    Result<void> run_setup(AppHandle& handle) override {
        // A second call fails even when no hook was set, since the flag is set before the hook is
        // checked.
        if (setup_ran_) return make_error("the setup hook has already run");
        setup_ran_ = true;
        if (!setup_hook_) return {};
        // The hook's own error is returned as it is, and the setup still counts as run.
        return setup_hook_(handle);
    }

    Result<void> register_logger(const LogConfig& config) override {
        // An empty name falls back to the product name, as in "Nimbrel.log" under log_dir.
        const auto file_name = config.file_name.empty() ? context_.identity.product_name + ".log" : config.file_name;
        return logger_.open(folders_.log_dir, file_name, config.level_filter);
    }

    void log(LogLevel level, std::string_view target, std::string_view message) override {
        logger_.log(level, target, message);
    }

    void exit(const std::vector<NativeWindow*>& open_windows) override {
        // Calls after the first do nothing, so the store is saved and the window state written at
        // most once.
        if (exited_) return;
        exited_ = true;
        // The store is saved first, then the window state is written from the windows the caller
        // passes in.
        if (store_) store_->save_at_exit();
        if (window_state_) window_state_->write(open_windows);
    }

private:
    Result<CommandAnswer> close_resource(const CommandRequest& request) {
        // A missing or unreadable rid returns the argument's own error.
        auto rid = required_arg<std::uint32_t>(request, "rid");
        if (!rid) return rid.error();
        // Stores are the only resources handed out.
        if (!store_) return make_error("resource id " + std::to_string(rid.value()) + " is invalid");
        SHELL_TRY(store_->close_resource(rid.value()));
        return CommandAnswer::null();
    }

    AppContext context_;
    UserFolders folders_;
    NativeServices& native_;
    Logger logger_;
    CommandRegistry registry_;
    std::vector<std::string> page_scripts_;
    AppCommandHandler app_command_handler_;
    SetupHook setup_hook_;
    std::optional<StartDataOptions> start_data_;
    std::optional<WindowBackgroundOptions> window_background_;
    bool setup_ran_{false};
    bool exited_{false};

    std::unique_ptr<WorkerPool> pool_;
    std::unique_ptr<TimerThread> timer_;
    EventService events_;
    ClipboardService clipboard_;
    std::unique_ptr<OpenerService> opener_;
    std::unique_ptr<FileSystemService> file_system_;
    std::unique_ptr<DialogService> dialog_;
    // Null unless add_settings_store ran; every reader here checks it before use.
    std::unique_ptr<SettingsStoreService> store_;
    std::unique_ptr<WindowStateService> window_state_;
};

}  // namespace

// Each service method appends to order_, which build replays. The options-only calls
// (invoke_handler, start_data, window_background, setup) don't append, and calling one again
// replaces the earlier value.
Builder& Builder::opener(OpenerOptions options) {
    opener_options_ = options;
    order_.push_back(Service::opener);
    return *this;
}

Builder& Builder::invoke_handler(AppCommandHandler handler) {
    app_command_handler_ = std::move(handler);
    return *this;
}

Builder& Builder::file_system() {
    order_.push_back(Service::file_system);
    return *this;
}

Builder& Builder::dialog() {
    order_.push_back(Service::dialog);
    return *this;
}

Builder& Builder::settings_store() {
    order_.push_back(Service::settings_store);
    return *this;
}

Builder& Builder::window_state(WindowStateOptions options) {
    window_state_options_ = std::move(options);
    order_.push_back(Service::window_state);
    return *this;
}

Builder& Builder::start_data(StartDataOptions options) {
    start_data_options_ = std::move(options);
    return *this;
}

Builder& Builder::window_background(WindowBackgroundOptions options) {
    window_background_options_ = std::move(options);
    return *this;
}

Builder& Builder::setup(SetupHook hook) {
    setup_hook_ = std::move(hook);
    return *this;
}

Result<std::unique_ptr<Application>> Builder::build(AppContext context, UserFolders folders, NativeServices& native) {
    // The sorted copy lets adjacent_find spot duplicates, while order_ keeps the caller's order
    // for adding. Example: opener, dialog, opener sorts so the two openers sit side by side, and
    // build refuses.
    auto order = order_;
    std::sort(order.begin(), order.end());
    if (std::adjacent_find(order.begin(), order.end()) != order.end())
        return make_error("a platform service is registered twice");
    // Checked even when window_state was never called, so the default options must carry a usable
    // file name.
    if (window_state_options_.file_name.empty() || window_state_options_.file_name.find('/') != std::string::npos)
        return make_error("the window-state file name \"" + window_state_options_.file_name + "\" is not a file name");

    // Built before the start-data and background checks, so a failed check discards a whole
    // application, pool and timer included.
    auto application = std::make_unique<BuiltApplication>(std::move(context), std::move(folders), native);
    application->set_app_command_handler(app_command_handler_);
    application->set_setup_hook(setup_hook_);
    if (start_data_options_) {
        if (std::find(order_.begin(), order_.end(), Service::settings_store) == order_.end())
            return make_error("start data comes from the settings store, which is not registered");
        application->set_start_data(*start_data_options_);
    }
    if (window_background_options_) {
        if (std::find(order_.begin(), order_.end(), Service::settings_store) == order_.end())
            return make_error("the window background comes from the settings store, which is not registered");
        application->set_window_background(*window_background_options_);
    }
    // Each service is added once, in the order the caller chained them. The start-data and
    // background options were stored above and read the store only later, when assets are served
    // or the background is asked for.
    for (const auto service : order_) {
        switch (service) {
            case Service::opener: application->add_opener(opener_options_); break;
            case Service::file_system: application->add_file_system(); break;
            case Service::dialog: application->add_dialog(); break;
            case Service::settings_store: application->add_settings_store(); break;
            case Service::window_state: application->add_window_state(window_state_options_); break;
        }
    }
    // The error paths above have all returned by now; only a fully configured application reaches
    // this conversion to the base pointer.
    return std::unique_ptr<Application>(std::move(application));
}

}  // namespace shell
