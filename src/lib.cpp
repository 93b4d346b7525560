/*
 * Starts the host program. It builds the compiled-in application context on a separate large-stack
 * thread, then builds the application from the builder's plugins and hooks, and runs the GTK front
 * end's event loop until it returns. The command handler and the window commands reach the front
 * end through a shared HostWindows, whose pointer is set only while the loop runs. The setup hook
 * installs logging and the native menu, and the menu listener forwards clicks on the custom items
 * to the interface. Every start-up failure prints its message and exits with
 * kStartUpFailureStatus.
 */
#include "src/lib.h"

#include <glib.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <system_error>

#include "config/app_context.h"
#include "shell/gtk/front_end.h"

namespace nimbrel {
namespace {

// This is 8 * 1024 * 1024 = 8,388,608 bytes, and it is given to pthread_attr_setstacksize for the
// context thread.
constexpr std::size_t kContextThreadStackBytes = std::size_t{8} * 1024 * 1024;
// At most 15 characters: the kernel's limit for a thread's name.
constexpr const char* kContextThreadName = "gen-app-context";

// These must be the ids of the custom items in application_menu. A click on any other id is
// dropped by forward_menu_event.
constexpr std::array<std::string_view, 8> kForwardedMenuIds{
    "new-entry", "settings", "go-reflect", "go-timeline", "go-nimbrel", "help-guide", "help-support", "check-updates",
};

// The event the interface listens on. Its payload is the clicked item's id as a JSON string.
constexpr const char* kMenuEvent = "nimbrel:menu";

[[noreturn]] void fail_start_up(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    // Start-up stops here, on the main thread, before the shell's own threads exist.
    std::exit(kStartUpFailureStatus);  // NOLINT(concurrency-mt-unsafe)
}

// pthread calls return the error number instead of setting errno, so status is turned into text
// through the generic category.
[[noreturn]] void fail_thread_creation(int status) {
    fail_start_up(std::string("unable to create thread with 8MiB stack: ") + std::generic_category().message(status));
}

// Start-up waits for the context thread: nothing else runs meanwhile.
shell::AppContext build_context_on_large_stack() {
    pthread_attr_t attributes;
    if (int status = pthread_attr_init(&attributes); status != 0) fail_thread_creation(status);
    pthread_t thread{};
    // If setstacksize fails, pthread_create is skipped, but the attributes are still destroyed
    // before start-up fails.
    int status = pthread_attr_setstacksize(&attributes, kContextThreadStackBytes);
    if (status == 0) status = pthread_create(&thread, &attributes, &context_creation_thread, nullptr);
    pthread_attr_destroy(&attributes);
    if (status != 0) fail_thread_creation(status);

    void* result = nullptr;
    pthread_join(thread, &result);
    // The thread returns a heap AppContext or null. The unique_ptr frees it after its contents are
    // moved out below.
    std::unique_ptr<shell::AppContext> context(static_cast<shell::AppContext*>(result));
    // A null result means build_app_context threw on the context thread.
    if (!context) fail_start_up("the generated application context panicked during creation");
    return std::move(*context);
}

// Every other build gets default options. The certificate fields are filled only when the
// automation build also defines the test certificate macro.
shell::gtk::FrontEndOptions front_end_options() {
    shell::gtk::FrontEndOptions options;
#ifdef NIMBREL_AUTOMATION
    // Only this build lets WebDriver sessions drive the window.
    options.automation.enabled = true;
    options.automation.browser_name = "nimbrel";
#ifdef NIMBREL_TEST_FEED_CERTIFICATE
    // The end-to-end tests serve the update feed themselves over HTTPS with this certificate.
    options.automation.trusted_certificate_file = NIMBREL_TEST_FEED_CERTIFICATE;
    options.automation.trusted_certificate_host = NIMBREL_TEST_FEED_HOST;
#endif
#endif
    return options;
}

// Adapts a command with no result to the reply: an error passes through unchanged, and success
// answers JSON null.
shell::Result<shell::CommandAnswer> null_or_error(const shell::Result<void>& outcome) {
    if (!outcome) return outcome.error();
    return shell::CommandAnswer::null();
}

// Owned by the idle source queued in set_menu_hidden. It is freed by that source's destroy
// notifier, whether or not the callback ran.
struct MenuChange {
    shell::gtk::FrontEnd* front_end;
    std::string window_label;
    bool hidden;
};

}  // namespace

void host_main() { run(); }

void run() {
    // Shared with the handler lambda, which lives on inside the builder. front_end stays null
    // until the loop is about to run.
    auto windows = std::make_shared<HostWindows>();
    shell::WindowStateOptions window_state;
    window_state.state_flags = shell::state_all;  // size, position, maximized, visible, decorations, full screen
    shell::Builder builder;
    builder.opener(shell::OpenerOptions{.open_links_on_click = true})
        .invoke_handler([windows](const shell::CommandRequest& request, const shell::Reply& reply) {
            return invoke_app_command(*windows, request, reply);
        })
        .file_system()
        .dialog()
        .settings_store()
        // The interface's first screen depends on whether a journal folder is stored.
        .start_data(shell::StartDataOptions{.store_file = "nimbrel.json", .keys = {"rootPath", "windowTheme"}})
        // The window starts in the background of the theme the interface last showed, which the
        // interface notes in the settings store (the page's own background in each theme).
        .window_background(shell::WindowBackgroundOptions{
            .store_file = "nimbrel.json",
            .key = "windowTheme",
            .backgrounds = {{"light", {0xF8, 0xF5, 0xF0}}, {"dark", {0x10, 0x11, 0x13}}},
            .fallback_theme = "light",
        })
        .window_state(std::move(window_state))
        .setup(&setup_application);

    shell::AppContext context = build_context_on_large_stack();

    // The user folders come from the context's identifier, so the context has to be built first.
    auto folders = shell::resolve_user_folders(context.identity.identifier);
    if (!folders) fail_start_up("error while running the application: " + folders.error().message);
    auto front_end = shell::gtk::FrontEnd::create(front_end_options());
    if (!front_end) fail_start_up("error while running the application: " + front_end.error().message);
    // The application is built on the front end's native services. So the front end is created
    // before it and released after it, below.
    auto app = builder.build(std::move(context), std::move(folders.value()), front_end.value()->native_services());
    if (!app) fail_start_up("error while running the application: " + app.error().message);

    // Window commands act only while this pointer is set. A command arriving outside run finds
    // null and succeeds without doing anything.
    windows->front_end = front_end.value().get();
    auto outcome = front_end.value()->run(*app.value());
    windows->front_end = nullptr;
    if (!outcome) fail_start_up("error while setting up the application: " + outcome.error().message);

    // Released in reverse order of creation: the application goes before the front end whose
    // services it holds.
    app.value().reset();
    front_end.value().reset();
    // The shell's threads have all been joined above, so nothing else runs while the process ends.
    std::exit(EXIT_SUCCESS);  // NOLINT(concurrency-mt-unsafe)
}

// Any exception from building is caught here, because one escaping a pthread body terminates the
// process. The joining thread sees null instead.
void* context_creation_thread(void*) {
    pthread_setname_np(pthread_self(), kContextThreadName);
    try {
        return new shell::AppContext(build_app_context());
    } catch (...) {
        return nullptr;
    }
}

// Returns false without calling reply for any other key. For the two known keys it always replies,
// with null or the error.
bool invoke_app_command(HostWindows& windows, const shell::CommandRequest& request, const shell::Reply& reply) {
    if (request.key == "set_menu_hidden") {
        reply(null_or_error(set_menu_hidden(windows, request)));
        return true;
    }
    if (request.key == "set_traffic_lights_hidden") {
        reply(null_or_error(set_traffic_lights_hidden(request)));
        return true;
    }
    return false;
}

// A missing or non-boolean "hidden" argument is an error. An unknown window, or a call while no
// loop runs, succeeds as a no-op.
shell::Result<void> set_menu_hidden(HostWindows& windows, const shell::CommandRequest& request) {
    auto hidden = shell::required_arg<bool>(request, "hidden");
    if (!hidden) return hidden.error();
    if (!windows.front_end || !windows.front_end->has_window(request.window_label)) return {};
    // The change runs on the loop right after this command has answered; its failures are
    // dropped, as the caller ignores them anyway.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            // The source keeps ownership of the data; deleting it is left to the destroy notifier
            // below.
            const auto* change = static_cast<const MenuChange*>(data);
            (void)change->front_end->set_menu_hidden(change->window_label, change->hidden);
            // One-shot: removing the source runs the notifier that deletes the MenuChange.
            return G_SOURCE_REMOVE;
        },
        new MenuChange{windows.front_end, request.window_label, hidden.value()},
        [](gpointer data) { delete static_cast<MenuChange*>(data); });
    return {};
}

