/*
 * Checks how ResourceDictionary finds a key: its own entries first, then its merged dictionaries
 * from the last appended back to the first, each searched the same way. Keys are boxed strings
 * compared exactly. A missing key throws E_BOUNDS, and a dictionary merged into itself finds
 * nothing instead of looping.
 */
#include <gtest/gtest.h>

#include "platform/runtime/PropertyValue.h"
#include "platform/ui/ResourceDictionary.h"
#include "support/UiTestSupport.h"

using namespace pal;
using testing_support::HrOf;

namespace {
// Values are boxed doubles, so ValueOf can unbox every lookup as double.
std::shared_ptr<ResourceDictionary> Dictionary(std::initializer_list<std::pair<const wchar_t*, double>> entries) {
  auto d = std::make_shared<ResourceDictionary>();
  for (auto [key, value] : entries) d->Insert(key, Box(value));
  return d;
}
double ValueOf(const ResourceDictionary& d, const wchar_t* key) {
  return Unbox<double>(d.Lookup(std::wstring_view(key)));
}
}  // namespace

TEST(ResourceDictionary, OwnEntriesComeFirstThenTheLastMergedDictionary) {
  auto app = Dictionary({{L"Own", 1}});
  auto first = Dictionary({{L"Own", 10}, {L"Shared", 10}, {L"OnlyFirst", 10}});
  auto second = Dictionary({{L"Shared", 20}});
  app->MergedDictionaries()->Append(first);
  app->MergedDictionaries()->Append(second);

  EXPECT_EQ(ValueOf(*app, L"Own"), 1);
  EXPECT_EQ(ValueOf(*app, L"Shared"), 20) << "a dictionary appended later takes precedence";
  EXPECT_EQ(ValueOf(*app, L"OnlyFirst"), 10);
}

// Only outer holds Key, inside it, so the search goes down into outer's merged list, where the
// later innerNew wins with 2.
TEST(ResourceDictionary, NestedMergedDictionariesAreSearchedInTheSameOrder) {
  auto app = std::make_shared<ResourceDictionary>();
  auto outer = Dictionary({});
  auto innerOld = Dictionary({{L"Key", 1}});
  auto innerNew = Dictionary({{L"Key", 2}});
  outer->MergedDictionaries()->Append(innerOld);
  outer->MergedDictionaries()->Append(innerNew);
  app->MergedDictionaries()->Append(outer);
  app->MergedDictionaries()->Append(Dictionary({{L"Other", 3}}));
  EXPECT_EQ(ValueOf(*app, L"Key"), 2);
  EXPECT_TRUE(app->HasKey(Box(L"Key")));
}

TEST(ResourceDictionary, MissingKeysAndKeysThatAreNotStrings) {
  auto app = Dictionary({{L"Key", 1}});
  EXPECT_FALSE(app->HasKey(std::wstring_view(L"key"))) << "keys are compared exactly";
  // HasKey answers false for a number key and a null key, while Insert with a number key and
  // Append of null throw E_INVALIDARG.
  EXPECT_FALSE(app->HasKey(Box(1)));
  EXPECT_FALSE(app->HasKey(ObjectPtr()));
  EXPECT_EQ(HrOf([&] { app->Lookup(std::wstring_view(L"Missing")); }), E_BOUNDS);
  EXPECT_EQ(HrOf([&] { app->Insert(Box(1), Box(2)); }), E_INVALIDARG);
  EXPECT_EQ(HrOf([&] { app->MergedDictionaries()->Append(nullptr); }), E_INVALIDARG);
}

TEST(ResourceDictionary, ADictionaryMergedIntoItselfFindsNothingInsteadOfHanging) {
  auto app = std::make_shared<ResourceDictionary>();
  app->MergedDictionaries()->Append(app);
  EXPECT_FALSE(app->HasKey(std::wstring_view(L"Anything")));
  app->MergedDictionaries()->Clear();  // breaks the reference cycle
}
