#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <ctime>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <sstream>

#include "platform/machine/Machine.h"
#include "platform/runtime/FailureLog.h"
#include "platform/runtime/PropertyValue.h"
#include "platform/runtime/Text.h"
#include "platform/storage/ApplicationData.h"
#include "platform/storage/SettingsFormat.h"
#include "platform/storage/SettingsNode.h"
#include "platform/storage/SettingsStore.h"
#include "support/FreshProcess.h"
#include "support/TempDataRoot.h"
#include "support/TempDir.h"

#include <sys/stat.h>

using namespace pal;
using testing_support::ReadText;

namespace {

void WriteText(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

std::vector<std::filesystem::path> MovedAside(const std::filesystem::path& file) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
    if (entry.path().filename().string().starts_with("settings.json.unreadable-")) found.push_back(entry.path());
  return found;
}

class ApplicationDataTest : public ::testing::Test {
 protected:
  std::shared_ptr<ApplicationDataContainerSettings> Values() {
    return ApplicationData::Current()->LocalSettings()->Values();
  }
  testing_support::TempDataRoot root_;
};

// The same type and the same bits (a NaN's sign and payload, the sign of a zero).
bool SameData(const SettingValue& a, const SettingValue& b) {
  if (a.index() != b.index()) return false;
  if (auto* x = std::get_if<double>(&a))
    return std::bit_cast<std::uint64_t>(*x) == std::bit_cast<std::uint64_t>(std::get<double>(b));
  if (auto* x = std::get_if<float>(&a))
    return std::bit_cast<std::uint32_t>(*x) == std::bit_cast<std::uint32_t>(std::get<float>(b));
  return a == b;
}

}  // namespace

TEST_F(ApplicationDataTest, EveryTypeReadsBackExactlyAsStored) {
  static constexpr wchar_t kText[] = L"a \"quoted\"\n\u00e9 \U0001F600 text\0with nul";
  const std::vector<std::pair<std::wstring, SettingValue>> cases = {
      {L"bool", true},
      {L"i32", std::int32_t{std::numeric_limits<std::int32_t>::min()}},
      {L"u32", std::uint32_t{4294967295u}},
      {L"i64", std::int64_t{std::numeric_limits<std::int64_t>::min()}},
      {L"single", 0.1f},
      {L"singleTiny", std::numeric_limits<float>::denorm_min()},
      {L"singleNaN", std::numeric_limits<float>::quiet_NaN()},
      {L"singleInf", -std::numeric_limits<float>::infinity()},
      {L"double", 0.1},
      {L"doubleMax", std::numeric_limits<double>::max()},
      {L"doubleInf", std::numeric_limits<double>::infinity()},
      {L"doubleNaN", std::numeric_limits<double>::quiet_NaN()},
      {L"string", std::wstring(kText, std::size(kText) - 1)},
      {L"empty", std::wstring()},
      // Each type at its limits: a file that did not read them back would be moved aside whole.
      {L"i32max", std::numeric_limits<std::int32_t>::max()},
      {L"i64max", std::numeric_limits<std::int64_t>::max()},
      {L"singleMax", std::numeric_limits<float>::max()},
      {L"singleLowest", std::numeric_limits<float>::lowest()},
      {L"singleMin", std::numeric_limits<float>::min()},
      {L"singleNegativeTiny", -std::numeric_limits<float>::denorm_min()},
      {L"singleNegativeZero", -0.0f},
      {L"singleNegativeNaN", -std::numeric_limits<float>::quiet_NaN()},
      {L"singleSignalingNaN", std::bit_cast<float>(0x7F800001u)},
      {L"singleNaNPayload", std::bit_cast<float>(0xFFC12345u)},
      {L"doubleLowest", std::numeric_limits<double>::lowest()},
      {L"doubleTiny", std::numeric_limits<double>::denorm_min()},
      {L"doubleNegativeZero", -0.0},
      {L"doubleNaNPayload", std::bit_cast<double>(0xFFF0000000000001ull)},
      {L"doubleNegativeNaN", -std::numeric_limits<double>::quiet_NaN()},
  };
  auto values = Values();
  for (const auto& [key, data] : cases) values->Insert(key, std::make_shared<PropertyValue>(data));
  // A fresh object reads the file again.
  for (const auto& [key, data] : cases) {
    const auto boxed = TryAs<PropertyValue>(Values()->Lookup(key));
    ASSERT_NE(boxed, nullptr) << ToUtf8(key);
    EXPECT_TRUE(SameData(boxed->Get(), data)) << ToUtf8(key);
  }
  EXPECT_EQ(Values()->Size(), cases.size());
}

