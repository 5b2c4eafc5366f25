// The machine profile's sections for the process token, COM, the module loader and Direct3D devices.
// Overlay semantics as everywhere: a section lists only what differs from the machine it starts from.
#include <fmt/format.h>

#include <string>

#include "platform/profile/MachineProfile.h"
#include "platform/runtime/Text.h"

namespace pal {

// Exported so the shell sections can share it. A result code is a number in either the signed or
// the unsigned 32-bit range, or hex text; anything else reaches Fail, which never returns, so the
// dereference runs only with a value.
HRESULT ReadHr(const ProfileReader& r) {
  const auto code = r.TryResultCode();
  if (!code) r.Fail("a result code (\"0x8007007E\" or a 32-bit number)");
  return *code;
}

namespace {

// Callers pass the field's current value as the fallback, so an absent key leaves the base
// machine's setting as it was.
HRESULT Hr(const ProfileReader& r, std::string_view key, HRESULT fallback) {
  return r.Has(key) ? ReadHr(r.Child(key)) : fallback;
}

// OnlyKeys runs first, so a misspelt key fails before any field changes. The three names map to 1,
// 2 and 3, and any other string fails.
void ReadToken(const ProfileReader& r, TokenDescription& token) {
  r.OnlyKeys({"elevationType", "elevationQueryError"});
  if (r.Has("elevationType")) {
    const auto type = r.Child("elevationType");
    const std::wstring name = type.AsString();
    if (name == L"default")
      token.elevationType = 1;
    else if (name == L"full")
      token.elevationType = 2;
    else if (name == L"limited")
      token.elevationType = 3;
    else
      type.Fail("\"default\", \"full\" or \"limited\"");
  }
  token.elevationQueryError = r.UInt32("elevationQueryError", token.elevationQueryError);
}

void ReadCom(const ProfileReader& r, ComDescription& com) {
  r.OnlyKeys({"mtaUsage", "initialize", "globalOptionsCreate", "globalOptionsSet"});
  com.mtaUsage = Hr(r, "mtaUsage", com.mtaUsage);
  com.initialize = Hr(r, "initialize", com.initialize);
  com.globalOptionsCreate = Hr(r, "globalOptionsCreate", com.globalOptionsCreate);
  com.globalOptionsSet = Hr(r, "globalOptionsSet", com.globalOptionsSet);
}

// The name must match a table entry exactly, including case; for example "11_0" yields 0xb000.
// Fail never returns, so no return follows the loop.
std::uint32_t ReadFeatureLevel(const ProfileReader& r) {
  static constexpr struct {
    const wchar_t* name;
    std::uint32_t value;
  } kLevels[] = {{L"9_1", 0x9100},  {L"9_2", 0x9200},  {L"9_3", 0x9300},  {L"10_0", 0xa000}, {L"10_1", 0xa100},
                 {L"11_0", 0xb000}, {L"11_1", 0xb100}, {L"12_0", 0xc000}, {L"12_1", 0xc100}};
  const std::wstring name = r.AsString();
  for (const auto& level : kLevels)
    if (name == level.name) return level.value;
  r.Fail("a feature level from \"9_1\" to \"12_1\"");
}

// Each field is replaced only when its key is present. A driver entry that names only "failure"
// keeps every other setting of that driver.
void ReadDriver(const ProfileReader& r, Direct3DDriverDescription& d) {
  r.OnlyKeys(
      {"available", "failure", "maxFeatureLevel", "videoSupport", "bgraSupport", "debugLayer", "multithreadInterface"});
  d.available = r.Bool("available", d.available);
  d.failure = Hr(r, "failure", d.failure);
  if (r.Has("maxFeatureLevel")) d.maxFeatureLevel = ReadFeatureLevel(r.Child("maxFeatureLevel"));
  d.videoSupport = r.Bool("videoSupport", d.videoSupport);
  d.bgraSupport = r.Bool("bgraSupport", d.bgraSupport);
  d.debugLayer = r.Bool("debugLayer", d.debugLayer);
  d.multithreadInterface = r.Bool("multithreadInterface", d.multithreadInterface);
}

// Each name under "drivers" selects an index from 1 to 5 in d3d.drivers. Drivers the profile does
// not name keep their description.
void ReadDirect3D(const ProfileReader& r, Direct3DDescription& d3d) {
  r.OnlyKeys({"deviceManagerLock", "drivers"});
  d3d.deviceManagerLock = Hr(r, "deviceManagerLock", d3d.deviceManagerLock);
  if (!r.Has("drivers")) return;
  const auto drivers = r.Child("drivers");
  drivers.OnlyKeys({"hardware", "reference", "null", "software", "warp"});
  static constexpr struct {
    const char* name;
    std::uint32_t type;
  } kTypes[] = {{"hardware", 1}, {"reference", 2}, {"null", 3}, {"software", 4}, {"warp", 5}};
  for (const auto& type : kTypes)
    if (drivers.Has(type.name)) ReadDriver(drivers.Child(type.name), d3d.drivers[type.type]);
}

}  // namespace

// Unlike the other sections here, "libraryLoadErrors" replaces the whole map. The base machine's
// entries are cleared, so an empty object {} leaves no load errors.
void ReadProcessAndDeviceSections(const ProfileReader& root, Machine& m) {
  if (root.Has("token")) ReadToken(root.Child("token"), m.token);
  if (root.Has("com")) ReadCom(root.Child("com"), m.com);
  if (root.Has("libraryLoadErrors")) {
    const auto errors = root.Child("libraryLoadErrors");
    errors.ExpectObject();
    m.libraryLoadErrors.clear();
    // Members are visited in file order. Each name is converted from UTF-8 to become the map key,
    // and each value must be an unsigned 32-bit number.
    errors.ForEachMember([&](const std::string& library, const ProfileReader& error) {
      m.libraryLoadErrors[FromUtf8(library)] = error.AsUInt32();
    });
  }
  if (root.Has("direct3d")) ReadDirect3D(root.Child("direct3d"), m.direct3d);
}

}  // namespace pal
