// Registration of the stand-in's classes, one function per part of the framework.
#pragma once

namespace Vexa::StandIn::detail {

void RegisterServices();
void RegisterLogging();
void RegisterStatics();
void RegisterModels();
void RegisterUI();
void RegisterPlayback();
// The terminal words by which a person makes the framework call the program's playback client and
// diagnostics window.
void RegisterPlaybackWords();

}  // namespace Vexa::StandIn::detail
