// The program's one extra command-line option, "-logging <argument>": it passes the argument on to the
// framework's logging manager. Registered before the entry runs; handled on the thread of the parse.
#pragma once

#include <cstdint>

namespace Korvo {

// The option's handler: 1 when it took the argument after the option, 0 when it took none (the parser
// then reads that argument as a candidate option). Never stops the parse.
std::int32_t HandleLoggingOption(const wchar_t* const* argv, std::int32_t first, std::int32_t count);

// Appends the "logging" entry to the extra command-line options; only the first call does. The
// program's static start-up calls it, so every parse (at launch or for a redirected launch) sees it.
void RegisterLoggingOption();

}  // namespace Korvo
