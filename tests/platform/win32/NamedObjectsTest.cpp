// Named kernel objects: a mutex answers who holds its name (this process, another program, another
// user), and one of this process lives until its last handle closes.
#include <gtest/gtest.h>

#include <string>

#include "platform/machine/Machine.h"
#include "platform/win32/NamedObjects.h"

using namespace pal;

namespace named_objects_test {

// The one mutex name used by the cases.
constexpr wchar_t kName[] = L"Grellow-{A47F1C2E-8D35-4B96-9E0A-3C5B7D21F864}";

// Builds DefaultMachine plus one named object. denied marks an object that this process may not
// open.
Machine WithObject(std::wstring name, NamedObjectType type, bool denied) {
  Machine m = DefaultMachine();
  m.namedObjects.push_back({std::move(name), type, denied});
  return m;
}

}  // namespace named_objects_test

using namespace named_objects_test;

TEST(NamedObjects, CreateMutexAnswersWhoHoldsTheName) {
  const struct {
    const char* what;
    Machine machine;
    const wchar_t* name;
    bool handle;
    DWORD lastError;
  } cases[] = {
      {"nobody holds it", DefaultMachine(), kName, true, ERROR_SUCCESS},
      {"another program's mutex", WithObject(kName, NamedObjectType::Mutex, false), kName, true, ERROR_ALREADY_EXISTS},
      {"the session prefix names the same", WithObject(std::wstring(L"Local\\") + kName, NamedObjectType::Mutex, false),
       kName, true, ERROR_ALREADY_EXISTS},
      {"another user's mutex", WithObject(kName, NamedObjectType::Mutex, true), kName, false, ERROR_ACCESS_DENIED},
      {"an event of that name", WithObject(kName, NamedObjectType::Event, false), kName, false, ERROR_INVALID_HANDLE},
      {"the global namespace is another", WithObject(std::wstring(L"Global\\") + kName, NamedObjectType::Mutex, false),
       kName, true, ERROR_SUCCESS},
      {"names are case-sensitive",
       WithObject(L"grellow-{a47f1c2e-8d35-4b96-9e0a-3c5b7d21f864}", NamedObjectType::Mutex, false), kName, true,
       ERROR_SUCCESS},
      {"an unnamed mutex", WithObject(kName, NamedObjectType::Mutex, true), nullptr, true, ERROR_SUCCESS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedMachine scoped(c.machine);
    // The call must set the last error itself, so a stale value cannot pass for ERROR_SUCCESS.
    SetLastError(12345);
    HANDLE h = CreateMutexW(nullptr, FALSE, c.name);
    EXPECT_EQ(GetLastError(), c.lastError);
    EXPECT_EQ(h != nullptr, c.handle);
    if (h != nullptr) {
      // Each handle is closed so the next case starts without it.
      EXPECT_TRUE(CloseHandle(h));
    }
  }
}

TEST(NamedObjects, AMutexOfThisProcessExistsUntilItsLastHandleCloses) {
  HANDLE first = CreateMutexW(nullptr, TRUE, L"Local\\korvo-test");
  ASSERT_NE(first, nullptr);
  HANDLE second = CreateMutexW(nullptr, FALSE, L"korvo-test");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(CloseHandle(first));
  EXPECT_TRUE(CloseHandle(second));
  EXPECT_FALSE(CloseHandle(second));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // After both handles are closed, creating the mutex again reports ERROR_SUCCESS, so the name was
  // released.
  HANDLE again = CreateMutexW(nullptr, FALSE, L"korvo-test");
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_TRUE(CloseHandle(again));
}
