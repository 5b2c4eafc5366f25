// What a machine holds for the platform probes: registry values, installer products and the windows of
// other programs. Plain data, part of the Machine description; the probes read it, never change it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/Errors.h"

namespace pal {

// Registry value types, as the platform numbers them.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

// Registry names compare ignoring letter case, as the platform's registry does.
struct RegistryNameLess {
  using is_transparent = void;
  bool operator()(std::wstring_view a, std::wstring_view b) const;
};

struct RegistryValueData {
  DWORD type = REG_NONE;
  std::wstring text;                  // REG_SZ
  std::vector<std::wstring> strings;  // REG_MULTI_SZ
  std::uint64_t number = 0;           // REG_DWORD, REG_QWORD
  std::vector<std::uint8_t> bytes;    // REG_BINARY, REG_NONE
};

// The values of one key, by value name.
using RegistryKeyValues = std::map<std::wstring, RegistryValueData, RegistryNameLess>;

struct InstallerProductDescription {
  std::wstring productCode;                         // braced GUID
  std::wstring upgradeCode;                         // braced GUID
  std::map<std::wstring, std::wstring> properties;  // product information by property name ("VersionString")
};

// A top-level window of another program.
struct WindowDescription {
  std::uint64_t handle = 0;
  DWORD threadId = 0;
  DWORD processId = 0;
  bool visible = true;
  bool minimized = false;
};

// Thread ids of other programs' windows lie above every thread id this system can hand out, so that
// they never meet a thread of this process.
constexpr DWORD kMinOtherProgramThreadId = 4194305;

}  // namespace pal
