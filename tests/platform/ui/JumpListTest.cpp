// The jump list: the machine's prefill until a save, which later loads find; the machine refusing or
// failing it; a damaged file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "JumpListSamples.h"
#include "platform/machine/Machine.h"
#include "platform/ui/JumpList.h"
#include "platform/ui/JumpListFile.h"
#include "support/TempDataRoot.h"
#include "support/UiTestSupport.h"

using namespace pal;
using namespace jump_list_samples;

// With no file yet, the first load yields the machine's prefill; after SaveAsync, the next load
// reads back what was saved, and the file exists at the current package family's path.
TEST(JumpList, IsThePrefillUntilASaveWhichLaterLoadsFind) {
  testing_support::TempDataRoot root;
  Machine m = DefaultMachine();
  m.jumpList.prefill = SampleList();
  ScopedMachine scoped(m);
  ASSERT_TRUE(JumpList::IsSupported());

  auto list = JumpList::LoadCurrentAsync().GetResults();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->SystemGroupKind(), JumpListSystemGroupKind::Recent);
  ASSERT_EQ(list->Items()->Size(), 2u);
  EXPECT_EQ(list->Items()->GetAt(0)->DisplayName(), L"Film");
  EXPECT_EQ(list->Items()->GetAt(1)->Kind(), JumpListItemKind::Separator);

  // Three changes (the group kind, removal of the separator at index 1 and a new arguments item)
  // keep the count at two, while each of them must still show after the reload.
  list->SystemGroupKind(JumpListSystemGroupKind::Frequent);
  list->Items()->RemoveAt(1);
  list->Items()->Append(JumpListItem::CreateWithArguments(L"/open", L"Open"));
  list->SaveAsync().GetResults();

  auto again = JumpList::LoadCurrentAsync().GetResults();
  EXPECT_EQ(again->SystemGroupKind(), JumpListSystemGroupKind::Frequent);
  ASSERT_EQ(again->Items()->Size(), 2u);
  // Item 0 was never edited, so all its data must still equal the sample's first item after the
  // save and reload.
  EXPECT_EQ(again->Items()->GetAt(0)->Data(), SampleList().items[0]);
  EXPECT_EQ(again->Items()->GetAt(1)->Arguments(), L"/open");
  EXPECT_TRUE(std::filesystem::exists(JumpListFilePath(FamilyOf(m))));
}

// Each case changes one thing on a default machine; loadError S_OK means the load succeeds,
// yieldsList then says whether it gives a list, and only a given list is saved.
TEST(JumpList, TheMachineCanRefuseOrFailIt) {
  testing_support::TempDataRoot root;
  const struct {
    const char* what;
    void (*change)(Machine&);
    HRESULT loadError;  // S_OK: the load succeeds
    bool yieldsList;
    HRESULT saveError;
  } cases[] = {
      {"unsupported", [](Machine& m) { m.jumpList.supported = false; }, HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED), false,
       S_OK},
      {"no package identity", [](Machine& m) { m.currentPackage.reset(); },
       HRESULT_FROM_WIN32(APPMODEL_ERROR_NO_PACKAGE), false, S_OK},
      {"a failing load", [](Machine& m) { m.jumpList.loadFailure = E_ACCESSDENIED; }, E_ACCESSDENIED, false, S_OK},
      {"no list", [](Machine& m) { m.jumpList.loadYieldsNone = true; }, S_OK, false, S_OK},
      {"a failing save", [](Machine& m) { m.jumpList.saveFailure = E_FAIL; }, S_OK, true, E_FAIL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m = DefaultMachine();
    c.change(m);
    ScopedMachine scoped(m);
    auto load = JumpList::LoadCurrentAsync();
    EXPECT_EQ(testing_support::HrOf([&] { load.GetResults(); }), c.loadError);
    if (FAILED(c.loadError)) continue;
    auto list = load.GetResults();
    EXPECT_EQ(list != nullptr, c.yieldsList);
    if (!list) continue;
    EXPECT_EQ(testing_support::HrOf([&] { list->SaveAsync().GetResults(); }), c.saveError);
    // Reached only in the failing-save case, which must leave no file at the family path.
    EXPECT_FALSE(std::filesystem::exists(JumpListFilePath(FamilyOf(DefaultMachine()))));
  }
}

// items holding a number instead of an array makes the load fail with ERROR_INVALID_DATA, whose
// message carries the decoder's path and finding.
TEST(JumpList, ADamagedFileFailsTheLoadAndStaysAsItIs) {
  testing_support::TempDataRoot root;
  const auto file = JumpListFilePath(FamilyOf(DefaultMachine()));
  std::filesystem::create_directories(file.parent_path());
  { std::ofstream(file) << "{\"format\": \"korvo jump list\", \"version\": 1, \"items\": 5}"; }
  try {
    JumpList::LoadCurrentAsync().GetResults();
    FAIL();
  } catch (const HResultError& e) {
    EXPECT_EQ(e.code(), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    EXPECT_NE(e.message().find(L"at /items: expected an array of entries, found number 5"), std::wstring::npos);
  }
  // The failed load leaves the damaged file where it was.
  EXPECT_TRUE(std::filesystem::exists(file));
  // A family name with parent-directory steps is refused with E_INVALIDARG instead of being made
  // into a path.
  EXPECT_EQ(testing_support::HrOf([] { JumpListFilePath(L"../../etc"); }), E_INVALIDARG);

  // A FIFO at the path, with no writer, is refused at once instead of holding the load.
  std::filesystem::remove(file);
  // A plain open for reading of a FIFO blocks until a writer opens it, and none ever does here, so
  // the expected ERROR_INVALID_DATA shows the load turned the FIFO away rather than wait on it.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  EXPECT_EQ(testing_support::HrOf([] { JumpList::LoadCurrentAsync().GetResults(); }),
            HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
}
