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
    answer("shell_version", std::string(shell_version));
}

}  // namespace shell
