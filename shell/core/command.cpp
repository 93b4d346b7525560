/*
 * Strips the "plugin:<service>|" prefix, so "plugin:fs|read_file" becomes "read_file"; other keys
 * return whole.
 */
#include "command.h"

namespace shell {

std::string command_name(std::string_view key) {
    const auto bar = key.find('|');
    if (key.starts_with("plugin:") && bar != std::string_view::npos) return std::string(key.substr(bar + 1));
    return std::string(key);
}

}  // namespace shell
