#pragma once
// plugin:dialog: the native file and folder chooser.
#include "command_registry.h"
#include "platform.h"

namespace shell {

class DialogService {
public:
    explicit DialogService(NativeServices& native) : native_(native) {}
    void register_commands(CommandRegistry& registry);

private:
    Result<CommandAnswer> open(const CommandRequest& request);
    NativeServices& native_;
};

}  // namespace shell
