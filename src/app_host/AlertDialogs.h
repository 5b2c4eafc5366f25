// The two alerts that tell the user that the application cannot go on, each in a warning dialog with a
// single Quit button: the framework's services reported a problem (agent alert), or the framework gave
// no main page (load error). They only show the dialog and complete when it has closed, whichever way;
// what follows is their callers' part. Nothing is caught. The UI thread; they resume there.
#pragma once

#include "platform/async/Async.h"

namespace AppCommon {

pal::IAsyncAction ShowAgentAlertAsync();
pal::IAsyncAction ShowApplicationLoadErrorAsync();

}  // namespace AppCommon
