// Registration of the stand-in's classes, one function per part of the framework.
#pragma once

namespace Vexa::StandIn::detail {

void RegisterServices();
void RegisterLogging();
void RegisterStatics();
void RegisterModels();
void RegisterUI();
void RegisterPlayback();

}  // namespace Vexa::StandIn::detail
