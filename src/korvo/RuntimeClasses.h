// The program's activation-factory export: makes the program's own runtime classes activatable by name,
// as the package's registration does on the platform. Called once at process start, before the entry.
#pragma once

namespace Korvo {

// "Korvo.MainWindow" with its default constructor, "Korvo.VideoPlaybackClient" with its factory, and the
// static class "Korvo.DiagnosticsWindow".
void RegisterRuntimeClasses();

}  // namespace Korvo
