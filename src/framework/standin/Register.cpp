// Registers every class of the stand-in framework by name, one part of the framework after another, so
// that activating a class of the framework reaches the stand-in.
#include "framework/standin/Registration.h"
#include "framework/standin/World.h"

namespace Vexa::StandIn {

void RegisterFramework() {
  detail::EnsureConfigured();
  detail::RegisterServices();
  detail::RegisterLogging();
  detail::RegisterDispatcher();
  detail::RegisterEventBus();
  detail::RegisterPlayer();
  detail::RegisterAppContext();
  detail::RegisterModules();
  detail::RegisterLocalization();
  detail::RegisterApplicationData();
  detail::RegisterLoggingManager();
  detail::RegisterModels();
  detail::RegisterUI();
  detail::RegisterPlayback();
  detail::RegisterPlaybackWords();
  detail::RegisterWindowWords();
}

}  // namespace Vexa::StandIn
