#include "json_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

Error os_error(const std::string& doing, int code) { return make_error(doing + ": " + std::strerror(code)); }

Result<void> write_all(int descriptor, const std::string& text) {
    std::string_view remaining = text;
    while (!remaining.empty()) {
        const auto count = ::write(descriptor, remaining.data(), remaining.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            return os_error("write failed", errno);
        }
        remaining.remove_prefix(static_cast<std::size_t>(count));
    }
    if (::fsync(descriptor) != 0) return os_error("fsync failed", errno);
    return {};
}

}  // namespace

Result<nlohmann::json> read_json_file(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return make_error(std::strerror(errno));
    std::string text;
    char chunk[16 * 1024];
    for (;;) {
        const auto count = ::read(descriptor, chunk, sizeof chunk);
        if (count < 0) {
            if (errno == EINTR) continue;
            const int code = errno;
            ::close(descriptor);
            return make_error(std::strerror(code));
        }
        if (count == 0) break;
        text.append(chunk, static_cast<std::size_t>(count));
    }
    ::close(descriptor);
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return make_error("not valid JSON");
    return Result<nlohmann::json>(std::move(parsed));
}

Result<void> write_json_file(const std::string& path, const std::string& text) {
    const auto folder = std::filesystem::path(path).parent_path();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return make_error("failed to create " + folder.string() + ": " + error.message());

    std::string temporary = path + ".XXXXXX";
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) return os_error("failed to create a temporary file beside " + path, errno);
    auto written = write_all(descriptor, text);
    if (::close(descriptor) != 0 && written) written = os_error("close failed", errno);
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0) written = os_error("rename failed", errno);
    if (!written) {
        ::unlink(temporary.c_str());
        return make_error("failed to write " + path + ": " + written.error().message);
    }
    return {};
}

}  // namespace shell
