// The framework's view of the application data (static class "Vexa.Services.ApplicationDataService"):
// the local settings' values, where the framework keeps keys such as "tv-splashscreen-enable".
// Any thread.
#pragma once

#include <memory>

#include "platform/runtime/ActivationFactory.h"
#include "platform/runtime/Collections.h"

namespace Vexa::Services {

class IApplicationDataContainer : public virtual pal::IInspectable {
 public:
  // Null when the container has no values.
  virtual std::shared_ptr<pal::IPropertySet> Values() = 0;
};

class IApplicationData : public virtual pal::IInspectable {
 public:
  // Null when there are no local settings.
  virtual std::shared_ptr<IApplicationDataContainer> LocalSettings() = 0;
};

class IApplicationDataServiceStatics : public virtual pal::IActivationFactory {
 public:
  // Null when the application has no data.
  virtual std::shared_ptr<IApplicationData> GetApplicationData() = 0;
};

class ApplicationDataService {
 public:
  static constexpr wchar_t ClassName[] = L"Vexa.Services.ApplicationDataService";
  ApplicationDataService() = delete;

  static std::shared_ptr<IApplicationData> GetApplicationData() {
    return pal::GetActivationFactoryAs<IApplicationDataServiceStatics>(ClassName)->GetApplicationData();
  }
};

}  // namespace Vexa::Services
