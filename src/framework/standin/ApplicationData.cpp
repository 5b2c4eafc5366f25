// The stand-in's application data of the framework: its local settings, which live in the world.
#include "framework/services/ApplicationDataService.h"
#include "framework/standin/Registration.h"
#include "framework/standin/World.h"

namespace Vexa::StandIn::detail {
namespace {

using namespace Vexa::Services;

class LocalSettingsContainer final : public IApplicationDataContainer {
 public:
  // Configures the world first, then reads the world's shared localSettings under world.mutex; the
  // lock covers only reading the pointer, not any later use of the returned set.
  std::shared_ptr<pal::IPropertySet> Values() override {
    EnsureConfigured();
    auto& world = TheWorld();
    std::lock_guard lock(world.mutex);
    return world.localSettings;
  }
};

class ApplicationData final : public IApplicationData {
 public:
  // Always returns the one container that was created with this object.
  std::shared_ptr<IApplicationDataContainer> LocalSettings() override { return settings_; }

 private:
  const std::shared_ptr<LocalSettingsContainer> settings_ = std::make_shared<LocalSettingsContainer>();
};

class ApplicationDataStatics final : public IApplicationDataServiceStatics {
 public:
  // Always returns the one ApplicationData that was created with these statics.
  std::shared_ptr<IApplicationData> GetApplicationData() override { return data_; }

 private:
  const std::shared_ptr<ApplicationData> data_ = std::make_shared<ApplicationData>();
};

}  // namespace

void RegisterApplicationData() {
  // Registers under ApplicationDataService::ClassName, so that lookups by that name reach these
  // statics.
  pal::RegisterActivationFactory(ApplicationDataService::ClassName, std::make_shared<ApplicationDataStatics>());
}

}  // namespace Vexa::StandIn::detail
