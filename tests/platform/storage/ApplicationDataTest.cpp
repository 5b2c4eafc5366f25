// The application data's local settings: every type reads back exactly, reads are typed, the same value
// again leaves the file as it is, names ignore letter case, containers are made, opened and deleted, and
// each package family has its own settings.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <ctime>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <sstream>

#include "ApplicationDataFixture.h"
#include "platform/machine/Machine.h"
#include "platform/runtime/FailureLog.h"
#include "platform/runtime/PropertyValue.h"
#include "platform/runtime/Text.h"
#include "platform/storage/ApplicationData.h"
#include "platform/storage/SettingsFormat.h"
#include "platform/storage/SettingsNode.h"
#include "platform/storage/SettingsStore.h"
#include "support/TempDataRoot.h"
#include "support/TempDir.h"

#include <sys/stat.h>

using namespace pal;
using namespace application_data_fixture;
using testing_support::ReadText;

// Stores one value of each type, including limits and odd float bit patterns, then compares each
// read-back bit for bit with SameData, so a NaN's payload and a zero's sign must survive the file.
TEST_F(ApplicationDataTest, EveryTypeReadsBackExactlyAsStored) {
  // kText holds an embedded NUL, so the wstring is built with an explicit length that leaves out
  // only the final terminator; a C-string constructor would stop at the NUL.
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
  // The values are inserted through one object and read through new ones, so the test passes only
  // if each value reached the file.
  for (const auto& [key, data] : cases) values->Insert(key, std::make_shared<PropertyValue>(data));
  // A fresh object reads the file again.
  for (const auto& [key, data] : cases) {
    // Values() is called anew for each key, and a null from TryAs means the stored object is not a
    // PropertyValue.
    const auto boxed = TryAs<PropertyValue>(Values()->Lookup(key));
    ASSERT_NE(boxed, nullptr) << ToUtf8(key);
    EXPECT_TRUE(SameData(boxed->Get(), data)) << ToUtf8(key);
  }
  // All keys differ, so Size must equal the number of cases exactly.
  EXPECT_EQ(Values()->Size(), cases.size());
}

TEST_F(ApplicationDataTest, ReadsAreStrictlyTypedAndWritesReplaceAnyType) {
  auto values = Values();
  values->Insert(L"width", PropertyValue::CreateInt32(800));
  // An Int32 does not unbox as float or double: reads do no numeric widening.
  EXPECT_EQ(TryUnbox<float>(values->Lookup(L"width")), std::nullopt);
  EXPECT_EQ(TryUnbox<double>(values->Lookup(L"width")), std::nullopt);
  EXPECT_EQ(TryUnbox<std::int32_t>(values->Lookup(L"width")), 800);

  // Insert returns true because the key already existed, and the Single replaces the Int32
  // outright.
  EXPECT_TRUE(values->Insert(L"width", PropertyValue::CreateSingle(812.5f)));
  EXPECT_EQ(TryUnbox<float>(values->Lookup(L"width")), 812.5f);
  EXPECT_EQ(TryUnbox<std::int32_t>(values->Lookup(L"width")), std::nullopt);
}

TEST_F(ApplicationDataTest, TheSameValueAgainLeavesTheFileAsItIs) {
  struct Case {
    SettingValue stored, again;
    bool written;
  };
  // Each case stores one value, writes a second under the same name spelled differently, and says
  // whether the file should be rewritten. Equal type and bits keep the file; a flipped zero sign
  // or another type rewrites it.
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
  // Runs every case two ways: straight into local's values, and through InsertThrough by the path
  // Restrictions, which must make that container because nothing else here does.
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
  // A rewrite replaces the file, so a new inode number shows a write happened and an unchanged one
  // shows the file was left alone.
  const auto inode = [&] {
    struct stat st {};
    EXPECT_EQ(::stat(root_.SettingsFile().c_str(), &st), 0);
    return st.st_ino;
  };
  for (const auto& way : ways) {
    for (const auto& c : cases) {
      // The first write uses Value and the second uses value; names ignore case, so both reach the
      // same key.
      way.write(L"Value", c.stored);
      const auto before = inode();
      EXPECT_TRUE(way.write(L"value", c.again));
      // The case index is the pointer difference from the array's start, so the third case prints
      // 2.
      EXPECT_EQ(inode() != before, c.written) << way.name << ", case " << (&c - cases);
      const auto stored = TryAs<PropertyValue>(way.read());
      ASSERT_NE(stored, nullptr);
      // Whether or not the file was rewritten, the stored value must match the second write bit
      // for bit.
      EXPECT_TRUE(SameData(stored->Get(), c.again));
    }
  }
}

