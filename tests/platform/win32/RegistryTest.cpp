/*
 * Tests RegGetValueW against a simulated registry built by MachineWithValues: one machine key with
 * a string and a DWORD, its WOW6432Node twin holding a different string, and a current-user key.
 * Each test installs that machine with ScopedMachine and checks the returned codes, the sizes
 * reported in bytes, the filtering by type and the redirection of the 32-bit view.
 */
#include <gtest/gtest.h>

#include "platform/machine/Machine.h"
#include "platform/win32/Registry.h"

using namespace pal;

namespace {

// Subkey path relative to the hive; the tests find values stored under the hive name joined with
// this path.
constexpr wchar_t kKey[] = L"SOFTWARE\\Zelvin\\Test";

Machine MachineWithValues() {
  Machine m = DefaultMachine();
  // Cleared so only the keys added here exist, which the "no such key" case relies on.
  m.registry.clear();
  RegistryValueData text{REG_SZ, L"12.13.0", {}, 0, {}};
  RegistryValueData number{REG_DWORD, L"", {}, 7, {}};
  m.registry[L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvin\\Test"] = {{L"Text", text}, {L"Number", number}};
  RegistryValueData text32{REG_SZ, L"32-bit", {}, 0, {}};
  // The same subkey under WOW6432Node holds a different text, so a read through the 32-bit view
  // can be told apart.
  m.registry[L"HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zelvin\\Test"] = {{L"Text", text32}};
  RegistryValueData user{REG_SZ, L"user", {}, 0, {}};
  m.registry[L"HKEY_CURRENT_USER\\SOFTWARE\\Zelvin\\Test"] = {{L"Text", user}};
  return m;
}

}  // namespace

TEST(Registry, ReadsAStringWithItsTerminatorInTwoByteUnits) {
  ScopedMachine machine(MachineWithValues());
  wchar_t buffer[8] = {};
  DWORD size = 16;
  DWORD type = 0;
  // The value name "text" differs in case from the stored "Text" and is still found; the buffer of
  // 8 wide characters is exactly 16 bytes.
  ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, kKey, L"text", RRF_RT_REG_SZ, &type, buffer, &size), 0);
  EXPECT_EQ(std::wstring(buffer), L"12.13.0");
  EXPECT_EQ(size, 16u);  // 7 characters and the terminator, two bytes each
  EXPECT_EQ(type, REG_SZ);
}

TEST(Registry, ResultCodes) {
  ScopedMachine machine(MachineWithValues());
  wchar_t buffer[8] = {};
  // The expected size is checked only for ERROR_MORE_DATA and success, where the call reports the
  // bytes needed or written.
  struct Case {
    const char* name;
    const wchar_t* key;
    const wchar_t* value;
    DWORD flags;
    DWORD capacity;
    LSTATUS expected;
    DWORD expectedSize;
  } cases[] = {
      {"no such key", L"SOFTWARE\\Zelvin\\None", L"Text", RRF_RT_REG_SZ, 16, ERROR_FILE_NOT_FOUND, 16},
      {"no such value", kKey, L"None", RRF_RT_REG_SZ, 16, ERROR_FILE_NOT_FOUND, 16},
      {"type not allowed", kKey, L"Number", RRF_RT_REG_SZ, 16, ERROR_UNSUPPORTED_TYPE, 16},
      {"buffer one unit short", kKey, L"Text", RRF_RT_REG_SZ, 14, ERROR_MORE_DATA, 16},
      {"no type restriction", kKey, L"Text", RRF_SUBKEY_WOW6432KEY, 16, ERROR_INVALID_PARAMETER, 16},
      {"both views", kKey, L"Text", RRF_RT_ANY | RRF_SUBKEY_WOW6432KEY | RRF_SUBKEY_WOW6464KEY, 16,
       ERROR_INVALID_PARAMETER, 16},
      {"a DWORD", kKey, L"Number", RRF_RT_REG_DWORD, 16, ERROR_SUCCESS, 4},
  };
  // A 14-byte buffer for the 16-byte text gives ERROR_MORE_DATA with size set to 16, a DWORD
  // reports 4 bytes, and flags with no RRF_RT_ type or with both views are
  // ERROR_INVALID_PARAMETER.
  for (const auto& c : cases) {
    DWORD size = c.capacity;
    EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, c.key, c.value, c.flags, nullptr, buffer, &size), c.expected) << c.name;
    if (c.expected == ERROR_MORE_DATA || c.expected == ERROR_SUCCESS) {
      EXPECT_EQ(size, c.expectedSize) << c.name;
    }
  }
}

TEST(Registry, AskingWithoutABufferAnswersPresenceAndSize) {
  ScopedMachine machine(MachineWithValues());
  // With neither a buffer nor a size pointer, the call only answers whether the value exists and
  // has an allowed type.
  EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, kKey, L"Number", RRF_RT_ANY, nullptr, nullptr, nullptr), 0);
  DWORD size = 0;
  // A size pointer without a buffer receives the bytes needed: 16 for the 7-character text.
  EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, kKey, L"Text", RRF_RT_ANY, nullptr, nullptr, &size), 0);
  EXPECT_EQ(size, 16u);
  wchar_t buffer[8];
  // A buffer without a size pointer is rejected.
  EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, kKey, L"Text", RRF_RT_ANY, nullptr, buffer, nullptr),
            static_cast<LSTATUS>(ERROR_INVALID_PARAMETER));
}

TEST(Registry, The32BitViewOfMachineSoftwareIsItsWow6432NodeAndUserKeysAreShared) {
  ScopedMachine machine(MachineWithValues());
  // Reads "Text" through the given view flag and returns a marker string on any failure, so a
  // mismatch shows in the assertion.
  auto read = [](HKEY hive, DWORD view) {
    wchar_t buffer[16] = {};
    // 16 wide characters times WideCharBytes gives the capacity in bytes.
    DWORD size = sizeof(buffer) / sizeof(buffer[0]) * WideCharBytes;
    return RegGetValueW(hive, kKey, L"Text", RRF_RT_REG_SZ | view, nullptr, buffer, &size) == 0 ? std::wstring(buffer)
                                                                                                : L"(failed)";
  };
  EXPECT_EQ(read(HKEY_LOCAL_MACHINE, 0), L"12.13.0");
  // The 32-bit view of the machine's SOFTWARE key reads from WOW6432Node.
  EXPECT_EQ(read(HKEY_LOCAL_MACHINE, RRF_SUBKEY_WOW6432KEY), L"32-bit");
  EXPECT_EQ(read(HKEY_CURRENT_USER, 0), L"user");
  // Current-user keys are not redirected: the 32-bit view sees the same value.
  EXPECT_EQ(read(HKEY_CURRENT_USER, RRF_SUBKEY_WOW6432KEY), L"user");
}
