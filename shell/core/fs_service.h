#pragma once
// plugin:fs: file access for the interface, every path checked against the fs scope.
#include <cstddef>

#include "app_context.h"
#include "command_registry.h"

namespace shell {

// The most read_file and read_text_file answer in one piece. The interface reads entries, the
// index, replays and photos through them (import archives it reads itself, in slices); a photo or
// an index of this size already takes seconds to cross the bridge.
inline constexpr std::size_t max_read_bytes = std::size_t{256} * 1024 * 1024;

class FileSystemService {
public:
    explicit FileSystemService(Scope scope) : scope_(std::move(scope)) {}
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

    Scope scope_;
};

}  // namespace shell
