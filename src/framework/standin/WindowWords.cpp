// What a person does to the main window on a real screen, as words typed on the terminal (or profile
// steps): move it, resize it, maximise, minimise or restore it, switch to it or away from it. Each word
// acts on the UI thread, on the oldest open framework window, and the window's status line answers.
#include <fmt/format.h>
#include <fmt/xchar.h>

#include <cwchar>

#include "framework/standin/Registration.h"
#include "framework/ui/Window.h"
#include "platform/async/Async.h"
#include "platform/ui/Application.h"
#include "platform/ui/Terminal.h"
#include "platform/ui/TerminalWords.h"

namespace Vexa::StandIn::detail {
namespace window_words {
namespace {

using UIWindow = Vexa::UI::Controls::Window;

void SayWindow(const std::wstring& word, const std::wstring& answer) {
  // Each answer is printed as "<word>: <answer>".
  pal::Terminal::Current()->PrintLine(word + L": " + answer);
}

std::shared_ptr<UIWindow> OpenMainWindow() {
  // The first framework window in OpenWindows order is the target; windows of other types are
  // skipped.
  for (const auto& window : pal::Window::OpenWindows())
    if (auto framework = std::dynamic_pointer_cast<UIWindow>(window)) return framework;
  return nullptr;
}

// Two numbers in the range a screen can hold, or nothing.
std::optional<std::pair<float, float>> TwoNumbers(const std::wstring& text) {
  // The result must be exactly two numbers. The trailing %lc catches extra text, so "10 20"
  // converts 2 items, "10 20 x" converts 3 and "10" converts 1, and only the first is accepted.
  double first = 0, second = 0;
  wchar_t rest = 0;
  if (std::swscanf(text.c_str(), L"%lf %lf %lc", &first, &second, &rest) != 2) return std::nullopt;
  // The test is written in negated form so that NaN, which fails every comparison, is refused
  // along with values beyond ±100000.
  constexpr double kLimit = 100000;
  if (!(first >= -kLimit && first <= kLimit && second >= -kLimit && second <= kLimit)) return std::nullopt;
  return std::pair{static_cast<float>(first), static_cast<float>(second)};
}

// Word and arguments are taken by value, so they stay valid across the switch to the UI thread.
pal::IAsyncAction OnMainWindow(std::wstring word, std::wstring arguments) {
  const auto queue = pal::ApplicationDispatcherQueue();
  // Having no application queue and a false result from resume_foreground both count as the
  // application not running.
  if (!queue || !co_await pal::resume_foreground(queue)) {
    SayWindow(word, L"the application is not running");
    co_return;
  }
  const auto window = OpenMainWindow();
  if (!window) {
    SayWindow(word, L"no window is open");
    co_return;
  }
  // The bounds are read before acting, so a move keeps the current size and a resize keeps the
  // current position.
  const pal::Rect bounds = window->Bounds();
  if (word == L"move" || word == L"resize") {
    const auto numbers = TwoNumbers(arguments);
    // A resize needs both sizes above zero, while a move accepts negative and zero coordinates; a
    // bad input prints its usage and changes nothing.
    if (!numbers || (word == L"resize" && (numbers->first <= 0 || numbers->second <= 0))) {
      SayWindow(word, word == L"move" ? L"say \"move <x> <y>\"" : L"say \"resize <width> <height>\" (positive)");
      co_return;
    }
    if (word == L"move")
      window->UserMoveAndResize({numbers->first, numbers->second, bounds.Width, bounds.Height});
    else
      window->UserMoveAndResize({bounds.X, bounds.Y, numbers->first, numbers->second});
  } else if (word == L"maximise") {
    window->SetWindowState(Vexa::UI::Controls::kWindowStateMaximized);
  } else if (word == L"minimise") {
    window->SetWindowState(Vexa::UI::Controls::kWindowStateMinimized);
  } else if (word == L"restore") {
    window->SetWindowState(Vexa::UI::Controls::kWindowStateNormal);
  } else if (word == L"activate") {
    window->UserActivate(pal::WindowActivationState::PointerActivated);
  } else if (word == L"deactivate") {
    window->UserActivate(pal::WindowActivationState::Deactivated);
  }
  // The bounds are read again after acting, so the answer shows the resulting geometry and state.
  // A word that matches no action reports the window unchanged.
  const pal::Rect now = window->Bounds();
  SayWindow(word, fmt::format(L"window {} at ({}, {}) size {} x {}, state {}", window->Number(), now.X, now.Y,
                              now.Width, now.Height, window->WindowState()));
}

}  // namespace
}  // namespace window_words

void RegisterWindowWords() {
  using namespace window_words;
  using pal::TerminalWords;
  // Each entry pairs a word with the usage text that TerminalWords shows for it.
  const std::pair<const wchar_t*, const wchar_t*> kWords[] = {
      {L"move", L"move <x> <y>: the person moves the main window"},
      {L"resize", L"resize <width> <height>: the person resizes the main window"},
      {L"maximise", L"maximise: the person maximises the main window"},
      {L"minimise", L"minimise: the person minimises the main window"},
      {L"restore", L"restore: the person restores the main window from maximised or minimised"},
      {L"activate", L"activate: the person clicks into the main window"},
      {L"deactivate", L"deactivate: the person switches to another program"},
  };
  // Every word shares OnMainWindow, and each handler captures its own copy of the word so the
  // shared function knows which action to take.
  for (const auto& [word, usage] : kWords)
    TerminalWords::Add(word, usage,
                       [word = std::wstring(word)](const std::wstring& a) { return OnMainWindow(word, a); });
}

}  // namespace Vexa::StandIn::detail
