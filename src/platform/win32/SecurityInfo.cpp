/*
 * Answers the owner of an open file handle as a SID: the handle's descriptor is stat'ed, and its
 * owner uid becomes SID text and then a SID that also serves as the whole security descriptor.
 */
#include "platform/win32/SecurityInfo.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/process/CommandLine.h"
#include "platform/win32/Files.h"

namespace pal {

DWORD GetSecurityInfo(HANDLE handle, SE_OBJECT_TYPE objectType, SECURITY_INFORMATION securityInfo, PSID* owner,
                      PSID* group, PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* securityDescriptor) {
  // Only the owner of a file object can be asked for; any other request is refused before any
  // output is touched.
  if (objectType != SE_FILE_OBJECT || securityInfo != OWNER_SECURITY_INFORMATION || owner == nullptr ||
      securityDescriptor == nullptr)
    return ERROR_INVALID_PARAMETER;
  // Every output is cleared before the handle is examined, so each later failure leaves nulls
  // rather than stale pointers.
  if (group != nullptr) *group = nullptr;
  if (dacl != nullptr) *dacl = nullptr;
  if (sacl != nullptr) *sacl = nullptr;
  *owner = nullptr;
  *securityDescriptor = nullptr;
  const int fd = FileDescriptorOf(handle);
  if (fd < 0) return ERROR_INVALID_HANDLE;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Win32ErrorFromErrno(errno);
  // The descriptor is the owner SID alone here: one allocation that LocalFree releases.
  PSID sid = nullptr;
  // A failed conversion answers the thread's last error, with both outputs still null.
  if (!ConvertStringSidToSidW(OwnerSidTextForUid(st.st_uid).c_str(), &sid)) return GetLastError();
  *owner = sid;
  *securityDescriptor = sid;
  return ERROR_SUCCESS;
}

}  // namespace pal
