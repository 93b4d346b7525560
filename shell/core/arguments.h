/*
 * Reads optional command arguments from a request's JSON args, either directly by key or as one
 * member of a nested options object. Both return an empty optional when args is not an object or
 * the value is absent or null. Both run the integer range check before converting, and turn a JSON
 * library exception into an invalid-args error.
 */
#pragma once
// Optional arguments, read with the same error texts as required_arg.
#include <optional>
#include <string>
#include <string_view>

#include "command.h"

namespace shell {

namespace detail {
// Shared text for a failed conversion; the key it names is the argument itself or, for options,
// the enclosing object's key.
inline Error invalid_args(std::string_view key, const CommandRequest& request, const nlohmann::json::exception& error) {
    return make_error(
        "invalid args `" + std::string(key) + "` for command `" + command_name(request.key) + "`: " + error.what(),
        ErrorKind::invalid);
}
}  // namespace detail

// An argument that may be absent or null.
template <typename T>
Result<std::optional<T>> optional_arg(const CommandRequest& request, std::string_view key) {
    // Args that are no object (an array, say) count as the argument being absent, not as an error,
    // unlike in required_arg.
    if (!request.args.is_object()) return std::optional<T>{};
    const auto found = request.args.find(key);
    if (found == request.args.end() || found->is_null()) return std::optional<T>{};
    // The range check must come before get<T>, since the library's own cast of an out-of-range
    // number to an integer is undefined.
    if (auto problem = detail::integer_range_problem<T>(*found))
        return make_error(
            "invalid args `" + std::string(key) + "` for command `" + command_name(request.key) + "`: " + *problem,
            ErrorKind::invalid);
    try {
        return std::optional<T>(found->template get<T>());
    } catch (const nlohmann::json::exception& error) {
        return detail::invalid_args(key, request, error);
    }
}

// One member of an options object such as `options: {recursive}`; errors name the object.
template <typename T>
Result<std::optional<T>> optional_option(const CommandRequest& request, std::string_view member,
                                         std::string_view object_key = "options") {
    if (!request.args.is_object()) return std::optional<T>{};
    const auto options = request.args.find(object_key);
    if (options == request.args.end() || options->is_null()) return std::optional<T>{};
    try {
        // Copying into object_t throws when the value is no object (for example `options: true`),
        // which lands in the catch and is reported against the options key.
        const auto object = options->template get<nlohmann::json::object_t>();
        const auto found = object.find(std::string(member));
        if (found == object.end() || found->second.is_null()) return std::optional<T>{};
        if (auto problem = detail::integer_range_problem<T>(found->second))
            return make_error("invalid args `" + std::string(object_key) + "` for command `" +
                                  command_name(request.key) + "`: " + *problem,
                              ErrorKind::invalid);
        return std::optional<T>(found->second.template get<T>());
    } catch (const nlohmann::json::exception& error) {
        return detail::invalid_args(object_key, request, error);
    }
}

}  // namespace shell
