// The framework's localization (static class "Vexa.UI.LocalizationService"): initialised once by the
// application object, and the flow direction of the user's language for the main page. UI thread.
#pragma once

#include "platform/runtime/ActivationFactory.h"
#include "platform/ui/UIElement.h"

namespace Vexa::UI {

class ILocalizationServiceStatics : public virtual pal::IActivationFactory {
 public:
  virtual void Initialize() = 0;
  virtual pal::FlowDirection GetFlowDirection() = 0;
};

class LocalizationService {
 public:
  static constexpr wchar_t ClassName[] = L"Vexa.UI.LocalizationService";
  LocalizationService() = delete;

  static void Initialize() { pal::GetActivationFactoryAs<ILocalizationServiceStatics>(ClassName)->Initialize(); }
  static pal::FlowDirection GetFlowDirection() {
    return pal::GetActivationFactoryAs<ILocalizationServiceStatics>(ClassName)->GetFlowDirection();
  }
};

}  // namespace Vexa::UI
