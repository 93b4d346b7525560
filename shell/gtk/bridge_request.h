#pragma once
// Reads a command request of the bridge (see shell/BRIDGE.md) from its address, headers and body,
// and writes its answer. No WebKit in here.
#include <string>
#include <string_view>

#include "shell/core/command.h"
#include "shell/core/result.h"

namespace shell::gtk {

inline constexpr std::string_view kAssetOrigin = "nimbrel://localhost";

// `uri` is the whole request address: ipc://localhost/<command>[?args=<JSON>].
Result<CommandRequest> parse_command_request(std::string_view uri, std::string_view content_type, std::string body,
                                             std::string window_label);

// A failure's kind travels in this header beside its text, which stays the body as it was.
inline constexpr std::string_view kErrorKindHeader = "Nimbrel-Error-Kind";

struct EncodedAnswer {
    int status{200};
    std::string content_type;
    std::string body;
    // A failure's kind (error_kind_name), empty on success.
    std::string error_kind;
};

EncodedAnswer encode_answer(Result<CommandAnswer> answer);

}  // namespace shell::gtk
