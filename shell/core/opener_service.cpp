/*
 * Registers the single command opener/open_url. It checks the address for length, then NUL bytes,
 * then the service's scope, before handing it to the native open_url. The first failing check ends
 * the command with an error, and nothing is opened.
 */
#include "opener_service.h"

#include "permissions.h"

namespace shell {

void OpenerService::register_commands(CommandRegistry& registry) {
    registry.add("opener", "open_url", [this](const CommandRequest& request) { return open_url(request); });
}

Result<CommandAnswer> OpenerService::open_url(const CommandRequest& request) {
    auto url = required_arg<std::string>(request, "url");
    if (!url) return url.error();
    // The address travels on to the desktop's handler as one C string and one program argument.
    if (url.value().size() > max_url_length)
        return make_error("url is longer than " + std::to_string(max_url_length) +
                          " bytes, the most the opener hands on: " + url.value().substr(0, 200) + "\u2026");
    if (url.value().find('\0') != std::string::npos) return make_error("url must not contain a NUL byte");
    // Runs after the cheap text checks; a refusal quotes the whole address.
    if (!scope_admits_url(scope_, url.value())) return make_error("url not allowed by the opener scope: " + url.value());
    SHELL_TRY(native_.open_url(url.value()));
    return CommandAnswer::null();
}

}  // namespace shell
