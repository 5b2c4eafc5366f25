#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_host/CommandLineOptions.h"
#include "framework/standin/StandIn.h"
#include "korvo/LoggingOption.h"
#include "platform/process/CommandLine.h"
#include "platform/runtime/FailureLog.h"
#include "platform/runtime/PropertyValue.h"
#include "platform/runtime/Text.h"
#include "platform/storage/ApplicationData.h"
#include "support/StandInFramework.h"
#include "support/TempDataRoot.h"
#include "support/UiTestSupport.h"

namespace logging_option_test {

// The text logged when -logging has no argument; its length is pinned at 340 below.
const std::wstring kUsage =
    L"Warning: Missing argument for command line option -logging <argument>\n\tOne of:\n\t\tfolder=<path> to set the "
    L"output folder for logging\n\t\tfileLogging:[enable|disable] to enable/disable echo to file logging\n\t\t"
    L"json:[enable|disable] to enable/disable verbose json logging\n\t\tValueStore:[enable|disable] to "
    L"enable/disable verbose ValueStore logging\n";

// A program name goes first so the arguments begin at the second position, as on a real command
// line.
std::wstring Line(std::vector<std::wstring> arguments) {
  arguments.insert(arguments.begin(), L"korvo");
  return pal::BuildCommandLine(arguments);
}
std::wstring Manager(const std::wstring& call) { return L"TVLoggingManager." + call; }
std::wstring Unrecognized(const std::wstring& argument) {
  return L"Warning: Unrecognized command line parameter \"" + argument + L"\" ignored\n";
}

class LoggingOptionTest : public testing::Test {
 protected:
  void SetUp() override {
    Korvo::RegisterLoggingOption();
    Korvo::RegisterLoggingOption();  // a second registration adds nothing
  }
  void Run(bool loggingManager, const std::vector<std::wstring>& arguments, const std::vector<std::wstring>& calls,
           const std::vector<std::wstring>& debugOutput = {}) {
    // Configured before parsing, because without a logging manager the option is ignored before
    // its argument is examined.
    Vexa::StandIn::FrameworkProfile profile;
    profile.loggingManager = loggingManager;
    Vexa::StandIn::Configure(profile);
    // Cleared so that each of several Runs in one test compares only its own debug output.
    diagnostics_.Clear();
    // Parsing still succeeds when the argument is unexpected or missing; those cases only log.
    EXPECT_TRUE(AppCommon::ParseCommandLineForPrefs(Line(arguments)));
    EXPECT_EQ(Vexa::StandIn::Calls(), calls);
    EXPECT_EQ(diagnostics_.DebugOutput(), debugOutput);
  }

  testing_support::TempDataRoot root_;
  testing_support::TestTerminal terminal_;
  pal::DiagnosticsCapture diagnostics_;
  testing_support::FreshStandIn standIn_;
};

}  // namespace logging_option_test

using namespace logging_option_test;
using testing_support::LoggedError;

TEST_F(LoggingOptionTest, TheOptionIsTheOneExtraEntry) {
  ASSERT_EQ(AppCommon::ExtraCommandLineOptions().size(), 1u);
  EXPECT_EQ(AppCommon::ExtraCommandLineOptions()[0].name, L"logging");
}

TEST_F(LoggingOptionTest, EachAcceptedArgumentTakesOneWordAndOnlyTheDisablingFormsReachTheManager) {
  Run(true, {L"-logging", L"folder=C:\\Logs"}, {Manager(L"SetOutputFolder(\"C:\\Logs\")")});
  // An empty folder is forwarded as an empty string, not rejected.
  Run(true, {L"-logging", L"folder="}, {Manager(L"SetOutputFolder(\"\")")});
  // The option name matches regardless of case and with either a - or a / prefix, while the
  // argument's case matters, as JSON:disable below shows.
  Run(true, {L"-LOGGING", L"json:disable"}, {Manager(L"SetVerboseJsonLoggingEnabled(false)")});
  Run(true, {L"/logging", L"json:disable"}, {Manager(L"SetVerboseJsonLoggingEnabled(false)")});
  Run(true, {L"-logging", L"fileLogging:disable"}, {Manager(L"SetFileLoggingEnabled(false)")});
  Run(true, {L"-logging", L"ValueStore:disable"}, {Manager(L"SetVerboseValueStoreLoggingEnabled(false)")});
  // Every enabling form, with or without ":enable", makes no call on the manager.
  for (const wchar_t* enabling :
       {L"fileLogging", L"fileLogging:enable", L"json", L"json:enable", L"ValueStore", L"ValueStore:enable"}) {
    SCOPED_TRACE(testing::Message() << "form " << pal::ToUtf8(enabling));
    Run(true, {L"-logging", enabling}, {});
  }
  // The words after the option's argument are parsed on their own, so A is still stored.
  Run(true, {L"-logging", L"json:disable", L"-SetPrefBool", L"A", L"1"},
      {Manager(L"SetVerboseJsonLoggingEnabled(false)")});
  EXPECT_TRUE(pal::Unbox<bool>(pal::ApplicationData::Current()->LocalSettings()->Values()->Lookup(L"A")));
}

TEST_F(LoggingOptionTest, AnUnexpectedOrMissingArgumentIsLoggedAndLeftToTheParser) {
  Run(true, {L"-logging", L"Folder=C:\\Logs"},
      {LoggedError(L"Warning: Unexpected command line argument for option -logging, argument=Folder=C:\\Logs")},
      {Unrecognized(L"Folder=C:\\Logs")});
  Run(true, {L"-logging", L"JSON:disable"},
      {LoggedError(L"Warning: Unexpected command line argument for option -logging, argument=JSON:disable")},
      {Unrecognized(L"JSON:disable")});
  // The argument after the option is a candidate of its own, here an option that is applied.
  Run(true, {L"-logging", L"-SetPrefInt", L"B", L"4"},
      {LoggedError(L"Warning: Unexpected command line argument for option -logging, argument=-SetPrefInt")});
  EXPECT_EQ(pal::Unbox<std::int32_t>(pal::ApplicationData::Current()->LocalSettings()->Values()->Lookup(L"B")), 4);
  Run(true, {L"-logging"}, {LoggedError(kUsage)});
  EXPECT_EQ(kUsage.size(), 340u);
}

TEST_F(LoggingOptionTest, WithoutALoggingManagerTheOptionIsIgnoredBeforeItsArgumentIsLookedAt) {
  const std::wstring ignoring = L"Error: Ignoring command line option -logging because TVLogging is unavailable\n";
  // With no manager, the argument is left to the parser, which reports it as unrecognized; with no
  // argument only the ignoring line is logged.
  Run(false, {L"-logging", L"json:disable"}, {LoggedError(ignoring)}, {Unrecognized(L"json:disable")});
  Run(false, {L"-logging"}, {LoggedError(ignoring)});
}
