// The framework's action helper (static class "Vexa.Services.CommonModels.ActionHelper"): it makes the
// action that opens a list of URIs, which the UI broker then dispatches. Any thread.
#pragma once

#include <memory>
#include <string>

#include "platform/runtime/ActivationFactory.h"
#include "platform/runtime/Collections.h"

namespace Vexa::Services::CommonModels {

class IActionHelperStatics : public virtual pal::IActivationFactory {
 public:
  virtual pal::ObjectPtr CreateOpenUrisAction(std::shared_ptr<pal::IVectorView<std::wstring>> uris,
                                              pal::ObjectPtr second, pal::ObjectPtr third) = 0;
};

class ActionHelper {
 public:
  static constexpr wchar_t ClassName[] = L"Vexa.Services.CommonModels.ActionHelper";
  ActionHelper() = delete;

  static pal::ObjectPtr CreateOpenUrisAction(std::shared_ptr<pal::IVectorView<std::wstring>> uris,
                                             pal::ObjectPtr second, pal::ObjectPtr third) {
    return pal::GetActivationFactoryAs<IActionHelperStatics>(ClassName)->CreateOpenUrisAction(
        std::move(uris), std::move(second), std::move(third));
  }
};

}  // namespace Vexa::Services::CommonModels
