/*
 * Tests RemoveSetting against the local settings store of a temporary data root, for present,
 * absent, differently cased and unreachable keys.
 */
#include <gtest/gtest.h>

#include "platform/machine/Machine.h"
#include "platform/storage/ApplicationData.h"
#include "shared_utils/SettingsHelpers.h"
#include "support/TempDataRoot.h"

using namespace pal;
using SharedUtils::RemoveSetting;

TEST(RemoveSetting, RemovesAPresentKeyAndIgnoresAnAbsentOne) {
  testing_support::TempDataRoot root;
  auto values = ApplicationData::Current()->LocalSettings()->Values();
  values->Insert(L"Keep", PropertyValue::CreateBoolean(true));
  values->Insert(L"Drop", PropertyValue::CreateInt32(3));
  // The key is given in a different case from the stored "Drop", and it is still removed. Removing
  // an absent key raises no error.
  RemoveSetting(L"DROP");
  RemoveSetting(L"Absent");
  EXPECT_FALSE(values->HasKey(L"Drop"));
  ASSERT_EQ(values->Size(), 1u);
  EXPECT_EQ(TryUnbox<bool>(values->Lookup(L"Keep")), true);
}

TEST(RemoveSetting, AFailingStoreThrowsItsHresult) {
  testing_support::TempDataRoot root;
  Machine m = DefaultMachine();
  // Without a current package the settings store cannot be opened, and RemoveSetting throws the
  // no-package HRESULT.
  m.currentPackage.reset();
  ScopedMachine machine(m);
  try {
    RemoveSetting(L"Key");
    ADD_FAILURE();
  } catch (const HResultError& e) {
    EXPECT_EQ(e.code(), HRESULT_FROM_WIN32(APPMODEL_ERROR_NO_PACKAGE));
  }
}
