/*
 * Maps full command keys to handlers and keeps a separate set of service names. That set is filled
 * both by adding a command and by declaring a service that has no commands.
 */
#include "command_registry.h"

namespace shell {

std::string_view service_of(std::string_view key) {
    constexpr std::string_view prefix = "plugin:";
    if (!key.starts_with(prefix)) return {};
    const auto bar = key.find('|');
    // A "plugin:" key without a bar names no service, so it is treated like an application
    // command.
    if (bar == std::string_view::npos) return {};
    return key.substr(prefix.size(), bar - prefix.size());
}

void CommandRegistry::add(std::string_view service, std::string_view command, CommandHandler handler) {
    services_.emplace(service);
    handlers_[std::string("plugin:").append(service).append("|").append(command)] = std::move(handler);
}

const CommandHandler* CommandRegistry::find(std::string_view key) const {
    const auto found = handlers_.find(key);
    return found == handlers_.end() ? nullptr : &found->second;
}

void CommandRegistry::declare_service(std::string_view service) { services_.emplace(service); }

bool CommandRegistry::has_service(std::string_view service) const { return services_.contains(service); }

}  // namespace shell
