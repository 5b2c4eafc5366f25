// The framework's dialog service: its presenter shows a dialog with up to three buttons and answers
// which one was chosen. Shown from the UI thread; the answer resumes the awaiter where it began.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/async/Async.h"
#include "platform/runtime/Inspectable.h"

namespace Vexa::Services {

// The presenter's answer. Result: 1 primary, 2 secondary, 0 the close button or no button.
struct DialogResult {
  std::int32_t Result = 0;
  std::int32_t Reserved = 0;
  friend bool operator==(const DialogResult&, const DialogResult&) = default;
};
static_assert(sizeof(DialogResult) == 8, "the presenter's answer is an 8-byte structure");

// Button numbers for defaultButton.
constexpr std::int32_t kDefaultButtonPrimary = 1;
constexpr std::int32_t kDefaultButtonSecondary = 2;
constexpr std::int32_t kDefaultButtonClose = 3;

class IDialogPresenter : public virtual pal::IInspectable {
 public:
  // A button with empty text is not offered. content: extra content, null for none.
  virtual pal::IAsyncOperation<DialogResult> ShowDialogAsync(const std::wstring& title, const std::wstring& message,
                                                             const std::wstring& primaryButtonText,
                                                             const std::wstring& secondaryButtonText,
                                                             const std::wstring& closeButtonText,
                                                             pal::ObjectPtr content, std::int32_t defaultButton,
                                                             bool flag) = 0;
};

class IDialogService : public virtual pal::IInspectable {
 public:
  virtual std::shared_ptr<IDialogPresenter> GetDialogPresenter() = 0;
};

}  // namespace Vexa::Services
