#pragma once
// The web view of one window and everything the engine asks of the host for it: its data folder,
// the asset and command schemes, the scripts put into the interface's pages, the navigation policy
// and, in the automation build, the WebDriver session's hooks.
#include <webkit2/webkit2.h>

#include <functional>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "shell/core/page_restarts.h"
#include "shell/core/shell.h"
#include "shell/gtk/gobject_ref.h"
#include "shell/gtk/main_thread.h"

namespace shell::gtk {

struct AutomationOptions {
    bool enabled{false};
    std::string browser_name;  // what WebDriver sessions ask for as browserName
    // A test server's self-signed certificate (a PEM file) the engine accepts for that one host,
    // so tests can serve HTTPS locally; empty in every build but the automation one.
    std::string trusted_certificate_file;
    std::string trusted_certificate_host;
};

class WebViewHost {
public:
    static Result<std::unique_ptr<WebViewHost>> create(Application& app, MainThreadCalls& calls,
                                                       std::string window_label, const AutomationOptions& automation);
    WebViewHost(const WebViewHost&) = delete;
    WebViewHost& operator=(const WebViewHost&) = delete;
    ~WebViewHost();

    GtkWidget* widget() const { return GTK_WIDGET(view_.get()); }
    WebKitWebView* view() const { return view_.get(); }

    // `page` is relative to the asset origin ("index.html").
    void load(const std::string& page);
    // Main thread.
    void run_script(const std::string& script);
    void run_editing_command(const char* command);
    // Called when the page or a WebDriver session asks to close the view.
    void on_close_requested(std::function<void()> handler) { close_requested_ = std::move(handler); }
    // Called whenever a page starts in the view: the first load, a reload, a restart after the
    // page's process ended.
    void on_page_started(std::function<void()> handler) { page_started_ = std::move(handler); }

private:
    WebViewHost(Application& app, MainThreadCalls& calls, std::string window_label);
    Result<void> create_context(const AutomationOptions& automation);
    void trust_test_certificate(const AutomationOptions& automation);
    void create_view(bool controlled_by_automation);

    static void serve_asset(WebKitURISchemeRequest* request, gpointer self);
    static void serve_command(WebKitURISchemeRequest* request, gpointer self);
    // A command request between its arrival and its dispatch.
    struct PendingCommand {
        WebViewHost* host;
        GObjectRef<WebKitURISchemeRequest> request;
        GObjectRef<GInputStream> body;
        std::string uri;
        std::string content_type;
        Result<CommandRequest> parsed;
    };
    // Any thread: reads the body (of `size` bytes where known) and parses the request.
    static void read_and_parse(PendingCommand& command, std::optional<std::size_t> size);
    // Main thread: answers a request that could not be read, or hands it to the application.
    static void dispatch(std::unique_ptr<PendingCommand> command);
    static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  gpointer self);
    static void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
    static void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
    void show_error_page();
    void paint_background();
    std::string error_page() const;

    Application& app_;
    MainThreadCalls& calls_;
    std::string window_label_;
    std::string browser_name_;
    GObjectRef<WebKitWebContext> context_;
    GObjectRef<WebKitWebView> view_;  // the window holds a reference of its own once it packs the view
    std::function<void()> close_requested_;
    std::function<void()> page_started_;
    std::string page_;  // what `load` was last asked for: the interface
    PageRestarts restarts_{default_most_page_restarts, default_page_restart_period};
    bool showing_error_page_{false};
};

}  // namespace shell::gtk
