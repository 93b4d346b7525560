#pragma once
// A command as the bridge carries it, and the answer it gets.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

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

namespace detail {

// The JSON library turns any number into any integer type by a plain cast, which is undefined for
// a value the type cannot hold (a resource id of -1 or 1e300): integer arguments are checked here
// first. Nothing for other types, or for a value that is no number (the library refuses those).
template <typename T>
std::optional<std::string> integer_range_problem(const nlohmann::json& value) {
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        using Limits = std::numeric_limits<T>;
        bool fits = false;
        if (value.is_number_unsigned()) {
            fits = value.template get<std::uint64_t>() <= static_cast<std::uint64_t>(Limits::max());
        } else if (value.is_number_integer()) {
            const auto number = value.template get<std::int64_t>();
            fits = number >= static_cast<std::int64_t>(Limits::min()) &&
                   (number < 0 || static_cast<std::uint64_t>(number) <= static_cast<std::uint64_t>(Limits::max()));
        } else if (value.is_number_float()) {
            // Limits::max() + 1 is a power of two, so it is exact as a double.
            const auto number = value.template get<double>();
            fits = std::isfinite(number) && number == std::trunc(number) &&
                   number >= static_cast<double>(Limits::min()) && number < std::ldexp(1.0, Limits::digits);
        } else {
            return std::nullopt;
        }
        if (fits) return std::nullopt;
        return "expected a whole number from " + std::to_string(Limits::min()) + " to " +
               std::to_string(Limits::max()) + ", got " + value.dump();
    } else {
        (void)value;
        return std::nullopt;
    }
}

}  // namespace detail

// Reads one named argument: "command <name> missing required key <key>" when absent,
// "invalid args `<key>` for command `<name>`: <reason>" when of the wrong type.
template <typename T>
Result<T> required_arg(const CommandRequest& request, std::string_view key) {
    const auto name = command_name(request.key);
    auto found = request.args.is_object() ? request.args.find(key) : request.args.end();
    if (!request.args.is_object() || found == request.args.end() || found->is_null())
        return make_error("command " + name + " missing required key " + std::string(key), ErrorKind::invalid);
    if (auto problem = detail::integer_range_problem<T>(*found))
        return make_error("invalid args `" + std::string(key) + "` for command `" + name + "`: " + *problem,
                          ErrorKind::invalid);
    try {
        return found->template get<T>();
    } catch (const nlohmann::json::exception& error) {
        return make_error("invalid args `" + std::string(key) + "` for command `" + name + "`: " + error.what(),
                          ErrorKind::invalid);
    }
}

}  // namespace shell