TEST_F(ApplicationDataTest, ReadsAreStrictlyTypedAndWritesReplaceAnyType) {
  auto values = Values();
  values->Insert(L"width", PropertyValue::CreateInt32(800));
  EXPECT_EQ(TryUnbox<float>(values->Lookup(L"width")), std::nullopt);
  EXPECT_EQ(TryUnbox<double>(values->Lookup(L"width")), std::nullopt);
  EXPECT_EQ(TryUnbox<std::int32_t>(values->Lookup(L"width")), 800);

  EXPECT_TRUE(values->Insert(L"width", PropertyValue::CreateSingle(812.5f)));
  EXPECT_EQ(TryUnbox<float>(values->Lookup(L"width")), 812.5f);
  EXPECT_EQ(TryUnbox<std::int32_t>(values->Lookup(L"width")), std::nullopt);
}

TEST_F(ApplicationDataTest, TheSameValueAgainLeavesTheFileAsItIs) {
  struct Case {
    SettingValue stored, again;
    bool written;
  };
  const Case cases[] = {
      {false, false, false},
      {std::wstring(L"text"), std::wstring(L"text"), false},
      {0.0f, 0.0f, false},
      {0.0f, -0.0f, true},             // other bits
      {std::int32_t{0}, false, true},  // another type
      {std::uint32_t{7}, std::int64_t{7}, true},
  };
  // Both ways of storing a value: into a container, and through a chain of containers from above it.
  const auto local = ApplicationData::Current()->LocalSettings();
  const struct {
    const char* name;
    std::function<bool(std::wstring_view key, const SettingValue&)> write;
    std::function<ObjectPtr()> read;
  } ways[] = {
      {"Insert",
       [&](std::wstring_view key, const SettingValue& data) {
         return local->Values()->Insert(key, std::make_shared<PropertyValue>(data));
       },
       [&] { return local->Values()->Lookup(L"Value"); }},
      {"InsertThrough",
       [&](std::wstring_view key, const SettingValue& data) {
         return local->InsertThrough({L"Restrictions"}, key, std::make_shared<PropertyValue>(data));
       },
       [&] { return local->Containers()->Lookup(L"Restrictions")->Values()->Lookup(L"Value"); }},
  };
  const auto inode = [&] {
    struct stat st {};
    EXPECT_EQ(::stat(root_.SettingsFile().c_str(), &st), 0);
    return st.st_ino;
  };
  for (const auto& way : ways) {
    for (const auto& c : cases) {
      way.write(L"Value", c.stored);
      const auto before = inode();
      EXPECT_TRUE(way.write(L"value", c.again));
      EXPECT_EQ(inode() != before, c.written) << way.name << ", case " << (&c - cases);
      const auto stored = TryAs<PropertyValue>(way.read());
      ASSERT_NE(stored, nullptr);
      EXPECT_TRUE(SameData(stored->Get(), c.again));
    }
  }
}