TEST_F(ApplicationDataTest, AbsentKeysAndRemoval) {
  auto values = Values();
  EXPECT_FALSE(values->HasKey(L"missing"));
  EXPECT_EQ(values->Lookup(L"missing"), nullptr);
  // Insert returns false for a key that was not there before.
  EXPECT_FALSE(values->Insert(L"Key", PropertyValue::CreateBoolean(true)));
  values->Remove(L"missing");  // no error, nothing changes
  // Removing a missing key changed nothing, so Key is still counted.
  EXPECT_EQ(values->Size(), 1u);
  values->Remove(L"Key");
  EXPECT_FALSE(values->HasKey(L"Key"));
}

TEST_F(ApplicationDataTest, NamesIgnoreLetterCaseAndKeepTheirFirstSpelling) {
  auto values = Values();
  values->Insert(L"AgreedToEULA", PropertyValue::CreateBoolean(false));
  EXPECT_TRUE(values->Insert(L"agreedtoeula", PropertyValue::CreateBoolean(true)));
  // The second spelling replaces the value but not the stored name: the view keeps the first
  // spelling.
  ASSERT_EQ(values->GetView().size(), 1u);
  EXPECT_EQ(values->GetView()[0].first, L"AgreedToEULA");
  EXPECT_EQ(TryUnbox<bool>(values->Lookup(L"AGREEDTOEULA")), true);
}

TEST_F(ApplicationDataTest, RefusesWhatThePlatformCannotStore) {
  auto values = Values();
  // refused is true only when Insert throws HResultError with E_INVALIDARG; a normal return or
  // another code counts as not refused.
  auto refused = [&](const std::wstring& key, const ObjectPtr& value) {
    try {
      values->Insert(key, value);
    } catch (const HResultError& e) {
      return e.code() == E_INVALIDARG;
    }
    return false;
  };
  // A local IInspectable that is not a PropertyValue is refused as a value.
  class NotAValue : public IInspectable {};
  EXPECT_TRUE(refused(L"k", nullptr));
  EXPECT_TRUE(refused(L"k", std::make_shared<NotAValue>()));
  // A 256-unit name is one past the longest; the 255-unit name in the last check is accepted.
  EXPECT_TRUE(refused(std::wstring(256, L'k'), PropertyValue::CreateInt32(1)));
  // That is 4096 units plus the terminator at 2 bytes each, past the 8192 bytes that the accepted
  // 4095-unit text reaches.
  EXPECT_TRUE(refused(L"k", PropertyValue::CreateString(std::wstring(4096, L'x'))));  // 8194 bytes
  // A lone high surrogate is not valid UTF-16 and is refused.
  EXPECT_TRUE(refused(L"k", PropertyValue::CreateString(std::wstring(1, static_cast<wchar_t>(0xD800)))));
  EXPECT_FALSE(refused(std::wstring(255, L'k'), PropertyValue::CreateString(std::wstring(4095, L'x'))));
  // Only the last check stored a value; every refused Insert left the count unchanged.
  EXPECT_EQ(values->Size(), 1u);
}

