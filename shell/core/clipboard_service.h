#pragma once
// plugin:clipboard: what the desktop's clipboard offers and its data in one of those formats. The
// web engine hands a page no image from the clipboard, so the interface reads pasted photos here.
#include <cstddef>

#include "command_registry.h"
#include "platform.h"

namespace shell {

// A format name as the X clipboard knows it ("image/png", "text/uri-list") is short; anything
// longer is no format a program offers.
inline constexpr std::size_t max_clipboard_format_length = 256;

class ClipboardService {
public:
    explicit ClipboardService(NativeServices& native) : native_(native) {}
    void register_commands(CommandRegistry& registry);

private:
    Result<CommandAnswer> available_formats(const CommandRequest& request);
    Result<CommandAnswer> read_format(const CommandRequest& request);
    NativeServices& native_;
};

}  // namespace shell
