#pragma once
// plugin:app: what the program says about itself.
#include "app_context.h"
#include "command_registry.h"

namespace shell {

void register_app_commands(CommandRegistry& registry, const Identity& identity);

}  // namespace shell
