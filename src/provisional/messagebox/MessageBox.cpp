/*
 * Renders a message box as text, flushed at once so the line shows even when the process stops
 * right after.
 */
#include "platform/ui/MessageBox.h"

#include <cstdio>
#include <string>

#include "platform/Text.h"

namespace pal {

int MessageBoxW(HWND, const wchar_t* text, const wchar_t* caption, UINT style) {
  std::wstring line = L"message box";
  // Only the icon bits are tested; the hand icon adds an error mark.
  if ((style & 0xF0) == MB_ICONHAND) line += L" [error]";
  line += L" \"" + std::wstring(caption != nullptr ? caption : L"Error") + L"\": " + (text != nullptr ? text : L"");
  std::fputs((ToUtf8(line) + "\n").c_str(), stdout);
  std::fflush(stdout);
  return IDOK;
}

}  // namespace pal
