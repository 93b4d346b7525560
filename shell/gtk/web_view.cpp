#include "shell/gtk/web_view.h"

#include <glib/gstdio.h>
#include <libsoup/soup.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "shell/gtk/bridge_request.h"
#include "shell/gtk/bridge_script.h"

namespace shell::gtk {
namespace {

constexpr const char* kAssetScheme = "nimbrel";
constexpr const char* kCommandScheme = "ipc";
constexpr std::string_view kLogTarget = "shell::web_view";
// Where the error page is served while the host shows it; no asset of the interface lives here.
constexpr std::string_view kErrorPagePath = "/.host/page-stopped.html";

using Headers = std::vector<std::pair<std::string, std::string>>;

GInputStream* stream_of(std::string body) {
    auto* owned = new std::string(std::move(body));
    const GOwned<GBytes, g_bytes_unref> bytes(g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::string*>(data); }, owned));
    return g_memory_input_stream_new_from_bytes(bytes.get());
}

// The engine shows a response's type to the page only when it is among the headers.
void respond(WebKitURISchemeRequest* request, int status, const std::string& content_type, std::string body,
             const Headers& headers) {
    const auto length = static_cast<gint64>(body.size());
    auto stream = GObjectRef<GInputStream>::adopt(stream_of(std::move(body)));
    auto response = GObjectRef<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), length));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
    SoupMessageHeaders* all_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(all_headers, "Content-Type", content_type.c_str());
    for (const auto& [name, value] : headers) soup_message_headers_append(all_headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), all_headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// A command's answer; a failure's kind goes in a header the page is allowed to read.
void respond_with(WebKitURISchemeRequest* request, EncodedAnswer answer) {
    Headers headers{{"Access-Control-Allow-Origin", std::string(kAssetOrigin)},
                    {"Access-Control-Expose-Headers", std::string(kErrorKindHeader)}};
    if (!answer.error_kind.empty()) headers.emplace_back(kErrorKindHeader, std::move(answer.error_kind));
    respond(request, answer.status, answer.content_type, std::move(answer.body), headers);
}

// The body's size where the stream can tell it (the engine hands the body over in memory).
std::optional<std::size_t> body_size(GInputStream* stream) {
    if (!G_IS_SEEKABLE(stream) || !g_seekable_can_seek(G_SEEKABLE(stream))) return std::nullopt;
    auto* seekable = G_SEEKABLE(stream);
    const goffset start = g_seekable_tell(seekable);
    if (!g_seekable_seek(seekable, 0, G_SEEK_END, nullptr, nullptr)) return std::nullopt;
    const goffset end = g_seekable_tell(seekable);
    if (!g_seekable_seek(seekable, start, G_SEEK_SET, nullptr, nullptr) || end < start) return std::nullopt;
    return static_cast<std::size_t>(end - start);
}

// Read into one buffer of the body's size where it is known, so a large body is copied once.
std::string read_body(GInputStream* stream, std::optional<std::size_t> size) {
    std::string body;
    if (!stream) return body;
    if (size) body.reserve(*size);
    char chunk[64 * 1024];
    for (;;) {
        const gssize read = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr);
        if (read <= 0) break;
        body.append(chunk, static_cast<std::size_t>(read));
    }
    return body;
}

// Bodies up to this size are read and parsed at once on the main thread; larger ones (a photo or
// a long entry being written) on a worker, so that they never hold the window.
constexpr std::size_t largest_body_read_in_place = std::size_t{256} * 1024;

std::string header(WebKitURISchemeRequest* request, const char* name) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
    return value ? value : "";
}

bool is_asset_address(std::string_view uri) {
    constexpr std::string_view origin = kAssetOrigin;
    return uri.starts_with(origin) && (uri.size() == origin.size() || uri[origin.size()] == '/');
}

std::string decoded_path(WebKitURISchemeRequest* request) {
    const char* raw = webkit_uri_scheme_request_get_path(request);
    if (!raw || !*raw) return "/";
    const GCharsOwned decoded(g_uri_unescape_string(raw, nullptr));
    return decoded ? decoded.get() : raw;
}

// The three numbers of a version text such as "1.0.10"; what cannot be read stays 0.
std::array<unsigned, 3> version_numbers(std::string_view version) {
    std::array<unsigned, 3> numbers{};
    for (auto& number : numbers) {
        const auto [end, error] = std::from_chars(version.data(), version.data() + version.size(), number);
        if (error != std::errc()) break;
        version.remove_prefix(static_cast<std::size_t>(end - version.data()));
        if (!version.starts_with('.')) break;
        version.remove_prefix(1);
    }
    return numbers;
}

}  // namespace

