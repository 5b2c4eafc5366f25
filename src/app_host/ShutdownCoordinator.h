// The quit guard of the main window: while the framework reports blocking activities (an import, a disc
// burn, a cloud upload, a copy) or running downloads, closing the main window is cancelled and the user
// is asked, once per activity and once for the downloads, whether to quit anyway. When every question
// is answered with Quit, the window is closed again and the guard is asked afresh.
// The application creates one at launch and keeps it; everything runs on the UI thread.
#pragma once

#include <memory>

#include "framework/services/ActivityService.h"
#include "framework/services/DialogService.h"
#include "framework/services/ServiceProvider.h"
#include "framework/ui/IWindow.h"
#include "platform/async/Async.h"
#include "platform/runtime/Inspectable.h"

namespace AppCommon {

class ShutdownCoordinator final : public pal::IInspectable, public std::enable_shared_from_this<ShutdownCoordinator> {
 public:
  // Throws when the container cannot give its activity service or its dialog service.
  ShutdownCoordinator(std::shared_ptr<Vexa::UI::Controls::IWindow> ownerWindow,
                      const std::shared_ptr<Vexa::Services::ServiceProvider>& serviceProvider);

  // Whether a close of the main window must be cancelled and confirmed first.
  bool IsQuitBlocked();

  // Asks the questions and closes the owner window when all were answered with Quit. Returns to the
  // caller at its first question. Hold the coordinator in a shared_ptr before calling it.
  pal::fire_and_forget RequestQuit();

  // True when the user chose Quit.
  pal::IAsyncOperation<bool> ConfirmQuitForActivityAsync(std::shared_ptr<Vexa::Services::BlockingActivity> activity);
  pal::IAsyncOperation<bool> ConfirmQuitForDownloadsAsync();

 private:
  // Declared in this order; destruction releases them in reverse (dialog service, window, activities).
  std::shared_ptr<Vexa::Services::IActivityService> activityService;
  bool quitConfirmed = false;
  std::shared_ptr<Vexa::UI::Controls::IWindow> ownerWindow;
  std::shared_ptr<Vexa::Services::IDialogService> dialogService;
};

}  // namespace AppCommon
