/*
 * Tests for the module calls, answered from the described machine. stringTable feeds LoadStringW,
 * and moduleFileName feeds GetModuleFileNameW. Without moduleFileName, the real executable's path
 * is given. Both calls take either a null handle or GetModuleHandleW(nullptr) for the program
 * itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/machine/Machine.h"
#include "platform/process/Module.h"
#include "platform/process/PathCch.h"  // MAX_PATH

using namespace pal;

namespace {

// Entry 7 holds 300 characters, more than the 256-slot buffer below, so truncation can be checked.
Machine WithStrings() {
  Machine m;
  m.stringTable[102] = L"Korvo";
  m.stringTable[7] = std::wstring(300, L'k');
  m.moduleFileName = L"C:\\Program Files\\WindowsApps\\Korvo\\Korvo.exe";
  return m;
}

}  // namespace

TEST(Module, LoadStringCopiesAtMostBufferMaxMinusOneAndTerminates) {
  ScopedMachine machine(WithStrings());
  const HINSTANCE self = GetModuleHandleW(nullptr);
  ASSERT_NE(self, nullptr);

  wchar_t buffer[256];
  EXPECT_EQ(LoadStringW(self, 102, buffer, 256), 5);
  EXPECT_EQ(std::wstring(buffer), L"Korvo");

  // The 300 characters are cut to 255, which leaves the last slot for the terminator. In the same
  // way, a 3-slot buffer gets "Ko".
  EXPECT_EQ(LoadStringW(self, 7, buffer, 256), 255);
  EXPECT_EQ(std::wstring(buffer), std::wstring(255, L'k'));

  wchar_t tiny[3];
  EXPECT_EQ(LoadStringW(self, 102, tiny, 3), 2);
  EXPECT_EQ(std::wstring(tiny), L"Ko");
}

TEST(Module, LoadStringPointerFormGivesTheResourceAndItsLength) {
  ScopedMachine machine(WithStrings());
  const wchar_t* text = nullptr;
  // A bufferMax of zero makes the call store a pointer to the resource text in place of a copy.
  // The text is read by length, since it is not shown to be terminated.
  const int length = LoadStringW(GetModuleHandleW(nullptr), 102, reinterpret_cast<wchar_t*>(&text), 0);
  ASSERT_EQ(length, 5);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::wstring(text, 5), L"Korvo");
}

TEST(Module, LoadStringOfAMissingEntryAnswersZeroWithALastError) {
  ScopedMachine machine(WithStrings());
  wchar_t buffer[16] = {L'x'};
  SetLastError(ERROR_SUCCESS);
  // A missing id answers 0, sets ERROR_RESOURCE_NAME_NOT_FOUND and empties the buffer.
  EXPECT_EQ(LoadStringW(nullptr, 103, buffer, 16), 0);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(buffer[0], L'\0');
  // A null buffer with a nonzero size is ERROR_INVALID_PARAMETER.
  EXPECT_EQ(LoadStringW(nullptr, 102, nullptr, 16), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Module, FileNameIsCutAndTerminatedWhenTheBufferIsShort) {
  ScopedMachine machine(WithStrings());
  wchar_t buffer[MAX_PATH];
  const std::wstring full = L"C:\\Program Files\\WindowsApps\\Korvo\\Korvo.exe";
  // When the name fits, the count excludes the terminator.
  EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, MAX_PATH), full.size());
  EXPECT_EQ(std::wstring(buffer), full);

  wchar_t shortBuffer[8];
  // When the name does not fit, 7 characters plus a terminator are written. The call returns the
  // buffer size, 8, and sets ERROR_INSUFFICIENT_BUFFER.
  EXPECT_EQ(GetModuleFileNameW(GetModuleHandleW(nullptr), shortBuffer, 8), 8u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::wstring(shortBuffer), L"C:\\Prog");

  // An address that is no module's handle answers 0 with ERROR_MOD_NOT_FOUND.
  EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(buffer), buffer, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(Module, WithoutADescribedFileTheRealExecutableStandsIn) {
  ScopedMachine machine(Machine{});
  wchar_t buffer[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, buffer, MAX_PATH), 0u);
  EXPECT_NE(std::wstring(buffer).find(L"platform_tests"), std::wstring::npos);
}
