// The jump-list file reader on any bytes: it must accept or refuse without fault, in one bounded line,
// and a list it accepts must come back unchanged through the writer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ErrorLine.h"
#include "platform/ui/JumpListFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  pal::JumpListData list;
  try {
    list = pal::DecodeJumpList(text);
  } catch (const pal::JumpListFormatError& e) {
    fuzz::CheckErrorLine(e.what());
    return 0;
  }
  if (!(pal::DecodeJumpList(pal::EncodeJumpList(list)) == list)) __builtin_trap();
  return 0;
}
