// The kernel handles of this process, whatever object they stand for: each unit that hands out handles
// (named objects, files, ...) registers every handle with what closing it does, and CloseHandle closes
// any of them. Any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "platform/process/Win32Types.h"
#include "platform/runtime/Errors.h"

namespace pal {

// The value that handle-returning calls such as CreateFileW answer on failure.
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~std::uintptr_t{0});

// Registers an open handle (neither null nor INVALID_HANDLE_VALUE, not registered already); close runs
// once, when the handle is closed, outside any lock of this table.
void AddKernelHandle(HANDLE handle, std::function<void()> close);

// Closes a registered handle; the pseudo-handles of the current process and its token need no closing
// and answer TRUE. FALSE with ERROR_INVALID_HANDLE for anything else (a handle closed before included).
BOOL CloseHandle(HANDLE handle);

// Owns a handle that CloseHandle closes (null and INVALID_HANDLE_VALUE own nothing), so that it is closed
// on every path, errors included.
class unique_handle {
 public:
  unique_handle() = default;
  explicit unique_handle(HANDLE handle) : handle_(handle) {}
  unique_handle(unique_handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  unique_handle& operator=(unique_handle&& other) noexcept {
    unique_handle(std::move(other)).swap(*this);
    return *this;
  }
  ~unique_handle() {
    if (*this) CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  void swap(unique_handle& other) noexcept { std::swap(handle_, other.handle_); }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace pal
