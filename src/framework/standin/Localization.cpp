// The stand-in's localization: the flow direction of the user's language comes from the profile.
#include "framework/standin/Registration.h"
#include "framework/standin/World.h"
#include "framework/ui/LocalizationService.h"

namespace Vexa::StandIn::detail {
namespace {

class LocalizationStatics final : public UI::ILocalizationServiceStatics {
 public:
  void Initialize() override { Record(L"LocalizationService.Initialize()"); }
  pal::FlowDirection GetFlowDirection() override {
    return Profile().rightToLeft ? pal::FlowDirection::RightToLeft : pal::FlowDirection::LeftToRight;
  }
};

}  // namespace

void RegisterLocalization() {
  pal::RegisterActivationFactory(UI::LocalizationService::ClassName, std::make_shared<LocalizationStatics>());
}

}  // namespace Vexa::StandIn::detail
