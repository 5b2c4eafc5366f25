// Preference options on the command line: each recognised option writes into the package's local
// settings (or, for extra entries, configures what its handler serves). The table is the built-in
// options followed by the program's extra entries, which static initialisation appends and nothing
// changes afterwards. A parse runs on the thread of its caller: the UI thread at launch, the activation
// thread for a redirected launch.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace AppCommon {

// (the split arguments, the index of the first argument after the option, how many follow it) ->
// how many of them the option consumed, or a negative number to stop the parse.
using CommandLineOptionHandler =
    std::function<std::int32_t(const wchar_t* const* argv, std::int32_t first, std::int32_t count)>;

struct CommandLineOption {
  std::wstring name;  // without a prefix character; matched ignoring case
  CommandLineOptionHandler handler;
};

// The program's own entries, after the built-in ones. Appended to during static initialisation only.
std::vector<CommandLineOption>& ExtraCommandLineOptions();

// Applies every recognised option of commandLine in order (its first element is the program). True
// when at least one argument named an option, also when that option then failed. An empty argument
// among the candidates ends the parse with std::out_of_range; a failing store throws its HRESULT.
// Unrecognised arguments and too few arguments for an option are reported on the debugger output.
bool ParseCommandLineForPrefs(std::wstring_view commandLine);

// The three "SetPref" options: stores the text after the key, boxed by type (Boolean true only for
// exactly "1", Int32 by _wtoi, String as it is), under the key. 2, or -1 with too few arguments.
enum class PrefValueType : std::int32_t { Int32 = 4, Boolean = 11, String = 12 };
std::int32_t SetPrefValue(PrefValueType type, const wchar_t* const* argv, std::int32_t first, std::int32_t count);

}  // namespace AppCommon