TEST_F(ApplicationDataTest, AbsentKeysAndRemoval) {
  auto values = Values();
  EXPECT_FALSE(values->HasKey(L"missing"));
  EXPECT_EQ(values->Lookup(L"missing"), nullptr);
  EXPECT_FALSE(values->Insert(L"Key", PropertyValue::CreateBoolean(true)));
  values->Remove(L"missing");  // no error, nothing changes
  EXPECT_EQ(values->Size(), 1u);
  values->Remove(L"Key");
  EXPECT_FALSE(values->HasKey(L"Key"));
}

TEST_F(ApplicationDataTest, NamesIgnoreLetterCaseAndKeepTheirFirstSpelling) {
  auto values = Values();
  values->Insert(L"AgreedToEULA", PropertyValue::CreateBoolean(false));
  EXPECT_TRUE(values->Insert(L"agreedtoeula", PropertyValue::CreateBoolean(true)));
  ASSERT_EQ(values->GetView().size(), 1u);
  EXPECT_EQ(values->GetView()[0].first, L"AgreedToEULA");
  EXPECT_EQ(TryUnbox<bool>(values->Lookup(L"AGREEDTOEULA")), true);
}

TEST_F(ApplicationDataTest, RefusesWhatThePlatformCannotStore) {
  auto values = Values();
  auto refused = [&](const std::wstring& key, const ObjectPtr& value) {
    try {
      values->Insert(key, value);
    } catch (const HResultError& e) {
      return e.code() == E_INVALIDARG;
    }
    return false;
  };
  class NotAValue : public IInspectable {};
  EXPECT_TRUE(refused(L"k", nullptr));
  EXPECT_TRUE(refused(L"k", std::make_shared<NotAValue>()));
  EXPECT_TRUE(refused(std::wstring(256, L'k'), PropertyValue::CreateInt32(1)));
  EXPECT_TRUE(refused(L"k", PropertyValue::CreateString(std::wstring(4096, L'x'))));  // 8194 bytes
  EXPECT_TRUE(refused(L"k", PropertyValue::CreateString(std::wstring(1, static_cast<wchar_t>(0xD800)))));
  EXPECT_FALSE(refused(std::wstring(255, L'k'), PropertyValue::CreateString(std::wstring(4095, L'x'))));
  EXPECT_EQ(values->Size(), 1u);
}

