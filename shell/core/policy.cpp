#include "policy.h"

#include <algorithm>

namespace shell {

namespace {

std::vector<std::string> split_directives(std::string_view policy) {
    std::vector<std::string> directives;
    while (!policy.empty()) {
        const auto end = policy.find(';');
        auto directive = policy.substr(0, end);
        while (!directive.empty() && directive.front() == ' ') directive.remove_prefix(1);
        while (!directive.empty() && directive.back() == ' ') directive.remove_suffix(1);
        if (!directive.empty()) directives.emplace_back(directive);
        if (end == std::string_view::npos) break;
        policy.remove_prefix(end + 1);
    }
    return directives;
}

bool names_directive(std::string_view directive, std::string_view name) {
    return directive.starts_with(name) && (directive.size() == name.size() || directive[name.size()] == ' ');
}

}  // namespace

std::string page_policy(std::string_view base_policy, const std::vector<std::string>& script_hashes) {
    auto directives = split_directives(base_policy);
    if (!script_hashes.empty()) {
        auto script_src = std::find_if(directives.begin(), directives.end(),
                                       [](const std::string& d) { return names_directive(d, "script-src"); });
        if (script_src == directives.end()) script_src = directives.insert(directives.end(), "script-src");
        for (const auto& hash : script_hashes)
            if (script_src->find(hash) == std::string::npos) *script_src += " " + hash;
    }
    std::string joined;
    for (const auto& directive : directives) {
        if (!joined.empty()) joined += "; ";
        joined += directive;
    }
    return joined;
}

std::optional<std::string> own_asset_policy(std::string_view path) {
    constexpr std::string_view folder = "/assets/";
    if (!path.starts_with(folder)) return std::nullopt;
    const auto file_name = path.substr(path.rfind('/') + 1);
    if (file_name.starts_with("heic2any-worker")) return std::string("default-src 'none'; script-src 'unsafe-eval'");
    return std::nullopt;
}

}  // namespace shell
