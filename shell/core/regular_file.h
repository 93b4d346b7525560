#pragma once
// Reading and writing regular files only. A FIFO, socket or device named where a file is expected
// is refused at once: opening or reading one may wait for good, and the worker that waits would
// be lost to every later command. Errors carry the reason alone; callers say what failed.
#include <cstddef>
#include <string>
#include <string_view>

#include "file_descriptor.h"
#include "result.h"

namespace shell {

// The whole content of the regular file at `path`, refused when it holds more than `max_bytes`.
Result<std::string> read_regular_file(const std::string& path, std::size_t max_bytes);

// Opens the regular file at `path` for writing with `flags` (O_WRONLY and the caller's O_CREAT,
// O_TRUNC, O_APPEND, O_EXCL); a folder fails as the system fails it, anything else that is not a
// regular file is refused before it is opened.
Result<FileDescriptor> open_regular_file_for_writing(const std::string& path, int flags);

// Writes all of `data`; the error is the system's text.
Result<void> write_all(int descriptor, std::string_view data);

}  // namespace shell
