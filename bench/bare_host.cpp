// The floor the host benchmarks measure against: the least a GTK 3 + WebKitGTK window can be. One
// window of the program's default size, one web view, one custom scheme serving a one-line page,
// plus the two answers the bridge benchmark needs from a scheme that does no work of its own
// (bytes out, bytes in), or a folder of files (NIMBREL_BARE_SITE). Under WebKitWebDriver (which
// sets WEBKIT_INSPECTOR_SERVER) it lets the session drive its view, so start-up is read the same
// way as in the program.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char kPage[] = "<!doctype html><meta charset=utf-8><title>bare</title><p>A bare window.</p>";
GtkWidget* g_view = nullptr;

void finish(WebKitURISchemeRequest* request, GBytes* bytes, const char* type) {
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_bytes_get_size(bytes)), type);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

const char* type_of(const std::string& path) {
    if (path.ends_with(".html")) return "text/html";
    if (path.ends_with(".js")) return "text/javascript";
    if (path.ends_with(".css")) return "text/css";
    return "application/octet-stream";
}

// With NIMBREL_BARE_SITE naming a folder (the memory benchmark's React page), its files in place of
// the one-line page; "/" is its index.html.
bool serve_site(WebKitURISchemeRequest* request, const std::string& path) {
    const char* site = std::getenv("NIMBREL_BARE_SITE");
    if (!site || path.find("..") != std::string::npos) return false;
    const std::string file = std::string(site) + (path == "/" ? "/index.html" : path);
    gchar* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(file.c_str(), &contents, &length, nullptr)) return false;
    finish(request, g_bytes_new_take(contents, length), type_of(file));
    return true;
}

// "/" the page; "/bytes?N" N bytes; "/sink" reads the request body whole and answers its length.
void serve(WebKitURISchemeRequest* request, gpointer) {
    const std::string path = webkit_uri_scheme_request_get_path(request);
    if (serve_site(request, path)) return;
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    if (path == "/bytes") {
        const char* query = std::strchr(uri, '?');
        const gsize length = query ? std::strtoull(query + 1, nullptr, 10) : 0;
        finish(request, g_bytes_new_take(g_malloc0(length), length), "application/octet-stream");
    } else if (path == "/sink") {
        gsize total = 0;
        if (GInputStream* body = webkit_uri_scheme_request_get_http_body(request)) {
            char chunk[65536];
            gssize got;
            while ((got = g_input_stream_read(body, chunk, sizeof chunk, nullptr, nullptr)) > 0) total += got;
            g_object_unref(body);
        }
        const std::string answer = std::to_string(total);
        finish(request, g_bytes_new(answer.data(), answer.size()), "application/json");
    } else {
        finish(request, g_bytes_new_static(kPage, sizeof kPage - 1), "text/html");
    }
}

void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "nimbrel");
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view",
                     G_CALLBACK(+[](WebKitAutomationSession*, gpointer) { return WEBKIT_WEB_VIEW(g_view); }), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    const bool automated = std::getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;

    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, "bare", serve, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "bare");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bare");
    if (automated) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(automation_started), nullptr);
    }

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Nimbrel");
    gtk_window_set_default_size(GTK_WINDOW(window), 1024, 768);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "is-controlled-by-automation",
                                     automated, nullptr));
    g_signal_connect(g_view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer w) { gtk_widget_destroy(GTK_WIDGET(w)); }),
                     window);
    gtk_container_add(GTK_CONTAINER(window), g_view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(g_view), "bare://localhost/");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
