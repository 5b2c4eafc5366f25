// The module loader: a library fails to load only when the machine says so.
#include <gtest/gtest.h>

#include "platform/machine/Machine.h"
#include "platform/process/Loader.h"

using namespace pal;

TEST(Loader, ALibraryFailsOnlyWhenTheMachineSaysSo) {
  Machine m = DefaultMachine();
  m.libraryLoadErrors = {{L"Microsoft.WindowsAppRuntime.dll", ERROR_MOD_NOT_FOUND}};
  ScopedMachine scoped(m);
  EXPECT_EQ(LoadLibraryW(L"microsoft.windowsappruntime.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_NE(LoadLibraryW(L"other.dll"), nullptr);
}
