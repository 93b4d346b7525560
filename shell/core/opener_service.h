#pragma once
// plugin:opener: hands addresses to the desktop's default handler, within the opener scope.
#include <cstddef>

#include "app_context.h"
#include "command_registry.h"
#include "platform.h"

namespace shell {

// The longest address open_url accepts. Real links are far shorter; this is well inside what one
// program argument may hold (128 KiB), so the handler is never started with an address cut short.
inline constexpr std::size_t max_url_length = std::size_t{32} * 1024;

class OpenerService {
public:
    OpenerService(NativeServices& native, Scope scope) : native_(native), scope_(std::move(scope)) {}
    void register_commands(CommandRegistry& registry);

private:
    Result<CommandAnswer> open_url(const CommandRequest& request);
    NativeServices& native_;
    Scope scope_;
};

}  // namespace shell