WebViewHost::WebViewHost(Application& app, MainThreadCalls& calls, std::string window_label)
    : app_(app), calls_(calls), window_label_(std::move(window_label)) {}

WebViewHost::~WebViewHost() {
    // The window may hold the view a moment longer; nothing of it may call back into this host.
    if (view_) g_signal_handlers_disconnect_by_data(view_.get(), this);
}

Result<std::unique_ptr<WebViewHost>> WebViewHost::create(Application& app, MainThreadCalls& calls,
                                                         std::string window_label,
                                                         const AutomationOptions& automation) {
    std::unique_ptr<WebViewHost> host(new WebViewHost(app, calls, std::move(window_label)));
    SHELL_TRY(host->create_context(automation));
    host->create_view(automation.enabled);
    return host;
}

Result<void> WebViewHost::create_context(const AutomationOptions& automation) {
    const std::string& data_dir = app_.folders().data_dir;
    if (g_mkdir_with_parents(data_dir.c_str(), 0700) != 0)
        return make_error("cannot create the web engine's data folder " + data_dir + ": " + std::generic_category().message(errno));
    const std::string cache_dir = data_dir + "/cache";
    auto manager = GObjectRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
    if (!manager) return make_error("the web engine refused its data folder " + data_dir);
    // Read by the web process when it starts: its layers are painted on its main thread rather
    // than by a pool of painting threads, each of which holds a GL context and a graphics cache of
    // its own (about 25 MB of the web process where GL runs in software, for pages of a few layers
    // of text). A value already in the environment is kept.
    g_setenv("WEBKIT_SKIA_GPU_PAINTING_THREADS", "0", FALSE);
    context_ = GObjectRef<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
    // One page, never navigated away from, whose resources all come from the program itself:
    // nothing is worth keeping in the engine's caches.
    webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
    // Secure and CORS-enabled, never local: local schemes break module scripts and fetch.
    for (const char* scheme : {kAssetScheme, kCommandScheme}) {
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    }
    webkit_web_context_register_uri_scheme(context_.get(), kAssetScheme, &WebViewHost::serve_asset, this, nullptr);
    webkit_web_context_register_uri_scheme(context_.get(), kCommandScheme, &WebViewHost::serve_command, this, nullptr);

    if (automation.enabled) {
        browser_name_ = automation.browser_name;
        webkit_web_context_set_automation_allowed(context_.get(), TRUE);
        g_signal_connect(context_.get(), "automation-started", G_CALLBACK(&WebViewHost::automation_started), this);
        if (!automation.trusted_certificate_file.empty()) trust_test_certificate(automation);
    }
    return {};
}

void WebViewHost::trust_test_certificate(const AutomationOptions& automation) {
    GError* raw_error = nullptr;
    const auto certificate = GObjectRef<GTlsCertificate>::adopt(
        g_tls_certificate_new_from_file(automation.trusted_certificate_file.c_str(), &raw_error));
    const GErrorOwned error(raw_error);
    if (!certificate) {
        // Only the tests that use the local server notice: their requests fail as untrusted.
        std::fprintf(stderr, "cannot load the test certificate %s: %s\n", automation.trusted_certificate_file.c_str(),
                     error ? error->message : "unknown error");
        return;
    }
    webkit_web_context_allow_tls_certificate_for_host(context_.get(), certificate.get(),
                                                      automation.trusted_certificate_host.c_str());
}

void WebViewHost::create_view(bool controlled_by_automation) {
    const auto scripts = GObjectRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    const std::string allowed_pages = std::string(kAssetOrigin) + "/*";
    const char* const allow_list[] = {allowed_pages.c_str(), nullptr};
    std::vector<std::string> sources{kBridgeScript};
    for (const auto& script : app_.page_scripts()) sources.push_back(script);
    for (const auto& source : sources) {
        const GOwned<WebKitUserScript, webkit_user_script_unref> script(
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr));
        webkit_user_content_manager_add_script(scripts.get(), script.get());
    }

    // The view starts floating; the window takes a reference of its own when it packs it.
    view_ = GObjectRef<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager", scripts.get(),
                     "is-controlled-by-automation", controlled_by_automation, nullptr))));

    WebKitSettings* settings = webkit_web_view_get_settings(view_.get());
    // An automated run reads the page's console on the driver's output.
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, controlled_by_automation);

    g_signal_connect(view_.get(), "decide-policy", G_CALLBACK(&WebViewHost::decide_policy), this);
    g_signal_connect(view_.get(), "load-changed", G_CALLBACK(&WebViewHost::load_changed), this);
    g_signal_connect(view_.get(), "web-process-terminated", G_CALLBACK(&WebViewHost::process_terminated), this);
    g_signal_connect(view_.get(), "close", G_CALLBACK(+[](WebKitWebView*, gpointer self) {
                         auto* host = static_cast<WebViewHost*>(self);
                         if (host->close_requested_) host->close_requested_();
                     }),
                     this);
}

