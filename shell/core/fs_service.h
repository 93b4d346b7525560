#pragma once
// plugin:fs: file access for the interface, every path checked against the fs scope.
#include <cstddef>
#include <functional>
#include <string>

#include "app_context.h"
#include "command_registry.h"

namespace shell {

// The most read_file and read_text_file answer in one piece. The interface reads entries, the
// index, replays and photos through them (import archives it reads itself, in slices); a photo or
// an index of this size already takes seconds to cross the bridge.
inline constexpr std::size_t max_read_bytes = std::size_t{256} * 1024 * 1024;

// Puts what was written through an open descriptor (a file, or a folder's entries) on the disk;
// 0 or the errno. `path` names what the descriptor is open on.
using FlushToDisk = std::function<int(int descriptor, const std::string& path)>;

// fsync, where the file system can flush at all.
int flush_to_disk(int descriptor, const std::string& path);

// A renamed file is flushed before the rename and its folder after it: the interface writes a
// temporary sibling (in pieces when it is large) and renames it over the target, and without both
// flushes a power cut may leave the new name over content that never reached the disk.
class FileSystemService {
public:
    explicit FileSystemService(Scope scope, FlushToDisk flush = flush_to_disk)
        : scope_(std::move(scope)), flush_(std::move(flush)) {}
    void register_commands(CommandRegistry& registry) const;

private:
    Result<std::string> scoped_path(const CommandRequest& request, std::string_view key) const;
    // `path` and `options.recursive` (false when absent), as mkdir and remove take them.
    struct FolderOperation {
        std::string path;
        bool recursive;
    };
    Result<FolderOperation> folder_operation(const CommandRequest& request) const;

    Result<CommandAnswer> exists(const CommandRequest& request) const;
    Result<CommandAnswer> mkdir(const CommandRequest& request) const;
    Result<CommandAnswer> read_dir(const CommandRequest& request) const;
    Result<CommandAnswer> read_file(const CommandRequest& request) const;
    Result<CommandAnswer> write_file(const CommandRequest& request) const;
    Result<CommandAnswer> rename(const CommandRequest& request) const;
    Result<CommandAnswer> remove(const CommandRequest& request) const;
    Result<CommandAnswer> stat(const CommandRequest& request) const;
    int flush_folder(const std::string& folder) const;

    Scope scope_;
    FlushToDisk flush_;
};

}  // namespace shell
