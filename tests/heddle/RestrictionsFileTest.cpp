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

using namespace Heddle;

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

// ASCII text as the file holds it: UTF-16LE, no byte-order mark.
std::string Utf16(const std::string& ascii) {
  std::string bytes;
  for (char c : ascii) bytes += {c, '\0'};
  return bytes;
}

TEST(RestrictionsFilePath, NamesTheFileOfEachAppAndNoneForOthers) {
  testing_support::TempDataRoot root;
  const std::wstring folder = (root.Path() / "ProgramData").wstring() + L"\\Zelvin\\";
  struct Case {
    const wchar_t* package;
    const wchar_t* file;  // null: no path
  };
  const Case cases[] = {
      {L"ZelvinInc.KorvoWin", L"Korvo.Restrictions"},
      {L"ZelvinInc.TovrinWin", L"Tovrin.Restrictions"},
      {L"ZelvinInc.Pellund", L"Pellund.Restrictions"},
      {L"ZelvinInc.korvowin", nullptr},
      {L"ZelvinInc.PELLUND", nullptr},
      {L"ZelvinInc.Grellow", nullptr},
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
  const StoredRestrictions stored = ReadRestrictionsFile();
  EXPECT_TRUE(stored.readable);
  EXPECT_EQ(stored.text, L"{} ");
  // Held until the write: no other writer, and no reader of the platform's handles, gets in meanwhile.
  ASSERT_TRUE(stored.held);
  EXPECT_EQ(pal::CreateFile2(KorvoFile(root).wstring().c_str(), pal::GENERIC_READ,
                             pal::FILE_SHARE_READ | pal::FILE_SHARE_WRITE, pal::OPEN_EXISTING, nullptr),
            pal::INVALID_HANDLE_VALUE);
}

TEST(LoadRestrictionsDocument, IsEmptyForAnythingButAnObject) {
  testing_support::TempDataRoot root;
  const std::string document = R"({"S-1-5-21-1":{"locked":true},"b":2})";
  WriteBytes(KorvoFile(root), Utf16(document));
  EXPECT_EQ(LoadRestrictionsDocument().document->Stringify(), pal::FromUtf8(document));
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"an array", Utf16("[1,2]")},    {"a string", Utf16("\"text\"")},
      {"cut short", Utf16("{\"a\":")}, {"nothing", ""},
      {"null", Utf16("null")},         {"a byte-order mark after a space", Utf16(" ") + "\xFF\xFE" + Utf16(document)},
  };
  for (const auto& c : cases) {
    WriteBytes(KorvoFile(root), c.bytes);
    const auto stored = LoadRestrictionsDocument();
    ASSERT_TRUE(stored.document) << c.what;
    EXPECT_EQ(stored.document->Size(), 0u) << c.what;
  }
  // A byte-order mark stays in the text, and the JSON reader takes one at its start as no more than that:
  // the document behind it counts (Heddle writes it back without the mark).
  WriteBytes(KorvoFile(root), "\xFF\xFE" + Utf16(document));
  EXPECT_EQ(ReadRestrictionsFile().text, L"\xFEFF" + pal::FromUtf8(document));
  EXPECT_EQ(LoadRestrictionsDocument().document->Stringify(), pal::FromUtf8(document));

  fs::remove(KorvoFile(root));
  const auto none = LoadRestrictionsDocument();
  EXPECT_EQ(none.document->Size(), 0u);
  EXPECT_FALSE(none.held);
}

TEST(ReadRestrictionsFile, CountsOnlyFilesOwnedByTheAdministratorsAndOfABoundedSize) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to hand a file to another user";
  testing_support::TempDataRoot root;
  WriteBytes(KorvoFile(root), std::string("{\0}\0", 4));
  EXPECT_EQ(ReadRestrictionsFile().text, L"{}");
  const pal::HANDLE file = pal::CreateFile2(KorvoFile(root).wstring().c_str(), pal::GENERIC_READ,
                                            pal::FILE_SHARE_READ | pal::FILE_SHARE_WRITE, pal::OPEN_EXISTING, nullptr);
  EXPECT_TRUE(IsOwnedByAdministrators(file));
  ASSERT_EQ(::chown(KorvoFile(root).c_str(), 4242, 4242), 0);
  EXPECT_FALSE(IsOwnedByAdministrators(file));
  pal::CloseHandle(file);
  EXPECT_FALSE(IsOwnedByAdministrators(nullptr));
  EXPECT_FALSE(IsOwnedByAdministrators(pal::INVALID_HANDLE_VALUE));

  // Another owner's file does not count, whatever its size; the administrators' counts up to the bound,
  // and one beyond it cannot be read at all (taking it as empty would lose the members in it).
  struct Case {
    uid_t owner;
    std::int64_t size;
    bool readable;
    std::size_t units;
  };
  const Case cases[] = {
      {4242, 4, true, 0},
      {4242, kMaxRestrictionsFileBytes + 2, true, 0},
      {0, kMaxRestrictionsFileBytes, true, kMaxRestrictionsFileBytes / 2},
      {0, kMaxRestrictionsFileBytes + 1, false, 0},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(::chown(KorvoFile(root).c_str(), c.owner, c.owner), 0);
    fs::resize_file(KorvoFile(root), static_cast<std::uintmax_t>(c.size));
    {
      const StoredRestrictions stored = ReadRestrictionsFile();
      EXPECT_EQ(stored.readable, c.readable) << c.owner << " " << c.size;
      EXPECT_EQ(stored.text.size(), c.units) << c.owner << " " << c.size;
      EXPECT_TRUE(stored.held) << c.owner << " " << c.size;
    }
    EXPECT_EQ(LoadRestrictionsDocument().document == nullptr, !c.readable) << c.owner << " " << c.size;
  }
}

TEST(ReadWholeRestrictionsFile, RefusesAReadThatComesShortOfTheFilesSize) {
  // A kernel attribute file answers a size of a page and reads as a few bytes.
  const fs::path attribute = "/sys/devices/system/cpu/online";
  if (!fs::is_regular_file(attribute)) GTEST_SKIP() << "no kernel attribute files here";
  const pal::unique_handle file(pal::CreateFile2(attribute.wstring().c_str(), pal::GENERIC_READ,
                                                 pal::FILE_SHARE_READ | pal::FILE_SHARE_WRITE, pal::OPEN_EXISTING,
                                                 nullptr));
  ASSERT_TRUE(file);
  std::wstring text = L"before";
  EXPECT_FALSE(ReadWholeRestrictionsFile(file.get(), text));
  EXPECT_EQ(text, L"");
}

}  // namespace restrictions_file_test
