#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_host/ToastActivation.h"
#include "framework/standin/StandIn.h"
#include "platform/runtime/Text.h"
#include "support/FrameworkMocks.h"
#include "support/StandInFramework.h"
#include "support/TempDataRoot.h"
#include "support/TestSupport.h"
#include "support/UiTestSupport.h"

using namespace AppCommon;

namespace toast_activation_test {

using testing_support::LoggedError;
using testing_support::LoggedInfo;

// The smallest valid dict, with kind 7.
const std::wstring kJ = L"{\"toastIdentifier\":\"t1\",\"toastKind\":7}";

std::wstring Invalid() { return LoggedError(L"HandleToastActivationAsync: Invalid argument"); }
std::wstring Accepted(const std::wstring& kind, const std::wstring& action, const std::wstring& dict) {
  return LoggedInfo(L"HandleToastActivationAsync: Kind='" + kind + L"', Action='" + action + L"', Dict='" + dict +
                    L"'");
}
std::wstring Notified(const std::wstring& kind, const std::wstring& dict) {
  return L"NotificationService.HandleNotificationAsync(kind " + kind + L", \"" + dict + L"\")";
}

// Nests depth empty arrays as the identifier's value. For example, depth 2 gives
// "toastIdentifier":[[]].
std::wstring DeepDict(std::size_t depth) {
  return L"{\"toastIdentifier\":" + std::wstring(depth, L'[') + std::wstring(depth, L']') + L",\"toastKind\":7}";
}

class ToastActivationTest : public testing::Test {
 protected:
  // Clearing here discards calls recorded while the members were being built, so each test starts
  // from an empty record.
  void SetUp() override {
    container_ = Vexa::Services::ServiceProvider::Create();
    Vexa::StandIn::ClearCalls();
  }

  testing_support::TempDataRoot root_;
  testing_support::TestTerminal terminal_;
  testing_support::FreshStandIn standIn_;
  std::shared_ptr<Vexa::Services::ServiceProvider> container_;
};

}  // namespace toast_activation_test

using namespace toast_activation_test;

