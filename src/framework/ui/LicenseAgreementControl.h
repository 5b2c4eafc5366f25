// The framework's licence agreement "Vexa.UI.Controls.LicenseAgreementControl", made without arguments:
// it presents the agreement with its own texts and answers whether the user accepted. UI thread.
#pragma once

#include <memory>

#include "platform/async/Async.h"
#include "platform/runtime/ActivationFactory.h"

namespace Vexa::UI::Controls {

class LicenseAgreementControl : public virtual pal::IInspectable {
 public:
  static constexpr wchar_t ClassName[] = L"Vexa.UI.Controls.LicenseAgreementControl";
  static std::shared_ptr<LicenseAgreementControl> Create() {
    return pal::ActivateInstanceAs<LicenseAgreementControl>(ClassName);
  }

  virtual pal::IAsyncOperation<bool> RequestAcceptanceAsync() = 0;
};

}  // namespace Vexa::UI::Controls
