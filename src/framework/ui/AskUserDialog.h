// The framework's question dialog "Vexa.UI.Controls.AskUserDialog", made without arguments: a platform
// content dialog (Title, PrimaryButtonText, CloseButtonText, ShowAsync) with its message set through
// SetMessage. Shown from the UI thread.
#pragma once

#include <memory>
#include <string>

#include "platform/runtime/ActivationFactory.h"
#include "platform/ui/ContentDialog.h"

namespace Vexa::UI::Controls {

class AskUserDialog : public virtual pal::IContentDialog {
 public:
  static constexpr wchar_t ClassName[] = L"Vexa.UI.Controls.AskUserDialog";
  static std::shared_ptr<AskUserDialog> Create() { return pal::ActivateInstanceAs<AskUserDialog>(ClassName); }

  virtual void SetMessage(const std::wstring& message) = 0;
};

}  // namespace Vexa::UI::Controls
