/*
 * Checks ReadBounded, which reads a descriptor to its end up to a byte bound and reports the
 * bytes, whether the content went past the bound, and the errno of a failed read. A memory file
 * longer than one read's chunk tests bounds just around its size. A pipe tests reading to end of
 * file, and a directory tests the error.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/runtime/BoundedRead.h"

using namespace pal;

namespace {

// A file in memory holding text, read from its start.
int FileHolding(const std::string& text) {
  const int fd = ::memfd_create("bounded-read", MFD_CLOEXEC);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  // write leaves the offset at the end, so the file is rewound for the read.
  EXPECT_EQ(::lseek(fd, 0, SEEK_SET), 0);
  return fd;
}

}  // namespace

TEST(BoundedRead, ReadsUpToTheBoundWholeAndStopsBeyondIt) {
  // Longer than one read's chunk, so that the bound is met across reads.
  std::string text;
  for (int i = 0; text.size() < 200000; ++i) text += std::to_string(i) + ',';
  const struct {
    std::size_t bound;
    bool tooLarge;
  } cases[] = {{text.size(), false}, {text.size() + 1, false}, {text.size() - 1, true}, {0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bound);
    const int fd = FileHolding(text);
    const BoundedRead read = ReadBounded(fd, c.bound);
    ::close(fd);
    EXPECT_EQ(read.error, 0);
    EXPECT_EQ(read.tooLarge, c.tooLarge);
    if (!c.tooLarge) {
      EXPECT_EQ(read.bytes, text);
    }
  }
}

TEST(BoundedRead, ReadsAPipeToItsEndAndAnEmptyOneAsNothing) {
  for (const std::string& text : {std::string("korvo"), std::string()}) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(ends[1]);
    // The bound 5 is exactly the length of the non-empty text, so that text is read whole, and the
    // empty pipe gives no bytes.
    const BoundedRead read = ReadBounded(ends[0], 5);
    ::close(ends[0]);
    EXPECT_EQ(read.bytes, text);
    EXPECT_FALSE(read.tooLarge);
    EXPECT_EQ(read.error, 0);
  }
}

TEST(BoundedRead, AFailedReadGivesItsErrorNumber) {
  const int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const BoundedRead read = ReadBounded(fd, 100);
  ::close(fd);
  // Reading a directory descriptor fails with EISDIR, and a failure is not reported as too large.
  EXPECT_EQ(read.error, EISDIR);
  EXPECT_FALSE(read.tooLarge);
}
