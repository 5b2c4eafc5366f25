// A file path from a file activation made into a file URI: a path that is not absolute, or that holds a
// character no URI can carry, is refused; any other comes back, unescaped, as the same bytes.
#include <uriparser/Uri.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/runtime/Errors.h"
#include "platform/runtime/Text.h"
#include "platform/runtime/Uri.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Whole code points, four bytes each, so that values past U+10FFFF and surrogates occur.
  std::wstring path;
  for (std::size_t i = 0; i + 3 < size; i += 4)
    path.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8) | (data[i + 2] << 16) |
                                        (static_cast<std::uint32_t>(data[i + 3]) << 24)));
  std::wstring uri;
  try {
    uri = pal::Uri::FromFilePath(path).ToString();
  } catch (const pal::HResultError& e) {
    if (e.code() != pal::E_INVALIDARG) __builtin_trap();
    return 0;
  }
  if (uri.rfind(L"file:///", 0) != 0) __builtin_trap();
  for (wchar_t c : uri)
    if (c <= L' ' || c >= 0x7F) __builtin_trap();
  const std::string bytes = pal::ToUtf8(uri);
  std::string back(bytes.size() + 1, '\0');
  if (uriUriStringToUnixFilenameA(bytes.c_str(), back.data()) != URI_SUCCESS) __builtin_trap();
  back.resize(back.find('\0'));
  if (back != pal::ToUtf8(path)) __builtin_trap();
  return 0;
}
