/*
 * Checks the resource manager over the resource file named by the current machine. Maps come in
 * the file's order; keys resolve from a subtree, or from the map's root when they start with "/";
 * missing or mismatched names give null; failures set on the machine throw their HRESULTs; and a
 * bad file fails with its error line. The fixture writes the file to a temporary folder and holds
 * a ScopedMachine pointing at it until the fixture ends or machine_ is reset.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/profile/ResourceManager.h"
#include "support/TempDir.h"

using namespace pal;

namespace {

// The main map "Main" holds a Resources subtree with one nested subtree and also a second subtree
// of its own, so both relative and rooted keys can be tried.
constexpr const char* kTwoMaps = R"({
  "mainMap": "Main",
  "maps": {
    "Framework": { "Resources": { "Greeting": "from the framework" } },
    "Main": {
      "Resources": { "AppDisplayName": "Korvo Test", "Nested": { "Deep": "deep text" } },
      "Vexa.UI.Controls": { "Resources": { "AgentAlert_Title": "Alert" } }
    }
  }
})";

class ResourceManagerTest : public ::testing::Test {
 protected:
  // emplace destroys any earlier ScopedMachine before the new one is made, so only one scope of
  // the fixture's is in effect at a time.
  void Use(const char* text, Machine m = Machine{}) {
    m.resourcesFile = dir_.Write("r.json", text);
    machine_.emplace(std::move(m));
  }

  testing_support::TempDir dir_;
  std::optional<ScopedMachine> machine_;
};

}  // namespace

TEST_F(ResourceManagerTest, MapsComeInTheFilesOrderAndTheMainMapIsNamedByIt) {
  Use(kTwoMaps);
  const auto maps = ResourceManager::Current()->AllResourceMaps();
  ASSERT_EQ(maps.size(), 2u);
  EXPECT_EQ(maps[0].Key(), L"Framework");
  EXPECT_EQ(maps[1].Key(), L"Main");
  const auto main = ResourceManager::Current()->MainResourceMap();
  EXPECT_EQ(main->GetSubtree(L"Resources")->GetValue(L"AppDisplayName")->ValueAsString(), L"Korvo Test");
}

// A key may walk down with "/" and matches regardless of case; a leading "/" starts from the map's
// root, so even from the Nested subtree "/Resources/AppDisplayName" reaches the top-level string.
TEST_F(ResourceManagerTest, KeysResolveRelativeToTheMapAndAbsoluteFromItsRoot) {
  Use(kTwoMaps);
  const auto context = ResourceContext::GetForViewIndependentUse();
  const auto resources = ResourceManager::Current()->MainResourceMap()->GetSubtree(L"Resources");
  ASSERT_NE(resources, nullptr);
  EXPECT_EQ(resources->GetValue(L"Nested/Deep", context)->ValueAsString(), L"deep text");
  EXPECT_EQ(resources->GetValue(L"appdisplayname", context)->ValueAsString(), L"Korvo Test");
  EXPECT_EQ(resources->GetValue(L"/Vexa.UI.Controls/Resources/AgentAlert_Title", context)->ValueAsString(), L"Alert");
  EXPECT_EQ(resources->GetSubtree(L"Nested")->GetValue(L"/Resources/AppDisplayName", context)->ValueAsString(),
            L"Korvo Test");
}

// A name gives null unless it names a node of the kind asked for; an empty key and an empty
// segment between two slashes give null too.
TEST_F(ResourceManagerTest, MissingNamesGiveNull) {
  Use(kTwoMaps);
  const auto main = ResourceManager::Current()->MainResourceMap();
  const auto resources = main->GetSubtree(L"Resources");
  EXPECT_EQ(main->GetSubtree(L"SharedResources"), nullptr);
  EXPECT_EQ(resources->GetSubtree(L"AppDisplayName"), nullptr);  // a string, not a subtree
  EXPECT_EQ(resources->GetValue(L"Nested"), nullptr);            // a subtree, not a string
  EXPECT_EQ(resources->GetValue(L"Missing"), nullptr);
  EXPECT_EQ(resources->GetValue(L"AppDisplayName/More"), nullptr);
  EXPECT_EQ(resources->GetValue(L"/Vexa.UI.Views/SharedResources/ShutdownCoordinator_Quit"), nullptr);
  EXPECT_EQ(resources->GetValue(L""), nullptr);
  EXPECT_EQ(resources->GetValue(L"Nested//Deep"), nullptr);
}

// resourceValueFailures is keyed by resource name and makes that value's lookup throw;
// resourceManagerFailure makes Current itself throw.
TEST_F(ResourceManagerTest, DescribedFailuresThrowTheirHresults) {
  Machine broken;
  broken.resourceValueFailures[L"AppDisplayName"] = E_OUTOFMEMORY;
  Use(kTwoMaps, broken);
  const auto resources = ResourceManager::Current()->MainResourceMap()->GetSubtree(L"Resources");
  try {
    resources->GetValue(L"AppDisplayName");
    FAIL();
  } catch (const HResultError& e) {
    EXPECT_EQ(e.code(), E_OUTOFMEMORY);
  }

  Machine unavailable;
  unavailable.resourceManagerFailure = RPC_E_DISCONNECTED;
  // This scope replaces the fixture's machine until the end of the test.
  ScopedMachine scope(std::move(unavailable));
  try {
    ResourceManager::Current();
    FAIL();
  } catch (const HResultError& e) {
    EXPECT_EQ(e.code(), RPC_E_DISCONNECTED);
  }
}

// A malformed file surfaces as the HRESULT of ERROR_INVALID_DATA, with the resource file's error
// line in its message.
TEST_F(ResourceManagerTest, ABadFileFailsWithItsLine) {
  Use(R"({"mainMap": "A", "maps": {"A": {"Resources": {"X": 1}}}})");
  try {
    ResourceManager::Current();
    FAIL();
  } catch (const HResultError& e) {
    EXPECT_EQ(e.code(), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    EXPECT_NE(e.message().find(L"at /maps/A/Resources/X: expected a string resource"), std::wstring::npos);
  }
}

// A subtree taken from the first machine's file still answers from that file after the machine
// changes, while new lookups through Current see the built-in resources.
TEST_F(ResourceManagerTest, MapsKeepTheirResourcesWhenAnotherMachineComes) {
  Use(kTwoMaps);
  const auto resources = ResourceManager::Current()->MainResourceMap()->GetSubtree(L"Resources");
  // Resetting ends the fixture's scope before the new machine's scope begins.
  machine_.reset();
  ScopedMachine other(Machine{});  // the built-in resources
  EXPECT_EQ(resources->GetValue(L"AppDisplayName")->ValueAsString(), L"Korvo Test");
  EXPECT_EQ(ResourceManager::Current()->MainResourceMap()->GetValue(L"Resources/AppDisplayName")->ValueAsString(),
            L"Korvo");
}
