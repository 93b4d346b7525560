#include "app_service.h"

namespace shell {

void register_app_commands(CommandRegistry& registry, const Identity& identity) {
    const auto answer = [&](std::string_view name, std::string value) {
        registry.add("app", name, [value = std::move(value)](const CommandRequest&) -> Result<CommandAnswer> {
            return CommandAnswer::json(value);
        });
    };
    answer("name", identity.product_name);
    answer("version", identity.version);
    answer("identifier", identity.identifier);
    // The shell has no release of its own apart from the program's.
    answer("shell_version", identity.version);
}

}  // namespace shell
