// The program entry of the shell: the gates that decide whether this process may run, whether it
// becomes the one running instance or hands its activation to the instance that already runs, and the
// start of the application. Runs on the main thread; the redirect runs on a thread-pool thread.
#pragma once

#include <atomic>
#include <memory>

#include "app_host/InstanceKey.h"
#include "platform/async/Async.h"
#include "platform/instance/ActivationArguments.h"
#include "platform/instance/AppInstance.h"
#include "platform/process/Module.h"

// Returns 0 after the application has exited; every other end of the process is a direct ExitProcess:
// 1 for the refusals, 0 once the running instance has taken the activation or has not answered within
// 10 seconds (the activation is then lost). An activation that the running instance did not take (it is
// closing, it went before it answered, it could not be reached) goes back to the key: it is handed to
// whoever owns the key then, or this process starts as the owner with it. When neither can be done
// within 30 seconds, the process ends with 1 and one line that says why. Errors of the platform calls
// it does not handle escape.
int wWinMain(pal::HINSTANCE instance, pal::HINSTANCE previousInstance, wchar_t* commandLine, int showCommand);

namespace AppCommon {

// Moves to the thread pool, hands the arguments to the key's owner and waits there for the owner's
// receipt, then stores the outcome (S_OK or the failure's code) and signals the event. Returns to its
// caller once it has queued itself.
pal::fire_and_forget RedirectActivation(std::shared_ptr<pal::AppInstance> keyInstance,
                                        std::shared_ptr<pal::AppActivationArguments> arguments,
                                        std::shared_ptr<pal::Win32Event> redirectDone,
                                        std::shared_ptr<std::atomic<pal::HRESULT>> redirectResult);

// Blocks until the event is signalled or 10,000 ms have passed on the process clock.
void WaitForRedirect(std::shared_ptr<pal::Win32Event> redirectDone);

}  // namespace AppCommon
