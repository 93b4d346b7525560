#include <cstdlib>
#include <string>

#include <pwd.h>
#include <unistd.h>

#include "shell.h"

namespace shell {

namespace {

Result<std::string> home_folder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return std::string(home);
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/')
        return std::string(entry->pw_dir);
    return make_error("cannot find the home folder: HOME is not set and the user has no home in the user database");
}

// The base folder the desktop names in `variable`, or `fallback` below the home folder. The XDG
// rules ignore relative values.
Result<std::string> xdg_folder(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') return std::string(value);
    auto home = home_folder();
    if (!home) return home;
    return home.value() + "/" + fallback;
}

}  // namespace

Result<UserFolders> resolve_user_folders(const std::string& identifier) {
    if (identifier.empty() || identifier.find('/') != std::string::npos || identifier == "." || identifier == "..")
        return make_error("the identifier \"" + identifier + "\" cannot name a folder");
    auto config = xdg_folder("XDG_CONFIG_HOME", ".config");
    if (!config) return config.error();
    auto data = xdg_folder("XDG_DATA_HOME", ".local/share");
    if (!data) return data.error();
    UserFolders folders;
    folders.config_dir = config.value() + "/" + identifier;
    folders.data_dir = data.value() + "/" + identifier;
    folders.log_dir = folders.data_dir + "/logs";
    return folders;
}

}  // namespace shell
