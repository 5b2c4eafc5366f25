// The machine profile's sections for the current user ("user": the SID the process token names, or the
// Win32 error its query fails with) and the program-data folder ("programData": the Win32 error its
// query fails with). Overlay semantics as everywhere: a section lists only what differs.
#include <string>

#include "platform/profile/MachineProfile.h"
#include "platform/security/Sid.h"

namespace pal {

void ReadAccountSections(const ProfileReader& root, Machine& m) {
  if (root.Has("user")) {
    const auto user = root.Child("user");
    user.OnlyKeys({"sid", "queryError"});
    if (user.Has("sid")) {
      const auto sid = user.Child("sid");
      std::wstring text = sid.AsString();
      if (!IsSidText(text))
        sid.Fail("a SID in its text form, such as \"S-1-5-21-1004336348-1177238915-682003330-1001\"");
      m.user.sid = std::move(text);
    }
    m.user.queryError = user.UInt32("queryError", m.user.queryError);
  }
  if (root.Has("programData")) {
    const auto programData = root.Child("programData");
    programData.OnlyKeys({"queryError"});
    m.programDataFailure.reset();
    if (const DWORD error = programData.UInt32("queryError", 0); error != ERROR_SUCCESS)
      m.programDataFailure = HRESULT_FROM_WIN32(error);
  }
}

}  // namespace pal
