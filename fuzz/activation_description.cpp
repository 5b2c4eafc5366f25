// An activation description (KORVO_ACTIVATION) from any text: read, or refused with one bounded line;
// what is read describes itself as a text that reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ErrorLine.h"
#include "platform/instance/ActivationArguments.h"
#include "platform/runtime/Errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::shared_ptr<pal::AppActivationArguments> arguments;
  try {
    arguments = pal::ParseActivationDescription(text);
  } catch (const pal::HResultError& e) {
    if (e.code() != pal::E_INVALIDARG) __builtin_trap();
    fuzz::CheckErrorLine(e.what());
    return 0;
  }
  const std::string described = pal::DescribeActivation(*arguments);
  if (pal::DescribeActivation(*pal::ParseActivationDescription(described)) != described) __builtin_trap();
  return 0;
}
