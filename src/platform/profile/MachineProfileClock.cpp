// The machine profile's "clock" section: how many times faster than real time the process's clock runs.
// A described machine that runs fast lets a program's own long timeouts pass quickly, as a whole
// process, without anything else of the program knowing.
#include <fmt/format.h>

#include <memory>

#include "platform/profile/MachineProfile.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/JsonInput.h"
#include "platform/runtime/RateClock.h"

namespace pal {

void ReadClockSection(const ProfileReader& root, Machine& m) {
  if (!root.Has("clock")) return;
  const auto clock = root.Child("clock");
  clock.OnlyKeys({"rate"});
  if (!clock.Has("rate")) return;
  const auto rate = clock.Child("rate");
  const auto value = JsonInteger<std::uint32_t>(rate.Node());
  if (!value || *value < 1 || *value > ClockDescription::kMostRate)
    rate.Fail(fmt::format("a whole number from 1 to {}", ClockDescription::kMostRate));
  m.clock.rate = *value;
}

// Before anything of the program reads the time: every deadline then lies on the one scaled clock.
void InstallMachineClock(const Machine& m) {
  if (m.clock.rate == 1) return;
  SetClock(std::make_shared<RateClock>(m.clock.rate, std::make_shared<SystemClock>()));
}

}  // namespace pal
