// File handles over real files: the share modes between handles, truncation only once the file is held,
// special files and owners.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "FileOpening.h"
#include "platform/process/CommandLine.h"
#include "platform/win32/Files.h"
#include "platform/win32/SecurityInfo.h"
#include "support/TempDir.h"

namespace files_test {

using namespace pal;
namespace fs = std::filesystem;
using testing_support::ReadText;
using namespace file_opening;

// A second open fails at once when either handle shares less than reading and writing. Only the
// case where both handles share all opens.
TEST(Files, ASecondOpenFailsAtOnceWhenEitherSharesLessThanReadingAndWriting) {
  testing_support::TempDir dir;
  const auto file = dir.Write("f", "old");
  struct Case {
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool secondOpens;
  };
  const Case cases[] = {
      {GENERIC_READ, kShareAll, GENERIC_READ, kShareAll, true},
      {GENERIC_READ, kShareAll, GENERIC_WRITE, 0, false},
      {GENERIC_WRITE, 0, GENERIC_READ, kShareAll, false},
      {GENERIC_WRITE, 0, GENERIC_WRITE, 0, false},
  };
  for (const auto& c : cases) {
    const HANDLE first = Open(file, c.firstAccess, c.firstShare);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    const HANDLE second = Open(file, c.secondAccess, c.secondShare);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens);
    if (second == INVALID_HANDLE_VALUE)
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    else
      CloseHandle(second);
    CloseHandle(first);
  }
  // The writer that was refused has not truncated the file.
  const HANDLE reader = Open(file, GENERIC_READ, kShareAll);
  // CREATE_ALWAYS would truncate the file, but it is refused while the reader holds it, so the
  // content stays "old".
  EXPECT_EQ(Open(file, GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadText(file), "old");
  CloseHandle(reader);
  // A handle that is already closed fails with ERROR_INVALID_HANDLE.
  EXPECT_FALSE(CloseHandle(reader));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// Backslashes in the path are accepted as separators, by both CreateFileW and CreateFile2.
TEST(Files, ReadsWritesAndSizesWithBackslashPaths) {
  testing_support::TempDir dir;
  fs::create_directory(dir.Path() / "sub");
  const std::wstring path = dir.Path().wstring() + L"\\sub\\f";
  const HANDLE w = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(w, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  EXPECT_TRUE(WriteFile(w, "abcdef", 6, &done, nullptr));
  EXPECT_EQ(done, 6u);
  CloseHandle(w);
  const HANDLE r = CreateFile2(path.c_str(), GENERIC_READ, kShareAll, OPEN_EXISTING, nullptr);
  LARGE_INTEGER size{};
  ASSERT_TRUE(GetFileSizeEx(r, &size));
  EXPECT_EQ(size.QuadPart, 6);
  char buffer[16] = {};
  // The buffer is larger than the file, so the read stops at the 6 bytes written and reports 6 in
  // done.
  EXPECT_TRUE(ReadFile(r, buffer, 16, &done, nullptr));
  EXPECT_EQ(std::string(buffer, done), "abcdef");
  CloseHandle(r);
}

// The FIFO has no writer, yet it is refused at once rather than waited on. The directory "." is
// refused as well, and both give ERROR_ACCESS_DENIED.
TEST(Files, OnlyRegularFilesOpenAndAPipeNeverBlocksTheOpen) {
  testing_support::TempDir dir;
  ASSERT_EQ(::mkfifo((dir.Path() / "pipe").c_str(), 0600), 0);
  for (const char* name : {"pipe", "."}) {
    EXPECT_EQ(Open(dir.Path() / name, GENERIC_READ, kShareAll), INVALID_HANDLE_VALUE) << name;
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << name;
  }
  // A missing file gives ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(Open(dir.Path() / "missing", GENERIC_READ, kShareAll), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Files, TheOwnerIsTheAdministratorsForUidZero) {
  testing_support::TempDir dir;
  const auto file = dir.Write("f", "x");
  const HANDLE h = Open(file, GENERIC_READ, kShareAll);
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(
      GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr, &descriptor),
      ERROR_SUCCESS);
  // The owner SID must match the text mapped from the effective uid.
  EXPECT_EQ(SidToString(owner), OwnerSidTextForUid(::geteuid()));
  // owner points into the descriptor, so freeing the descriptor also ends owner's use.
  LocalFree(descriptor);
  CloseHandle(h);
  // Querying through the closed handle fails with ERROR_INVALID_HANDLE.
  EXPECT_EQ(
      GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr, &descriptor),
      ERROR_INVALID_HANDLE);
}

}  // namespace files_test
