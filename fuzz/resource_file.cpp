// A resource file from any text: read, or refused with one bounded line.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ErrorLine.h"
#include "platform/profile/ResourceFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const auto resources = pal::ParsePackageResources(text, "r.json");
    if (resources.maps.empty()) __builtin_trap();
  } catch (const pal::ResourceFileError& e) {
    fuzz::CheckErrorLine(e.what());
  }
  return 0;
}
