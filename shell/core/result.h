#pragma once
// One result type for the shell and its services: errors are values, never exceptions.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace shell {

// What went wrong, for callers that act on it (a file already gone is no refusal to remove it);
// the message is what people read, and says the same with the details.
enum class ErrorKind {
    other,
    not_found,
    permission_denied,
    exists,
    not_a_directory,
    is_a_directory,
    not_empty,
    invalid,
    unsupported,
    too_large,
    io,
};

struct Error {
    std::string message;
    ErrorKind kind{ErrorKind::other};
};

// The kind as the interface names it.
constexpr std::string_view error_kind_name(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::not_found: return "not_found";
        case ErrorKind::permission_denied: return "permission_denied";
        case ErrorKind::exists: return "exists";
        case ErrorKind::not_a_directory: return "not_a_directory";
        case ErrorKind::is_a_directory: return "is_a_directory";
        case ErrorKind::not_empty: return "not_empty";
        case ErrorKind::invalid: return "invalid";
        case ErrorKind::unsupported: return "unsupported";
        case ErrorKind::too_large: return "too_large";
        case ErrorKind::io: return "io";
        case ErrorKind::other: break;
    }
    return "other";
}

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(Error error) : state_(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }
    T& value() & { return std::get<T>(state_); }
    const T& value() const& { return std::get<T>(state_); }
    T&& value() && { return std::get<T>(std::move(state_)); }
    const Error& error() const { return std::get<Error>(state_); }

private:
    std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)) {}

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return *error_; }

private:
    std::optional<Error> error_;
};

inline Error make_error(std::string message, ErrorKind kind = ErrorKind::other) {
    return Error{std::move(message), kind};
}

}  // namespace shell

// Propagates the error of a Result-returning expression out of the enclosing function.
#define SHELL_TRY(expression)                                  \
    do {                                                       \
        if (auto shell_try_result_ = (expression); !shell_try_result_.ok()) \
            return shell_try_result_.error();                  \
    } while (false)
