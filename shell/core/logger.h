#pragma once
// The log file: one line a record, started afresh before it would pass its size limit.
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>

#include "file_descriptor.h"
#include "result.h"
#include "shell.h"

namespace shell {

inline constexpr std::uintmax_t log_size_limit = 40'000;

// "[YYYY-MM-DD][HH:MM:SS][target][LEVEL] message\n", the time in UTC.
std::string format_log_line(std::chrono::system_clock::time_point when, LogLevel level, std::string_view target,
                            std::string_view message);

class Logger {
public:
    Logger() = default;
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;
    Logger(Logger&&) = delete;
    Logger& operator=(Logger&&) = delete;

    // Creates the folder, opens the file for appending and starts it afresh when it already holds
    // the limit or more. Records logged before this are dropped.
    Result<void> open(const std::string& folder, const std::string& file_name, LogLevel level_filter);

    // From any thread; records below the level filter are dropped.
    void log(LogLevel level, std::string_view target, std::string_view message);

private:
    Result<void> open_file();
    Result<void> start_afresh();
    Result<void> write_line(const std::string& line);

    std::mutex mutex_;
    std::string path_;
    bool registered_{false};
    FileDescriptor descriptor_;
    LogLevel level_filter_{LogLevel::info};
};

}  // namespace shell
