/*
 * Reads a descriptor in 64 KiB chunks until it reaches the end, a read fails, or the bytes pass
 * the bound.
 */
#include "platform/runtime/BoundedRead.h"

#include <unistd.h>

#include <cerrno>

namespace pal {

BoundedRead ReadBounded(int fd, std::size_t maxBytes) {
  BoundedRead result;
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.error = errno;
      return result;
    }
    if (n == 0) return result;
    result.bytes.append(chunk, static_cast<std::size_t>(n));
    // Checked after appending, so a read that goes too far keeps up to one chunk beyond maxBytes.
    if (result.bytes.size() > maxBytes) {
      result.tooLarge = true;
      return result;
    }
  }
}

}  // namespace pal
