// A machine profile, with its framework section, from any text: read, or refused with one bounded line.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ErrorLine.h"
#include "framework/standin/StandIn.h"
#include "platform/profile/MachineProfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const pal::Machine machine = pal::ParseMachineProfile(text, "p.json", "/profiles");
    Vexa::StandIn::ReadFrameworkProfile(machine);
  } catch (const pal::ProfileError& e) {
    fuzz::CheckErrorLine(e.what());
  }
  return 0;
}
