#include "shell/gtk/native_services.h"

#include <memory>

#include "shell/gtk/bridge_script.h"
#include "shell/gtk/gobject_ref.h"

namespace shell::gtk {
namespace {

using PathAnswer = Result<std::optional<std::string>>;

struct ChooserRequest {
    GObjectRef<GtkFileChooserNative> chooser;
    std::function<void(PathAnswer)> complete;
};

void chooser_answered(GtkNativeDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<ChooserRequest> request(static_cast<ChooserRequest*>(data));
    std::optional<std::string> path;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (const GCharsOwned chosen(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))); chosen)
            path = chosen.get();
    }
    request->complete(std::move(path));
}

}  // namespace

void GtkNativeServices::attach(GtkWindow* parent, std::function<void(const std::string&)> run_in_pages) {
    parent_ = parent;
    run_in_pages_ = std::move(run_in_pages);
}

Result<std::optional<std::string>> GtkNativeServices::pick_path(bool directory, bool multiple) {
    return calls_.run_and_wait<std::optional<std::string>>([this, directory, multiple](auto complete) {
        const auto action = directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
        auto chooser = GObjectRef<GtkFileChooserNative>::adopt(gtk_file_chooser_native_new(
            directory ? "Choose a Folder" : "Choose a File", parent_, action, directory ? "_Select" : "_Open",
            "_Cancel"));
        // The answer is one path, so a multiple choice gives its first.
        gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser.get()), multiple && !directory);
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser.get()), TRUE);
        GtkNativeDialog* dialog = GTK_NATIVE_DIALOG(chooser.get());
        // The request keeps the chooser alive until it answers.
        auto* request = new ChooserRequest{std::move(chooser), std::move(complete)};
        g_signal_connect(dialog, "response", G_CALLBACK(chooser_answered), request);
        gtk_native_dialog_show(dialog);
    });
}

Result<void> GtkNativeServices::open_url(const std::string& url) {
    return calls_.run_and_wait<void>([this, url](auto complete) {
        GError* raw_error = nullptr;
        const bool shown = gtk_show_uri_on_window(parent_, url.c_str(), GDK_CURRENT_TIME, &raw_error);
        const GErrorOwned error(raw_error);
        if (shown) {
            complete({});
            return;
        }
        complete(make_error("cannot open " + url + ": " + (error ? error->message : "no handler")));
    });
}

Result<void> GtkNativeServices::emit(const std::string& event, const nlohmann::json& payload) {
    auto script = emit_call(event, payload);
    auto deliver = [this, script = std::move(script)] {
        if (run_in_pages_) run_in_pages_(script);
    };
    if (calls_.on_main_thread()) {
        if (!run_in_pages_) return make_error("no window shows the interface yet");
        deliver();
        return {};
    }
    if (!calls_.post(std::move(deliver))) return make_error(kLoopEndedMessage);
    return {};
}

}  // namespace shell::gtk
