#include "regular_file.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

#include "system_error.h"

namespace shell {

namespace {

// Never waits on a FIFO without a writer or reader, never makes a terminal the controlling one.
constexpr int open_flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

const char* kind_of(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    return "not a file";
}

Error not_regular(mode_t mode) {
    return make_error(std::string(kind_of(mode)) + ", not a regular file", ErrorKind::invalid);
}

// Folders are left to fail as the system fails them ("Is a directory").
bool refused_kind(mode_t mode) { return !S_ISREG(mode) && !S_ISDIR(mode); }

}  // namespace

Result<std::string> read_regular_file(const std::string& path, std::size_t max_bytes) {
    // Checked before opening, since opening some devices already acts on them.
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && refused_kind(status.st_mode)) return not_regular(status.st_mode);
    FileDescriptor descriptor(::open(path.c_str(), O_RDONLY | open_flags));
    if (!descriptor.is_open()) return system_error(errno);
    // And again on what was opened: the path may name something else by now.
    if (::fstat(descriptor.get(), &status) != 0) return system_error(errno);
    if (S_ISDIR(status.st_mode)) return system_error(EISDIR);
    if (!S_ISREG(status.st_mode)) return not_regular(status.st_mode);
    const auto too_large = [max_bytes] {
        return make_error("larger than " + std::to_string(max_bytes) + " bytes, the most one read takes",
                          ErrorKind::too_large);
    };
    if (static_cast<std::uintmax_t>(status.st_size) > max_bytes) return too_large();

    std::string data;
    data.reserve(static_cast<std::size_t>(status.st_size));
    char chunk[64 * 1024];
    for (;;) {
        const auto count = ::read(descriptor.get(), chunk, sizeof chunk);
        if (count < 0) {
            if (errno == EINTR) continue;
            return system_error(errno);
        }
        if (count == 0) break;
        // A file that grows while it is read stops at the bound all the same.
        if (data.size() + static_cast<std::size_t>(count) > max_bytes) return too_large();
        data.append(chunk, static_cast<std::size_t>(count));
    }
    return data;
}

Result<FileDescriptor> open_regular_file_for_writing(const std::string& path, int flags) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && refused_kind(status.st_mode)) return not_regular(status.st_mode);
    FileDescriptor descriptor(::open(path.c_str(), flags | open_flags, 0666));
    if (!descriptor.is_open()) return system_error(errno);
    if (::fstat(descriptor.get(), &status) != 0) return system_error(errno);
    if (!S_ISREG(status.st_mode)) return not_regular(status.st_mode);
    // Writes to a regular file wait for the disk as they always did.
    if (::fcntl(descriptor.get(), F_SETFL, ::fcntl(descriptor.get(), F_GETFL) & ~O_NONBLOCK) != 0)
        return system_error(errno);
    return Result<FileDescriptor>(std::move(descriptor));
}

Result<void> write_all(int descriptor, std::string_view data) {
    while (!data.empty()) {
        const auto count = ::write(descriptor, data.data(), data.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            return system_error(errno);
        }
        data.remove_prefix(static_cast<std::size_t>(count));
    }
    return {};
}

}  // namespace shell
