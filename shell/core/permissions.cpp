/*
 * Decides command access from allow and deny grant lists keyed by command, and path or address
 * access from a scope's allow and deny patterns. In both cases a deny match overrides any allow,
 * and with no allow match the request is refused.
 */
#include "permissions.h"

#include <algorithm>

#include "glob.h"

namespace shell {

namespace {

// A grant counts only for its own execution context, and only when one of its window patterns
// matches the label.
bool grant_matches(const CommandGrant& grant, std::string_view window_label, ExecutionContext context) {
    if (grant.context != context) return false;
    return std::any_of(grant.window_patterns.begin(), grant.window_patterns.end(), [&](const std::string& pattern) {
        return glob_match(pattern, window_label, SeparatorRule::ordinary);
    });
}

bool any_grant_matches(const std::map<std::string, std::vector<CommandGrant>>& grants, std::string_view key,
                       std::string_view window_label, ExecutionContext context) {
    const auto found = grants.find(std::string(key));
    if (found == grants.end()) return false;
    return std::any_of(found->second.begin(), found->second.end(),
                       [&](const CommandGrant& grant) { return grant_matches(grant, window_label, context); });
}

template <typename Field>
bool admits(const Scope& scope, std::string_view value, Field field, SeparatorRule rule) {
    const auto matches = [&](const ScopeEntry& entry) {
        const std::string& pattern = entry.*field;
        // An entry whose pattern for this field is empty neither allows nor denies, so one entry
        // can carry a path pattern, a URL pattern or both.
        return !pattern.empty() && glob_match(pattern, value, rule);
    };
    return std::any_of(scope.allow.begin(), scope.allow.end(), matches) &&
           std::none_of(scope.deny.begin(), scope.deny.end(), matches);
}

}  // namespace

Result<void> check_command(const PermissionTable& table, std::string_view key, std::string_view window_label,
                           ExecutionContext context) {
    // A key absent from the allowed map refuses the command even when no deny grant exists.
    if (any_grant_matches(table.allowed, key, window_label, context) &&
        !any_grant_matches(table.denied, key, window_label, context))
        return {};
    return make_error("Command " + std::string(key) + " not allowed by ACL", ErrorKind::permission_denied);
}

bool scope_admits_path(const Scope& scope, std::string_view path) {
    return admits(scope, path, &ScopeEntry::path, SeparatorRule::literal);
}

bool scope_admits_url(const Scope& scope, std::string_view url) {
    return admits(scope, url, &ScopeEntry::url, SeparatorRule::ordinary);
}

}  // namespace shell
