#pragma once
// Glob patterns of the permission scopes: "*" any run of characters, "?" one character, "**" any
// run including "/".
#include <string_view>

namespace shell {

enum class SeparatorRule {
    // "*" and "?" stop at "/" (file paths); only "**" crosses folders.
    literal,
    // "*" and "?" match "/" too (addresses such as "https://*").
    ordinary,
};

bool glob_match(std::string_view pattern, std::string_view text, SeparatorRule rule);

}  // namespace shell
