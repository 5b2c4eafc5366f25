// The restrictions file in-process (a process without package identity is a process test): its path per
// package, what a stored file reads as, and the owner rule.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "heddle/RestrictionsFile.h"
#include "platform/machine/Machine.h"
#include "platform/runtime/Text.h"
#include "platform/win32/Files.h"
#include "support/TempDataRoot.h"

namespace fs = std::filesystem;

namespace restrictions_file_test {

pal::Machine WithPackage(const wchar_t* name) {
  pal::Machine m = pal::DefaultMachine();
  m.currentPackage->name = name;
  return m;
}

fs::path KorvoFile(const testing_support::TempDataRoot& root) {
  return root.Path() / "ProgramData" / "Zelvin" / "Korvo.Restrictions";
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

TEST(RestrictionsFilePath, NamesTheFileOfEachAppAndNoneForOthers) {
  testing_support::TempDataRoot root;
  const std::wstring folder = (root.Path() / "ProgramData").wstring() + L"\\Zelvin\\";
  struct Case {
    const wchar_t* package;
    const wchar_t* file;  // null: no path
  };
  const Case cases[] = {
      {L"ZelvinInc.KorvoWin", L"Korvo.Restrictions"}, {L"ZelvinInc.TovrinWin", L"Tovrin.Restrictions"},
      {L"ZelvinInc.Pellund", L"Pellund.Restrictions"}, {L"ZelvinInc.korvowin", nullptr},
      {L"ZelvinInc.PELLUND", nullptr},                 {L"ZelvinInc.Grellow", nullptr},
  };
  for (const auto& c : cases) {
    pal::ScopedMachine machine(WithPackage(c.package));
    EXPECT_EQ(GetRestrictionsFilePath(), c.file ? folder + c.file : L"") << pal::ToUtf8(c.package);
  }
  pal::Machine broken = pal::DefaultMachine();
  broken.programDataFailure = pal::E_ACCESSDENIED;
  pal::ScopedMachine machine(std::move(broken));
  EXPECT_EQ(GetRestrictionsFilePath(), L"");
}

TEST(ReadRestrictionsFile, TakesTheBytesAsUtf16AndDropsAnOddLastByte) {
  testing_support::TempDataRoot root;
  WriteBytes(KorvoFile(root), std::string("{\0}\0 \0\x41", 7));
  EXPECT_EQ(ReadRestrictionsFile(), L"{} ");
  EXPECT_EQ(LoadRestrictionsDocument()->Size(), 0u);
  // A byte-order mark stays in the text, which then does not parse.
  WriteBytes(KorvoFile(root), std::string("\xFF\xFE{\0}\0", 6));
  EXPECT_EQ(ReadRestrictionsFile(), L"\xFEFF{}");
}

TEST(LoadRestrictionsDocument, IsEmptyForAnythingButAnObject) {
  testing_support::TempDataRoot root;
  auto utf16 = [](const std::string& ascii) {
    std::string bytes;
    for (char c : ascii) bytes += {c, '\0'};
    return bytes;
  };
  WriteBytes(KorvoFile(root), utf16(R"({"S-1-5-21-1":{"locked":true},"b":2})"));
  EXPECT_EQ(LoadRestrictionsDocument()->Stringify(), LR"({"S-1-5-21-1":{"locked":true},"b":2})");
  for (const char* text : {"[1,2]", "\"text\"", "{\"a\":", "", "null"}) {
    WriteBytes(KorvoFile(root), utf16(text));
    EXPECT_EQ(LoadRestrictionsDocument()->Size(), 0u) << text;
  }
  fs::remove(KorvoFile(root));
  EXPECT_EQ(LoadRestrictionsDocument()->Size(), 0u);
}

TEST(ReadRestrictionsFile, CountsOnlyFilesOwnedByTheAdministratorsAndOfABoundedSize) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to hand a file to another user";
  testing_support::TempDataRoot root;
  WriteBytes(KorvoFile(root), std::string("{\0}\0", 4));
  EXPECT_EQ(ReadRestrictionsFile(), L"{}");
  const pal::HANDLE file = pal::CreateFile2(KorvoFile(root).wstring().c_str(), pal::GENERIC_READ,
                                            pal::FILE_SHARE_READ | pal::FILE_SHARE_WRITE, pal::OPEN_EXISTING, nullptr);
  EXPECT_TRUE(IsOwnedByAdministrators(file));
  ASSERT_EQ(::chown(KorvoFile(root).c_str(), 4242, 4242), 0);
  EXPECT_FALSE(IsOwnedByAdministrators(file));
  pal::CloseHandle(file);
  EXPECT_EQ(ReadRestrictionsFile(), L"");
  EXPECT_FALSE(IsOwnedByAdministrators(nullptr));
  EXPECT_FALSE(IsOwnedByAdministrators(pal::INVALID_HANDLE_VALUE));

  ASSERT_EQ(::chown(KorvoFile(root).c_str(), 0, 0), 0);
  fs::resize_file(KorvoFile(root), kMaxRestrictionsFileBytes + 2);
  EXPECT_EQ(ReadRestrictionsFile(), L"");
}

}  // namespace restrictions_file_test
