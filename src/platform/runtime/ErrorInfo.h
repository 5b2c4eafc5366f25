// The stand-in of the platform's error info: when an error crosses a boundary that carries only its
// HRESULT (a callback's result), its message is kept on the thread for the receiver, which then reports
// the cause rather than the bare code. Per thread; no locks.
#pragma once

#include <string>

#include "platform/runtime/Errors.h"

namespace pal {

// CaughtHr, keeping the exception's message as this thread's error info. Call only inside a catch block.
HRESULT CaughtHrWithErrorInfo() noexcept;

// The message kept for hr on this thread, handed over once; empty when none was kept for that code.
std::wstring TakeErrorInfo(HRESULT hr);

}  // namespace pal
