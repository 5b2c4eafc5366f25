// The stand-in's three modules (services, models, controls): each records its start and its stop.
#include "framework/Modules.h"
#include "framework/standin/Registration.h"
#include "framework/standin/World.h"

namespace Vexa::StandIn::detail {
namespace {

using namespace Vexa::Services;

// One instance per module name; Initialize and Uninitialize only record the call under that name.
class ModuleStatics final : public IModuleStatics {
 public:
  explicit ModuleStatics(std::wstring name) : name_(std::move(name)) {}
  void Initialize() override { Record(name_ + L".Initialize()"); }
  void Uninitialize() override { Record(name_ + L".Uninitialize()"); }

 private:
  std::wstring name_;
};

}  // namespace

void RegisterModules() {
  for (const wchar_t* name :
       {TVServices::ClassName, UI::ViewModels::TVModels::ClassName, UI::Views::TVControls::ClassName}) {
    std::wstring shortName(name);
    // Keeps the text after the last dot, so "A.B.C" becomes "C"; a name without a dot gives npos,
    // and npos + 1 wraps to 0, which keeps the whole name.
    shortName = shortName.substr(shortName.rfind(L'.') + 1);
    pal::RegisterActivationFactory(name, std::make_shared<ModuleStatics>(shortName));
  }
}

}  // namespace Vexa::StandIn::detail
