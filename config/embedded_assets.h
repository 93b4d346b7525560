#pragma once
// Implemented by the source file that the asset embedder generates from a built interface.
#include "shell/core/app_context.h"

namespace config {

shell::EmbeddedAssets embedded_assets();
shell::WindowIcon embedded_window_icon();

}  // namespace config
