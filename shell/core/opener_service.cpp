#include "opener_service.h"

#include "permissions.h"

namespace shell {

void OpenerService::register_commands(CommandRegistry& registry) {
    registry.add("opener", "open_url", [this](const CommandRequest& request) { return open_url(request); });
}

Result<CommandAnswer> OpenerService::open_url(const CommandRequest& request) {
    auto url = required_arg<std::string>(request, "url");
    if (!url) return url.error();
    if (!scope_admits_url(scope_, url.value())) return make_error("url not allowed by the opener scope: " + url.value());
    SHELL_TRY(native_.open_url(url.value()));
    return CommandAnswer::null();
}

}  // namespace shell
