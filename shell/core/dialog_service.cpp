/*
 * Answers the dialog open command by reading the directory and multiple flags from the options
 * object, both defaulting to false. It returns the native picker's result as JSON, or null when
 * nothing was picked.
 */
#include "dialog_service.h"

#include "arguments.h"

namespace shell {

void DialogService::register_commands(CommandRegistry& registry) {
    registry.add("dialog", "open", [this](const CommandRequest& request) { return open(request); });
}

Result<CommandAnswer> DialogService::open(const CommandRequest& request) {
    auto directory = optional_option<bool>(request, "directory");
    if (!directory) return directory.error();
    auto multiple = optional_option<bool>(request, "multiple");
    if (!multiple) return multiple.error();
    auto picked = native_.pick_path(directory.value().value_or(false), multiple.value().value_or(false));
    if (!picked) return picked.error();
    if (!picked.value()) return CommandAnswer::null();
    return CommandAnswer::json(*picked.value());
}

}  // namespace shell
