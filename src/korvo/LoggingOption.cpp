/*
 * Handles the argument of the -logging option with the framework's logging manager: a folder=
 * prefix sets the output folder, a disabling form turns its switch off, an enabling form or bare
 * name is accepted without change, and anything else draws a warning and is left unconsumed.
 */
#include "korvo/LoggingOption.h"

#include <fmt/xchar.h>

#include <algorithm>
#include <iterator>
#include <string_view>

#include "app_host/CommandLineOptions.h"
#include "app_host/OperationLog.h"
#include "framework/services/TVLoggingManager.h"
#include "platform/runtime/Text.h"

namespace Korvo {
namespace {

using Vexa::Services::TVLogging::ITVLoggingManager;

constexpr wchar_t kUsage[] =
    L"Warning: Missing argument for command line option -logging <argument>\n"
    L"\tOne of:\n"
    L"\t\tfolder=<path> to set the output folder for logging\n"
    L"\t\tfileLogging:[enable|disable] to enable/disable echo to file logging\n"
    L"\t\tjson:[enable|disable] to enable/disable verbose json logging\n"
    L"\t\tValueStore:[enable|disable] to enable/disable verbose ValueStore logging\n";
// Pins the usage text's length, so any edit to the text must update this count too.
static_assert(std::size(kUsage) - 1 == 340);

struct LoggingForm {
  const wchar_t* text;
  void (ITVLoggingManager::*disable)(bool);  // null for the enabling forms, which change nothing
};

// In the order they are compared; every comparison is case-sensitive.
const LoggingForm kForms[] = {
    {L"fileLogging:enable", nullptr},
    {L"fileLogging", nullptr},
    {L"fileLogging:disable", &ITVLoggingManager::SetFileLoggingEnabled},
    {L"json:enable", nullptr},
    {L"json", nullptr},
    {L"json:disable", &ITVLoggingManager::SetVerboseJsonLoggingEnabled},
    {L"ValueStore:enable", nullptr},
    {L"ValueStore", nullptr},
    {L"ValueStore:disable", &ITVLoggingManager::SetVerboseValueStoreLoggingEnabled},
};

}  // namespace

std::int32_t HandleLoggingOption(const wchar_t* const* argv, std::int32_t first, std::int32_t count) {
  const auto manager = Vexa::Services::TVLogging::TVLoggingManager::GetLoggingManager();
  // Without a manager no argument is taken, and the parser reads the next word as an option.
  if (!manager) {
    AppCommon::LogError(L"Error: Ignoring command line option -logging because TVLogging is unavailable\n");
    return 0;
  }
  if (count < 1) {
    AppCommon::LogError(kUsage);
    return 0;
  }
  // count is at least 1 here, so argv[first] is the option's argument.
  const std::wstring_view value = argv[first];
  constexpr std::wstring_view kFolder = L"folder=";
  if (value.starts_with(kFolder)) {
    // Example: folder=logs passes "logs"; a bare folder= passes an empty path.
    manager->SetOutputFolder(std::wstring(value.substr(kFolder.size())));
    return 1;
  }
  for (const auto& form : kForms) {
    // Whole, exact match: fileLogging:Enable or json:on matches no form and falls through to the
    // warning.
    if (value != form.text) continue;
    if (form.disable != nullptr) ((*manager).*form.disable)(false);
    return 1;
  }
  AppCommon::LogError(
      fmt::format(L"Warning: Unexpected command line argument for option -logging, argument={}", value));
  return 0;
}

void RegisterLoggingOption() {
  auto& options = AppCommon::ExtraCommandLineOptions();
  // The case-sensitive name check keeps a second call from adding a duplicate entry.
  const bool present = std::any_of(options.begin(), options.end(), [](const auto& o) { return o.name == L"logging"; });
  if (!present) options.push_back({L"logging", HandleLoggingOption});
}

}  // namespace Korvo
