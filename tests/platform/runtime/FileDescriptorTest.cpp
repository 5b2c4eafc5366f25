#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/runtime/BoundedRead.h"
#include "platform/runtime/FileDescriptor.h"

using namespace pal;

namespace {

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

std::string Text(std::size_t size) {
  std::string text;
  for (int i = 0; text.size() < size; ++i) text += std::to_string(i) + ',';
  text.resize(size);
  return text;
}

}  // namespace

// A write that takes nothing of a non-empty rest (counted as ENOSPC, like the full device below) cannot be
// provoked here: no file system or device of this machine answers so.
TEST(WriteAll, WritesEveryByteOrAnswersTheErrorOfTheWriteThatFailed) {
  const std::string text = Text(200000);
  const struct {
    const char* what;
    const char* path;  // null: a file in memory
    int flags;
    std::string_view bytes;
    int error;
    std::size_t written;
  } cases[] = {
      {"a file", nullptr, 0, text, 0, text.size()},
      {"a full device", "/dev/full", O_WRONLY, text, ENOSPC, 0},
      {"nothing to a full device", "/dev/full", O_WRONLY, {}, 0, 0},
      {"a descriptor open for reading", "/dev/null", O_RDONLY, text, EBADF, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const FileDescriptor fd(c.path != nullptr ? ::open(c.path, c.flags | O_CLOEXEC)
                                              : ::memfd_create("write-all", MFD_CLOEXEC));
    ASSERT_GE(fd.get(), 0);
    std::size_t written = 12345;
    EXPECT_EQ(WriteAll(fd.get(), c.bytes, &written), c.error);
    EXPECT_EQ(written, c.written);
    if (c.path == nullptr) {
      ASSERT_EQ(::lseek(fd.get(), 0, SEEK_SET), 0);
      EXPECT_EQ(ReadBounded(fd.get(), text.size()).bytes, text);
    }
  }
}

TEST(WriteAll, WritesOnAfterAPartialWriteAndCountsWhatWasTaken) {
  // A pipe that takes 64 KiB and then refuses to block: the first write takes that much, the next fails.
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
  const FileDescriptor reader(ends[0]), writer(ends[1]);
  const int capacity = ::fcntl(writer.get(), F_SETPIPE_SZ, 65536);
  ASSERT_GT(capacity, 0);
  const std::string text = Text(static_cast<std::size_t>(capacity) + 1000);
  std::size_t written = 0;
  EXPECT_EQ(WriteAll(writer.get(), text, &written), EAGAIN);
  EXPECT_EQ(written, static_cast<std::size_t>(capacity));
  EXPECT_EQ(ReadBounded(reader.get(), text.size()).bytes.size(), written);
}

TEST(FileDescriptor, ClosesWhatItOwnsOnceAtTheEndOfItsScopeOrWhenGivenAnother) {
  const int first = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int second = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  {
    FileDescriptor owner(first);
    FileDescriptor moved(std::move(owner));
    EXPECT_EQ(moved.get(), first);
    EXPECT_TRUE(IsOpen(first));
    moved = FileDescriptor(second);
    EXPECT_FALSE(IsOpen(first));
    EXPECT_TRUE(IsOpen(second));
  }
  EXPECT_FALSE(IsOpen(second));
}
