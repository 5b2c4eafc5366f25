// Whether the process has package identity: the answer of the full-name query, with only unexpected codes
// logged, and the first answer holding for the process.
#include <gtest/gtest.h>

#include <string>

#include "UnpackagedMachine.h"
#include "platform/machine/Machine.h"
#include "platform/runtime/FailureLog.h"
#include "shared_utils/DeploymentUtils.h"
#include "support/FreshProcess.h"

using SharedUtils::IsPackaged;
using testing_support::InFreshProcess;
using unpackaged_machine::Unpackaged;

// Each case runs inside InFreshProcess, so an answer kept from an earlier case cannot leak into
// it.
TEST(IsPackaged, AnswersFromTheFullNameQueryAndLogsOnlyUnexpectedCodes) {
  struct Case {
    const char* what;
    bool identity;
    // Null leaves the machine's own answer to the query in place, and that answer follows whether
    // the machine has identity.
    std::optional<pal::DWORD> queryResult;
    bool packaged;
    const wchar_t* logged;  // the failure message, or null for none
  };
  const Case cases[] = {
      {"with identity", true, std::nullopt, true, nullptr},
      {"without identity", false, std::nullopt, false, nullptr},
      {"an unexpected code", true, pal::ERROR_NOT_SUPPORTED, false, L"GetCurrentPackageFullName rc=50"},
      {"success on a zero-length buffer", true, pal::ERROR_SUCCESS, false, L"GetCurrentPackageFullName rc=0"},
      {"no package said explicitly", true, pal::APPMODEL_ERROR_NO_PACKAGE, false, nullptr},
  };
  // ERROR_SUCCESS counts as unpackaged and is logged, while APPMODEL_ERROR_NO_PACKAGE is
  // unpackaged without a log line.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    InFreshProcess([&] {
      pal::Machine m = c.identity ? pal::DefaultMachine() : Unpackaged();
      m.packageFullNameQueryResult = c.queryResult;
      pal::ScopedMachine machine(std::move(m));
      pal::DiagnosticsCapture capture;
      EXPECT_EQ(IsPackaged(), c.packaged);
      const auto failures = capture.Failures();
      if (c.logged == nullptr) {
        EXPECT_TRUE(failures.empty());
      } else {
        ASSERT_EQ(failures.size(), 1u);
        // The logged code is the Win32 result passed through HRESULT_FROM_WIN32, here 50 for
        // ERROR_NOT_SUPPORTED, as the message shows.
        EXPECT_EQ(failures[0].hr, pal::HRESULT_FROM_WIN32(*c.queryResult));
        EXPECT_EQ(failures[0].message, c.logged);
        // The log entry points at the source file that made the query.
        EXPECT_NE(failures[0].file.find("IsPackaged.cpp"), std::string::npos);
        EXPECT_GT(failures[0].line, 0u);
      }
    });
  }
}

TEST(IsPackaged, TheFirstAnswerHoldsForTheProcess) {
  InFreshProcess([] {
    EXPECT_TRUE(IsPackaged());
    pal::ScopedMachine machine(Unpackaged());
    pal::DiagnosticsCapture capture;
    // After switching to an unpackaged machine, the answer stays true.
    EXPECT_TRUE(IsPackaged());
  });
}
