#pragma once
// The system's text for an errno value. std::strerror may share one buffer between threads; the
// error category's message does not.
#include <string>
#include <system_error>

namespace shell {

inline std::string system_error_text(int code) { return std::generic_category().message(code); }

}  // namespace shell
