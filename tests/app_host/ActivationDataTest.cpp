// The activation's data: the link a launch's command line carries, and each getter reading its own kind
// of activation only.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app_host/ActivationData.h"
#include "platform/process/CommandLine.h"
#include "platform/runtime/Text.h"
#include "support/UiTestSupport.h"

using namespace AppCommon;

namespace activation_data_test {

// Puts the program name first and quotes through pal::BuildCommandLine, so a case lists only the
// arguments after the program.
std::wstring Line(std::vector<std::wstring> arguments) {
  arguments.insert(arguments.begin(), L"korvo");
  return pal::BuildCommandLine(arguments);
}

// By the cases, a lone argument is the link, and a second argument is the link after "/url" in any
// case or after a plain word. Any other slash word, before or after, refuses it, and a third
// argument is ignored.
TEST(ExtractUrlArgument, TakesTheOnlyArgumentOrTheSecondUnlessASlashRuleRefusesIt) {
  const struct {
    std::vector<std::wstring> arguments;
    std::wstring link;
  } cases[] = {
      {{}, L""},
      {{L"korvo://watch/1"}, L"korvo://watch/1"},
      {{L"/url", L"korvo://watch/1"}, L"korvo://watch/1"},
      {{L"/URL", L"korvo://watch/1"}, L"korvo://watch/1"},
      {{L"/url"}, L""},
      {{L"/foo", L"korvo://watch/1"}, L""},
      {{L"word", L"korvo://watch/1"}, L"korvo://watch/1"},
      {{L"korvo://watch/1", L"/bar"}, L""},
      {{L"/url", L"korvo://a", L"korvo://b"}, L"korvo://a"},
      {{L"/url", L""}, L""},  // an empty second argument is an empty link
      {{L""}, L""},
  };
  for (const auto& c : cases) {
    const auto line = Line(c.arguments);
    SCOPED_TRACE(pal::ToUtf8(line));
    EXPECT_EQ(ExtractUrlArgument(line), c.link);
    // Checked both on the raw line and through a launch activation, so GetLaunchUrl must answer
    // what ExtractUrlArgument does.
    EXPECT_EQ(GetLaunchUrl(pal::MakeLaunchActivation(line)), c.link);
  }
  // An unterminated quote still yields its text up to the end of the line.
  EXPECT_EQ(ExtractUrlArgument(L"korvo \"korvo://unterminated"), L"korvo://unterminated");
  // The length 9 keeps the embedded NUL in the text; the parse stops there, so only "a" is read.
  EXPECT_EQ(ExtractUrlArgument(std::wstring(L"korvo a\0b", 9)), L"a");
}

TEST(ActivationData, EachGetterReadsItsOwnKindAndRefusesAnother) {
  const auto launch = pal::MakeLaunchActivation(L"korvo /url x");
  const auto toast = pal::MakeToastActivation(L"action=a&dict={}");
  const auto protocol = pal::MakeProtocolActivation(std::make_shared<pal::Uri>(L"korvo://watch/1"));
  EXPECT_EQ(GetLaunchArguments(launch), L"korvo /url x");
  EXPECT_EQ(GetToastActivationArgument(toast), L"action=a&dict={}");
  EXPECT_EQ(GetProtocolActivationUri(protocol), L"korvo://watch/1");
  using testing_support::HrOf;
  // Reading an activation as another kind is refused with E_NOINTERFACE, not answered with an
  // empty text.
  EXPECT_EQ(HrOf([&] { GetLaunchArguments(toast); }), pal::E_NOINTERFACE);
  EXPECT_EQ(HrOf([&] { GetToastActivationArgument(protocol); }), pal::E_NOINTERFACE);
  EXPECT_EQ(HrOf([&] { GetProtocolActivationUri(launch); }), pal::E_NOINTERFACE);
  // GetLaunchUrl refuses a non-launch activation, here a Search one, the same way.
  EXPECT_EQ(HrOf([&] { GetLaunchUrl(pal::MakeOtherActivation(pal::ExtendedActivationKind::Search)); }),
            pal::E_NOINTERFACE);
}

}  // namespace activation_data_test
