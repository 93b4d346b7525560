#pragma once
#include "shell/core/app_context.h"

namespace config {

// What the interface in the window "main" may call: 126 platform commands, one grant each, the
// file-system scope over every path and the opener limited to mail, telephone and web addresses.
shell::PermissionTable permission_table();

}  // namespace config
