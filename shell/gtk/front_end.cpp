#include "shell/gtk/front_end.h"

#include <gtk/gtk.h>

#include "shell/gtk/app_window.h"

namespace shell::gtk {

// The application handle that the setup hook and the menu listener receive.
class FrontEndHandle final : public AppHandle {
public:
    FrontEndHandle(FrontEnd& front_end, Application& app, NativeServices& services)
        : front_end_(front_end), app_(app), services_(services) {}

    const AppContext& context() const override { return app_.context(); }
    Result<void> register_logger(const LogConfig& config) override { return app_.register_logger(config); }
    Result<void> set_application_menu(MenuBar menu) override {
        if (menu.submenus.empty()) return make_error("the application menu has no submenus");
        front_end_.install_menu(menu);
        return {};
    }
    void on_menu_event(std::function<void(AppHandle&, const MenuEvent&)> listener) override {
        listener_ = std::move(listener);
    }
    Result<void> emit(const std::string& event, const nlohmann::json& payload) override {
        return services_.emit(event, payload);
    }

    void menu_clicked(const std::string& id) {
        if (listener_) listener_(*this, MenuEvent{id});
    }

private:
    FrontEnd& front_end_;
    Application& app_;
    NativeServices& services_;
    std::function<void(AppHandle&, const MenuEvent&)> listener_;
};

FrontEnd::FrontEnd(FrontEndOptions options) : options_(std::move(options)) {}

FrontEnd::~FrontEnd() {
    main_window_.reset();
    handle_.reset();
}

Result<std::unique_ptr<FrontEnd>> FrontEnd::create(FrontEndOptions options) {
    // The program takes no arguments, so GTK gets none to parse either.
    if (!gtk_init_check(nullptr, nullptr)) return make_error("cannot open the display");
    return std::unique_ptr<FrontEnd>(new FrontEnd(std::move(options)));
}

Result<void> FrontEnd::run(Application& app) {
    app_ = &app;
    handle_ = std::make_unique<FrontEndHandle>(*this, app, services_);
    loop_.reset(g_main_loop_new(nullptr, FALSE));
    struct FirstReady {
        FrontEnd* front_end;
        Application* app;
    };
    g_idle_add_full(
        G_PRIORITY_HIGH_IDLE,
        [](gpointer data) -> gboolean {
            auto* ready = static_cast<FirstReady*>(data);
            ready->front_end->first_ready(*ready->app);
            return G_SOURCE_REMOVE;
        },
        new FirstReady{this, &app}, [](gpointer data) { delete static_cast<FirstReady*>(data); });
    g_main_loop_run(loop_.get());

    // No worker may stay blocked on a loop that is gone, and none may reach the window once the
    // exit handlers have read it.
    calls_.shut_down();
    // A start-up that failed stops there: the exit handlers belong to a program that ran.
    if (!start_up_failure_) {
        std::vector<NativeWindow*> open_windows;
        if (main_window_) open_windows.push_back(&main_window_->native());
        app.exit(open_windows);
    }
    services_.attach(nullptr, nullptr);
    main_window_.reset();
    if (start_up_failure_) return *start_up_failure_;
    return {};
}

void FrontEnd::first_ready(Application& app) {
    const auto& windows = app.context().windows;
    if (windows.empty()) return finish_with(make_error("the application context defines no window"));
    if (windows.size() > 1) return finish_with(make_error("this front end shows one window"));
    const WindowConfig& config = windows.front();
    auto window = AppWindow::create(app, calls_, config, options_.automation,
                                    WindowHooks{
                                        [this] { quit(); },
                                        [this] { quit(); },
                                        [this](const std::string& id) { menu_clicked(id); },
                                    });
    if (!window) return finish_with(window.error());
    main_window_ = std::move(window.value());
    AppWindow* created = main_window_.get();
    services_.attach(created->gtk_window(), [created](const std::string& script) { created->web_view().run_script(script); });
    // The load first: the web engine starts its processes and asks for the page while the setup
    // hook runs. The hook packs the menu bar, so the window is shown after it and the web view is
    // laid out once, at its final size.
    created->load(config.url);
    if (auto setup = app.run_setup(*handle_); !setup) return finish_with(setup.error());
    created->show();
}

void FrontEnd::finish_with(Error error) {
    start_up_failure_ = std::move(error);
    quit();
}

void FrontEnd::quit() {
    if (loop_) g_main_loop_quit(loop_.get());
}

AppWindow* FrontEnd::window(const std::string& label) const {
    return main_window_ && main_window_->label() == label ? main_window_.get() : nullptr;
}

bool FrontEnd::has_window(const std::string& label) const { return window(label) != nullptr; }

Result<void> FrontEnd::set_menu_hidden(const std::string& label, bool hidden) {
    AppWindow* target = window(label);
    if (!target) return make_error("no window " + label);
    target->set_menu_hidden(hidden);
    return {};
}

void FrontEnd::install_menu(const MenuBar& menu) {
    if (main_window_) main_window_->install_menu(menu);
}

void FrontEnd::menu_clicked(const std::string& id) {
    if (handle_) handle_->menu_clicked(id);
}

}  // namespace shell::gtk
