/*
 * Registers one activation factory per runtime class under its class name; main-window activation
 * goes through Create, so each activated window gets its property entry and device setup.
 */
#include "korvo/RuntimeClasses.h"

#include "korvo/DiagnosticsWindow.h"
#include "korvo/MainWindow.h"
#include "korvo/VideoPlaybackClient.h"
#include "platform/runtime/ActivationFactory.h"

namespace Korvo {

void RegisterRuntimeClasses() {
  pal::RegisterActivationFactory(MainWindow::ClassName,
                                 pal::MakeActivationFactory([] { return pal::ObjectPtr(MainWindow::Create()); }));
  pal::RegisterActivationFactory(VideoPlaybackClient::ClassName, MakeVideoPlaybackClientFactory());
  pal::RegisterActivationFactory(DiagnosticsWindow::ClassName, MakeDiagnosticsWindowExport());
}

}  // namespace Korvo
