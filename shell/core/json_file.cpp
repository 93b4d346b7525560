/*
 * Reads a JSON file whole through a size-capped read and a bounded parse, and writes one by atomic
 * replacement. The write creates the parent folder, writes the text into a uniquely named sibling
 * made by mkostemp, flushes and closes it, and only then renames it over the target, so a reader
 * finds either the old content or the new. Once the sibling exists, any failing step unlinks it,
 * and the first failure's message is the one reported.
 */
#include "json_file.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

#include "bounded_json.h"
#include "file_descriptor.h"
#include "regular_file.h"
#include "system_error.h"

namespace shell {

namespace {

// The store and window-state files hold a few short members; a file far larger is not one of
// them, and is refused rather than read into memory.
constexpr std::size_t max_json_file_bytes = std::size_t{16} * 1024 * 1024;

Error os_error(const std::string& doing, int code) { return make_error(doing + ": " + system_error_text(code)); }

}  // namespace

Result<nlohmann::json> read_json_file(const std::string& path) {
    auto text = read_regular_file(path, max_json_file_bytes);
    if (!text) return text.error();
    return parse_bounded_json(text.value());
}

Result<void> write_json_file(const std::string& path, const std::string& text) {
    const auto folder = std::filesystem::path(path).parent_path();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return make_error("failed to create " + folder.string() + ": " + error.message());

    // mkostemp replaces the six X's with a unique suffix; keeping the sibling in the target's
    // folder keeps the rename within one file system.
    std::string temporary = path + ".XXXXXX";
    FileDescriptor descriptor(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!descriptor.is_open()) return os_error("failed to create a temporary file beside " + path, errno);
    Result<void> written = write_all(descriptor.get(), text);
    if (!written) written = make_error("write failed: " + written.error().message);
    if (written && ::fsync(descriptor.get()) != 0) written = os_error("fsync failed", errno);
    // The close always runs, so the descriptor is released after a failed write too, but its error
    // only replaces a success.
    if (const int code = descriptor.close(); code != 0 && written) written = os_error("close failed", code);
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0) written = os_error("rename failed", errno);
    if (!written) {
        ::unlink(temporary.c_str());
        return make_error("failed to write " + path + ": " + written.error().message);
    }
    return {};
}

}  // namespace shell
