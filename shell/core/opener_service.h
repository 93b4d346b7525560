#pragma once
// plugin:opener: hands addresses to the desktop's default handler, within the opener scope.
#include "app_context.h"
#include "command_registry.h"
#include "platform.h"

namespace shell {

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
