// Reading a descriptor to its end when what it holds must stay within a bound: the files this system
// reads whole (machine profiles, resource files, settings, the jump list) may be anything at their path,
// and reading a huge one whole would only exhaust memory. Any thread.
#pragma once

#include <cstddef>
#include <string>

namespace pal {

struct BoundedRead {
  std::string bytes;      // what was read: all of it when neither of the two below is set
  int error = 0;          // the errno of a read that failed, else 0
  bool tooLarge = false;  // more than the bound was there; reading stopped soon after it
};

// Reads fd from where it stands to its end, again after an interrupted read. Does not close fd.
BoundedRead ReadBounded(int fd, std::size_t maxBytes);

}  // namespace pal
