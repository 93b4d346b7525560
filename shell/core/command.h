#pragma once
// A command as the bridge carries it, and the answer it gets.
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "result.h"

namespace shell {

struct CommandRequest {
    std::string key;             // "plugin:fs|read_file", or an application command's bare name
    nlohmann::json args = nlohmann::json::object();
    std::string bytes;           // raw body of byte-carrying commands (write_file)
    std::string window_label;    // the calling window ("main")
};

struct CommandAnswer {
    bool is_bytes{false};
    nlohmann::json value;  // when !is_bytes
    std::string data;      // when is_bytes

    static CommandAnswer json(nlohmann::json value) { return {false, std::move(value), {}}; }
    static CommandAnswer null() { return {false, nullptr, {}}; }
    static CommandAnswer raw(std::string data) { return {true, nullptr, std::move(data)}; }
};

// Called exactly once per request, from any thread.
using Reply = std::function<void(Result<CommandAnswer>)>;

// The application's own command handler: true when it took the command (and replied), false
// when the name is not its own.
using AppCommandHandler = std::function<bool(const CommandRequest&, const Reply&)>;

// The command's name as its error texts use it: the part after "|" for platform commands.
std::string command_name(std::string_view key);

// Reads one named argument: "command <name> missing required key <key>" when absent,
// "invalid args `<key>` for command `<name>`: <reason>" when of the wrong type.
template <typename T>
Result<T> required_arg(const CommandRequest& request, std::string_view key) {
    const auto name = command_name(request.key);
    auto found = request.args.is_object() ? request.args.find(key) : request.args.end();
    if (!request.args.is_object() || found == request.args.end() || found->is_null())
        return make_error("command " + name + " missing required key " + std::string(key));
    try {
        return found->template get<T>();
    } catch (const nlohmann::json::exception& error) {
        return make_error("invalid args `" + std::string(key) + "` for command `" + name + "`: " +
                          error.what());
    }
}

}  // namespace shell
