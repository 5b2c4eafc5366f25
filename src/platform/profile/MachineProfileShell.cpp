// The machine profile's fields for the start of the shell: the native processor in "os", the named
// kernel objects of other programs, the launcher's answer and the package's jump list. Overlay
// semantics as everywhere: a section lists only what differs from the machine it starts from.
#include <fmt/format.h>

#include <string>

#include "platform/profile/MachineProfile.h"
#include "platform/runtime/Text.h"
#include "platform/ui/JumpListFile.h"
#include "platform/win32/NativeProcessor.h"

namespace pal {

// MachineProfileProcess.cpp: a result code, "0x80070005" or a 32-bit number.
HRESULT ReadHr(const ProfileReader& r);

namespace {

// The code must count as a failure under FAILED, meaning it is negative as an HRESULT.
// "0x80070005" passes, while 0 or any positive code fails with this message.
HRESULT ReadShellFailure(const ProfileReader& r) {
  const HRESULT hr = ReadHr(r);
  if (!FAILED(hr)) r.Fail("a failure result code (top bit set, such as \"0x80070005\")");
  return hr;
}

// "name" is required, because Child fails when it is absent. "type" and "accessDenied" keep the
// defaults of a fresh NamedObjectDescription when they are absent.
NamedObjectDescription ReadNamedObject(const ProfileReader& r) {
  r.OnlyKeys({"name", "type", "accessDenied"});
  NamedObjectDescription d;
  const auto name = r.Child("name");
  d.name = name.AsString();
  // The name is rejected when it is empty, longer than 260 characters, or holds an embedded NUL
  // character.
  if (d.name.empty() || d.name.size() > 260 || d.name.find(L'\0') != std::wstring::npos)
    name.Fail("an object name of 1 to 260 characters");
  if (r.Has("type")) {
    const auto type = r.Child("type");
    const std::wstring text = type.AsString();
    if (text == L"mutex")
      d.type = NamedObjectType::Mutex;
    else if (text == L"event")
      d.type = NamedObjectType::Event;
    else if (text == L"semaphore")
      d.type = NamedObjectType::Semaphore;
    else if (text == L"section")
      d.type = NamedObjectType::Section;
    else
      type.Fail("\"mutex\", \"event\", \"semaphore\" or \"section\"");
  }
  d.accessDenied = r.Bool("accessDenied", d.accessDenied);
  return d;
}

// The decoder reports its position relative to the prefill node. Its place is appended to this
// node's pointer, giving for example "/jumpList/prefill" followed by e.Where(), so the line still
// names the profile file.
JumpListData ReadJumpListPrefill(const ProfileReader& r) {
  try {
    return DecodeJumpListContent(r.Node());
  } catch (const JumpListFormatError& e) {
    throw ProfileError(
        fmt::format("machine profile {}: at {}{}: expected {}", r.File(), r.Pointer(), e.Where(), e.Expected()));
  }
}

void ReadJumpList(const ProfileReader& r, JumpListDescription& d) {
  r.OnlyKeys({"supported", "prefill", "loadYieldsNone", "loadFailure", "saveFailure"});
  d.supported = r.Bool("supported", d.supported);
  if (r.Has("prefill")) d.prefill = ReadJumpListPrefill(r.Child("prefill"));
  d.loadYieldsNone = r.Bool("loadYieldsNone", d.loadYieldsNone);
  // The same rule holds for both keys. An absent key keeps the field, JSON null clears the
  // optional failure, and any other value must be a failing result code.
  for (auto [key, field] : {std::pair{"loadFailure", &d.loadFailure}, std::pair{"saveFailure", &d.saveFailure}}) {
    if (!r.Has(key)) continue;
    const auto value = r.Child(key);
    if (value.Node().is_null())
      field->reset();
    else
      *field = ReadShellFailure(value);
  }
}

}  // namespace

// The name is stored as written, but only after ImageFileMachineOf recognises it. Nothing here
// checks the other keys of the os section.
void ReadOsProcessor(const ProfileReader& os, OsDescription& description) {
  if (os.Has("nativeMachine")) {
    const auto machine = os.Child("nativeMachine");
    const std::wstring name = machine.AsString();
    if (ImageFileMachineOf(name) == IMAGE_FILE_MACHINE_UNKNOWN) machine.Fail("\"x86\", \"x64\", \"ARM\" or \"ARM64\"");
    description.nativeMachine = name;
  }
  description.nativeMachineQueryError = os.UInt32("nativeMachineQueryError", description.nativeMachineQueryError);
}

void ReadShellSections(const ProfileReader& root, Machine& m) {
  // A present "namedObjects" array replaces the base list entirely, and its elements are kept in
  // array order.
  if (root.Has("namedObjects")) {
    const auto list = root.Child("namedObjects");
    list.ExpectArray();
    m.namedObjects.clear();
    for (std::size_t i = 0; i < list.Node().size(); ++i) m.namedObjects.push_back(ReadNamedObject(list.Element(i)));
  }
  if (root.Has("launcher")) {
    const auto r = root.Child("launcher");
    r.OnlyKeys({"result", "failure"});
    m.launcher.result = r.Bool("result", m.launcher.result);
    if (r.Has("failure")) {
      const auto failure = r.Child("failure");
      // An explicit null clears a failure inherited from the base machine, while an absent
      // "failure" key leaves it in place.
      if (failure.Node().is_null())
        m.launcher.failure.reset();
      else
        m.launcher.failure = ReadShellFailure(failure);
    }
  }
  if (root.Has("jumpList")) ReadJumpList(root.Child("jumpList"), m.jumpList);
}

}  // namespace pal
