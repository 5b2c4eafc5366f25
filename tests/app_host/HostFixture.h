// A host test on the stand-ins: the stand-in framework registered and configured afresh, a fresh data
// root, a quiet terminal that answers dialogs by the machine's policy only, and the launches and the
// failure log captured. Machines are installed per test with Install.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "platform/machine/Machine.h"
#include "platform/runtime/FailureLog.h"
#include "platform/storage/ApplicationData.h"
#include "platform/ui/Launcher.h"
#include "support/StandInFramework.h"
#include "support/TempDataRoot.h"
#include "support/UiTestSupport.h"

class HostFixture : public testing::Test {
 protected:
  // Installs the machine for the rest of the test (replacing one installed before).
  void Install(pal::Machine machine) {
    machine_.reset();
    machine_.emplace(std::move(machine));
  }

  // Whether the package's local settings hold the key, of any type.
  static bool Stored(const wchar_t* key) {
    return pal::ApplicationData::Current()->LocalSettings()->Values()->HasKey(key);
  }

  std::size_t DialogCount() const { return terminal_->Dialogs().size(); }

  testing_support::ScopedEnv noPolicy_{"KORVO_DIALOG_ANSWER", nullptr};
  testing_support::TempDataRoot root_;
  testing_support::TestTerminal terminal_;
  pal::LaunchCapture launched_;
  pal::DiagnosticsCapture diagnostics_;
  std::optional<pal::ScopedMachine> machine_;
  testing_support::FreshStandIn standIn_;
};
