// The program-data known folder: under the data root, unless the machine makes its query fail.
#include <gtest/gtest.h>

#include <string>

#include "platform/profile/MachineProfile.h"
#include "platform/win32/KnownFolders.h"
#include "support/TempDataRoot.h"

using namespace pal;

// Under the temporary data root, ProgramData resolves to root/ProgramData, and the caller frees
// the path with CoTaskMemFree. An unknown folder GUID gives file-not-found.
TEST(ProgramDataFolder, IsUnderTheDataRootUnlessTheMachineMakesItFail) {
  testing_support::TempDataRoot root;
  wchar_t* path = nullptr;
  ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &path), S_OK);
  EXPECT_EQ(std::wstring(path), (root.Path() / "ProgramData").wstring());
  CoTaskMemFree(path);
  EXPECT_EQ(SHGetKnownFolderPath(GUID{1, 2, 3, {}}, 0, nullptr, &path), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));

  // The profile's queryError makes the query fail with E_ACCESSDENIED and leaves path null.
  Machine m =
      ParseMachineProfile(R"({"programData": {"queryError": 5}, "user": {"sid": "S-1-5-21-1-1002"}})", "test.json", {});
  EXPECT_EQ(m.user.sid, L"S-1-5-21-1-1002");
  ScopedMachine machine(m);
  EXPECT_EQ(SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &path), E_ACCESSDENIED);
  EXPECT_EQ(path, nullptr);
}
