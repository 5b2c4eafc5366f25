/*
 * Answers token queries for the current process from the machine description. Only the
 * pseudo-handle that GetCurrentProcessToken returns is accepted. The elevation type comes from the
 * machine's token record and the user from its user record. Each successful size computation sets
 * *returnLength before the buffer is checked, so a caller can ask with a null buffer and retry
 * with the size it learns.
 */
#include "platform/security/ProcessToken.h"

#include <cstring>

#include "platform/machine/Machine.h"
#include "platform/security/Sid.h"

namespace pal {
namespace {
// Only the address of this variable matters: it gives a handle value that is distinct from any
// other.
int g_currentTokenPseudoHandle = 0;

// The structure, then the SID's bytes right behind it, as the platform lays the answer out.
BOOL WriteTokenUser(const Machine& machine, void* information, DWORD informationLength, DWORD* returnLength) {
  if (machine.user.queryError != ERROR_SUCCESS) {
    SetLastError(machine.user.queryError);
    return FALSE;
  }
  PSID sid = nullptr;
  // On failure, the last error that ConvertStringSidToSidW set is left in place.
  if (!ConvertStringSidToSidW(machine.user.sid.c_str(), &sid)) return FALSE;
  const DWORD sidLength = GetLengthSid(sid);
  const DWORD needed = static_cast<DWORD>(sizeof(TOKEN_USER)) + sidLength;
  *returnLength = needed;
  if (information == nullptr || informationLength < needed) {
    FreeSid(sid);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto* bytes = static_cast<unsigned char*>(information);
  std::memcpy(bytes + sizeof(TOKEN_USER), sid, sidLength);
  // The pointer addresses the SID copy inside the caller's buffer, so the answer stays usable as
  // long as that buffer does. The structure is built aside and copied in with memcpy, and
  // Attributes is 0.
  const TOKEN_USER user{{bytes + sizeof(TOKEN_USER), 0}};
  std::memcpy(bytes, &user, sizeof(user));
  FreeSid(sid);
  return TRUE;
}
}  // namespace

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
    case TokenUser: return WriteTokenUser(*machine, information, informationLength, returnLength);
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }
}

}  // namespace pal
