// The owner of a file as the platform's security calls report it. The owner SID stands for the file's
// owner uid (uid 0 is BUILTIN\Administrators; see OwnerSidTextForUid). Groups and access lists are not
// described on this machine. Any thread.
#pragma once

#include "platform/process/Win32Types.h"
#include "platform/runtime/Errors.h"
#include "platform/security/Sid.h"

namespace pal {

enum SE_OBJECT_TYPE : int { SE_UNKNOWN_OBJECT_TYPE = 0, SE_FILE_OBJECT = 1 };
using SECURITY_INFORMATION = DWORD;
constexpr SECURITY_INFORMATION OWNER_SECURITY_INFORMATION = 0x1;
using PSECURITY_DESCRIPTOR = void*;
using PACL = void*;

// For a file handle of CreateFile2/CreateFileW and OWNER_SECURITY_INFORMATION: ERROR_SUCCESS, *owner
// pointing into *securityDescriptor, one allocation that the caller releases with LocalFree. Any other
// object or information: ERROR_INVALID_PARAMETER; a handle that is no open file: ERROR_INVALID_HANDLE.
DWORD GetSecurityInfo(HANDLE handle, SE_OBJECT_TYPE objectType, SECURITY_INFORMATION securityInfo, PSID* owner,
                      PSID* group, PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* securityDescriptor);

}  // namespace pal