TEST_F(ApplicationDataTest, ContainersAreCreatedOpenedAndDeleted) {
  auto local = ApplicationData::Current()->LocalSettings();
  EXPECT_FALSE(local->Containers()->HasKey(L"Restrictions"));
  try {
    local->CreateContainer(L"Restrictions", ApplicationDataCreateDisposition::Existing);
    ADD_FAILURE() << "Existing opened a missing container";
  } catch (const HResultError& e) {
    EXPECT_EQ(e.code(), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  }
  EXPECT_FALSE(local->Containers()->HasKey(L"Restrictions"));  // Existing never creates

  auto created = local->CreateContainer(L"Restrictions", ApplicationDataCreateDisposition::Always);
  created->Values()->Insert(L"moviesLimit", PropertyValue::CreateUInt32(4294967295u));
  auto opened = local->CreateContainer(L"restrictions", ApplicationDataCreateDisposition::Existing);
  EXPECT_EQ(opened->Name(), L"Restrictions");
  EXPECT_EQ(TryUnbox<std::uint32_t>(opened->Values()->Lookup(L"moviesLimit")), 4294967295u);
  EXPECT_FALSE(local->Values()->HasKey(L"moviesLimit"));  // containers keep their own values

  local->DeleteContainer(L"Restrictions");
  EXPECT_FALSE(local->Containers()->HasKey(L"Restrictions"));
  EXPECT_THROW(opened->Values()->HasKey(L"moviesLimit"), HResultError);  // the container is gone
}

TEST_F(ApplicationDataTest, AProcessWithoutPackageIdentityHasNoApplicationData) {
  Machine machine = DefaultMachine();
  machine.currentPackage.reset();
  ScopedMachine scoped(machine);
  try {
    ApplicationData::Current();
    ADD_FAILURE();
  } catch (const HResultError& e) {
    EXPECT_EQ(e.code(), HRESULT_FROM_WIN32(APPMODEL_ERROR_NO_PACKAGE));
  }
}

TEST_F(ApplicationDataTest, EachPackageFamilyHasItsOwnStore) {
  Values()->Insert(L"Key", PropertyValue::CreateBoolean(true));
  Machine machine = DefaultMachine();
  machine.currentPackage->name = L"ZelvinInc.TovrinWin";
  ScopedMachine scoped(machine);
  EXPECT_FALSE(Values()->HasKey(L"Key"));
  EXPECT_TRUE(ApplicationDataManager::CreateForPackageFamily(L"ZelvinInc.KorvoWin_h3r5tz0kq7vsc")
                  ->LocalSettings()
                  ->Values()
                  ->HasKey(L"Key"));
  for (const wchar_t* bad : {L"", L"..", L"../x", L"a/b", L".hidden"})
    EXPECT_THROW(ApplicationDataManager::CreateForPackageFamily(bad), HResultError) << ToUtf8(bad);
}

TEST_F(ApplicationDataTest, AFileThatCannotBeReadBackIsMovedAsideReportedAndReplacedByEmptySettings) {
  const std::string good = R"({"format":"korvo local settings","version":1,"values":{},"containers":{}})";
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
    std::filesystem::remove_all(file.parent_path());
    WriteText(file, text);
    DiagnosticsCapture capture;
    EXPECT_EQ(Values()->Size(), 0u);
    const auto aside = MovedAside(file);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadText(aside[0]), text);  // kept byte for byte
    EXPECT_FALSE(std::filesystem::exists(file));
    const auto failures = capture.Failures();
    ASSERT_EQ(failures.size(), 1u);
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
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  DiagnosticsCapture capture;
  EXPECT_EQ(Values()->Size(), 0u);  // nothing ever opens the FIFO's other end
  const auto aside = MovedAside(file);
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_fifo(aside[0]));
  ASSERT_EQ(capture.Failures().size(), 1u);
  EXPECT_NE(capture.Failures()[0].message.find(L"not a regular file"), std::wstring::npos);
  // A leftover FIFO at the temporary file's path does not hold a writer either.
  ASSERT_EQ(::mkfifo((file.string() + ".tmp").c_str(), 0600), 0);
  Values()->Insert(L"after", PropertyValue::CreateBoolean(true));
  EXPECT_EQ(Values()->Size(), 1u);
  EXPECT_TRUE(std::filesystem::is_regular_file(file));
}

TEST_F(ApplicationDataTest, AHundredThousandValuesReadBackWhole) {
  // How fast such a file reads is measured by bench/SettingsReadBench.cpp; here, that every value is there.
  SettingsNode node;
  for (int i = 0; i < 100000; ++i) node.values.emplace(L"Setting" + std::to_wstring(i), std::int32_t{i});
  WriteText(root_.SettingsFile(), EncodeSettings(node));
  const auto values = Values();
  EXPECT_EQ(values->Size(), 100000u);
  const auto last = TryAs<PropertyValue>(values->Lookup(L"Setting99999"));
  ASSERT_NE(last, nullptr);
  EXPECT_TRUE(SameData(last->Get(), std::int32_t{99999}));
}

TEST_F(ApplicationDataTest, AProcessThatKeepsItsSettingsInMemoryNeitherReadsNorWritesFiles) {
  SettingsNode onDisk;
  onDisk.values.emplace(L"OnDisk", true);
  WriteText(root_.SettingsFile(), EncodeSettings(onDisk));
  const std::string before = ReadText(root_.SettingsFile());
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
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root_.Path()))
    if (!entry.is_directory()) files.push_back(entry.path());
  EXPECT_EQ(files, std::vector<std::filesystem::path>{root_.SettingsFile()}) << "no lock, no temporary file";
  EXPECT_EQ(ReadText(root_.SettingsFile()), before);
}
