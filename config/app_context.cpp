/*
 * Assembles the program's fixed description in one call. It sets the identity with the version
 * from a build-time macro and a single window. The icon, page policy, per-asset policies,
 * permission table and embedded files come from the config functions.
 */
#include "config/app_context.h"

#include "config/content_security_policy.h"
#include "config/embedded_assets.h"
#include "config/permission_table.h"

namespace {

// The window opens at 1024 by 768, can't shrink below 640 by 480 and starts centred. Every other
// field keeps its default, so the window is resizable, decorated, visible and focused.
shell::WindowConfig main_window() {
    shell::WindowConfig window;
    window.label = "main";
    window.url = "index.html";
    window.title = "Nimbrel";
    window.width = 1024;
    window.height = 768;
    window.min_width = 640;
    window.min_height = 480;
    window.center = true;
    return window;
}

}  // namespace

shell::AppContext build_app_context() {
    shell::AppContext context;
    context.identity = {
        .product_name = "Nimbrel",
        .version = NIMBREL_VERSION,
        .identifier = "com.pellaborough.nimbrel",
        .description = "A private journal for effortless capture and quiet rediscovery.",
    };
    context.windows.push_back(main_window());
    context.default_window_icon = config::embedded_window_icon();
    context.content_security_policy = config::content_security_policy();
    context.asset_policies = config::asset_policies();
    context.permissions = config::permission_table();
    context.assets = config::embedded_assets();
    return context;
}
