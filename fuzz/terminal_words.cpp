// A typed line on its way to a word: the split must not fault, must keep the word free of blanks, and
// splitting the word and the rest joined again must give them back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/runtime/Text.h"
#include "platform/ui/TerminalWords.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::wstring line = pal::FromUtf8(std::string(reinterpret_cast<const char*>(data), size));
  const auto [word, rest] = pal::TerminalWords::Split(line);
  if (word.find_first_of(L" \t\r\n") != std::wstring::npos) __builtin_trap();
  if (word.empty() && !rest.empty()) __builtin_trap();
  const auto again = pal::TerminalWords::Split(word + L" " + rest);
  if (again.first != word || again.second != rest) __builtin_trap();
  // An unknown word runs nothing.
  if (!word.empty() && word != L"help" && pal::TerminalWords::Run(L"\x1F" + line)) __builtin_trap();
  return 0;
}
