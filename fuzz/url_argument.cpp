// The link of a launch's arguments: whatever the text, the answer is empty or one of its arguments, and
// never one that begins with a slash.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FuzzText.h"
#include "app_host/ActivationData.h"
#include "platform/process/CommandLine.h"
#include "platform/runtime/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::wstring text = fuzz::Utf16Units(data, size);
  const std::wstring link = AppCommon::ExtractUrlArgument(text);
  if (link.empty()) return 0;
  if (link.front() == L'/') __builtin_trap();
  const std::wstring line(pal::UpToNul(text));
  const auto args = pal::SplitCommandLine(line);
  if (args.size() < 2 || (link != args[1] && (args.size() < 3 || link != args[2]))) __builtin_trap();
  return 0;
}
