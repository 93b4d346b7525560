#pragma once
// The platform commands that the registered services implement, by key.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "command.h"

namespace shell {

// Runs on a worker thread; errors are the caller's answer.
using CommandHandler = std::function<Result<CommandAnswer>(const CommandRequest&)>;

// "plugin:fs|read_file" -> "fs"; empty for an application command.
std::string_view service_of(std::string_view key);

class CommandRegistry {
public:
    // Adds "plugin:<service>|<command>".
    void add(std::string_view service, std::string_view command, CommandHandler handler);
    // A service that is present even where it implements none of its commands.
    void declare_service(std::string_view service);
    const CommandHandler* find(std::string_view key) const;
    bool has_service(std::string_view service) const;

private:
    std::map<std::string, CommandHandler, std::less<>> handlers_;
    std::set<std::string, std::less<>> services_;
};

}  // namespace shell
