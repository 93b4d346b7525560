/*
 * Implements the native services on GTK: file choosers, opening links, clipboard queries and event
 * delivery to pages. Each blocking service runs on the main loop through run_and_wait. It starts
 * an asynchronous GTK request, and the request's callback takes ownership of a heap-held request
 * object and calls its completion, which releases the waiting worker. attach supplies the parent
 * window and the page runner, and calling it with nulls detaches them again.
 */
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
    // Taking ownership here frees the request, and with it the chooser's reference, once this
    // answer returns.
    std::unique_ptr<ChooserRequest> request(static_cast<ChooserRequest*>(data));
    std::optional<std::string> path;
    // Any other response, such as a cancel or closing the dialog, completes with an empty path
    // rather than an error.
    if (response == GTK_RESPONSE_ACCEPT) {
        if (const GCharsOwned chosen(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))); chosen)
            path = chosen.get();
    }
    request->complete(std::move(path));
}

// The clipboard's owner answers through the X server, so each request is asynchronous: the
// worker that asked waits while the main loop goes on.
template <typename T>
struct ClipboardRequest {
    std::function<void(Result<T>)> complete;
};

}  // namespace

void GtkNativeServices::attach(GtkWindow* parent, std::function<void(const std::string&)> run_in_pages) {
    parent_ = parent;
    run_in_pages_ = std::move(run_in_pages);
}

Result<std::optional<std::string>> GtkNativeServices::pick_path(bool directory, bool multiple) {
    // This runs on the main thread; parent_ is null until attach sets it, and then the dialog has
    // no parent window.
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
        // The launch answers at once, so completion happens before the lambda returns, which lets
        // a main-thread caller get its result too.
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
    // deliver checks run_in_pages_ again when it runs, because a posted call can arrive after
    // attach has cleared it; the event is then dropped without an error.
    auto deliver = [this, script = std::move(script)] {
        if (run_in_pages_) run_in_pages_(script);
    };
    // On the main thread, a missing page runner is an error; a worker's post succeeds whether or
    // not a page is there to receive the event.
    if (calls_.on_main_thread()) {
        if (!run_in_pages_) return make_error("no window shows the interface yet");
        deliver();
        return {};
    }
    if (!calls_.post(std::move(deliver))) return make_error(kLoopEndedMessage);
    return {};
}

Result<std::vector<std::string>> GtkNativeServices::clipboard_formats() {
    return calls_.run_and_wait<std::vector<std::string>>([](auto complete) {
        using Request = ClipboardRequest<std::vector<std::string>>;
        gtk_clipboard_request_targets(
            gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
            [](GtkClipboard*, GdkAtom* atoms, gint count, gpointer data) {
                std::unique_ptr<Request> request(static_cast<Request*>(data));
                std::vector<std::string> names;
                // When atoms is null, count is not read and the list stays empty.
                for (gint i = 0; atoms && i < count; ++i)
                    if (const GCharsOwned name(gdk_atom_name(atoms[i])); name) names.emplace_back(name.get());
                request->complete(std::move(names));
            },
            new Request{std::move(complete)});
    });
}

Result<std::optional<std::string>> GtkNativeServices::clipboard_data(const std::string& format) {
    return calls_.run_and_wait<std::optional<std::string>>([format](auto complete) {
        using Request = ClipboardRequest<std::optional<std::string>>;
        // The format name is interned as an atom, which creates the atom if needed, so any format
        // string can be asked for.
        gtk_clipboard_request_contents(
            gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), gdk_atom_intern(format.c_str(), FALSE),
            [](GtkClipboard*, GtkSelectionData* selection, gpointer data) {
                std::unique_ptr<Request> request(static_cast<Request*>(data));
                gint length = 0;
                // A null selection yields no data, the same as a refusal.
                const guchar* bytes = selection ? gtk_selection_data_get_data_with_length(selection, &length) : nullptr;
                // A negative length is the owner's refusal (or no owner at all).
                if (!bytes || length < 0) {
                    request->complete(std::optional<std::string>());
                    return;
                }
                // The length, not a terminator, bounds the copy: a length of 5 copies exactly five
                // bytes, including any embedded NULs.
                request->complete(std::optional<std::string>(
                    std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length))));
            },
            new Request{std::move(complete)});
    });
}

}  // namespace shell::gtk
