/*
 * Each alert awaits the shared warning dialog with its own dialog description, completing when it
 * closes.
 */
#include "app_host/AlertDialogs.h"

#include "app_host/WarningDialog.h"

namespace AppCommon {

pal::IAsyncAction ShowAgentAlertAsync() { co_await ShowWarningDialogAsync(kAgentAlertDialog); }

pal::IAsyncAction ShowApplicationLoadErrorAsync() { co_await ShowWarningDialogAsync(kApplicationLoadErrorDialog); }

}  // namespace AppCommon