TEST_F(ApplicationDataTest, NamesAndTextsAreBoundedInUtf16UnitsSoACharacterBeyondTheBasicPlaneCountsTwo) {
  const std::wstring clef = L"\U0001D11E";  // one character, two UTF-16 units
  auto repeat = [](const std::wstring& piece, std::size_t times) {
    std::wstring text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
  };
  // 127 clefs take 254 units, and k makes 255; 128 clefs make 256.
  const std::wstring name255 = repeat(clef, 127) + L"k";
  const std::wstring name256 = repeat(clef, 128);
  const std::wstring text4095 = repeat(clef, 2047) + L"x";  // with its terminator, 8192 bytes
  // 2048 clefs are 4096 units, one past the text limit.
  const std::wstring text4096 = repeat(clef, 2048);
  auto local = ApplicationData::Current()->LocalSettings();
  // Returns the code of a thrown HResultError, or S_OK when Insert returns normally.
  auto insertCode = [&](const std::wstring& key, const std::wstring& text) {
    try {
      local->Values()->Insert(key, PropertyValue::CreateString(text));
    } catch (const HResultError& e) {
      return e.code();
    }
    return S_OK;
  };
  EXPECT_EQ(insertCode(name256, L"v"), E_INVALIDARG);
  EXPECT_EQ(insertCode(L"k", text4096), E_INVALIDARG);
  EXPECT_EQ(insertCode(name255, text4095), S_OK);
  EXPECT_EQ(TryUnbox<std::wstring>(local->Values()->Lookup(name255)), text4095);
  // Container names are held to the same 255-unit limit as value names.
  EXPECT_THROW(local->CreateContainer(name256, ApplicationDataCreateDisposition::Always), HResultError);
  EXPECT_EQ(local->CreateContainer(name255, ApplicationDataCreateDisposition::Always)->Name(), name255);
  // The container adds nothing to local's values, so only name255's text is counted.
  EXPECT_EQ(local->Values()->Size(), 1u);
}

TEST_F(ApplicationDataTest, ContainersAreCreatedOpenedAndDeleted) {
  auto local = ApplicationData::Current()->LocalSettings();
  EXPECT_FALSE(local->Containers()->HasKey(L"Restrictions"));
  try {
    // Existing opens only a container already there; for a missing one it throws
    // ERROR_FILE_NOT_FOUND as an HRESULT.
    local->CreateContainer(L"Restrictions", ApplicationDataCreateDisposition::Existing);
    ADD_FAILURE() << "Existing opened a missing container";
  } catch (const HResultError& e) {
    EXPECT_EQ(e.code(), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  }
  EXPECT_FALSE(local->Containers()->HasKey(L"Restrictions"));  // Existing never creates

  auto created = local->CreateContainer(L"Restrictions", ApplicationDataCreateDisposition::Always);
  created->Values()->Insert(L"moviesLimit", PropertyValue::CreateUInt32(4294967295u));
  // Opening with another spelling finds the same container and reports its first spelling.
  auto opened = local->CreateContainer(L"restrictions", ApplicationDataCreateDisposition::Existing);
  EXPECT_EQ(opened->Name(), L"Restrictions");
  EXPECT_EQ(TryUnbox<std::uint32_t>(opened->Values()->Lookup(L"moviesLimit")), 4294967295u);
  EXPECT_FALSE(local->Values()->HasKey(L"moviesLimit"));  // containers keep their own values

  local->DeleteContainer(L"Restrictions");
  EXPECT_FALSE(local->Containers()->HasKey(L"Restrictions"));
  // An object opened before DeleteContainer throws on later use rather than reading the removed
  // values.
  EXPECT_THROW(opened->Values()->HasKey(L"moviesLimit"), HResultError);  // the container is gone
}

TEST_F(ApplicationDataTest, AProcessWithoutPackageIdentityHasNoApplicationData) {
  Machine machine = DefaultMachine();
  // Without a current package, ApplicationData::Current must throw APPMODEL_ERROR_NO_PACKAGE as an
  // HRESULT; reaching ADD_FAILURE means it returned.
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
  // Renaming the current package sends Values() to another family's store, while the first
  // family's store stays reachable by an explicit family name.
  machine.currentPackage->name = L"ZelvinInc.TovrinWin";
  ScopedMachine scoped(machine);
  EXPECT_FALSE(Values()->HasKey(L"Key"));
  EXPECT_TRUE(ApplicationDataManager::CreateForPackageFamily(L"ZelvinInc.KorvoWin_h3r5tz0kq7vsc")
                  ->LocalSettings()
                  ->Values()
                  ->HasKey(L"Key"));
  // Names that are empty, are or contain dot segments or slashes, or begin with a dot must all
  // throw.
  for (const wchar_t* bad : {L"", L"..", L"../x", L"a/b", L".hidden"})
    EXPECT_THROW(ApplicationDataManager::CreateForPackageFamily(bad), HResultError) << ToUtf8(bad);
}
