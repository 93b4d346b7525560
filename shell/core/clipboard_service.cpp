/*
 * Registers two clipboard commands that pass through to the native services. One lists the formats
 * the clipboard offers; the other reads one format's bytes after checking that the requested name
 * has a bounded length and is printable ASCII.
 */
#include "clipboard_service.h"

#include <algorithm>

#include "arguments.h"

namespace shell {

void ClipboardService::register_commands(CommandRegistry& registry) {
    registry.add("clipboard", "available_formats", [this](const CommandRequest& request) { return available_formats(request); });
    registry.add("clipboard", "read_format", [this](const CommandRequest& request) { return read_format(request); });
}

Result<CommandAnswer> ClipboardService::available_formats(const CommandRequest&) {
    auto formats = native_.clipboard_formats();
    if (!formats) return formats.error();
    // The clipboard's owner may name a format twice or in any order; callers look names up.
    auto names = std::move(formats.value());
    // Sorting first is what lets unique drop every duplicate, not just adjacent ones.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return CommandAnswer::json(names);
}

Result<CommandAnswer> ClipboardService::read_format(const CommandRequest& request) {
    auto format = required_arg<std::string>(request, "format");
    if (!format) return format.error();
    const std::string& name = format.value();
    if (name.empty() || name.size() > max_clipboard_format_length)
        return make_error("format must be a clipboard format name of 1 to " + std::to_string(max_clipboard_format_length) +
                          " bytes");
    // Only bytes 0x21 to 0x7e pass, so spaces, control characters and every byte above 0x7e are
    // refused, whether or not char is signed.
    const bool printable = std::all_of(name.begin(), name.end(), [](char c) { return c > ' ' && c < 0x7f; });
    if (!printable) return make_error("format must be a clipboard format name, not " + nlohmann::json(name).dump());
    auto data = native_.clipboard_data(name);
    if (!data) return data.error();
    // The clipboard holding nothing in that format answers null, not an error.
    if (!data.value()) return CommandAnswer::null();
    return CommandAnswer::raw(std::move(*data.value()));
}

}  // namespace shell
