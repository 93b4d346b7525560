#include "fs_service.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "arguments.h"
#include "permissions.h"
#include "utf8.h"

namespace shell {

namespace {

Error failure(std::string_view doing, const std::string& path, int code) {
    return make_error(std::string(doing) + " " + path + ": " + std::strerror(code));
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closing reports the errors that a delayed write may surface only here.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

std::string parent_of(const std::string& path) {
    auto end = path.find_last_not_of('/');
    if (end == std::string::npos) return {};
    const auto slash = path.rfind('/', end);
    if (slash == std::string::npos) return {};
    end = path.find_last_not_of('/', slash);
    return end == std::string::npos ? std::string("/") : path.substr(0, end + 1);
}

// 0 or the errno of the first step that failed.
int make_directories(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) return S_ISDIR(status.st_mode) ? 0 : EEXIST;
    if (errno != ENOENT) return errno;
    if (const auto parent = parent_of(path); !parent.empty() && parent != path)
        if (const int code = make_directories(parent); code != 0) return code;
    if (::mkdir(path.c_str(), 0777) == 0) return 0;
    const int code = errno;
    // Someone else created it meanwhile.
    if (code == EEXIST && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return 0;
    return code;
}

nlohmann::json directory_entry(const std::string& folder, const dirent& entry) {
    auto type = entry.d_type;
    if (type == DT_UNKNOWN) {
        struct stat status {};
        const auto full = folder + "/" + entry.d_name;
        if (::lstat(full.c_str(), &status) == 0)
            type = S_ISLNK(status.st_mode) ? DT_LNK : S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    return {{"name", valid_utf8(entry.d_name)},
            {"isFile", type == DT_REG},
            {"isDirectory", type == DT_DIR},
            {"isSymlink", type == DT_LNK}};
}

Result<CommandAnswer> streamed_access(const CommandRequest&) {
    return make_error("streamed file access is not supported: use read_file and write_file");
}

}  // namespace

void FileSystemService::register_commands(CommandRegistry& registry) const {
    const auto add = [&](std::string_view name, Result<CommandAnswer> (FileSystemService::*method)(const CommandRequest&) const) {
        registry.add("fs", name, [this, method](const CommandRequest& request) { return (this->*method)(request); });
    };
    add("exists", &FileSystemService::exists);
    add("mkdir", &FileSystemService::mkdir);
    add("read_dir", &FileSystemService::read_dir);
    add("read_file", &FileSystemService::read_file);
    add("read_text_file", &FileSystemService::read_file);
    add("write_file", &FileSystemService::write_file);
    add("write_text_file", &FileSystemService::write_file);
    add("rename", &FileSystemService::rename);
    add("remove", &FileSystemService::remove);
    add("stat", &FileSystemService::stat);
    registry.add("fs", "open", streamed_access);
    registry.add("fs", "write", streamed_access);
}

Result<std::string> FileSystemService::scoped_path(const CommandRequest& request, std::string_view key) const {
    auto path = required_arg<std::string>(request, key);
    if (!path) return path.error();
    // A relative path would resolve against wherever the process happens to run.
    if (!path.value().starts_with('/')) return make_error("path must be absolute: " + path.value());
    // ".." is refused outright: normalising it away lexically is wrong where the segment before it
    // is a symbolic link (the system resolves the link first), so the path checked and the path
    // opened would name different files, one possibly outside the scope.
    for (const auto& segment : std::filesystem::path(path.value()))
        if (segment == "..") return make_error("path must not contain \"..\": " + path.value());
    // The path that was checked is the path that is used.
    auto normal = std::filesystem::path(path.value()).lexically_normal().string();
    if (!scope_admits_path(scope_, normal)) return make_error("forbidden path: " + path.value());
    return normal;
}

Result<FileSystemService::FolderOperation> FileSystemService::folder_operation(const CommandRequest& request) const {
    auto path = scoped_path(request, "path");
    if (!path) return path.error();
    auto recursive = optional_option<bool>(request, "recursive");
    if (!recursive) return recursive.error();
    return FolderOperation{std::move(path).value(), recursive.value().value_or(false)};
}

Result<CommandAnswer> FileSystemService::exists(const CommandRequest& request) const {
    auto path = scoped_path(request, "path");
    if (!path) return path.error();
    struct stat status {};
    return CommandAnswer::json(::stat(path.value().c_str(), &status) == 0);
}

Result<CommandAnswer> FileSystemService::mkdir(const CommandRequest& request) const {
    auto operation = folder_operation(request);
    if (!operation) return operation.error();
    const auto& target = operation.value().path;
    if (operation.value().recursive) {
        if (const int code = make_directories(target); code != 0) return failure("failed to create directory", target, code);
    } else if (::mkdir(target.c_str(), 0777) != 0) {
        return failure("failed to create directory", target, errno);
    }
    return CommandAnswer::null();
}

Result<CommandAnswer> FileSystemService::read_dir(const CommandRequest& request) const {
    auto path = scoped_path(request, "path");
    if (!path) return path.error();
    const auto& folder = path.value();
    std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(folder.c_str()));
    if (!directory) return failure("failed to read directory", folder, errno);
    std::vector<nlohmann::json> entries;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(directory.get());
        if (entry == nullptr) {
            if (errno != 0) return failure("failed to read directory", folder, errno);
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        entries.push_back(directory_entry(folder, *entry));
    }
    // A stable order makes listings reproducible; callers must not rely on any other.
    std::sort(entries.begin(), entries.end(), [](const nlohmann::json& a, const nlohmann::json& b) {
        return a["name"].get_ref<const std::string&>() < b["name"].get_ref<const std::string&>();
    });
    return CommandAnswer::json(std::move(entries));
}

Result<CommandAnswer> FileSystemService::read_file(const CommandRequest& request) const {
    auto path = scoped_path(request, "path");
    if (!path) return path.error();
    const auto& file = path.value();
    Descriptor descriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (descriptor.get() < 0) return failure("failed to read file", file, errno);
    struct stat status {};
    if (::fstat(descriptor.get(), &status) != 0) return failure("failed to read file", file, errno);
    if (S_ISDIR(status.st_mode)) return failure("failed to read file", file, EISDIR);
    std::string data;
    if (status.st_size > 0) data.reserve(static_cast<std::size_t>(status.st_size));
    char chunk[64 * 1024];
    for (;;) {
        const auto count = ::read(descriptor.get(), chunk, sizeof chunk);
        if (count < 0) {
            if (errno == EINTR) continue;
            return failure("failed to read file", file, errno);
        }
        if (count == 0) break;
        data.append(chunk, static_cast<std::size_t>(count));
    }
    return CommandAnswer::raw(std::move(data));
}

Result<CommandAnswer> FileSystemService::write_file(const CommandRequest& request) const {
    auto path = scoped_path(request, "path");
    if (!path) return path.error();
    auto append = optional_option<bool>(request, "append");
    if (!append) return append.error();
    auto create = optional_option<bool>(request, "create");
    if (!create) return create.error();
    auto create_new = optional_option<bool>(request, "createNew");
    if (!create_new) return create_new.error();

    int flags = O_WRONLY | O_CLOEXEC;
    flags |= append.value().value_or(false) ? O_APPEND : O_TRUNC;
    if (create.value().value_or(true)) flags |= O_CREAT;
    if (create_new.value().value_or(false)) flags |= O_CREAT | O_EXCL;

    const auto& file = path.value();
    Descriptor descriptor(::open(file.c_str(), flags, 0666));
    if (descriptor.get() < 0) return failure("failed to write file", file, errno);
    std::string_view remaining = request.bytes;
    while (!remaining.empty()) {
        const auto count = ::write(descriptor.get(), remaining.data(), remaining.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            return failure("failed to write file", file, errno);
        }
        remaining.remove_prefix(static_cast<std::size_t>(count));
    }
    if (descriptor.close() != 0) return failure("failed to write file", file, errno);
    return CommandAnswer::null();
}

Result<CommandAnswer> FileSystemService::rename(const CommandRequest& request) const {
    auto old_path = scoped_path(request, "oldPath");
    if (!old_path) return old_path.error();
    auto new_path = scoped_path(request, "newPath");
    if (!new_path) return new_path.error();
    if (::rename(old_path.value().c_str(), new_path.value().c_str()) != 0)
        return make_error("failed to rename " + old_path.value() + " to " + new_path.value() + ": " + std::strerror(errno));
    return CommandAnswer::null();
}

Result<CommandAnswer> FileSystemService::remove(const CommandRequest& request) const {
    auto operation = folder_operation(request);
    if (!operation) return operation.error();
    const auto& target = operation.value().path;
    struct stat status {};
    if (::lstat(target.c_str(), &status) != 0) return failure("failed to remove", target, errno);
    if (!S_ISDIR(status.st_mode)) {
        if (::unlink(target.c_str()) != 0) return failure("failed to remove", target, errno);
    } else if (operation.value().recursive) {
        // Links inside are removed as links; their targets stay.
        std::error_code error;
        std::filesystem::remove_all(target, error);
        if (error) return failure("failed to remove", target, error.value());
    } else if (::rmdir(target.c_str()) != 0) {
        return failure("failed to remove", target, errno);
    }
    return CommandAnswer::null();
}

Result<CommandAnswer> FileSystemService::stat(const CommandRequest& request) const {
    auto path = scoped_path(request, "path");
    if (!path) return path.error();
    struct stat status {};
    if (::stat(path.value().c_str(), &status) != 0) return failure("failed to get metadata of", path.value(), errno);
    const auto mtime = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1'000'000;
    return CommandAnswer::json({{"isFile", S_ISREG(status.st_mode)},
                                {"isDirectory", S_ISDIR(status.st_mode)},
                                {"size", static_cast<std::uint64_t>(status.st_size)},
                                {"mtime", mtime}});
}

}  // namespace shell
