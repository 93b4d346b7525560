#include "shell/gtk/bridge_request.h"

#include <glib.h>

#include <memory>

#include "shell/core/bounded_json.h"
#include "shell/gtk/gobject_ref.h"

namespace shell::gtk {
namespace {

// Decodes the percent escapes of one address part; g_uri_unescape_segment returns null when the
// part cannot be decoded, and that becomes an error naming `what`.
Result<std::string> unescape(std::string_view text, std::string_view what) {
    const GCharsOwned unescaped(g_uri_unescape_segment(text.data(), text.data() + text.size(), nullptr));
    if (!unescaped) return make_error("the " + std::string(what) + " of the command is not a valid address part");
    return std::string(unescaped.get());
}

// The `args` member of an address query, if present.
Result<std::string> query_args(std::string_view query) {
    // Walks the &-separated pairs, and the first one starting with "args=" wins; with no such pair
    // the result is an empty string, which parse_args reads as {}. Example: "x=1&args=%5B1%5D"
    // gives "[1]".
    while (!query.empty()) {
        const auto end = query.find('&');
        const auto pair = query.substr(0, end);
        if (pair.starts_with("args=")) return unescape(pair.substr(5), "arguments");
        if (end == std::string_view::npos) break;
        query.remove_prefix(end + 1);
    }
    return std::string();
}

Result<nlohmann::json> parse_args(const std::string& text) {
    if (text.empty()) return nlohmann::json::object();
    auto parsed = parse_bounded_json(text);
    if (!parsed) return make_error("the command's arguments are " + parsed.error().message);
    return parsed;
}

}  // namespace

Result<CommandRequest> parse_command_request(std::string_view uri, std::string_view content_type, std::string body,
                                             std::string window_label) {
    constexpr std::string_view prefix = "ipc://localhost/";
    if (!uri.starts_with(prefix)) return make_error("commands are sent to ipc://localhost");
    uri.remove_prefix(prefix.size());
    const auto query_start = uri.find('?');
    const auto fragment_start = uri.find('#');
    const auto path = uri.substr(0, std::min(query_start, fragment_start));
    std::string_view query;
    if (query_start != std::string_view::npos)
        query = uri.substr(query_start + 1, fragment_start == std::string_view::npos ? std::string_view::npos
                                                                                      : fragment_start - query_start - 1);

    auto key = unescape(path, "name");
    if (!key) return key.error();
    if (key.value().empty()) return make_error("the request names no command");

    CommandRequest request;
    request.key = std::move(key.value());
    request.window_label = std::move(window_label);
    // Raw bytes carry their arguments in the address; otherwise the body is the arguments.
    if (content_type.starts_with("application/octet-stream")) {
        auto args_text = query_args(query);
        if (!args_text) return args_text.error();
        auto args = parse_args(args_text.value());
        if (!args) return args.error();
        request.args = std::move(args.value());
        request.bytes = std::move(body);
    } else {
        auto args = parse_args(body);
        if (!args) return args.error();
        request.args = std::move(args.value());
    }
    return request;
}

EncodedAnswer encode_answer(Result<CommandAnswer> answer) {
    // Every failure answers 400 with its message as the body, and its kind name goes to the
    // error-kind header.
    if (!answer)
        return {400, "text/plain; charset=utf-8", answer.error().message,
                std::string(error_kind_name(answer.error().kind))};
    auto& value = answer.value();
    if (value.is_bytes) return {200, "application/octet-stream", std::move(value.data), {}};
    // File names and stored values need not be valid UTF-8; a bad sequence must not abort the answer.
    return {200, "application/json", value.value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), {}};
}

}  // namespace shell::gtk
