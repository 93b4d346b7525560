#pragma once
#include <string>
#include <string_view>

namespace shell {

// `text` with every byte that does not form valid UTF-8 replaced by U+FFFD, so that it can go into
// a JSON answer (file names on Linux are bytes, not text).
std::string valid_utf8(std::string_view text);

}  // namespace shell
