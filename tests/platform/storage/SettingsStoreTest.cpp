// The file behind a package's local settings: one that cannot be read back is moved aside, reported and
// replaced by empty settings (never overwriting an earlier one moved aside), a FIFO at its path is moved
// aside too, what a killed writer left is removed by the next write, a large file reads back whole, and a
// process that keeps its settings in memory touches no file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include "ApplicationDataFixture.h"
#include "platform/machine/Machine.h"
#include "platform/runtime/FailureLog.h"
#include "platform/runtime/PropertyValue.h"
#include "platform/runtime/Text.h"
#include "platform/storage/SettingsFormat.h"
#include "platform/storage/SettingsStore.h"
#include "support/ChildProcess.h"
#include "support/FreshProcess.h"
#include "support/TempDir.h"

using namespace pal;
using namespace application_data_fixture;
using testing_support::ReadText;

TEST_F(ApplicationDataTest, AFileThatCannotBeReadBackIsMovedAsideReportedAndReplacedByEmptySettings) {
  // good is a minimal file of the expected shape, used at the end to show that a well-formed file
  // is not moved aside.
  const std::string good = R"({"format":"korvo local settings","version":1,"values":{},"containers":{}})";
  // Each case is a file the store must refuse whole: broken JSON, a wrong format, a value of the
  // wrong type or out of range, names repeated exactly or differing only in case, and nesting
  // deeper than any real container.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"garbage", "\x01\x02 not json"},
      {"cut short", R"({"format":"korvo local settings","version":1,"values":{"a":{"type":"Boo)"},
      {"empty file", ""},
      {"other format", R"({"format":"something else","version":1})"},
      {"value of the wrong JSON type",
       R"({"format":"korvo local settings","version":1,"values":{"a":{"type":"Int32","value":"7"}}})"},
      {"integer out of range",
       R"({"format":"korvo local settings","version":1,"values":{"a":{"type":"UInt32","value":-1}}})"},
      {"unknown type", R"({"format":"korvo local settings","version":1,"values":{"a":{"type":"Guid","value":1}}})"},
      {"names equal but for case",
       R"({"format":"korvo local settings","version":1,"values":{"a":{"type":"Boolean","value":true},"A":{"type":"Boolean","value":true}}})"},
      {"Single out of range",
       R"({"format":"korvo local settings","version":1,"values":{"a":{"type":"Single","value":1e300}}})"},
      {"a name with a line break",
       R"({"format":"korvo local settings","version":1,"values":{"a\nb":{"type":"Guid","value":1}}})"},
      {"a name used twice",
       R"({"format":"korvo local settings","version":1,"values":{"a":{"type":"Int32","value":1},"a":{"type":"Int32","value":2}}})"},
      {"a number beyond a double",
       R"({"format":"korvo local settings","version":1,"values":{"a":{"type":"Double","value":1e400}}})"},
      {"a NaN that is not one",
       R"({"format":"korvo local settings","version":1,"values":{"a":{"type":"Single","value":"NaN:0x7F800000"}}})"},
      {"nesting beyond any container", std::string(200, '[') + std::string(200, ']')},
  };
  const auto file = root_.SettingsFile();
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    // Removing the folder clears the previous case's file and whatever it moved aside, so exactly
    // one moved-aside file is expected.
    std::filesystem::remove_all(file.parent_path());
    WriteText(file, text);
    // DiagnosticsCapture collects failure reports made while it lives, and each case expects
    // exactly one.
    DiagnosticsCapture capture;
    // An unreadable file reads as empty settings, not as an error.
    EXPECT_EQ(Values()->Size(), 0u);
    const auto aside = MovedAside(file);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadText(aside[0]), text);  // kept byte for byte
    EXPECT_FALSE(std::filesystem::exists(file));
    const auto failures = capture.Failures();
    ASSERT_EQ(failures.size(), 1u);
    // The report must name the cause and the moved-aside path, and must fit on one line.
    EXPECT_NE(failures[0].message.find(L"cannot be read back"), std::wstring::npos);
    EXPECT_NE(failures[0].message.find(FromUtf8(aside[0].string())), std::wstring::npos);
    EXPECT_EQ(failures[0].message.find(L'\n'), std::wstring::npos);
    // The store goes on from empty settings.
    Values()->Insert(L"after", PropertyValue::CreateBoolean(true));
    EXPECT_EQ(Values()->Size(), 1u);
  }
  // A well-formed file is left alone.
  std::filesystem::remove_all(file.parent_path());
  WriteText(file, good);
  EXPECT_EQ(Values()->Size(), 0u);
  EXPECT_TRUE(MovedAside(file).empty());
}

TEST_F(ApplicationDataTest, ASecondUnreadableFileNeverOverwritesTheFirstMovedAside) {
  const auto file = root_.SettingsFile();
  WriteText(file, "first");
  // Each Size() forces a read. The second read moves "second" aside under a name other than the
  // first one's, so both texts are kept.
  Values()->Size();
  WriteText(file, "second");
  Values()->Size();
  const auto aside = MovedAside(file);
  ASSERT_EQ(aside.size(), 2u);
  std::set<std::string> texts{ReadText(aside[0]), ReadText(aside[1])};
  EXPECT_EQ(texts, (std::set<std::string>{"first", "second"}));
}

