// The host's lines through the framework's logging service: a line at information or error level, and
// the line for an error that an operation catches and goes on from. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace AppCommon {

// One line at the framework's information or error level, for the host's category. An error of the
// logging service reaches the caller.
void LogInformation(const std::wstring& message);
void LogError(const std::wstring& message);

// Logs the exception being handled as "<operation> -- Exception <HRESULT in signed decimal>: <message>",
// or as "<operation> -- Exception", with no code, for an error that carries no HRESULT. Never throws: a
// failing logging service loses the line. Call only inside a catch block.
void LogOperationException(std::wstring_view operation) noexcept;

}  // namespace AppCommon
