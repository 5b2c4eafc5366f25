/*
 * Works out once per process whether the process has package identity, by asking for the package's
 * full name with no buffer.
 */
#include <cstdint>
#include <string>

#include "platform/machine/Package.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/FailureLog.h"
#include "platform/runtime/InitOnce.h"
#include "shared_utils/DeploymentUtils.h"

namespace SharedUtils {

bool IsPackaged() {
  static pal::InitOnce<bool> packaged;
  return packaged.Get([] {
    std::uint32_t length = 0;
    const pal::DWORD rc = pal::GetCurrentPackageFullName(&length, nullptr);
    // A buffer that is too small means a name exists, so the process is packaged.
    if (rc == pal::ERROR_INSUFFICIENT_BUFFER) return true;
    if (rc != pal::APPMODEL_ERROR_NO_PACKAGE)
      pal::LogFailure(pal::HRESULT_FROM_WIN32(rc),
                      L"GetCurrentPackageFullName rc=" + std::to_wstring(static_cast<std::int32_t>(rc)));
    return false;
  });
}

}  // namespace SharedUtils
