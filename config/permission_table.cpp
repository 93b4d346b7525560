/*
 * Builds the table that decides which platform commands the page in the window "main" may call,
 * and which paths and addresses two services may reach. Each service's command names become keys
 * of the form "plugin:<service>|<command>". Each key maps to one grant: local context, window
 * pattern "main" and no web-view pattern. The file-system scope admits every path through a single
 * "**" entry. The opener scope admits only mailto:, tel:, http and https addresses. Nothing is put
 * in the denied map or in any scope's deny list.
 */
#include "config/permission_table.h"

#include <string_view>
#include <vector>

namespace config {

namespace {

// The core services' default sets; the window set holds queries and the maximize toggle only, so
// the interface can neither move, resize, focus, hide nor close its window.
struct ServiceGrants {
    // The service part of the key, as in "fs" or "window-state".
    std::string_view service;
    // Bare command names, joined to the service when the key is built.
    std::vector<std::string_view> commands;
};

// Order within a list doesn't matter, because each name becomes its own key.
const std::vector<ServiceGrants> granted_commands{
    {"app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "supports_multiple_windows",
             "version", "shell_version"}},
    {"clipboard", {"available_formats", "read_format"}},
    {"dialog", {"message", "open", "save"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"fs", {"exists", "mkdir", "open", "read_dir", "read_file", "read_text_file", "remove", "rename", "stat", "write",
            "write_file", "write_text_file"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu", {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup",
              "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
              "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
              "set_text", "text"}},
    {"opener", {"open_url", "reveal_item_in_dir"}},
    {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
    {"resources", {"close"}},
    {"store", {"clear", "delete", "entries", "get", "get_store", "has", "keys", "length", "load", "reload", "reset",
               "save", "set", "values"}},
    {"tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
              "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
              "set_visible"}},
    {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window", {"activity_name", "available_monitors", "current_monitor", "cursor_position", "get_all_windows",
                "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable",
                "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
                "is_minimizable", "is_minimized", "is_resizable", "is_visible", "monitor_from_point",
                "outer_position", "outer_size", "primary_monitor", "scale_factor", "scene_identifier", "theme",
                "title"}},
    {"window-state", {"filename", "restore_state", "save_window_state"}},
};

}  // namespace

shell::PermissionTable permission_table() {
    shell::PermissionTable table;
    // Built once and copied into every key, so all keys carry the same grant.
    const shell::CommandGrant main_window{shell::ExecutionContext::local, {"main"}, {}};
    for (const auto& [service, commands] : granted_commands)
        for (const auto command : commands)
            table.allowed["plugin:" + std::string(service) + "|" + std::string(command)] = {main_window};

    // The empty url marks this as a path entry.
    table.scopes["fs"].allow.push_back(shell::ScopeEntry{.path = "**", .url = {}});
    // Each address pattern is its own entry with an empty path. Any other scheme, file: included,
    // is absent from the allow list.
    for (const auto* url : {"mailto:*", "tel:*", "http://*", "https://*"})
        table.scopes["opener"].allow.push_back(shell::ScopeEntry{.path = {}, .url = url});
    return table;
}

}  // namespace config
