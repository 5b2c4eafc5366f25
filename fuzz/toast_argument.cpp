// A toast's argument text through the whole handler with the stand-in framework: it is rejected or
// reaches the notification service, and never faults. A dict the JSON object model accepts must also
// come back unchanged from its own compact text.
#include <cstddef>
#include <cstdint>

#include "FuzzText.h"
#include "app_host/ToastActivation.h"
#include "framework/services/ServiceProvider.h"
#include "platform/runtime/Json.h"

namespace {
std::shared_ptr<Vexa::Services::ServiceProvider> g_container;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetUpQuietFramework();
  g_container = Vexa::Services::ServiceProvider::Create();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::wstring text = fuzz::Utf16Units(data, size);
  AppCommon::HandleToastActivationAsync(text, g_container).get();

  const auto marker = text.find(L"dict=");
  if (marker == std::wstring::npos) return 0;
  pal::JsonObjectPtr parsed;
  if (!pal::JsonObject::TryParse(text.substr(marker + 5), parsed)) return 0;
  const std::wstring compact = parsed->Stringify();
  pal::JsonObjectPtr again;
  if (!pal::JsonObject::TryParse(compact, again) || again->Stringify() != compact) __builtin_trap();
  return 0;
}
