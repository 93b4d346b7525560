#pragma once
// The permission check: which platform commands a window may call, and what a scope admits.
#include <string>
#include <string_view>

#include "app_context.h"
#include "result.h"

namespace shell {

// Every request the front end hands over comes from a page of the embedded assets.
Result<void> check_command(const PermissionTable& table, std::string_view key, std::string_view window_label,
                           ExecutionContext context = ExecutionContext::local);

// A file path passes when an allow entry's `path` pattern matches it and no deny entry's does.
bool scope_admits_path(const Scope& scope, std::string_view path);
// The same for an address against the entries' `url` patterns.
bool scope_admits_url(const Scope& scope, std::string_view url);

}  // namespace shell
