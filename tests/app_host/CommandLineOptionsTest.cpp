/*
 * Tests ParseCommandLineForPrefs, which reads a whole program command line, stores the values its
 * pref options name in the current local settings, and answers whether any option was recognised.
 * Each test runs over a temporary data root and captures the debug output, where warnings and
 * failures are checked line by line. The cases cover how option names are matched, how values are
 * parsed, options given too few arguments, errors partway through a line, entries added to
 * ExtraCommandLineOptions, and malformed lines.
 */
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app_host/CommandLineOptions.h"
#include "platform/process/CommandLine.h"
#include "platform/runtime/FailureLog.h"
#include "platform/runtime/PropertyValue.h"
#include "platform/runtime/Text.h"
#include "platform/storage/ApplicationData.h"
#include "support/TempDataRoot.h"

using namespace AppCommon;

namespace command_line_options_test {

using Value = pal::PropertyValue::Value;

std::wstring Line(std::vector<std::wstring> arguments) {
  arguments.insert(arguments.begin(), L"korvo");
  return pal::BuildCommandLine(arguments);
}

// Fetched again on every call from the current application data, which the fixture's temporary
// root backs.
std::shared_ptr<pal::ApplicationDataContainerSettings> Values() {
  return pal::ApplicationData::Current()->LocalSettings()->Values();
}

// Answers nullopt for an absent key, so a case can expect absence and values in the same map.
std::optional<Value> Stored(const std::wstring& key) {
  if (!Values()->HasKey(key)) return std::nullopt;
  return pal::As<pal::PropertyValue>(Values()->Lookup(key))->Get();
}

// The exact debug line for a skipped word, newline included, as the cases compare it.
std::wstring Unrecognized(const std::wstring& argument) {
  return L"Warning: Unrecognized command line parameter \"" + argument + L"\" ignored\n";
}

// root_ is declared first so the settings store lives under its temporary directory; diagnostics_
// collects the debug output.
class CommandLineOptionsTest : public testing::Test {
 protected:
  testing_support::TempDataRoot root_;
  pal::DiagnosticsCapture diagnostics_;
};

}  // namespace command_line_options_test

using namespace command_line_options_test;

// By the table, an option name matches in any case after a first character of any kind. A Boolean
// is true only for exactly "1". An Int takes leading digits, 0 without any, and clamps to the
// int32 range. An option's arguments are never read as options, and -SetFeatureFlag takes three
// arguments and stores nothing under them. Too few arguments log a failure and skip only that
// option. Unknown words are warned about and skipped, and a line of only those is not recognised.
TEST_F(CommandLineOptionsTest, EachOptionStoresItsValueAndTheParseReportsWhetherAnyWasRecognised) {
  const std::wstring tooFewPref = L"Failed to set pref: too few arguments passed";
  const struct {
    const char* what;
    std::vector<std::wstring> arguments;
    bool recognised;
    std::map<std::wstring, std::optional<Value>> after;  // nullopt: the key is absent
    std::vector<std::wstring> debugOutput;
  } cases[] = {
      {"hyphen", {L"-SetPrefBool", L"Foo", L"1"}, true, {{L"Foo", true}}, {}},
      {"slash, lower case", {L"/setprefbool", L"Foo", L"1"}, true, {{L"Foo", true}}, {}},
      {"any first character", {L"xSETPREFBOOL", L"Foo", L"1"}, true, {{L"Foo", true}}, {}},
      {"true is not 1", {L"-SetPrefBool", L"Foo", L"true"}, true, {{L"Foo", false}}, {}},
      {"01 is not 1", {L"-SetPrefBool", L"Foo", L"01"}, true, {{L"Foo", false}}, {}},
      {"10 is not 1", {L"-SetPrefBool", L"Foo", L"10"}, true, {{L"Foo", false}}, {}},
      {"int prefix", {L"-SetPrefInt", L"Foo", L"12abc"}, true, {{L"Foo", std::int32_t{12}}}, {}},
      {"int without digits", {L"-SetPrefInt", L"Foo", L"abc"}, true, {{L"Foo", std::int32_t{0}}}, {}},
      {"int too big", {L"-SetPrefInt", L"Foo", L"99999999999"}, true, {{L"Foo", std::int32_t{INT_MAX}}}, {}},
      {"int too small", {L"-SetPrefInt", L"Foo", L"-99999999999"}, true, {{L"Foo", std::int32_t{INT_MIN}}}, {}},
      {"an option's argument is never an option",
       {L"-SetPrefString", L"A", L"-SetPrefInt"},
       true,
       {{L"A", std::wstring(L"-SetPrefInt")}},
       {}},
      {"an option without arguments, then another",
       {L"-ClearFeatureFlags", L"-SetPrefInt", L"A", L"5"},
       true,
       {{L"A", std::int32_t{5}}},
       {}},
      {"feature flag arguments are taken and dropped",
       {L"-SetFeatureFlag", L"a", L"b", L"c", L"-UnsetPref", L"Old"},
       true,
       {{L"Old", std::nullopt}, {L"a", std::nullopt}},
       {}},
      {"too few for a pref",
       {L"-SetPrefInt", L"A", L"1", L"-SetPrefBool", L"Foo"},
       true,
       {{L"A", std::int32_t{1}}, {L"Foo", std::nullopt}},
       {tooFewPref}},
      {"too few for a feature flag",
       {L"-SetFeatureFlag", L"a", L"b"},
       true,
       {},
       {L"Failed to set feature flag: too few arguments passed"}},
      {"too few for unset",
       {L"-UnsetPref"},
       true,
       {{L"Old", std::wstring(L"kept")}},
       {L"Failed to unset pref: too few arguments passed"}},
      {"unknown words are skipped, the parse goes on",
       {L"word", L"-SetPrefBool", L"Foo", L"1", L"/other"},
       true,
       {{L"Foo", true}},
       {Unrecognized(L"word"), Unrecognized(L"/other")}},
      {"a link is no option",
       {L"/url", L"https://example.test/x"},
       false,
       {},
       {Unrecognized(L"/url"), Unrecognized(L"https://example.test/x")}},
      {"only the program", {}, false, {{L"Old", std::wstring(L"kept")}}, {}},
  };
  // Every case starts from a store holding only Old = "kept": "kept" afterwards shows Old
  // untouched, absence shows -UnsetPref removed it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Values()->Clear();
    Values()->Insert(L"Old", pal::PropertyValue::CreateString(L"kept"));
    diagnostics_.Clear();
    EXPECT_EQ(ParseCommandLineForPrefs(Line(c.arguments)), c.recognised);
    for (const auto& [key, value] : c.after) {
      SCOPED_TRACE(pal::ToUtf8(key));
      EXPECT_EQ(Stored(key), value);
    }
    // The whole list is compared, so an extra or missing warning fails the case.
    EXPECT_EQ(diagnostics_.DebugOutput(), c.debugOutput);
  }
}

