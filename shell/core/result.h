#pragma once
// One result type for the shell and its services: errors are values, never exceptions.
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace shell {

struct Error {
    std::string message;
};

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

inline Error make_error(std::string message) { return Error{std::move(message)}; }

}  // namespace shell

// Propagates the error of a Result-returning expression out of the enclosing function.
#define SHELL_TRY(expression)                                  \
    do {                                                       \
        if (auto shell_try_result_ = (expression); !shell_try_result_.ok()) \
            return shell_try_result_.error();                  \
    } while (false)