// Notable expectations: 3.90 becomes kind 3, a null identifier is accepted, extra keys pass
// through, and -1 becomes 4294967295. 100000 levels of nesting are rejected as invalid. A
// 65536-character action passes whole.
TEST_F(ToastActivationTest, AcceptedShapesReachTheNotificationServiceAndOthersLogOneLine) {
  // Spaced as no serialiser would write it: the framework gets the text as it stood, not the parsed object.
  const std::wstring withExtras =
      L"{ \"toastActionId\": \"play\", \"toastIdentifier\": null, \"toastKind\": 3.90, \"toastNotificationId\": 5, "
      L"\"x\": [1] }";
  const std::wstring bigAction(1 << 16, L'a');
  const struct {
    const char* what;
    std::wstring argument;
    std::vector<std::wstring> calls;
  } cases[] = {
      {"empty", L"", {LoggedError(L"HandleToastActivationAsync: Empty argument")}},
      {"plain", L"action=open&dict=" + kJ, {Accepted(L"7", L"open", kJ), Notified(L"7", kJ)}},
      {"empty action", L"action=&dict=" + kJ, {Accepted(L"7", L"", kJ), Notified(L"7", kJ)}},
      {"no separator", L"action=dict=" + kJ, {Invalid()}},
      {"text before the prefix", L" action=open&dict=" + kJ, {Invalid()}},
      {"no marker", L"action=open&" + kJ, {Invalid()}},
      {"dict not JSON", L"action=open&dict={toastKind:7}", {Invalid()}},
      {"dict an array", L"action=open&dict=[1]", {Invalid()}},
      {"empty dict", L"action=open&dict={}", {Invalid()}},
      {"kind a string", L"action=open&dict={\"toastIdentifier\":1,\"toastKind\":\"7\"}", {Invalid()}},
      {"no identifier", L"action=open&dict={\"toastKind\":7}", {Invalid()}},
      {"no kind", L"action=open&dict={\"toastIdentifier\":1}", {Invalid()}},
      {"extra keys pass unchanged, null identifier counts",
       L"action=x&dict=" + withExtras,
       {Accepted(L"3", L"x", withExtras), Notified(L"3", withExtras)}},
      {"the first marker wins, even inside the action",
       L"action=showdict=" + kJ,
       {Accepted(L"7", L"sho", kJ), Notified(L"7", kJ)}},
      {"a later marker stays in the dict", L"action=a&dict=x&dict=" + kJ, {Invalid()}},
      {"negative kind",
       L"action=a&dict={\"toastIdentifier\":1,\"toastKind\":-1}",
       {Accepted(L"4294967295", L"a", L"{\"toastIdentifier\":1,\"toastKind\":-1}"),
        Notified(L"4294967295", L"{\"toastIdentifier\":1,\"toastKind\":-1}")}},
      {"JSON nested far too deep", L"action=a&dict=" + DeepDict(100000), {Invalid()}},
      {"a long action", L"action=" + bigAction + L"&dict=" + kJ, {Accepted(L"7", bigAction, kJ), Notified(L"7", kJ)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing before each case means it is compared only with its own calls.
    Vexa::StandIn::ClearCalls();
    HandleToastActivationAsync(c.argument, container_).get();
    EXPECT_EQ(Vexa::StandIn::Calls(), c.calls);
  }
}

// The number is truncated toward zero, and only its low 32 bits are kept. So -3.9 becomes -3,
// which is 4294967293, and 4294967297 becomes 1. 1e19 and -1e19 give 0. -9223372036854774784 is
// -2^63+1024, whose low 32 bits are 1024.
TEST(ToastKind, TheNumberIsTruncatedTo64BitsAndItsLow32BitsAreTheKind) {
  const struct {
    double number;
    std::uint32_t kind;
  } cases[] = {
      {7, 7},
      {3.9, 3},
      {-0.5, 0},
      {-1, 4294967295u},
      {-3.9, 4294967293u},
      {4294967296.0, 0},
      {4294967297.0, 1},
      {1e19, 0},
      {-1e19, 0},
      {9223372036854775808.0, 0},
      {-9223372036854775808.0, 0},
      {-9223372036854774784.0, 1024},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.number);
    EXPECT_EQ(ToastKindFromNumber(c.number), c.kind);
  }
}

TEST(ToastActivation, TheActionEndsWhenTheServiceHasHandledTheNotificationAndCarriesItsError) {
  using testing::Return;
  testing_support::TempDataRoot root;
  testing_support::FreshStandIn standIn;
  auto container = std::make_shared<testing::NiceMock<mocks::MockServiceProvider>>();
  auto service = std::make_shared<testing::NiceMock<mocks::MockNotificationService>>();
  // WillRepeatedly makes both activations get the same service.
  EXPECT_CALL(*container, GetNotificationService()).WillRepeatedly(Return(service));

  auto [pending, completer] = pal::MakePendingAction();
  std::shared_ptr<Vexa::Services::NotificationArgs> received;
  EXPECT_CALL(*service, HandleNotificationAsync(testing::_))
      .WillOnce([&, p = pending](auto args) mutable {
        received = args;
        return p;
      })
      .WillOnce(Return(pal::MakeFailedAction(pal::E_ACCESSDENIED)));

  auto action = HandleToastActivationAsync(L"action=a&dict=" + kJ, container);
  EXPECT_EQ(action.Status(), pal::AsyncStatus::Started);
  ASSERT_NE(received, nullptr);
  EXPECT_EQ(received->Kind(), 7u);
  EXPECT_EQ(pal::Unbox<std::wstring>(received->Data()), kJ);
  completer.Complete();
  action.get();
  EXPECT_EQ(action.Status(), pal::AsyncStatus::Completed);

  auto failing = HandleToastActivationAsync(L"action=a&dict=" + kJ, container);
  EXPECT_EQ(testing_support::HrOf([&] { failing.get(); }), pal::E_ACCESSDENIED);
  // Each handler's frame lets go of the container on a thread-pool thread after its action has ended;
  // it must, and the mocks are checked only once it has.
  testing_support::Eventually([&] { return container.use_count() == 1; });
  EXPECT_EQ(container.use_count(), 1);
}
