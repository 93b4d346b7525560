#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include "shell.h"

namespace shell {

namespace {

// The environment is read here only, once, while start-up still runs on its one thread; nothing in
// the program changes it.
const char* environment_value(const char* name) {
    return std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read before any other thread starts
}

// The user database's home of the running user, through the reentrant call.
std::optional<std::string> database_home() {
    constexpr std::size_t usual_size = std::size_t{16} * 1024;
    constexpr std::size_t largest_size = std::size_t{1024} * 1024;
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : usual_size);
    passwd entry{};
    passwd* found = nullptr;
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < largest_size)
        buffer.resize(buffer.size() * 2);
    if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') return std::nullopt;
    return std::string(found->pw_dir);
}

Result<std::string> home_folder() {
    if (const char* home = environment_value("HOME"); home != nullptr && home[0] == '/') return std::string(home);
    if (auto home = database_home()) return *home;
    return make_error("cannot find the home folder: HOME is not set and the user has no home in the user database");
}

// The base folder the desktop names in `variable`, or `fallback` below the home folder. The XDG
// rules ignore relative values.
Result<std::string> xdg_folder(const char* variable, const char* fallback) {
    if (const char* value = environment_value(variable); value != nullptr && value[0] == '/') return std::string(value);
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
