#pragma once
// The system's text for an errno value. std::strerror may share one buffer between threads; the
// error category's message does not.
#include <string>
#include <system_error>

#include <cerrno>

#include "result.h"

namespace shell {

inline std::string system_error_text(int code) { return std::generic_category().message(code); }

// The kind of failure an errno value reports.
inline ErrorKind system_error_kind(int code) {
    switch (code) {
        case ENOENT: return ErrorKind::not_found;
        case EACCES:
        case EPERM:
        case EROFS: return ErrorKind::permission_denied;
        case EEXIST: return ErrorKind::exists;
        case ENOTDIR: return ErrorKind::not_a_directory;
        case EISDIR: return ErrorKind::is_a_directory;
        case ENOTEMPTY: return ErrorKind::not_empty;
        case EINVAL:
        case ENAMETOOLONG: return ErrorKind::invalid;
        case EFBIG: return ErrorKind::too_large;
        default: return ErrorKind::io;
    }
}

// The system's text for `code`, with its kind.
inline Error system_error(int code) { return make_error(system_error_text(code), system_error_kind(code)); }

}  // namespace shell
