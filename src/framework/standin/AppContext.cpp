// The stand-in's application context, initialised at launch and uninitialised at the end of the services
// shutdown.
#include "framework/services/AppContext.h"
#include "framework/standin/Registration.h"
#include "framework/standin/World.h"

namespace Vexa::StandIn::detail {
namespace {

using namespace Vexa::Services;

// Initialize only records the call; Uninitialize records it and then throws when the profile holds
// a failing uninitializeFailure.
class AppContextImpl final : public IAppContext {
 public:
  void Initialize() override { Record(L"AppContext.Initialize()"); }
  void Uninitialize() override {
    Record(L"AppContext.Uninitialize()");
    // The profile is read again on every call, and the failure is journaled before the throw, so
    // the journal shows it even though the caller gets an exception.
    if (const auto failure = Profile().uninitializeFailure; pal::FAILED(failure)) {
      Record(L"AppContext: Uninitialize failed with " + Hex(failure));
      throw pal::HResultError(failure, L"the application context could not be uninitialized");
    }
  }
  std::wstring GetRuntimeClassName() const override { return L"Vexa.Services.AppContext"; }
};

class AppContextStatics final : public IAppContextStatics {
 public:
  // Returns the same instance every time; it is created together with these statics.
  std::shared_ptr<IAppContext> GetAppContext() override { return context_; }

 private:
  const std::shared_ptr<AppContextImpl> context_ = std::make_shared<AppContextImpl>();
};

}  // namespace

void RegisterAppContext() {
  // Registers under AppContext::ClassName, so that lookups by that name reach these statics.
  pal::RegisterActivationFactory(AppContext::ClassName, std::make_shared<AppContextStatics>());
}

}  // namespace Vexa::StandIn::detail
