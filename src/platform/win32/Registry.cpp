/*
 * Reads values from the machine's registry map. KeyPath turns a root, subkey and view into the map
 * key, and the value's type is checked against the restriction bits in the flags. LayOut renders
 * the data in the platform's byte layout, and the buffer rules then decide what is copied and
 * which size is reported.
 */
#include "platform/win32/Registry.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/machine/Machine.h"
#include "platform/runtime/Text.h"

namespace pal {
namespace {

// The 32-bit view of HKEY_LOCAL_MACHINE\SOFTWARE is its subkey WOW6432Node; other keys are shared.
std::wstring KeyPath(HKEY hkey, std::wstring_view subKey, bool view32) {
  std::wstring path = hkey == HKEY_LOCAL_MACHINE ? L"HKEY_LOCAL_MACHINE" : L"HKEY_CURRENT_USER";
  if (subKey.empty()) return path;
  constexpr std::wstring_view kSoftware = L"SOFTWARE";
  // Only SOFTWARE or SOFTWARE\... moves. In the 32-bit view of HKEY_LOCAL_MACHINE, Software\Foo
  // becomes HKEY_LOCAL_MACHINE\Software\WOW6432Node\Foo, keeping the caller's letter case.
  // SOFTWAREX is not matched.
  const bool software = subKey.size() >= kSoftware.size() &&
                        EqualsIgnoreCase(subKey.substr(0, kSoftware.size()), kSoftware) &&
                        (subKey.size() == kSoftware.size() || subKey[kSoftware.size()] == L'\\');
  path += L'\\';
  if (view32 && hkey == HKEY_LOCAL_MACHINE && software) {
    path += subKey.substr(0, kSoftware.size());
    path += L"\\WOW6432Node";
    path += subKey.substr(kSoftware.size());
  } else {
    path += subKey;
  }
  return path;
}

// Maps a value type to its RRF_RT_ bit. An unlisted type gives 0, which no flags can match, so
// such a value always answers ERROR_UNSUPPORTED_TYPE.
DWORD RestrictionBit(DWORD type) {
  switch (type) {
    case REG_NONE: return RRF_RT_REG_NONE;
    case REG_SZ: return RRF_RT_REG_SZ;
    case REG_BINARY: return RRF_RT_REG_BINARY;
    case REG_DWORD: return RRF_RT_REG_DWORD;
    case REG_MULTI_SZ: return RRF_RT_REG_MULTI_SZ;
    case REG_QWORD: return RRF_RT_REG_QWORD;
    default: return 0;
  }
}

// The value's data as the platform lays it out: texts in 2-byte units with their terminators.
struct Layout {
  DWORD bytes = 0;
  std::vector<wchar_t> units;        // string types
  std::vector<std::uint8_t> binary;  // other types
};

Layout LayOut(const RegistryValueData& v) {
  Layout out;
  switch (v.type) {
    case REG_SZ:
      out.units.assign(v.text.begin(), v.text.end());
      out.units.push_back(L'\0');
      break;
    case REG_MULTI_SZ:
      for (const auto& s : v.strings) {
        out.units.insert(out.units.end(), s.begin(), s.end());
        out.units.push_back(L'\0');
      }
      out.units.push_back(L'\0');
      break;
    case REG_DWORD: {
      const auto n = static_cast<std::uint32_t>(v.number);
      out.binary.resize(4);
      std::memcpy(out.binary.data(), &n, 4);
      break;
    }
    case REG_QWORD:
      out.binary.resize(8);
      std::memcpy(out.binary.data(), &v.number, 8);
      break;
    default: out.binary = v.bytes; break;
  }
  // String types always have at least one unit, so units.empty() singles out the other types. For
  // example, REG_SZ "ab" is a, b and a terminator, which is 6 bytes, and REG_MULTI_SZ {"a","bc"}
  // is a\0bc\0\0, which is 12 bytes.
  out.bytes =
      out.units.empty() ? static_cast<DWORD>(out.binary.size()) : static_cast<DWORD>(out.units.size() * WideCharBytes);
  return out;
}

}  // namespace

LSTATUS RegGetValueW(HKEY hkey, const wchar_t* lpSubKey, const wchar_t* lpValue, DWORD dwFlags, DWORD* pdwType,
                     void* pvData, DWORD* pcbData) {
  const bool view64 = (dwFlags & RRF_SUBKEY_WOW6464KEY) != 0;
  const bool view32 = (dwFlags & RRF_SUBKEY_WOW6432KEY) != 0;
  // Only the two roots are accepted, at least one type bit is required, and the two views exclude
  // each other.
  if ((hkey != HKEY_LOCAL_MACHINE && hkey != HKEY_CURRENT_USER) || (dwFlags & RRF_RT_ANY) == 0 || (view64 && view32) ||
      (pvData != nullptr && pcbData == nullptr))
    return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);

  // The caller's capacity is read once, before anything is written to *pcbData.
  const DWORD capacity = pcbData != nullptr ? *pcbData : 0;
  auto fail = [](DWORD code) { return static_cast<LSTATUS>(code); };

  const auto machine = CurrentMachine();
  const auto key = machine->registry.find(KeyPath(hkey, lpSubKey != nullptr ? lpSubKey : L"", view32));
  if (key == machine->registry.end()) return fail(ERROR_FILE_NOT_FOUND);
  const auto value = key->second.find(std::wstring_view(lpValue != nullptr ? lpValue : L""));
  if (value == key->second.end()) return fail(ERROR_FILE_NOT_FOUND);
  if ((RestrictionBit(value->second.type) & dwFlags) == 0) return fail(ERROR_UNSUPPORTED_TYPE);

  // The type is reported before the size checks, so size queries and ERROR_MORE_DATA also return
  // it.
  if (pdwType != nullptr) *pdwType = value->second.type;
  const Layout layout = LayOut(value->second);
  if (pvData == nullptr) {
    if (pcbData != nullptr) *pcbData = layout.bytes;
    return static_cast<LSTATUS>(ERROR_SUCCESS);
  }
  // For example, a 6-byte REG_SZ with *pcbData 4 answers ERROR_MORE_DATA, sets *pcbData to 6, and
  // copies nothing.
  if (capacity < layout.bytes) {
    const LSTATUS status = fail(ERROR_MORE_DATA);
    *pcbData = layout.bytes;
    return status;
  }
  if (!layout.units.empty())
    std::copy(layout.units.begin(), layout.units.end(), static_cast<wchar_t*>(pvData));
  else if (!layout.binary.empty())
    std::memcpy(pvData, layout.binary.data(), layout.binary.size());
  *pcbData = layout.bytes;
  return static_cast<LSTATUS>(ERROR_SUCCESS);
}

}  // namespace pal
