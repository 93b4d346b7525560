#pragma once
// Every policy the window's content is sent with: the pages' and the few assets' own.
#include <string>
#include <vector>

#include "shell/core/app_context.h"

namespace config {

// The policy of every page the window shows, before the shell adds the script hashes.
std::string content_security_policy();

// Assets sent with a policy of their own instead of none.
std::vector<shell::AssetPolicy> asset_policies();

}  // namespace config
