/*
 * Writes log records to one file, which is deleted and reopened once the next record would push it
 * past log_size_limit. open creates the folder, opens the file for appending and starts it afresh
 * when it already holds the limit; until open succeeds, log drops every record. Each log call,
 * under the mutex, formats a line with a UTC stamp, reads the file's current size through fstat
 * and writes the line in one call; a failure is printed to stderr rather than returned.
 */
#include "logger.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "system_error.h"

namespace shell {

namespace {

std::string_view level_text(LogLevel level) {
    switch (level) {
        case LogLevel::error: return "ERROR";
        case LogLevel::warn: return "WARN";
        case LogLevel::info: return "INFO";
        case LogLevel::debug: return "DEBUG";
        case LogLevel::trace: return "TRACE";
    }
    // Reached only by a value outside the enumerators, which falls back to "INFO".
    return "INFO";
}

Error system_error(const std::string& doing, int code) { return make_error(doing + ": " + system_error_text(code)); }

void report_logging_failure(std::string_view message, LogLevel level, std::string_view target,
                            const std::string& error) {
    std::fprintf(stderr, "Error performing logging.\n\tattempted to log: %.*s\n\trecord: [%.*s][%.*s]\n\tlog error: %s\n",
                 static_cast<int>(message.size()), message.data(), static_cast<int>(target.size()), target.data(),
                 static_cast<int>(level_text(level).size()), level_text(level).data(), error.c_str());
}

}  // namespace

std::string format_log_line(std::chrono::system_clock::time_point when, LogLevel level, std::string_view target,
                            std::string_view message) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    // The reentrant gmtime_r fills utc itself rather than a static buffer shared between callers.
    gmtime_r(&seconds, &utc);
    char stamp[64];
    // tm_year counts years from 1900 and tm_mon months from 0, hence the two offsets.
    std::snprintf(stamp, sizeof stamp, "[%04d-%02d-%02d][%02d:%02d:%02d]", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    std::string line(stamp);
    line += '[';
    line += target;
    line += "][";
    line += level_text(level);
    line += "] ";
    line += message;
    line += '\n';
    return line;
}

Logger::~Logger() = default;

Result<void> Logger::open(const std::string& folder, const std::string& file_name, LogLevel level_filter) {
    std::lock_guard lock(mutex_);
    if (registered_) return make_error("a logger is already registered");
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return make_error("failed to create the log folder " + folder + ": " + error.message());
    path_ = folder + "/" + file_name;
    SHELL_TRY(open_file());
    struct stat status {};
    if (::fstat(descriptor_.get(), &status) != 0) {
        // errno is saved before the reset, since closing the descriptor may overwrite it.
        const int code = errno;
        descriptor_.reset();
        return system_error("failed to read the size of " + path_, code);
    }
    // At open a file at or over the limit is started afresh outright; write_line instead weighs
    // the size together with the new line.
    if (static_cast<std::uintmax_t>(status.st_size) >= log_size_limit) SHELL_TRY(start_afresh());
    level_filter_ = level_filter;
    registered_ = true;
    return {};
}

void Logger::log(LogLevel level, std::string_view target, std::string_view message) {
    std::lock_guard lock(mutex_);
    // A level ordered after the filter is dropped before any formatting or file access.
    if (!registered_ || level > level_filter_) return;
    const auto line = format_log_line(std::chrono::system_clock::now(), level, target, message);
    if (auto written = write_line(line); !written) report_logging_failure(message, level, target, written.error().message);
}

Result<void> Logger::open_file() {
    descriptor_ = FileDescriptor(::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (!descriptor_.is_open()) return system_error("failed to open the log file " + path_, errno);
    return {};
}

Result<void> Logger::start_afresh() {
    descriptor_.reset();
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT)
        return system_error("failed to delete the full log file " + path_, errno);
    return open_file();
}

Result<void> Logger::write_line(const std::string& line) {
    // A file that could not be started afresh last time is tried again for each record.
    if (!descriptor_.is_open()) SHELL_TRY(open_file());
    struct stat status {};
    if (::fstat(descriptor_.get(), &status) != 0) return system_error("failed to read the size of " + path_, errno);
    const auto size = static_cast<std::uintmax_t>(status.st_size);
    // With a limit of 40,000, a file of 39,990 bytes and a 20-byte line make 40,010, so the file
    // is started afresh and the line opens the new one. The size > 0 test lets a line longer than
    // the limit go into an empty file instead of restarting on every record.
    if (size > 0 && size + line.size() > log_size_limit) SHELL_TRY(start_afresh());
    // One write call per record, so that records from several processes never interleave.
    const auto written = ::write(descriptor_.get(), line.data(), line.size());
    if (written < 0) return system_error("failed to write to " + path_, errno);
    // A short write leaves the partial line in the file and is reported as a failure.
    if (static_cast<std::size_t>(written) != line.size()) return make_error("short write to " + path_);
    return {};
}

}  // namespace shell
