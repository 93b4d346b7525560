// Feeds arbitrary requests, as a page could send them, through the bridge's request parsing, the
// permission check and the platform services' argument handling, with the real services over a
// folder of the fuzzer's own.
//
// An input is one or more requests, separated by lines holding only "---". In each request the
// first line is the address after "ipc://localhost/" (the command key, optionally escaped, and a
// query); when the second line is "bytes", the rest is a raw body whose arguments travel in the
// address, otherwise the rest is the JSON body. "$ROOT" anywhere stands for the folder the file
// service may use. Requests run one after another in one program, so sequences such as a store's
// set then save meet the services' timers and threads as the interface's own requests do.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/permission_table.h"
#include "shell/core/shell.h"
#include "shell/gtk/bridge_request.h"

namespace {

// Everything native answers at once and touches nothing.
class QuietNativeServices final : public shell::NativeServices {
public:
    shell::Result<std::optional<std::string>> pick_path(bool, bool) override { return std::optional<std::string>(); }
    shell::Result<void> open_url(const std::string&) override { return {}; }
    shell::Result<void> emit(const std::string&, const nlohmann::json&) override { return {}; }
    shell::Result<std::vector<std::string>> clipboard_formats() override { return std::vector<std::string>(); }
    shell::Result<std::optional<std::string>> clipboard_data(const std::string&) override {
        return std::optional<std::string>();
    }
};

struct Harness {
    std::string root;  // the file service's folder; its parent holds the per-user folders
    QuietNativeServices native;
    std::unique_ptr<shell::Application> application;
};

Harness& harness() {
    static Harness* built = [] {
        auto* made = new Harness;
        std::string pattern = (std::filesystem::temp_directory_path() / "nimbrel-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        made->root = pattern + "/root";
        std::filesystem::create_directories(made->root);
        shell::AppContext context;
        context.identity = {"Nimbrel", "1.0.10", "com.pellaborough.nimbrel", "journal"};
        context.windows.push_back({.label = "main", .url = "index.html", .title = "Nimbrel"});
        context.permissions = config::permission_table();
        // The program's own scope admits every path; here the fuzzer's folder alone.
        context.permissions.scopes["fs"] = shell::Scope{
            .allow = {{.path = made->root, .url = {}}, {.path = made->root + "/**", .url = {}}}, .deny = {}};
        auto built_application =
            shell::Builder()
                .opener({.open_links_on_click = true})
                .invoke_handler([](const shell::CommandRequest& request, const shell::Reply& reply) {
                    if (request.key != "set_menu_hidden") return false;
                    auto hidden = shell::required_arg<bool>(request, "hidden");
                    reply(hidden ? shell::Result<shell::CommandAnswer>(shell::CommandAnswer::null())
                                 : shell::Result<shell::CommandAnswer>(hidden.error()));
                    return true;
                })
                .file_system()
                .dialog()
                .settings_store()
                .window_state({})
                .build(std::move(context), {pattern + "/config", pattern + "/data", pattern + "/data/logs"},
                       made->native);
        if (!built_application) std::abort();
        made->application = std::move(built_application).value();
        return made;
    }();
    return *built;
}

std::string with_root(std::string text, const std::string& root) {
    constexpr std::string_view marker = "$ROOT";
    for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + root.size()))
        text.replace(at, marker.size(), root);
    return text;
}

std::vector<std::string_view> split_requests(std::string_view input) {
    constexpr std::string_view separator = "\n---\n";
    std::vector<std::string_view> requests;
    for (;;) {
        const auto at = input.find(separator);
        requests.push_back(input.substr(0, at));
        if (at == std::string_view::npos) break;
        input.remove_prefix(at + separator.size());
    }
    return requests;
}

std::string_view take_line(std::string_view& text) {
    const auto end = text.find('\n');
    const auto line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

// A store file is named relative to the per-user folder, and an absolute name or ".." would let
// the fuzzer write wherever it guessed; the interface names one file, "nimbrel.json".
bool names_store_outside_config(const shell::CommandRequest& request) {
    if (!request.key.starts_with("plugin:store|") || !request.args.is_object()) return false;
    const auto path = request.args.find("path");
    if (path == request.args.end() || !path->is_string()) return false;
    const auto& text = path->get_ref<const std::string&>();
    return text.starts_with('/') || text.find("..") != std::string::npos;
}

void run_request(std::string_view text) {
    auto& fuzz = harness();
    const auto address = take_line(text);
    std::string_view content_type = "application/json";
    if (text.starts_with("bytes\n") || text == "bytes") {
        take_line(text);
        content_type = "application/octet-stream";
    }
    auto parsed = shell::gtk::parse_command_request("ipc://localhost/" + with_root(std::string(address), fuzz.root),
                                                    content_type, with_root(std::string(text), fuzz.root), "main");
    if (!parsed || names_store_outside_config(parsed.value())) return;
    std::promise<void> answered;
    fuzz.application->dispatch(std::move(parsed).value(), [&answered](shell::Result<shell::CommandAnswer> answer) {
        if (answer) (void)shell::gtk::encode_answer(std::move(answer));
        answered.set_value();
    });
    answered.get_future().wait();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& fuzz = harness();
    // Each input starts from an empty folder, so one input's files never steer the next.
    std::error_code ignored;
    std::filesystem::remove_all(fuzz.root, ignored);
    std::filesystem::create_directories(fuzz.root, ignored);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    for (const auto request : split_requests(input)) run_request(request);
    return 0;
}