void WebViewHost::load(const std::string& page) {
    page_ = page;
    paint_background();
    std::string address = std::string(kAssetOrigin) + "/";
    address += page.starts_with('/') ? page.substr(1) : page;
    webkit_web_view_load_uri(view_.get(), address.c_str());
}

void WebViewHost::paint_background() {
    // Until the page paints, the view shows its own background: the one the interface last had.
    if (const auto background = app_.window_background()) {
        const GdkRGBA colour{background->red / 255.0, background->green / 255.0, background->blue / 255.0, 1.0};
        webkit_web_view_set_background_color(view_.get(), &colour);
    }
}

void WebViewHost::run_script(const std::string& script) {
    webkit_web_view_evaluate_javascript(view_.get(), script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

void WebViewHost::run_editing_command(const char* command) { webkit_web_view_execute_editing_command(view_.get(), command); }

void WebViewHost::serve_asset(WebKitURISchemeRequest* request, gpointer self) {
    auto* host = static_cast<WebViewHost*>(self);
    if (!is_asset_address(webkit_uri_scheme_request_get_uri(request))) {
        respond(request, 404, "text/plain; charset=utf-8", "not found", {});
        return;
    }
    const std::string path = decoded_path(request);
    if (host->showing_error_page_ && path == kErrorPagePath) {
        respond(request, 200, "text/html; charset=utf-8", host->error_page(),
                {{"Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'"}});
        return;
    }
    auto asset = host->app_.serve_asset(path);
    respond(request, asset.status, asset.content_type, std::move(asset.body), asset.headers);
}

void WebViewHost::serve_command(WebKitURISchemeRequest* request, gpointer self) {
    auto* host = static_cast<WebViewHost*>(self);
    const Headers cors{{"Access-Control-Allow-Origin", std::string(kAssetOrigin)}};
    // Any page can address this scheme; only the interface's own pages may command the host.
    if (header(request, "Origin") != kAssetOrigin) {
        respond(request, 403, "text/plain; charset=utf-8", "commands are accepted only from the interface's pages",
                {});
        return;
    }
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (!method || std::strcmp(method, "POST") != 0) {
        respond(request, 405, "text/plain; charset=utf-8", "commands are sent with POST", cors);
        return;
    }
    auto pending = std::make_unique<PendingCommand>(PendingCommand{
        .host = host,
        .request = GObjectRef<WebKitURISchemeRequest>::retain(request),
        .body = GObjectRef<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request)),
        .uri = webkit_uri_scheme_request_get_uri(request),
        .content_type = header(request, "Content-Type"),
        .parsed = make_error("the request was not read"),
    });
    const auto size = pending->body ? body_size(pending->body.get()) : std::optional<std::size_t>(0);
    if (size && *size <= largest_body_read_in_place) {
        read_and_parse(*pending, size);
        dispatch(std::move(pending));
        return;
    }
    // The body is read and parsed on a worker of GLib's pool; the answer to the task comes back on
    // the main loop, where commands are dispatched.
    const auto task = GObjectRef<GTask>::adopt(g_task_new(
        nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer) {
            auto* parsed = static_cast<PendingCommand*>(g_task_get_task_data(G_TASK(result)));
            dispatch(std::make_unique<PendingCommand>(std::move(*parsed)));
        },
        nullptr));
    g_task_set_task_data(task.get(), pending.release(), [](gpointer data) { delete static_cast<PendingCommand*>(data); });
    g_task_run_in_thread(task.get(), [](GTask* running, gpointer, gpointer data, GCancellable*) {
        auto* command = static_cast<PendingCommand*>(data);
        read_and_parse(*command, body_size(command->body.get()));
        g_task_return_boolean(running, TRUE);
    });
}

void WebViewHost::read_and_parse(PendingCommand& command, std::optional<std::size_t> size) {
    command.parsed = parse_command_request(command.uri, command.content_type, read_body(command.body.get(), size),
                                           command.host->window_label_);
    command.body.reset();
}

