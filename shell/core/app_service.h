#pragma once
// plugin:app: what the program says about itself.
#include "app_context.h"
#include "command_registry.h"

namespace shell {

// The shell has no release of its own apart from the program's.
inline constexpr std::string_view shell_version = "1.0.10";

void register_app_commands(CommandRegistry& registry, const Identity& identity);

}  // namespace shell
