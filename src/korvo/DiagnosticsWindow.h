// The diagnostics window, static runtime class "Korvo.DiagnosticsWindow": code outside the program (the
// framework) opens and closes one process-wide window through it, whose content is the controls
// library's diagnostics display bound to a data object of the caller. The class has no instances; its
// factory is made once per process and shared through CoreApplication.Properties under the class name.
// Show and Close are for the UI thread (where the platform makes windows); they take no lock and switch
// no thread. Show refuses a thread without a dispatcher queue with RPC_E_WRONG_THREAD before touching
// anything; so does Close when there is a window to close (without one it does nothing on any thread).
#pragma once

#include <memory>

#include "framework/KorvoClasses.h"

namespace Korvo {

class DiagnosticsWindow {
 public:
  static constexpr const wchar_t* ClassName = kDiagnosticsWindowClassName;
  DiagnosticsWindow() = delete;

  // The class's shared factory: found in CoreApplication.Properties, or made and inserted there (under a
  // lock, only while the entry is still absent).
  static std::shared_ptr<IDiagnosticsWindowStatics> Statics();

  // Opens the window, or re-activates the one already recorded (without applying data to it).
  static void Show(pal::ObjectPtr data) { Statics()->Show(std::move(data)); }
  // Closes the recorded window and forgets it; nothing without one.
  static void Close() { Statics()->Close(); }
};

// The class's activation-factory export: it answers for the shared factory.
std::shared_ptr<pal::IActivationFactory> MakeDiagnosticsWindowExport();

}  // namespace Korvo
