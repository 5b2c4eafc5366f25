// A descriptor of the system's own: owned, so that it is closed on every path, and written whole. The
// owner of a kernel handle (CloseHandle) is pal::unique_handle, above this folder. Any thread.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

namespace pal {

// Owns a descriptor (a negative one owns nothing) and closes it at the end of its scope, errors included.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    FileDescriptor(std::move(other)).swap(*this);
    return *this;
  }
  ~FileDescriptor();
  int get() const { return fd_; }
  void swap(FileDescriptor& other) noexcept { std::swap(fd_, other.fd_); }

 private:
  int fd_;
};

// Writes every byte to fd, again after an interrupted or partial write. Answers 0, or the errno of the
// write that failed. A write that takes nothing of what is left (no file system answers so, a device
// might) counts as a full disk, ENOSPC: the caller learns of it instead of waiting forever. written, when
// given, is set to the number of bytes written, on failure too.
[[nodiscard]] int WriteAll(int fd, std::string_view bytes, std::size_t* written = nullptr);

}  // namespace pal
