/*
 * Closes an owned descriptor and calls write() again until every byte is out.
 */
#include "platform/runtime/FileDescriptor.h"

#include <unistd.h>

#include <cerrno>

namespace pal {

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

int WriteAll(int fd, std::string_view bytes, std::size_t* written) {
  std::size_t done = 0;
  int error = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // EINTR retries with done unchanged.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // An n of 0 with bytes still left becomes ENOSPC.
      error = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (written != nullptr) *written = done;
  return error;
}

}  // namespace pal
