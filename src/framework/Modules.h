// The framework's three modules, started at launch in the order services, models, controls and
// stopped in reverse order after the main window closed: static classes "Vexa.Services.TVServices",
// "Vexa.UI.ViewModels.TVModels" and "Vexa.UI.Views.TVControls". UI thread.
#pragma once

#include "platform/runtime/ActivationFactory.h"

namespace Vexa {

class IModuleStatics : public virtual pal::IActivationFactory {
 public:
  virtual void Initialize() = 0;
  virtual void Uninitialize() = 0;
};

namespace detail {
template <const wchar_t* Name>
struct Module {
  static constexpr const wchar_t* ClassName = Name;
  Module() = delete;
  static void Initialize() { pal::GetActivationFactoryAs<IModuleStatics>(Name)->Initialize(); }
  static void Uninitialize() { pal::GetActivationFactoryAs<IModuleStatics>(Name)->Uninitialize(); }
};
inline constexpr wchar_t kTVServices[] = L"Vexa.Services.TVServices";
inline constexpr wchar_t kTVModels[] = L"Vexa.UI.ViewModels.TVModels";
inline constexpr wchar_t kTVControls[] = L"Vexa.UI.Views.TVControls";
}  // namespace detail

namespace Services {
using TVServices = detail::Module<detail::kTVServices>;
}
namespace UI::ViewModels {
using TVModels = detail::Module<detail::kTVModels>;
}
namespace UI::Views {
using TVControls = detail::Module<detail::kTVControls>;
}

}  // namespace Vexa
