/*
 * Registers the path commands. Each reads its argument from the request, works on the text with
 * std::filesystem and answers JSON. Only resolve depends on the process, through its working
 * folder. Argument errors are passed back unchanged.
 */
#include "path_service.h"

#include <filesystem>

#include "arguments.h"

namespace shell {

namespace {

namespace fs = std::filesystem;

Result<fs::path> path_arg(const CommandRequest& request) {
    auto path = required_arg<std::string>(request, "path");
    if (!path) return path.error();
    return fs::path(path.value());
}

// An absolute part replaces everything joined before it, as std::filesystem's /= does: ["a", "/b"]
// gives "/b". An empty list gives an empty path.
Result<fs::path> joined_paths(const CommandRequest& request) {
    auto paths = required_arg<std::vector<std::string>>(request, "paths");
    if (!paths) return paths.error();
    fs::path joined;
    for (const auto& part : paths.value()) joined /= part;
    return joined;
}

// A trailing separator names the same folder; drop it so that file-name queries see the name.
fs::path without_trailing_separator(const fs::path& path) {
    // Only '/' counts as a separator, and a lone "/" is kept, so the root stays "/" while "a//"
    // becomes "a".
    auto text = path.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

Result<CommandAnswer> basename(const CommandRequest& request) {
    auto path = path_arg(request);
    if (!path) return path.error();
    auto extension = optional_arg<std::string>(request, "ext");
    if (!extension) return extension.error();
    auto name = without_trailing_separator(path.value()).filename().string();
    // A root or ".." has no usable name; "a/b/" still gives "b" because of the trimming.
    if (name.empty() || name == "/" || name == "..") return make_error("Could not get path basename");
    // The suffix is removed only when something is left: "a.txt" with ".txt" gives "a", but ".txt"
    // stays whole.
    if (const auto& ext = extension.value(); ext && !ext->empty() && name.size() > ext->size() && name.ends_with(*ext))
        name.resize(name.size() - ext->size());
    return CommandAnswer::json(name);
}

Result<CommandAnswer> dirname(const CommandRequest& request) {
    auto path = path_arg(request);
    if (!path) return path.error();
    const auto trimmed = without_trailing_separator(path.value());
    // Refuses a bare name such as "file" and the root "/"; "/a/b/" gives "/a".
    if (!trimmed.has_parent_path() || trimmed == trimmed.root_path()) return make_error("Could not get path dirname");
    return CommandAnswer::json(trimmed.parent_path().string());
}

Result<CommandAnswer> extname(const CommandRequest& request) {
    auto path = path_arg(request);
    if (!path) return path.error();
    const auto extension = without_trailing_separator(path.value()).extension().string();
    // Refuses an empty extension (no dot, or a leading-dot name such as ".bashrc") and a lone ".";
    // ".txt" answers "txt".
    if (extension.size() < 2) return make_error("Could not get path extension");
    return CommandAnswer::json(extension.substr(1));
}

Result<CommandAnswer> is_absolute(const CommandRequest& request) {
    auto path = path_arg(request);
    if (!path) return path.error();
    return CommandAnswer::json(path.value().is_absolute());
}

Result<CommandAnswer> normalize(const CommandRequest& request) {
    auto path = path_arg(request);
    if (!path) return path.error();
    return CommandAnswer::json(path.value().lexically_normal().string());
}

Result<CommandAnswer> join(const CommandRequest& request) {
    auto joined = joined_paths(request);
    if (!joined) return joined.error();
    // Normalised lexically, without touching the disk: "a", "b/../c" gives "a/c".
    return CommandAnswer::json(joined.value().lexically_normal().string());
}

Result<CommandAnswer> resolve(const CommandRequest& request) {
    auto joined = joined_paths(request);
    if (!joined) return joined.error();
    std::error_code error;
    // A relative path is taken against the process's current working folder; only lexical
    // normalising follows, so symbolic links are not resolved.
    const auto absolute = fs::absolute(joined.value(), error);
    if (error) return make_error("failed to resolve " + joined.value().string() + ": " + error.message());
    return CommandAnswer::json(absolute.lexically_normal().string());
}

}  // namespace

void register_path_commands(CommandRegistry& registry) {
    registry.add("path", "basename", basename);
    registry.add("path", "dirname", dirname);
    registry.add("path", "extname", extname);
    registry.add("path", "is_absolute", is_absolute);
    registry.add("path", "normalize", normalize);
    registry.add("path", "join", join);
    registry.add("path", "resolve", resolve);
}

}  // namespace shell
