/*
 * Maps result codes to text, carries a code and its text in HResultError, keeps a per-thread
 * last-error slot, and throws through helpers that log the failure first. ThrowLastError and
 * friends turn Win32 codes into HRESULTs with HRESULT_FROM_WIN32 and pass them to ThrowHr, which
 * goes on to ThrowHrMsg. Inside a catch block, CaughtHr and CaughtMessage rethrow the active
 * exception to learn its code and message.
 */
#include "platform/runtime/Errors.h"

#include <fmt/format.h>

#include <new>

#include "platform/runtime/FailureLog.h"
#include "platform/runtime/Text.h"

namespace pal {
namespace {
// Each thread has its own slot. A thread that never called SetLastError reads ERROR_SUCCESS.
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

// Known codes come from a fixed table. Any other code prints as eight hex digits through the
// unsigned cast, so MakeHr(0x8007001F) gives "Error 0x8007001F" rather than a negative decimal.
std::wstring MessageForHr(HRESULT hr) {
  switch (hr) {
    case S_OK: return L"The operation completed successfully.";
    case E_NOTIMPL: return L"Not implemented";
    case E_NOINTERFACE: return L"No such interface supported";
    case E_POINTER: return L"Invalid pointer";
    case E_ABORT: return L"Operation aborted";
    case E_FAIL: return L"Unspecified error";
    case E_UNEXPECTED: return L"Catastrophic failure";
    case E_ACCESSDENIED: return L"Access is denied.";
    case E_HANDLE: return L"The handle is invalid.";
    case E_OUTOFMEMORY: return L"Not enough memory resources are available to complete this operation.";
    case E_INVALIDARG: return L"The parameter is incorrect.";
    case E_BOUNDS: return L"The operation attempted to access data outside the valid range";
    case E_ILLEGAL_METHOD_CALL: return L"A method was called at an unexpected time.";
    case RO_E_CLOSED: return L"The object has been closed.";
    case REGDB_E_CLASSNOTREG: return L"Class not registered";
    case CLASS_E_CLASSNOTAVAILABLE: return L"ClassFactory cannot supply requested class";
    case RPC_E_WRONG_THREAD: return L"The application called an interface that was marshalled for a different thread.";
    case TYPE_E_ELEMENTNOTFOUND: return L"Element not found.";
    // HRESULT_FROM_WIN32 is constexpr, so these mapped codes can be case labels. Two labels with
    // the same value would not compile.
    case HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND): return L"The system cannot find the file specified.";
    case HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER): return L"The data area passed to a system call is too small.";
    case HRESULT_FROM_WIN32(ERROR_NOT_FOUND): return L"Element not found.";
    case HRESULT_FROM_WIN32(ERROR_CANCELLED): return L"The operation was canceled by the user.";
    case HRESULT_FROM_WIN32(ERROR_NO_TASK_QUEUE): return L"No task queue exists for the current thread.";
    case HRESULT_FROM_WIN32(ERROR_TIMEOUT): return L"This operation returned because the timeout period expired.";
    case HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND): return L"The specified module could not be found.";
    default: return FromUtf8(fmt::format("Error 0x{:08X}", static_cast<std::uint32_t>(hr)));
  }
}

HResultError::HResultError(HRESULT code) : HResultError(code, MessageForHr(code)) {}

// what_ is built once here, as in "0x80004005 Unspecified error", so what() can hand out a stable
// pointer without allocating in a noexcept call.
HResultError::HResultError(HRESULT code, std::wstring message)
    : code_(code),
      message_(std::move(message)),
      what_(fmt::format("0x{:08X} {}", static_cast<std::uint32_t>(code), ToUtf8(message_))) {}

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD code) { t_lastError = code; }

// With an empty message, ThrowHrMsg puts the code's table text in the exception.
void ThrowHr(HRESULT hr, pal::SourceLocation where) { ThrowHrMsg(hr, {}, where); }

// The failure is logged before the throw, so it is recorded even when a caller catches and
// swallows it. The log gets the caller's message, possibly empty, while the exception always
// carries text.
void ThrowHrMsg(HRESULT hr, std::wstring_view message, pal::SourceLocation where) {
  LogFailure(hr, message, where);
  throw HResultError(hr, message.empty() ? MessageForHr(hr) : std::wstring(message));
}

// Only negative codes throw, so S_FALSE passes like S_OK.
void ThrowIfFailed(HRESULT hr, pal::SourceLocation where) {
  if (FAILED(hr)) ThrowHr(hr, where);
}

void ThrowLastError(pal::SourceLocation where) {
  const DWORD code = GetLastError();
  // A last error of 0 would map to S_OK, which is no failure, so E_FAIL takes its place.
  ThrowHr(code == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(code), where);
}

void ThrowLastErrorIf(bool condition, pal::SourceLocation where) {
  if (condition) ThrowLastError(where);
}

void ThrowIfWin32Error(DWORD code, pal::SourceLocation where) {
  if (code != ERROR_SUCCESS) ThrowHr(HRESULT_FROM_WIN32(code), where);
}

// A bare throw rethrows the exception being handled. Outside a catch block it calls
// std::terminate.
HRESULT CaughtHr() noexcept {
  try {
    throw;
  } catch (const HResultError& e) {
    return e.code();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

std::wstring CaughtMessage() noexcept {
  try {
    throw;
  } catch (const HResultError& e) {
    return e.message();
  } catch (const std::exception& e) {
    // The inner try turns any throw from the conversion into an empty message, so the function
    // stays noexcept.
    try {
      return FromUtf8(e.what());
    } catch (...) {
      return {};
    }
  } catch (...) {
    return {};
  }
}

}  // namespace pal
