// Result codes and the exception that carries them across runtime-class boundaries.
// The values are the platform's documented ones so that the system's code can compare against them
// exactly as it would on Windows. Thread-agnostic; the last-error slot is per thread.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include "platform/runtime/SourceLocation.h"

namespace pal {

using HRESULT = std::int32_t;
using DWORD = std::uint32_t;

constexpr HRESULT MakeHr(std::uint32_t bits) { return static_cast<HRESULT>(bits); }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeHr(0x80004001);
constexpr HRESULT E_NOINTERFACE = MakeHr(0x80004002);
constexpr HRESULT E_POINTER = MakeHr(0x80004003);
constexpr HRESULT E_ABORT = MakeHr(0x80004004);
constexpr HRESULT E_FAIL = MakeHr(0x80004005);
constexpr HRESULT E_UNEXPECTED = MakeHr(0x8000FFFF);
constexpr HRESULT E_ACCESSDENIED = MakeHr(0x80070005);
constexpr HRESULT E_HANDLE = MakeHr(0x80070006);
constexpr HRESULT E_OUTOFMEMORY = MakeHr(0x8007000E);
constexpr HRESULT E_INVALIDARG = MakeHr(0x80070057);
constexpr HRESULT E_BOUNDS = MakeHr(0x8000000B);
constexpr HRESULT E_ILLEGAL_METHOD_CALL = MakeHr(0x8000000E);
constexpr HRESULT E_ILLEGAL_DELEGATE_ASSIGNMENT = MakeHr(0x80000018);
constexpr HRESULT E_ILLEGAL_STATE_CHANGE = MakeHr(0x8000000D);
constexpr HRESULT RO_E_CLOSED = MakeHr(0x80000013);
constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHr(0x80040154);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHr(0x80040111);
constexpr HRESULT CO_E_NOTINITIALIZED = MakeHr(0x800401F0);
constexpr HRESULT RPC_E_CHANGED_MODE = MakeHr(0x80010106);
constexpr HRESULT RPC_E_WRONG_THREAD = MakeHr(0x8001010E);
constexpr HRESULT RPC_E_DISCONNECTED = MakeHr(0x80010108);
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = MakeHr(0x8002802B);

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_BAD_FORMAT = 11;
constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD ERROR_NO_TASK_QUEUE = 427;
constexpr DWORD ERROR_NOT_FOUND = 1168;
constexpr DWORD ERROR_CANCELLED = 1223;
constexpr DWORD ERROR_TIMEOUT = 1460;
constexpr DWORD ERROR_UNKNOWN_PRODUCT = 1605;
constexpr DWORD ERROR_UNKNOWN_PROPERTY = 1608;
constexpr DWORD ERROR_BAD_CONFIGURATION = 1610;
constexpr DWORD APPMODEL_ERROR_NO_PACKAGE = 15700;

// String table and module queries.
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD INFINITE = 0xFFFFFFFF;

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// The platform's mapping: codes that already look like failures pass through unchanged.
constexpr HRESULT HRESULT_FROM_WIN32(DWORD code) {
  return static_cast<HRESULT>(code) <= 0 ? static_cast<HRESULT>(code)
                                         : MakeHr((code & 0x0000FFFFu) | (7u << 16) | 0x80000000u);
}

// The canceled error of an asynchronous operation.
constexpr HRESULT HRESULT_CANCELED = HRESULT_FROM_WIN32(ERROR_CANCELLED);

// The system's own text for a code, as the platform's message table would give it.
std::wstring MessageForHr(HRESULT hr);

class HResultError : public std::exception {
 public:
  explicit HResultError(HRESULT code);
  HResultError(HRESULT code, std::wstring message);

  HRESULT code() const noexcept { return code_; }
  const std::wstring& message() const noexcept { return message_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  HRESULT code_;
  std::wstring message_;
  std::string what_;
};

// Win32-style per-thread last error.
DWORD GetLastError();
void SetLastError(DWORD code);

// Throw helpers that record the failure (with the caller's file and line) before throwing.
[[noreturn]] void ThrowHr(HRESULT hr, pal::SourceLocation where = pal::SourceLocation::current());
[[noreturn]] void ThrowHrMsg(HRESULT hr, std::wstring_view message,
                             pal::SourceLocation where = pal::SourceLocation::current());
void ThrowIfFailed(HRESULT hr, pal::SourceLocation where = pal::SourceLocation::current());
[[noreturn]] void ThrowLastError(pal::SourceLocation where = pal::SourceLocation::current());
void ThrowLastErrorIf(bool condition, pal::SourceLocation where = pal::SourceLocation::current());
void ThrowIfWin32Error(DWORD code, pal::SourceLocation where = pal::SourceLocation::current());

// The HRESULT of the exception being handled: an HResultError's code, E_OUTOFMEMORY for bad_alloc,
// E_FAIL for anything else. Call only inside a catch block.
HRESULT CaughtHr() noexcept;
// The message of the exception being handled (empty for foreign exceptions).
std::wstring CaughtMessage() noexcept;

}  // namespace pal
