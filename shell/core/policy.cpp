/*
 * Builds the page's Content-Security-Policy by splitting the base policy into directives, adding
 * script hashes to script-src and joining the directives again with "; ". own_asset_policy looks
 * up a policy by path prefix.
 */
#include "policy.h"

#include <algorithm>

namespace shell {

namespace {

// Trims spaces only and drops empty pieces: " default-src 'self';; img-src x " gives two
// directives.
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
    // The name must be followed by a space or end the directive, so "script-src-elem" is not taken
    // for "script-src".
    return directive.starts_with(name) && (directive.size() == name.size() || directive[name.size()] == ' ');
}

}  // namespace

std::string page_policy(std::string_view base_policy, const std::vector<std::string>& script_hashes) {
    auto directives = split_directives(base_policy);
    if (!script_hashes.empty()) {
        auto script_src = std::find_if(directives.begin(), directives.end(),
                                       [](const std::string& d) { return names_directive(d, "script-src"); });
        // A missing script-src is added at the end, but only when there are hashes to put in it.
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

std::optional<std::string> own_asset_policy(const std::vector<AssetPolicy>& policies, std::string_view path) {
    const auto found = std::find_if(policies.begin(), policies.end(), [&](const AssetPolicy& entry) {
        // Entries are tried in list order and the first match wins; an empty prefix never matches.
        return !entry.path_prefix.empty() && path.starts_with(entry.path_prefix);
    });
    if (found == policies.end()) return std::nullopt;
    return found->policy;
}

}  // namespace shell
