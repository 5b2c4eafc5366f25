/*
 * Tests for the property set, the process-wide application properties and the read-only vector
 * view. A replaced value keeps its place in insertion order, and lookups or removals of an absent
 * key fail with E_BOUNDS. An injected removal failure leaves the entry in place, and a read past
 * the end of a view fails with E_BOUNDS.
 */
#include <gtest/gtest.h>

#include "platform/runtime/Collections.h"
#include "platform/runtime/PropertyValue.h"
#include "platform/ui/CoreApplication.h"
#include "support/UiTestSupport.h"

using namespace pal;
using testing_support::HrOf;

TEST(PropertySet, EnumeratesInInsertionOrderAndAReplacedValueKeepsItsPlace) {
  PropertySet set;
  EXPECT_FALSE(set.Insert(L"b", Box(1)));
  EXPECT_FALSE(set.Insert(L"a", Box(2)));
  // Insert returns true only when the key was already present; the new value takes the old slot,
  // so "b" still enumerates before "a".
  EXPECT_TRUE(set.Insert(L"b", Box(3)));
  auto items = set.Items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].first, L"b");
  EXPECT_EQ(Unbox<std::int32_t>(items[0].second), 3);
  EXPECT_EQ(items[1].first, L"a");
}

TEST(PropertySet, RemovalOfAnAbsentKeyFailsWithBoundsAndInjectedFailuresRemoveNothing) {
  PropertySet set;
  set.Insert(L"MainWindow", Box(L"w"));
  EXPECT_EQ(HrOf([&] { set.Remove(L"Other"); }), E_BOUNDS);
  EXPECT_EQ(HrOf([&] { set.Lookup(L"Other"); }), E_BOUNDS);
  for (HRESULT hr : {E_FAIL, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), E_ACCESSDENIED}) {
    // Each pass arms one failure, which that pass's Remove consumes; the Remove after the loop
    // succeeds because nothing is armed any more.
    set.FailNextRemove(hr);
    EXPECT_EQ(HrOf([&] { set.Remove(L"MainWindow"); }), hr);
    EXPECT_TRUE(set.HasKey(L"MainWindow"));
  }
  set.Remove(L"MainWindow");
  EXPECT_EQ(set.Size(), 0u);
}

TEST(PropertySet, TheApplicationPropertiesAreOneProcessWideSet) {
  auto properties = CoreApplication::Properties();
  properties->Insert(L"CollectionsTest", Box(true));
  EXPECT_TRUE(CoreApplication::Properties()->HasKey(L"CollectionsTest"));
  // The set is shared by the whole process, so the key is removed again to leave nothing behind
  // for other tests.
  properties->Remove(L"CollectionsTest");
}

TEST(VectorView, ReadingPastTheEndFailsWithBounds) {
  auto view = MakeVectorView(std::vector<int>{7, 8});
  EXPECT_EQ(view->Size(), 2u);
  EXPECT_EQ(view->GetAt(1), 8);
  EXPECT_EQ(HrOf([&] { view->GetAt(2); }), E_BOUNDS);
}