// An empty word where an option is expected throws std::out_of_range; A, before it, is stored, and
// B, after it, never is.
TEST_F(CommandLineOptionsTest, AnEmptyArgumentEndsTheParseWithAnErrorAfterTheOptionsBeforeIt) {
  const auto line = Line({L"-SetPrefInt", L"A", L"1", L"", L"-SetPrefInt", L"B", L"2"});
  EXPECT_THROW(ParseCommandLineForPrefs(line), std::out_of_range);
  EXPECT_EQ(Stored(L"A"), Value(std::int32_t{1}));
  EXPECT_EQ(Stored(L"B"), std::nullopt);
  // As an option's own argument, an empty text is only a value.
  EXPECT_TRUE(ParseCommandLineForPrefs(Line({L"-SetPrefString", L"", L""})));
  // Even an empty key is accepted and stored.
  EXPECT_EQ(Stored(L""), Value(std::wstring()));
}

// The 300-character key is refused by the store with E_INVALIDARG, which reaches the caller as
// pal::HResultError; A, stored before it, stays.
TEST_F(CommandLineOptionsTest, AFailingStoreRaisesItsErrorAfterTheOptionsBeforeIt) {
  const auto line = Line({L"-SetPrefInt", L"A", L"1", L"-SetPrefBool", std::wstring(300, L'k'), L"1"});
  try {
    ParseCommandLineForPrefs(line);
    ADD_FAILURE() << "no error";
  } catch (const pal::HResultError& e) {
    EXPECT_EQ(e.code(), pal::E_INVALIDARG);
  }
  EXPECT_EQ(Stored(L"A"), Value(std::int32_t{1}));
}

// Extra entries are consulted only for names no built-in option has, so the SetPrefBool entry must
// never run. Probe receives argv, the index of the first argument after its option and their
// count, and answers how many it consumes. Traced: "-probe" sees 5 arguments starting at
// "-SetPrefBool" and takes 1; "-SetPrefBool Foo 1" then stores Foo; "-PROBE" sees 0 and takes
// none.
TEST_F(CommandLineOptionsTest, ExtraEntriesFollowTheBuiltInOnesAndSeeOnlyTheArgumentsAfterTheirOption) {
  std::vector<std::pair<std::wstring, std::int32_t>> calls;  // (first argument after the option, count)
  auto& extra = ExtraCommandLineOptions();
  // ExtraCommandLineOptions is shared, so its entries are copied here and restored right after the
  // parse, before any expectation, leaving later tests unaffected.
  const auto saved = extra;
  extra.push_back({L"SetPrefBool", [&](const wchar_t* const*, std::int32_t, std::int32_t) {
                     ADD_FAILURE() << "a built-in name shadows an extra entry";
                     return 0;
                   }});
  extra.push_back({L"Probe", [&](const wchar_t* const* argv, std::int32_t first, std::int32_t count) {
                     calls.emplace_back(count > 0 ? argv[first] : L"", count);
                     return count > 0 ? 1 : 0;
                   }});
  EXPECT_TRUE(ParseCommandLineForPrefs(Line({L"-probe", L"-SetPrefBool", L"-SetPrefBool", L"Foo", L"1", L"-PROBE"})));
  extra = saved;
  EXPECT_EQ(calls, (std::vector<std::pair<std::wstring, std::int32_t>>{{L"-SetPrefBool", 5}, {L"", 0}}));
  EXPECT_EQ(Stored(L"Foo"), Value(true));
}

// Each line, an unterminated quote, a value of 2^20 characters, an embedded NUL and a surrogate
// text, must end in a result or an HResultError from the store.
TEST_F(CommandLineOptionsTest, HostileCommandLinesEndInTheirResultNotACrash) {
  const std::wstring lines[] = {
      L"korvo \"-SetPrefString A \\\"unterminated",
      L"korvo -SetPrefString A " + std::wstring(1 << 20, L'x'),
      std::wstring(L"korvo -SetPrefBool A 1\0-SetPrefBool B 1", 38),
      L"korvo -SetPrefString A \xD800\xDFFF",
  };
  for (const auto& line : lines) {
    try {
      ParseCommandLineForPrefs(line);
    } catch (const pal::HResultError&) {
      // A value the store cannot hold is refused by the store.
    }
  }
  // The NUL line keeps its NUL through its explicit length of 38, and nothing after it is read.
  EXPECT_EQ(Stored(L"B"), std::nullopt) << "the line ends at its NUL";
  // A must still hold true from the NUL line, so the last line's text did not replace it.
  EXPECT_EQ(Stored(L"A"), Value(true));
}
