// The host's log line for an error that an operation catches and goes on from, written at error level
// through the framework's logging service. Any thread.
#pragma once

#include <string_view>

namespace AppCommon {

// Logs the exception being handled as "<operation> -- Exception <HRESULT in signed decimal>: <message>",
// or as "<operation> -- Exception", with no code, for an error that carries no HRESULT. Never throws: a
// failing logging service loses the line. Call only inside a catch block.
void LogOperationException(std::wstring_view operation) noexcept;

}  // namespace AppCommon
