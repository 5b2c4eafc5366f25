/*
 * Checks the local-settings helpers, each test on a fresh data root. Readers answer the caller's
 * default on first start and whenever the stored value has another type. Writers replace a value
 * of any type, and a null write removes the key. Without a package, every helper raises that
 * HRESULT. Values are planted straight into the store, past the helpers, so a test can set types
 * the writers would never write.
 */
#include <gtest/gtest.h>

#include "app_host/LocalSettings.h"
#include "platform/machine/Machine.h"
#include "platform/runtime/PropertyValue.h"
#include "platform/storage/ApplicationData.h"
#include "support/TempDataRoot.h"
#include "support/UiTestSupport.h"

using namespace AppCommon;
using pal::PropertyValue;

namespace {

// Each test gets its own TempDataRoot, so nothing one test stores is seen by the next.
class LocalSettingsTest : public ::testing::Test {
 protected:
  // Inserts past the helpers, so any type can sit under a key, including types the readers must
  // refuse.
  void Store(const wchar_t* key, const pal::ObjectPtr& value) {
    pal::ApplicationData::Current()->LocalSettings()->Values()->Insert(key, value);
  }
  testing_support::TempDataRoot root_;
};

}  // namespace

TEST_F(LocalSettingsTest, OnFirstStartEveryReaderAnswersItsDefault) {
  EXPECT_EQ(GetInitialWindowPosition(0, 0), std::make_pair(0.0f, 0.0f));
  EXPECT_EQ(GetInitialWindowSize(1200, 800), std::make_pair(1200.0f, 800.0f));
  EXPECT_EQ(GetInitialWindowState(), 0);
  EXPECT_FALSE(GetBoolSetting(L"AgreedToEULA"));
  EXPECT_FALSE(GetBoolSetting(L"ShowedWin11_22H2_Warning"));
}

TEST_F(LocalSettingsTest, WrittenValuesReadBack) {
  SetSingleSetting(L"InitialWindowPositionX", 10.5f);
  SetSingleSetting(L"InitialWindowPositionY", -20.25f);
  SetSingleSetting(L"InitialWindowWidth", 1280.0f);
  // The state is planted as an Int32, which reads back as 2; a Single or a UInt32 under the same
  // key reads as 0 instead.
  Store(L"InitialWindowState", PropertyValue::CreateInt32(2));
  SetBoolSetting(L"AgreedToEULA", true);
  EXPECT_EQ(GetInitialWindowPosition(1, 2), std::make_pair(10.5f, -20.25f));
  // Each coordinate falls back on its own default.
  EXPECT_EQ(GetInitialWindowSize(7, 8), std::make_pair(1280.0f, 8.0f));
  EXPECT_EQ(GetInitialWindowState(), 2);
  EXPECT_TRUE(GetBoolSetting(L"AgreedToEULA"));
}

TEST_F(LocalSettingsTest, AValueOfAnotherTypeReadsAsTheDefault) {
  Store(L"InitialWindowState", PropertyValue::CreateSingle(2.0f));
  Store(L"InitialWindowWidth", PropertyValue::CreateInt32(1280));  // as SetPrefInt would store it
  Store(L"InitialWindowHeight", PropertyValue::CreateDouble(720.0));
  Store(L"InitialWindowPositionX", PropertyValue::CreateString(L"15"));
  Store(L"AgreedToEULA", PropertyValue::CreateString(L"true"));
  Store(L"ShowedWin11_22H2_Warning", PropertyValue::CreateInt32(1));
  // Values are matched by exact type, not by whether they convert: the Int32 1280 and the Double
  // 720.0 give the defaults 1200 and 800, and the string "15" gives the default 3.
  EXPECT_EQ(GetInitialWindowState(), 0);
  EXPECT_EQ(GetInitialWindowSize(1200, 800), std::make_pair(1200.0f, 800.0f));
  EXPECT_EQ(GetInitialWindowPosition(3, 4), std::make_pair(3.0f, 4.0f));
  EXPECT_FALSE(GetBoolSetting(L"AgreedToEULA"));
  EXPECT_FALSE(GetBoolSetting(L"ShowedWin11_22H2_Warning"));
  // Even an unsigned 2 is refused, so the state still reads 0.
  Store(L"InitialWindowState", PropertyValue::CreateUInt32(2));
  EXPECT_EQ(GetInitialWindowState(), 0);
}

TEST_F(LocalSettingsTest, WritersReplaceAValueOfAnyType) {
  Store(L"AgreedToEULA", PropertyValue::CreateString(L"yes"));
  SetBoolSetting(L"AgreedToEULA", true);
  EXPECT_TRUE(GetBoolSetting(L"AgreedToEULA"));
  Store(L"InitialWindowWidth", PropertyValue::CreateInt32(1280));
  SetSingleSetting(L"InitialWindowWidth", 1024.0f);
  EXPECT_EQ(GetSingleSetting(L"InitialWindowWidth", 0), 1024.0f);
  // SetSetting stores the Int32 as given, replacing the Single, so the single reader then falls
  // back to its default 99.
  SetSetting(L"InitialWindowWidth", PropertyValue::CreateInt32(5));
  EXPECT_EQ(GetSingleSetting(L"InitialWindowWidth", 99), 99.0f);
}

TEST_F(LocalSettingsTest, SetSettingWithNullRemovesTheKeyPresentOrNot) {
  SetSetting(L"Pref", PropertyValue::CreateString(L"on"));
  SetSetting(L"Pref", nullptr);
  EXPECT_FALSE(pal::ApplicationData::Current()->LocalSettings()->Values()->HasKey(L"Pref"));
  // Removing a key that is already absent does not throw.
  EXPECT_NO_THROW(SetSetting(L"Pref", nullptr));
}

TEST_F(LocalSettingsTest, AFailingStoreIsRaisedWithItsHresult) {
  pal::Machine m = pal::DefaultMachine();
  // With no current package, the settings store cannot be reached.
  m.currentPackage.reset();
  pal::ScopedMachine machine(m);
  const pal::HRESULT noPackage = pal::HRESULT_FROM_WIN32(pal::APPMODEL_ERROR_NO_PACKAGE);
  // Every helper raises it: none answers a default or drops a write instead.
  const std::pair<const char*, void (*)()> calls[] = {
      {"GetBoolSetting", [] { GetBoolSetting(L"AgreedToEULA"); }},
      {"GetSingleSetting", [] { GetSingleSetting(L"InitialWindowWidth", 1); }},
      {"GetInitialWindowPosition", [] { GetInitialWindowPosition(1, 2); }},
      {"GetInitialWindowSize", [] { GetInitialWindowSize(1, 2); }},
      {"GetInitialWindowState", [] { GetInitialWindowState(); }},
      {"SetBoolSetting", [] { SetBoolSetting(L"AgreedToEULA", true); }},
      {"SetSingleSetting", [] { SetSingleSetting(L"InitialWindowWidth", 1); }},
      {"SetSetting", [] { SetSetting(L"Pref", PropertyValue::CreateInt32(1)); }},
      {"SetSetting with null", [] { SetSetting(L"Pref", nullptr); }},
  };
  // Each call must raise the no-package HRESULT; the name marks which helper did not.
  for (const auto& [name, call] : calls) EXPECT_EQ(testing_support::HrOf(call), noPackage) << name;
}
