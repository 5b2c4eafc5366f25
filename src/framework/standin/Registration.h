// Registration of the stand-in's classes, one function per part of the framework.
#pragma once

namespace Vexa::StandIn::detail {

void RegisterServices();
void RegisterLogging();
// The framework's static classes, one function each.
void RegisterDispatcher();
void RegisterEventBus();
void RegisterPlayer();
void RegisterAppContext();
void RegisterModules();
void RegisterLocalization();
void RegisterApplicationData();
void RegisterLoggingManager();
void RegisterModels();
void RegisterUI();
void RegisterPlayback();
// The terminal words by which a person makes the framework call the program's playback client and
// diagnostics window.
void RegisterPlaybackWords();
// The terminal words by which a person moves, resizes, maximises and switches the main window.
void RegisterWindowWords();

}  // namespace Vexa::StandIn::detail
