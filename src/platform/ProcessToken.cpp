/*
 * Answers process-token queries from the machine's token section. The only handle accepted is the
 * address of a private int, and TokenElevationType is the only information class answered.
 */
#include "platform/ProcessToken.h"

#include <cstring>

#include "platform/Machine.h"

namespace pal {
namespace {
// Only its address is used, as the current-process token handle.
int g_currentTokenPseudoHandle = 0;
}

HANDLE GetCurrentProcessToken() { return &g_currentTokenPseudoHandle; }

BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS informationClass, void* information,
                         DWORD informationLength, DWORD* returnLength) {
  if (token != GetCurrentProcessToken()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (returnLength == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);  // the platform would fault; refusing is the safe answer
    return FALSE;
  }
  const auto machine = CurrentMachine();
  switch (informationClass) {
    case TokenElevationType: {
      // A configured error makes the elevation query fail with that last error.
      if (machine->token.elevationQueryError != ERROR_SUCCESS) {
        SetLastError(machine->token.elevationQueryError);
        return FALSE;
      }
      const auto type = static_cast<TOKEN_ELEVATION_TYPE>(machine->token.elevationType);
      *returnLength = sizeof(type);
      if (information == nullptr || informationLength < sizeof(type)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
      }
      std::memcpy(information, &type, sizeof(type));
      return TRUE;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
}

}  // namespace pal