void WebViewHost::dispatch(std::unique_ptr<PendingCommand> command) {
    if (!command->parsed) {
        respond_with(command->request.get(), encode_answer(command->parsed.error()));
        return;
    }
    // The answer may come from a worker thread; the engine wants it on the main thread. Whoever
    // finishes first (the answer, or the loop ending) drops the request.
    auto request = std::make_shared<GObjectRef<WebKitURISchemeRequest>>(std::move(command->request));
    MainThreadCalls& calls = command->host->calls_;
    command->host->app_.dispatch(std::move(command->parsed).value(), [request, &calls](Result<CommandAnswer> answer) {
        auto encoded = std::make_shared<EncodedAnswer>(encode_answer(std::move(answer)));
        auto finish = [request, encoded] {
            const auto finishing = std::move(*request);
            if (!finishing) return;
            respond_with(finishing.get(), std::move(*encoded));
        };
        if (calls.on_main_thread())
            finish();
        else
            calls.post(std::move(finish));  // after the loop has ended nobody waits for the answer
    });
}

gboolean WebViewHost::decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // The window shows the interface and nothing else; links out go through the opener.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && is_asset_address(uri))
        webkit_policy_decision_use(decision);
    else
        webkit_policy_decision_ignore(decision);
    return TRUE;
}

void WebViewHost::load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    auto* host = static_cast<WebViewHost*>(self);
    // A reload the engine starts itself (its context menu's Reload) shows the theme noted since.
    if (event == WEBKIT_LOAD_STARTED) host->paint_background();
    if (event != WEBKIT_LOAD_COMMITTED) return;
    const char* uri = webkit_web_view_get_uri(view);
    const bool error_page = uri && std::string_view(uri) == std::string(kAssetOrigin) + std::string(kErrorPagePath);
    if (host->showing_error_page_ && !error_page) {
        // Leaving the error page is the user asking for the interface again.
        host->showing_error_page_ = false;
        host->restarts_.reset();
    }
    if (host->page_started_) host->page_started_();
}

void WebViewHost::process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
    auto* host = static_cast<WebViewHost*>(self);
    PageProcessEnd how = PageProcessEnd::crashed;
    if (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT) how = PageProcessEnd::exceeded_memory_limit;
    else if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) how = PageProcessEnd::terminated_by_api;
    const auto decision = host->restarts_.ended(how, PageRestarts::Clock::now());
    host->app_.log(decision.recovery == PageRecovery::reload ? LogLevel::warn : LogLevel::error, kLogTarget,
                   decision.log_message);
    // What was saved is on disk; the interface reads it again as at any start.
    if (decision.recovery == PageRecovery::reload)
        host->load(host->page_);
    else
        host->show_error_page();
}

void WebViewHost::show_error_page() {
    showing_error_page_ = true;
    // Served from the asset origin, which the view may show; the page is plain markup without a
    // script, so whatever keeps failing in the interface's pages is not in it.
    webkit_web_view_load_uri(view_.get(), (std::string(kAssetOrigin) + std::string(kErrorPagePath)).c_str());
}

std::string WebViewHost::error_page() const {
    const auto& identity = app_.context().identity;
    const std::string interface_address = std::string(kAssetOrigin) + "/" + (page_.starts_with('/') ? page_.substr(1) : page_);
    const GCharsOwned name(g_markup_escape_text(identity.product_name.c_str(), -1));
    const GCharsOwned address(g_markup_escape_text(interface_address.c_str(), -1));
    // In the colours of the interface's last theme, like the window around it.
    const Rgb ground = app_.window_background().value_or(Rgb{255, 255, 255});
    const bool dark = ground.red * 299 + ground.green * 587 + ground.blue * 114 < 128 * 1000;
    char colours[96];
    std::snprintf(colours, sizeof colours, "color-scheme:%s;background:#%02x%02x%02x;color:%s", dark ? "dark" : "light",
                  ground.red, ground.green, ground.blue, dark ? "#e9e6df" : "#1a1a1a");
    return std::string("<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>") + name.get() +
           "</title><style>:root{" + colours + "}body{font:16px/1.5 system-ui,sans-serif;max-width:34em;"
           "margin:18vh auto;padding:0 24px}a{color:inherit}</style></head><body><h1>" + name.get() +
           " could not show its window</h1><p>The part of " + name.get() +
           " that draws this window stopped again and again, so it is not started once more. Everything you saved "
           "is safe in your journal folder.</p><p><a href=\"" + address.get() + "\">Try again</a></p></body></html>";
}

void WebViewHost::automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    auto* host = static_cast<WebViewHost*>(self);
    const GOwned<WebKitApplicationInfo, webkit_application_info_unref> info(webkit_application_info_new());
    webkit_application_info_set_name(info.get(), host->browser_name_.c_str());
    const auto [major, minor, micro] = version_numbers(host->app_.context().identity.version);
    webkit_application_info_set_version(info.get(), major, minor, micro);
    webkit_automation_session_set_application_info(session, info.get());
    g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer self) {
                         return static_cast<WebViewHost*>(self)->view_.get();
                     }),
                     host);
}

}  // namespace shell::gtk
