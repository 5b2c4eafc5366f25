// The platform's command-line splitter on any text: it must split without fault, and the arguments it
// yields, quoted again, must split back into the same arguments.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/process/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::wstring text;
  text.reserve(size / 2);
  for (std::size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
  const auto args = pal::SplitCommandLine(text);
  if (args.empty()) __builtin_trap();
  const auto again = pal::SplitCommandLine(pal::BuildCommandLine(args));
  // The program name cannot carry a quote, so only the arguments after it must come back unchanged.
  if (again.size() != args.size()) __builtin_trap();
  for (std::size_t i = 1; i < args.size(); ++i)
    if (again[i] != args[i]) __builtin_trap();
  return 0;
}
