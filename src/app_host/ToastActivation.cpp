/*
 * Checks a toast's argument text step by step, from the prefix and the marker to the JSON and its
 * fields. The dict is parsed only to validate it and read the kind. The service receives the kind
 * with the original dict text. Malformed input ends with one logged error line, while a missing
 * service container or notification service throws instead.
 */
#include "app_host/ToastActivation.h"

#include <fmt/xchar.h>

#include "app_host/OperationLog.h"
#include "framework/services/NotificationService.h"
#include "platform/runtime/Json.h"
#include "platform/runtime/PropertyValue.h"

namespace AppCommon {
namespace {

void LogInvalid() { LogError(L"HandleToastActivationAsync: Invalid argument"); }

// The dict as a JSON object; empty when it is none, also after a parse that raised an error (logged).
pal::JsonObjectPtr ParseDict(const std::wstring& dict) {
  auto parsed = pal::JsonObject::Create();
  try {
    // After a failed parse, parsed is replaced by a fresh empty object, so the caller's size check
    // rejects it whatever TryParse left behind.
    if (!pal::JsonObject::TryParse(dict, parsed)) parsed = pal::JsonObject::Create();
  } catch (...) {
    LogOperationException(L"HandleToastActivationAsync");
    parsed = pal::JsonObject::Create();
  }
  return parsed;
}

}  // namespace

std::uint32_t ToastKindFromNumber(double number) {
  // 2^63: the first double past the signed 64-bit range; -2^63 itself is in it.
  constexpr double kLimit = 9223372036854775808.0;
  // The negated test also rejects NaN, for which both comparisons are false, and 1e19 gives 0.
  // Within range, 4294967296.0 becomes 0x100000000, whose low 32 bits give 0.
  if (!(number >= -kLimit && number < kLimit)) return 0;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(number)));
}

pal::IAsyncAction HandleToastActivationAsync(std::wstring argument,
                                             std::shared_ptr<Vexa::Services::ServiceProvider> serviceProvider) {
  if (argument.empty()) {
    LogError(L"HandleToastActivationAsync: Empty argument");
    co_return;
  }
  constexpr std::size_t kPrefixLength = 7;  // "action="
  // The first "dict=" is the split point, even when the action text itself contains one.
  const std::size_t marker = argument.find(L"dict=");
  // The marker needs one separator character between "action=" and itself.
  if (argument.rfind(L"action=", 0) != 0 || marker == std::wstring::npos || marker < kPrefixLength + 1) {
    LogInvalid();
    co_return;
  }
  // For "action=play&dict={…}", marker is 7+4+1=12, so action is substr(7, 4) "play" and dict
  // starts at 17. "action=&dict=" gives an empty action.
  const std::wstring action = argument.substr(kPrefixLength, marker - 1 - kPrefixLength);
  const std::wstring dict = argument.substr(marker + 5);

  const auto json = ParseDict(dict);
  // An empty object "{}" is rejected along with unparsable text.
  if (json->Size() == 0) {
    LogInvalid();
    co_return;
  }
  const auto identifier = json->GetNamedValue(L"toastIdentifier", nullptr);
  const auto kindValue = json->GetNamedValue(L"toastKind", nullptr);
  // The identifier need only be present, in any JSON type, while the kind must be a number.
  if (!identifier || !kindValue || kindValue->ValueType() != pal::JsonValueType::Number) {
    LogInvalid();
    co_return;
  }
  const std::uint32_t kind = ToastKindFromNumber(kindValue->GetNumber());
  LogInformation(fmt::format(L"HandleToastActivationAsync: Kind='{}', Action='{}', Dict='{}'", kind, action, dict));

  if (!serviceProvider) throw pal::HResultError(pal::E_POINTER, L"there is no service container");
  const auto service = serviceProvider->GetNotificationService();
  if (!service) throw pal::HResultError(pal::E_POINTER, L"the framework has no notification service");
  // The dict is passed boxed as the original text, not as the parsed object.
  auto notification = Vexa::Services::NotificationArgs::Create(kind, pal::PropertyValue::CreateString(dict));
  co_await service->HandleNotificationAsync(std::move(notification));
}

}  // namespace AppCommon
