/*
 * Tests the resource-string helpers: how FormatResourceString fills in one argument, and the
 * lookups that go through a loader that is built once on first use from the installed machine's
 * resources file. Most lookup tests run in InFreshProcess so that each one starts with no loader
 * built yet. Tests that swap resources install a ScopedMachine whose resourcesFile points at JSON
 * written into a TempDir. Outcomes are checked through the debug output lines of
 * DiagnosticsCapture and through the codes of thrown HResultError.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine/Machine.h"
#include "platform/runtime/FailureLog.h"
#include "shared_utils/ResourceStrings.h"
#include "support/FreshProcess.h"
#include "support/TempDir.h"

using SharedUtils::FindResourceMap;
using SharedUtils::FormatResourceString;
using SharedUtils::GetResourceString;
using SharedUtils::GetResourceStringLoader;
using testing_support::InFreshProcess;
using testing_support::TempDir;

namespace {

using Lines = std::vector<std::wstring>;

// A framework map listed before the main one, both with a "Resources" subtree, as a platform may order them.
constexpr const char* kTwoMaps = R"({
  "mainMap": "Main",
  "maps": {
    "Framework": { "Resources": { "AppDisplayName": "framework's", "OnlyHere": "framework only" } },
    "Main": {
      "Resources": { "AppDisplayName": "main's" },
      "Extras": { "Tip": "a tip" },
      "Vexa.UI.Controls": { "Resources": { "AgentAlert_Title": "Alert" } }
    }
  }
})";

// The main map has no top-level "Resources" subtree, only a nested one under a dotted name. The
// test below expects even an absolute key to fail here, with a map message naming "Resources".
constexpr const char* kNoResourcesSubtree = R"({
  "mainMap": "Main",
  "maps": { "Main": { "Vexa.UI.Controls": { "Resources": { "AgentAlert_Title": "Alert" } } } }
})";

// Copies the default machine and points resourcesFile at the JSON written into dir, so dir must
// outlive any use of the machine.
pal::Machine WithResources(const TempDir& dir, const char* text) {
  pal::Machine m = pal::DefaultMachine();
  m.resourcesFile = dir.Write("resources.json", text);
  return m;
}

}  // namespace

// The cases show several rules. A "$" sequence in the argument is never read as a replacement
// pattern. Only {0} is filled, and {{0}} keeps its outer braces. A NUL ends both template and
// argument: the 8-character template "A{0}\0B{0}" with the argument "x\0y" gives "Ax".
TEST(FormatResourceString, TheArgumentLandsLiterallyInEveryPlaceholder) {
  struct Case {
    std::wstring resourceTemplate, argument, expected;
  };
  const Case cases[] = {
      {L"{0} and {0}", L"a$1", L"a$1 and a$1"},
      {L"[{0}]", L"$&", L"[$&]"},
      {L"[{0}]", L"$$", L"[$$]"},
      {L"[{0}]", L"$`|$'", L"[$`|$']"},
      {L"[{0}]", L"$", L"[$]"},
      {L"[{0}]", L"${0}", L"[${0}]"},
      {L"{1} stays", L"x", L"{1} stays"},
      {L"no placeholder, $1 kept", L"x", L"no placeholder, $1 kept"},
      {L"a{0}b{0}c", L"", L"abc"},
      {L"{{0}}", L"v", L"{v}"},
      {std::wstring(L"A{0}\0B{0}", 8), std::wstring(L"x\0y", 3), L"Ax"},
  };
  for (const auto& c : cases) {
    // PrintToString quotes template and argument, so a failing case names itself even when the
    // text holds a NUL.
    SCOPED_TRACE(testing::PrintToString(c.resourceTemplate) + " / " + testing::PrintToString(c.argument));
    EXPECT_EQ(FormatResourceString(c.resourceTemplate, c.argument), c.expected);
  }
}

// With the default resources, the explicit "Resources" map and the one-argument form give the same
// value, and a leading slash addresses the key from the root. A clean lookup writes no debug line.
TEST(ResourceStrings, LooksUpRelativeKeysInResourcesAndAbsoluteKeysFromTheRoot) {
  InFreshProcess([] {
    pal::DiagnosticsCapture capture;
    EXPECT_EQ(GetResourceString(L"AppDisplayName", L"Resources"), L"Korvo");
    EXPECT_EQ(GetResourceString(L"AppDisplayName"), L"Korvo");
    EXPECT_EQ(GetResourceString(L"/Vexa.UI.Views/SharedResources/ShutdownCoordinator_Quit"), L"Quit");
    EXPECT_EQ(capture.DebugOutput(), Lines{});
  });
}

TEST(ResourceStrings, AMissingKeyGivesEmptyAndOneDebuggerLine) {
  InFreshProcess([] {
    pal::DiagnosticsCapture capture;
    EXPECT_EQ(GetResourceString(L"/Vexa.UI.Controls/Resources/NoSuchKey"), L"");
    // Exactly one line, naming the full key as it was passed.
    EXPECT_EQ(capture.DebugOutput(), Lines{L"Cannot find resource with key: /Vexa.UI.Controls/Resources/NoSuchKey"});
  });
}

TEST(ResourceStrings, AMissingMapGivesBothDebuggerLinesAndEmpty) {
  InFreshProcess([] {
    GetResourceStringLoader();  // built beforehand, so that only the lookup speaks
    pal::DiagnosticsCapture capture;
    // An unknown map name gives two lines in this order: the map first, then the key. Both come
    // from this one lookup.
    EXPECT_EQ(GetResourceString(L"AppDisplayName", L"NoSuchMap"), L"");
    EXPECT_EQ(capture.DebugOutput(),
              (Lines{L"Cannot find resource map: NoSuchMap", L"Cannot find resource with key: AppDisplayName"}));
  });
}

TEST(ResourceStrings, WithoutAResourcesSubtreeEveryLookupIsEmptyAndNothingFails) {
  TempDir dir;
  InFreshProcess([&] {
    // Installed inside the fresh process, so the loader built there reads kNoResourcesSubtree.
    pal::ScopedMachine machine(WithResources(dir, kNoResourcesSubtree));
    pal::DiagnosticsCapture capture;
    EXPECT_EQ(GetResourceString(L"/Vexa.UI.Controls/Resources/AgentAlert_Title"), L"");
    EXPECT_EQ(GetResourceString(L"AppDisplayName", L"Resources"), L"");
    // Each lookup reports the missing "Resources" map and then its key, and neither lookup throws.
    EXPECT_EQ(capture.DebugOutput(), (Lines{
                                         L"Cannot find resource map: Resources",
                                         L"Cannot find resource with key: /Vexa.UI.Controls/Resources/AgentAlert_Title",
                                         L"Cannot find resource map: Resources",
                                         L"Cannot find resource with key: AppDisplayName",
                                     }));
  });
}

TEST(ResourceStrings, FindResourceMapTakesTheFirstMapInTheManagersOrder) {
  TempDir dir;
  pal::ScopedMachine machine(WithResources(dir, kTwoMaps));
  // Framework is listed before Main, so for "Resources" its AppDisplayName wins over the main
  // map's value.
  EXPECT_EQ(FindResourceMap(L"Resources")->GetValue(L"AppDisplayName")->ValueAsString(), L"framework's");
  // "Extras" exists only under Main, so the search goes past the framework map to find it.
  EXPECT_EQ(FindResourceMap(L"Extras")->GetValue(L"Tip")->ValueAsString(), L"a tip");
  // The empty name means the main map's "Resources".
  EXPECT_EQ(FindResourceMap(L"")->GetValue(L"AppDisplayName")->ValueAsString(), L"main's");
  // Capture starts only after the successful lookups, so only the failure's line is expected.
  pal::DiagnosticsCapture capture;
  EXPECT_EQ(FindResourceMap(L"Nowhere"), nullptr);
  EXPECT_EQ(capture.DebugOutput(), Lines{L"Cannot find resource map: Nowhere"});
}

TEST(ResourceStrings, TheLoaderIsBuiltOnceAndANamedMapIsLookedUpAfresh) {
  TempDir dir;
  InFreshProcess([&] {
    const auto first = GetResourceStringLoader();
    // Equal map pointers show that the second call returns the loader built by the first.
    EXPECT_EQ(first.map, GetResourceStringLoader().map);
    EXPECT_EQ(GetResourceString(L"AppDisplayName"), L"Korvo");

    // Later resources: the loader's own map stays as built, a named map comes from the new ones.
    pal::ScopedMachine machine(WithResources(dir, kTwoMaps));
    // Still the default value, because the loader's own map was built before kTwoMaps was
    // installed.
    EXPECT_EQ(GetResourceString(L"AppDisplayName"), L"Korvo");
    EXPECT_EQ(GetResourceString(L"OnlyHere", L"Resources"), L"framework only");
  });
}

TEST(ResourceStrings, AFailedLoaderBuildIsTriedAgainAtTheNextCall) {
  InFreshProcess([] {
    pal::Machine broken = pal::DefaultMachine();
    // resourceManagerFailure makes building the loader fail with this code, which surfaces from
    // the lookup as HResultError.
    broken.resourceManagerFailure = pal::E_UNEXPECTED;
    {
      // Kept in its own scope so that the broken machine is gone before the retry.
      pal::ScopedMachine machine(broken);
      try {
        GetResourceString(L"AppDisplayName");
        ADD_FAILURE() << "no error";
      } catch (const pal::HResultError& e) {
        EXPECT_EQ(e.code(), pal::E_UNEXPECTED);
      }
    }
    // The retry builds the loader under the default machine, which shows that the failed build was
    // not kept.
    EXPECT_EQ(GetResourceString(L"AppDisplayName"), L"Korvo");
  });
}

TEST(ResourceStrings, AFailingLookupThrowsAndTheLoaderStaysUsable) {
  InFreshProcess([] {
    pal::Machine m = pal::DefaultMachine();
    // Only reading this one key's value fails; other keys in the same map still resolve.
    m.resourceValueFailures[L"/Vexa.UI.Controls/Resources/AgentAlert_Title"] = pal::E_ACCESSDENIED;
    pal::ScopedMachine machine(std::move(m));
    try {
      GetResourceString(L"/Vexa.UI.Controls/Resources/AgentAlert_Title");
      ADD_FAILURE() << "no error";
    } catch (const pal::HResultError& e) {
      EXPECT_EQ(e.code(), pal::E_ACCESSDENIED);
    }
    // A later lookup in the same map succeeds, so the loader was not discarded by the thrown
    // error.
    EXPECT_EQ(GetResourceString(L"/Vexa.UI.Controls/Resources/WarningDialog_Button_Quit"), L"Quit");
  });
}
