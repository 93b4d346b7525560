#include "fs_service.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "arguments.h"
#include "permissions.h"
#include "regular_file.h"
#include "system_error.h"
#include "utf8.h"

namespace shell {

namespace {

Error failure(std::string_view doing, const std::string& path, int code) {
    return make_error(std::string(doing) + " " + path + ": " + system_error_text(code), system_error_kind(code));
}

Error failure(std::string_view doing, const std::string& path, const Error& reason) {
    return make_error(std::string(doing) + " " + path + ": " + reason.message, reason.kind);
}

// A path as an error text shows it: NUL bytes visible, and cut short where it would fill pages.
std::string shown(std::string_view path) {
    constexpr std::size_t longest_shown = 200;
    std::string text;
    for (const char c : path.substr(0, longest_shown)) {
        if (c == '\0') text += "\\0";
        else text += c;
    }
    if (path.size() > longest_shown) text += "\u2026";
    return text;
}

// What the system would refuse anyway, refused before the scope check and the system see it: a
// NUL byte ends the name the system reads (so "x.md\0.png" would write "x.md"), and a path or
// name over the system's limits fails only after everything on the way has walked it.
Result<void> within_system_limits(std::string_view path) {
    if (path.find('\0') != std::string_view::npos)
        return make_error("path must not contain a NUL byte: " + shown(path), ErrorKind::invalid);
    if (path.size() >= PATH_MAX)
        return make_error(
            "path is longer than the system allows (" + std::to_string(PATH_MAX - 1) + " bytes): " + shown(path),
            ErrorKind::invalid);
    for (std::size_t start = 0; start < path.size();) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end - start > NAME_MAX)
            return make_error("a name in the path is longer than the system allows (" + std::to_string(NAME_MAX) +
                                  " bytes): " + shown(path),
                              ErrorKind::invalid);
        start = end + 1;
    }
    return {};
}

// 0 or the errno to report. A plain file where the folder should be fails as "File exists".
int make_directories(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (!error) return 0;
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode)) return EEXIST;
    return error.value();
}

nlohmann::json directory_entry(const std::filesystem::directory_entry& entry) {
    // The entry itself, not what a link points to; the listing's own type when it has one.
    std::error_code ignored;
    const auto type = entry.symlink_status(ignored).type();
    return {{"name", valid_utf8(entry.path().filename().string())},
            {"isFile", type == std::filesystem::file_type::regular},
            {"isDirectory", type == std::filesystem::file_type::directory},
            {"isSymlink", type == std::filesystem::file_type::symlink}};
}

Result<CommandAnswer> streamed_access(const CommandRequest&) {
    return make_error("streamed file access is not supported: use read_file and write_file", ErrorKind::unsupported);
}

}  // namespace

int flush_to_disk(int descriptor, const std::string&) {
    if (::fsync(descriptor) == 0) return 0;
    // A file system that cannot flush (some network and virtual ones) has nothing to wait for.
    return errno == EINVAL ? 0 : errno;
}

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
    SHELL_TRY(within_system_limits(path.value()));
    // A relative path would resolve against wherever the process happens to run.
    if (!path.value().starts_with('/')) return make_error("path must be absolute: " + path.value(), ErrorKind::invalid);
    // ".." is refused outright: normalising it away lexically is wrong where the segment before it
    // is a symbolic link (the system resolves the link first), so the path checked and the path
    // opened would name different files, one possibly outside the scope.
    for (const auto& segment : std::filesystem::path(path.value()))
        if (segment == "..") return make_error("path must not contain \"..\": " + path.value(), ErrorKind::invalid);
    // The path that was checked is the path that is used.
    auto normal = std::filesystem::path(path.value()).lexically_normal().string();
    if (!scope_admits_path(scope_, normal))
        return make_error("forbidden path: " + path.value(), ErrorKind::permission_denied);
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
    if (::stat(path.value().c_str(), &status) == 0) return CommandAnswer::json(true);
    // Nothing there, or a plain file where a folder on the way should be: no such path. Any other
    // failure (a folder that may not be searched, a loop of links) leaves the answer unknown.
    if (errno == ENOENT || errno == ENOTDIR) return CommandAnswer::json(false);
    return failure("failed to check for", path.value(), errno);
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
    std::error_code error;
    std::filesystem::directory_iterator listing(folder, error);
    if (error) return failure("failed to read directory", folder, error.value());
    std::vector<nlohmann::json> entries;
    for (const std::filesystem::directory_iterator end; listing != end; listing.increment(error)) {
        if (error) return failure("failed to read directory", folder, error.value());
        entries.push_back(directory_entry(*listing));
    }
    if (error) return failure("failed to read directory", folder, error.value());
    // A stable order makes listings reproducible; callers must not rely on any other.
    std::sort(entries.begin(), entries.end(), [](const nlohmann::json& a, const nlohmann::json& b) {
        return a["name"].get_ref<const std::string&>() < b["name"].get_ref<const std::string&>();
    });
    return CommandAnswer::json(std::move(entries));
}

Result<CommandAnswer> FileSystemService::read_file(const CommandRequest& request) const {
    auto path = scoped_path(request, "path");
    if (!path) return path.error();
    auto data = read_regular_file(path.value(), max_read_bytes);
    if (!data) return failure("failed to read file", path.value(), data.error());
    return CommandAnswer::raw(std::move(data).value());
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

    int flags = O_WRONLY;
    flags |= append.value().value_or(false) ? O_APPEND : O_TRUNC;
    if (create.value().value_or(true)) flags |= O_CREAT;
    if (create_new.value().value_or(false)) flags |= O_CREAT | O_EXCL;

    const auto& file = path.value();
    auto descriptor = open_regular_file_for_writing(file, flags);
    if (!descriptor) return failure("failed to write file", file, descriptor.error());
    if (auto written = write_all(descriptor.value().get(), request.bytes); !written)
        return failure("failed to write file", file, written.error());
    if (const int code = descriptor.value().close(); code != 0) return failure("failed to write file", file, code);
    return CommandAnswer::null();
}

Result<CommandAnswer> FileSystemService::rename(const CommandRequest& request) const {
    auto old_path = scoped_path(request, "oldPath");
    if (!old_path) return old_path.error();
    auto new_path = scoped_path(request, "newPath");
    if (!new_path) return new_path.error();
    const auto failed = [&](int code) {
        return make_error(
            "failed to rename " + old_path.value() + " to " + new_path.value() + ": " + system_error_text(code),
            system_error_kind(code));
    };
    // The content first: were the new name on the disk before it, a power cut could leave the
    // target empty or torn. A path that cannot be opened is left for the rename to report.
    if (const FileDescriptor moved(::open(old_path.value().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        moved.is_open())
        if (const int code = flush_(moved.get(), old_path.value()); code != 0) return failed(code);
    if (::rename(old_path.value().c_str(), new_path.value().c_str()) != 0) return failed(errno);
    // The new name is lasting only once its folder is on the disk; a folder left by the old name
    // is flushed too, so that the file is found under one of its names after a power cut.
    const auto new_folder = std::filesystem::path(new_path.value()).parent_path().string();
    const auto old_folder = std::filesystem::path(old_path.value()).parent_path().string();
    if (const int code = flush_folder(new_folder); code != 0) return failed(code);
    if (old_folder != new_folder)
        if (const int code = flush_folder(old_folder); code != 0) return failed(code);
    return CommandAnswer::null();
}

int FileSystemService::flush_folder(const std::string& folder) const {
    const FileDescriptor descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!descriptor.is_open()) return errno;
    return flush_(descriptor.get(), folder);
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
