// The current process token as the machine describes it: its elevation type, which the program entry
// asks before anything else, and its user (TokenUser). Thread-agnostic; failures set the thread's last error.
#pragma once

#include "platform/process/Win32Types.h"
#include "platform/runtime/Errors.h"

namespace pal {

enum TOKEN_INFORMATION_CLASS : int { TokenUser = 1, TokenElevationType = 18, TokenElevation = 20 };

enum TOKEN_ELEVATION_TYPE : int {
  TokenElevationTypeDefault = 1,
  TokenElevationTypeFull = 2,
  TokenElevationTypeLimited = 3,
};

// TokenUser's answer: the user's SID, whose bytes follow the structure in the same buffer.
struct SID_AND_ATTRIBUTES {
  void* Sid;
  DWORD Attributes;
};
struct TOKEN_USER {
  SID_AND_ATTRIBUTES User;
};

// The pseudo-handle of the current process's token.
HANDLE GetCurrentProcessToken();

// Answers TRUE and writes the information when the class is supported and the buffer large enough;
// otherwise FALSE with the last error (ERROR_INSUFFICIENT_BUFFER with *returnLength set, ERROR_INVALID_HANDLE,
// ERROR_INVALID_PARAMETER, or the failure the machine describes).
BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS informationClass, void* information,
                         DWORD informationLength, DWORD* returnLength);

}  // namespace pal
