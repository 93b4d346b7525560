#pragma once
// plugin:path: pure helpers over path texts.
#include "command_registry.h"

namespace shell {

void register_path_commands(CommandRegistry& registry);

}  // namespace shell
