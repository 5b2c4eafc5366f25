// The one log line of an error that an operation catches and goes on from.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "HostFixture.h"
#include "app_host/OperationLog.h"
#include "platform/runtime/Errors.h"

using namespace AppCommon;

namespace operation_log_test {

template <typename Throw>
std::vector<std::wstring> LoggedFor(Throw&& raise) {
  Vexa::StandIn::ClearCalls();
  try {
    raise();
  } catch (...) {
    LogOperationException(L"SomeOperation");
  }
  return Vexa::StandIn::Calls();
}

}  // namespace operation_log_test

using operation_log_test::LoggedFor;

TEST_F(HostFixture, AnErrorIsLoggedWithItsSignedCodeAndMessageOrWithoutACodeWhenItCarriesNone) {
  EXPECT_EQ(
      LoggedFor([] { throw pal::HResultError(pal::E_ACCESSDENIED, L"refused"); }),
      std::vector<std::wstring>{L"LoggingService.Log(0, 2, \"SomeOperation -- Exception -2147024891: refused\")"});
  // Neither an out-of-range error (the parser's empty argument) nor something that is no exception
  // carries a code: the line names the operation and ends there.
  const std::vector<std::wstring> withoutCode{L"LoggingService.Log(0, 2, \"SomeOperation -- Exception\")"};
  EXPECT_EQ(LoggedFor([] { throw std::out_of_range("position 0"); }), withoutCode);
  EXPECT_EQ(LoggedFor([] { throw 7; }), withoutCode);
}
