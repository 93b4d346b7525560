#pragma once
// The Content-Security-Policy headers the asset server sends.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The page policy as sent: `base_policy` with `script_hashes` appended to its script-src.
std::string page_policy(std::string_view base_policy, const std::vector<std::string>& script_hashes);

// The policy of an asset that is sent with one of its own rather than none. The HEIC converter's
// worker compiles code at run time, which the page policy forbids; a worker loaded from its own
// address runs under its own response's policy, so only the worker gets 'unsafe-eval'.
std::optional<std::string> own_asset_policy(std::string_view path);

}  // namespace shell
