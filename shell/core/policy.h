#pragma once
// The Content-Security-Policy headers the asset server sends.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_context.h"

namespace shell {

// The page policy as sent: `base_policy` with `script_hashes` appended to its script-src.
std::string page_policy(std::string_view base_policy, const std::vector<std::string>& script_hashes);

// The policy of the first entry whose prefix starts `path`; nothing when none does.
std::optional<std::string> own_asset_policy(const std::vector<AssetPolicy>& policies, std::string_view path);

}  // namespace shell
