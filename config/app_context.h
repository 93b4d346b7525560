#pragma once
// The compiled-in application context: identity, window, policy, permission table and the
// embedded interface.
#include "shell/core/app_context.h"

shell::AppContext build_app_context();
