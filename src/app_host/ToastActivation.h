// A toast notification that activated the program: its argument text "action=<action><one character>
// dict=<JSON object>" is checked, logged, and handed to the framework's notification service with the
// toast's kind and the dict text unchanged. Runs on its caller's thread up to the service's await.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/services/ServiceProvider.h"
#include "platform/async/Async.h"

namespace AppCommon {

// Completes at once, after one error line, for a text or dict that does not have the accepted shape;
// otherwise when the notification service has handled the notification. An error of the service (or
// of the service container) ends the action with that error.
pal::IAsyncAction HandleToastActivationAsync(std::wstring argument,
                                             std::shared_ptr<Vexa::Services::ServiceProvider> serviceProvider);

// The notification kind of a "toastKind" number: truncated toward zero to 64 bits, of which the low 32
// are the kind (3.9 gives 3, -1 gives 4294967295); a number outside the 64-bit range gives 0.
std::uint32_t ToastKindFromNumber(double number);

}  // namespace AppCommon