TEST_F(ApplicationDataTest, AFifoAtTheSettingsPathIsMovedAsideInsteadOfHoldingReadersAndWriters) {
  const auto file = root_.SettingsFile();
  std::filesystem::create_directories(file.parent_path());
  // POSIX blocks an open of a FIFO for reading until a writer opens it, so a store that simply
  // opened this path would hang.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  DiagnosticsCapture capture;
  EXPECT_EQ(Values()->Size(), 0u);  // nothing ever opens the FIFO's other end
  const auto aside = MovedAside(file);
  ASSERT_EQ(aside.size(), 1u);
  // The FIFO itself is moved, not read and copied.
  EXPECT_TRUE(std::filesystem::is_fifo(aside[0]));
  ASSERT_EQ(capture.Failures().size(), 1u);
  EXPECT_NE(capture.Failures()[0].message.find(L"not a regular file"), std::wstring::npos);
  // A FIFO at the temporary file's first name does not hold a writer either.
  ASSERT_EQ(::mkfifo((file.string() + ".tmp-" + std::to_string(::getpid()) + "-0").c_str(), 0600), 0);
  // Insert must still produce a regular settings file while a FIFO sits at the first temporary
  // name.
  Values()->Insert(L"after", PropertyValue::CreateBoolean(true));
  EXPECT_EQ(Values()->Size(), 1u);
  EXPECT_TRUE(std::filesystem::is_regular_file(file));
}

TEST_F(ApplicationDataTest, AWriteRemovesWhatKilledWritersLeftAndStepsAroundAFolderAtATemporaryName) {
  const auto file = root_.SettingsFile();
  const auto folder = file.parent_path();
  // A folder at the bare temporary name, plus a partial file from an ended writer: the write must
  // remove only the file.
  std::filesystem::create_directories(folder / "settings.json.tmp" / "inside");
  // EndedProcessId gives the id of a process that has ended, so this name looks like a write
  // killed partway.
  const auto killed = folder / ("settings.json.tmp-" + std::to_string(testing_support::EndedProcessId()) + "-0");
  const auto older = folder / "settings.json.tmp-x";  // no writer's name: not the store's to remove
  WriteText(killed, "half a wr");
  WriteText(older, "kept");
  Values()->Insert(L"Key", PropertyValue::CreateBoolean(true));
  EXPECT_EQ(TryUnbox<bool>(Values()->Lookup(L"Key")), true);
  EXPECT_FALSE(std::filesystem::exists(killed));
  EXPECT_EQ(ReadText(older), "kept");
  // The folder at the bare temporary name survives with its contents.
  EXPECT_TRUE(std::filesystem::is_directory(folder / "settings.json.tmp" / "inside"));
}

TEST_F(ApplicationDataTest, AHundredThousandValuesReadBackWhole) {
  // How fast such a file reads is measured by bench/SettingsReadBench.cpp; here, that every value is there.
  SettingsNode node;
  // Builds the node directly and encodes it with EncodeSettings, so the file is made without
  // 100000 separate Inserts.
  for (int i = 0; i < 100000; ++i) node.values.emplace(L"Setting" + std::to_wstring(i), std::int32_t{i});
  WriteText(root_.SettingsFile(), EncodeSettings(node));
  const auto values = Values();
  // Setting99999 is the last key, so finding it with its value shows the read did not stop early.
  EXPECT_EQ(values->Size(), 100000u);
  const auto last = TryAs<PropertyValue>(values->Lookup(L"Setting99999"));
  ASSERT_NE(last, nullptr);
  EXPECT_TRUE(SameData(last->Get(), std::int32_t{99999}));
}

TEST_F(ApplicationDataTest, AProcessThatKeepsItsSettingsInMemoryNeitherReadsNorWritesFiles) {
  SettingsNode onDisk;
  onDisk.values.emplace(L"OnDisk", true);
  // The file is written beforehand so its bytes can be compared once the body has run.
  WriteText(root_.SettingsFile(), EncodeSettings(onDisk));
  const std::string before = ReadText(root_.SettingsFile());
  // KeepSettingsInMemory runs before the first Values(), so the store must not read OnDisk from
  // the file.
  testing_support::InFreshProcess([&] {
    KeepSettingsInMemory();
    EXPECT_FALSE(Values()->HasKey(L"OnDisk"));
    Values()->Insert(L"Width", PropertyValue::CreateSingle(1.5f));
    ApplicationData::Current()->LocalSettings()->CreateContainer(L"Restrictions",
                                                                 ApplicationDataCreateDisposition::Always);
    // Every store of the same file sees the change; another family's store does not.
    const auto width = TryAs<PropertyValue>(Values()->Lookup(L"width"));
    ASSERT_NE(width, nullptr);
    EXPECT_TRUE(SameData(width->Get(), 1.5f));
    EXPECT_TRUE(ApplicationData::Current()->LocalSettings()->Containers()->HasKey(L"Restrictions"));
    EXPECT_FALSE(ApplicationDataManager::CreateForPackageFamily(L"Other.Family_q8fw2lmk7rd3x")
                     ->LocalSettings()
                     ->Values()
                     ->HasKey(L"Width"));
  });
  // Walks the whole data root: the settings file must be the only file and must be unchanged.
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root_.Path()))
    if (!entry.is_directory()) files.push_back(entry.path());
  EXPECT_EQ(files, std::vector<std::filesystem::path>{root_.SettingsFile()}) << "no lock, no temporary file";
  EXPECT_EQ(ReadText(root_.SettingsFile()), before);
}
