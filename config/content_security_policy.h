#pragma once
#include <string>

namespace config {

// The policy of every page the window shows, before the shell adds the script hashes.
std::string content_security_policy();

}  // namespace config
