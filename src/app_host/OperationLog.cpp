/*
 * Sends the host's lines to the framework's logging service under category 0. The operation's
 * error line is chosen by rethrowing the active exception into a nested try.
 */
#include "app_host/OperationLog.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <cstdint>
#include <string>

#include "framework/services/LoggingService.h"
#include "platform/runtime/Errors.h"

namespace AppCommon {

void LogInformation(const std::wstring& message) {
  Vexa::Services::LoggingService::Log(0, Vexa::Services::kLogLevelInformation, message);
}

void LogError(const std::wstring& message) {
  Vexa::Services::LoggingService::Log(0, Vexa::Services::kLogLevelError, message);
}

void LogOperationException(std::wstring_view operation) noexcept {
  // This outer try swallows errors from formatting and from LogError, which keeps the noexcept
  // promise.
  try {
    std::wstring line;
    try {
      // Rethrows the exception being handled so that the catch clauses can tell it apart. With no
      // active exception, this calls std::terminate.
      throw;
    } catch (const pal::HResultError& e) {
      line = fmt::format(L"{} -- Exception {}: {}", operation, static_cast<std::int32_t>(e.code()), e.message());
    } catch (...) {
      line = fmt::format(L"{} -- Exception", operation);
    }
    LogError(line);
  } catch (...) {
  }
}

}  // namespace AppCommon