// An empty window label fails before the argument is checked. With a label, only a missing or
// non-boolean "hidden" fails.
shell::Result<void> set_traffic_lights_hidden(const shell::CommandRequest& request) {
    if (request.window_label.empty()) return shell::make_error("current webview is not a WebviewWindow");
    auto hidden = shell::required_arg<bool>(request, "hidden");
    if (!hidden) return hidden.error();
    // Window buttons belong to the window manager on this desktop: nothing to hide.
    return {};
}

// The eight custom ids here are exactly those in kForwardedMenuIds, so every custom click reaches
// the interface. The About item takes its text and details from the identity.
shell::MenuBar application_menu(const shell::Identity& identity) {
    using shell::MenuItem;
    using shell::PredefinedItem;
    MenuItem about = MenuItem::of(PredefinedItem::about);
    about.text = "About " + identity.product_name;
    about.about = {identity.product_name, identity.version};

    shell::MenuBar menu;
    menu.submenus = {
        {"File",
         {MenuItem::custom("New Entry", "new-entry", "CmdOrCtrl+N"), MenuItem::separator(),
          MenuItem::custom("Settings\u2026", "settings", "CmdOrCtrl+,"), MenuItem::separator(),
          MenuItem::of(PredefinedItem::quit)}},
        {"Edit",
         {MenuItem::of(PredefinedItem::undo), MenuItem::of(PredefinedItem::redo), MenuItem::separator(),
          MenuItem::of(PredefinedItem::cut), MenuItem::of(PredefinedItem::copy), MenuItem::of(PredefinedItem::paste),
          MenuItem::of(PredefinedItem::select_all)}},
        {"Go",
         {MenuItem::custom("Reflect", "go-reflect", "CmdOrCtrl+1"),
          MenuItem::custom("Timeline", "go-timeline", "CmdOrCtrl+2"),
          MenuItem::custom("Nimbrel", "go-nimbrel", "CmdOrCtrl+3")}},
        {"Window",
         {MenuItem::of(PredefinedItem::minimize), MenuItem::separator(), MenuItem::of(PredefinedItem::close_window)}},
        {"Help",
         {MenuItem::custom("Nimbrel User Guide", "help-guide"), MenuItem::custom("Email Support", "help-support"),
          MenuItem::separator(), MenuItem::custom("Check for Updates\u2026", "check-updates"), MenuItem::separator(),
          std::move(about)}},
    };
    return menu;
}

shell::Result<void> setup_application(shell::AppHandle& app) {
    shell::LogConfig logging;
    logging.level_filter = shell::LogLevel::info;
    SHELL_TRY(app.register_logger(logging));
    SHELL_TRY(app.set_application_menu(application_menu(app.context().identity)));
    // The listener is attached last, after logging and the menu have been registered.
    app.on_menu_event(&forward_menu_event);
    return {};
}

void forward_menu_event(shell::AppHandle& app, const shell::MenuEvent& event) {
    // For example, a click on "settings" is found in the list and emitted with the payload
    // "settings".
    const bool forwarded = std::find(kForwardedMenuIds.begin(), kForwardedMenuIds.end(), event.id) != kForwardedMenuIds.end();
    if (!forwarded) return;
    // A lost event only means the click did nothing.
    (void)app.emit(kMenuEvent, nlohmann::json(event.id));
}

}  // namespace nimbrel
