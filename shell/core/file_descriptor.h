#pragma once
// The one owner of an open file descriptor in the shell.
#include <cerrno>
#include <utility>

#include <unistd.h>

namespace shell {

class FileDescriptor {
public:
    FileDescriptor() = default;
    // Takes over `descriptor`; a negative value (a failed open) owns nothing.
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset();
            descriptor_ = std::exchange(other.descriptor_, -1);
        }
        return *this;
    }

    int get() const { return descriptor_; }
    bool is_open() const { return descriptor_ >= 0; }
    // Closes without looking at the outcome: for reads, and for paths that already failed.
    void reset() {
        if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
    }
    // 0 or the errno of closing: a write the system delayed may report its failure only here.
    int close() {
        if (descriptor_ < 0) return 0;
        return ::close(std::exchange(descriptor_, -1)) == 0 ? 0 : errno;
    }

private:
    int descriptor_{-1};
};

}  // namespace shell
