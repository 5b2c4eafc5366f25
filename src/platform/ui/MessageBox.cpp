/*
 * Turns a Win32 message box into a dialog request for the current Terminal: the low four bits of
 * the style pick the buttons, bits 4 to 7 pick the icon, and other bits are ignored. A box with
 * one button is only shown; any other blocks in Ask and maps the chosen index back to a button ID.
 */
#include "platform/ui/MessageBox.h"

#include <string>
#include <vector>

#include "platform/runtime/Errors.h"
#include "platform/ui/Terminal.h"

namespace pal {
namespace {

// text is shown on the terminal, role is what a typed or policy answer may also name, and id is
// what MessageBoxW returns for that button.
struct BoxButton {
  const wchar_t* text;
  const wchar_t* role;
  int id;
};

const BoxButton kOk{L"OK", L"ok", IDOK};
const BoxButton kCancel{L"Cancel", L"cancel", IDCANCEL};
const BoxButton kAbort{L"Abort", L"abort", IDABORT};
const BoxButton kRetry{L"Retry", L"retry", IDRETRY};
const BoxButton kIgnore{L"Ignore", L"ignore", IDIGNORE};
const BoxButton kYes{L"Yes", L"yes", IDYES};
const BoxButton kNo{L"No", L"no", IDNO};
const BoxButton kTryAgain{L"Try Again", L"try again", IDTRYAGAIN};
const BoxButton kContinue{L"Continue", L"continue", IDCONTINUE};

bool ButtonsOf(UINT style, std::vector<BoxButton>& out) {
  // For example, MB_YESNO | MB_ICONQUESTION is 0x24: 0x24 & 0xF is 4, giving Yes and No, and 0x24
  // & 0xF0 is 0x20, giving "question". Button values 7 to 15 are refused.
  switch (style & 0xF) {
    case MB_OK: out = {kOk}; return true;
    case MB_OKCANCEL: out = {kOk, kCancel}; return true;
    case MB_ABORTRETRYIGNORE: out = {kAbort, kRetry, kIgnore}; return true;
    case MB_YESNOCANCEL: out = {kYes, kNo, kCancel}; return true;
    case MB_YESNO: out = {kYes, kNo}; return true;
    case MB_RETRYCANCEL: out = {kRetry, kCancel}; return true;
    case MB_CANCELTRYCONTINUE: out = {kCancel, kTryAgain, kContinue}; return true;
    default: return false;
  }
}

const wchar_t* IconOf(UINT style) {
  switch (style & 0xF0) {
    case MB_ICONHAND: return L"error";
    case MB_ICONQUESTION: return L"question";
    case MB_ICONEXCLAMATION: return L"warning";
    case MB_ICONASTERISK: return L"information";
    default: return L"";
  }
}

}  // namespace

int MessageBoxW(HWND, const wchar_t* text, const wchar_t* caption, UINT style) {
  std::vector<BoxButton> buttons;
  if (!ButtonsOf(style, buttons)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DialogRequest request;
  request.kind = L"message box";
  request.icon = IconOf(style);
  request.title = caption != nullptr ? caption : L"Error";
  request.message = text != nullptr ? text : L"";
  for (const auto& b : buttons) request.buttons.push_back({b.text, b.role});

  auto terminal = Terminal::Current();
  if (buttons.size() == 1) {
    // Nothing to choose: shown, and closed with its one button, without waiting for anyone.
    terminal->Inform(std::move(request));
    return IDOK;
  }
  const int index = terminal->Ask(std::move(request));
  if (index >= 0) return buttons[static_cast<std::size_t>(index)].id;
  // A dismissed answer is negative, so it falls through to here. MB_YESNO dismissed offers no
  // Cancel and answers IDNO.
  for (const auto& b : buttons)
    if (b.id == IDCANCEL) return IDCANCEL;
  return buttons.back().id;
}

}  // namespace pal
