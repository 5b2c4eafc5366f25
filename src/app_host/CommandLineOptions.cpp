/*
 * Builds the option table afresh for each parse, splits the command line, and walks its arguments:
 * each drops its first character and is matched ignoring case, and a matched handler receives the
 * arguments after it and returns how many it consumed, which the walk skips. The SetPref options
 * box their text and store it with SetSetting; UnsetPref removes through RemoveSetting.
 */
#include "app_host/CommandLineOptions.h"

#include <fmt/xchar.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "app_host/LocalSettings.h"
#include "platform/process/UniqueLocal.h"
#include "platform/runtime/FailureLog.h"
#include "platform/runtime/PropertyValue.h"
#include "platform/runtime/Text.h"
#include "platform/runtime/WideStringRuntime.h"
#include "shared_utils/SettingsHelpers.h"

namespace AppCommon {
namespace {

// Any negative count makes ParseCommandLineForPrefs return true at once.
constexpr std::int32_t kStopParse = -1;

// Reports the shortage on the debugger output and stops the parse, so no handler reads past the
// last argument.
std::int32_t TooFew(const wchar_t* text) {
  pal::OutputDebugStringW(text);
  return kStopParse;
}

// This system keeps no feature flags: the two options only take their arguments.
std::int32_t ClearFeatureFlags(const wchar_t* const*, std::int32_t, std::int32_t) { return 0; }

// Consumes three arguments and stores nothing; fewer than three stops the parse.
std::int32_t SetFeatureFlag(const wchar_t* const*, std::int32_t, std::int32_t count) {
  if (count < 3) return TooFew(L"Failed to set feature flag: too few arguments passed");
  return 3;
}

std::int32_t UnsetPref(const wchar_t* const* argv, std::int32_t first, std::int32_t count) {
  if (count < 1) return TooFew(L"Failed to unset pref: too few arguments passed");
  SharedUtils::RemoveSetting(argv[first]);
  return 1;
}

// Binds the type so the three SetPref entries share SetPrefValue.
CommandLineOptionHandler PrefSetter(PrefValueType type) {
  return [type](const wchar_t* const* argv, std::int32_t first, std::int32_t count) {
    return SetPrefValue(type, argv, first, count);
  };
}

std::vector<CommandLineOption> BuildOptionTable() {
  std::vector<CommandLineOption> table{
      {L"ClearFeatureFlags", ClearFeatureFlags},
      {L"SetFeatureFlag", SetFeatureFlag},
      {L"SetPrefBool", PrefSetter(PrefValueType::Boolean)},
      {L"SetPrefInt", PrefSetter(PrefValueType::Int32)},
      {L"SetPrefString", PrefSetter(PrefValueType::String)},
      {L"UnsetPref", UnsetPref},
  };
  // Extras come after the built-ins and matching takes the first hit, so an extra entry named like
  // a built-in is never reached.
  for (const auto& extra : ExtraCommandLineOptions()) table.push_back(extra);
  return table;
}

}  // namespace

std::vector<CommandLineOption>& ExtraCommandLineOptions() {
  // A function-local static is made on first use, so other files' static initialisers can append
  // to it whatever their order.
  static std::vector<CommandLineOption> options;
  return options;
}

std::int32_t SetPrefValue(PrefValueType type, const wchar_t* const* argv, std::int32_t first, std::int32_t count) {
  if (count < 2) return TooFew(L"Failed to set pref: too few arguments passed");
  const wchar_t* key = argv[first];
  const std::wstring_view text = argv[first + 1];
  pal::ObjectPtr value;
  switch (type) {
    // Only exactly "1" is true; "true" or "yes" store false.
    case PrefValueType::Boolean: value = pal::PropertyValue::CreateBoolean(text == L"1"); break;
    // _wtoi reads leading digits: "12abc" stores 12, and text without digits stores 0.
    case PrefValueType::Int32: value = pal::PropertyValue::CreateInt32(pal::_wtoi(text.data())); break;
    case PrefValueType::String: value = pal::PropertyValue::CreateString(std::wstring(text)); break;
  }
  SetSetting(key, value);
  return 2;
}

bool ParseCommandLineForPrefs(std::wstring_view commandLine) {
  // The platform's splitter reads a C string: the text ends at its first NUL, as the caller's would.
  const std::wstring text(pal::UpToNul(commandLine));
  int count = 0;
  const pal::unique_hlocal_ptr<wchar_t*> argv(pal::CommandLineToArgvW(text.c_str(), &count));
  // The table is copied from the extras on every parse, before the argument count is checked.
  const auto table = BuildOptionTable();
  if (!argv || count < 2) return false;

  bool recognised = false;
  // 64 bits, so that no handler's count can wrap the position.
  for (std::int64_t position = 1; position < count; ++position) {
    const std::wstring_view argument = argv.get()[position];
    // The option name follows a prefix character of any kind; an empty argument has none to drop.
    if (argument.empty()) throw std::out_of_range("an empty command-line argument has no option name");
    // The first character is dropped whatever it is, so "-SetPrefBool", "/SetPrefBool" and
    // "xSetPrefBool" all match; a one-character argument leaves an empty name.
    const wchar_t* name = argument.data() + 1;
    const CommandLineOption* match = nullptr;
    for (const auto& option : table) {
      if (pal::_wcsicmp(name, option.name.c_str()) == 0) {
        match = &option;
        break;
      }
    }
    if (match == nullptr) {
      pal::OutputDebugStringW(fmt::format(L"Warning: Unrecognized command line parameter \"{}\" ignored\n", argument));
      continue;
    }
    recognised = true;
    // Example: "prog /SetPrefInt k 5 /UnsetPref k" has count 6; at position 1, next is 2 and 4
    // remain, two are consumed, and the loop moves to position 4, where one of the one remaining
    // is consumed, ending the walk at 6.
    const auto next = static_cast<std::int32_t>(position + 1);
    const std::int32_t consumed = match->handler(argv.get(), next, count - next);
    // Stops as soon as a handler reports failure; recognised is already set, so the result is
    // true.
    if (consumed < 0) return true;
    position += consumed;
  }
  return recognised;
}

}  // namespace AppCommon
