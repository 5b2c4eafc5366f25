// Ownership of memory that a platform call allocated for its caller and LocalFree releases (such as
// CommandLineToArgvW's array), so that it is released on every path, errors included.
#pragma once

#include <memory>

#include "platform/process/CommandLine.h"

namespace pal {

struct LocalFreeDeleter {
  void operator()(void* memory) const { LocalFree(memory); }
};

template <typename T>
using unique_hlocal_ptr = std::unique_ptr<T, LocalFreeDeleter>;

}  // namespace pal
