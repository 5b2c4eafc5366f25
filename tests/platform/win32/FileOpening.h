// Opening a real file as the program does, for the tests of file handles and of the safe replacement that
// holds the file while it writes.
#pragma once

#include <filesystem>

#include "platform/win32/Files.h"

namespace file_opening {

inline constexpr pal::DWORD kShareAll = pal::FILE_SHARE_READ | pal::FILE_SHARE_WRITE;

inline pal::HANDLE Open(const std::filesystem::path& file, pal::DWORD access, pal::DWORD share,
                        pal::DWORD disposition = pal::OPEN_EXISTING) {
  return pal::CreateFileW(file.wstring().c_str(), access, share, nullptr, disposition, pal::FILE_ATTRIBUTE_NORMAL,
                          nullptr);
}

}  // namespace file_opening
