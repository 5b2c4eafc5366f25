// What a machine holds for the start of the shell beyond the probes: the named kernel objects that other
// programs hold, what the platform launcher answers, and the package's jump list as the platform keeps
// it. Plain data, part of the Machine description; the stand-ins read it, never change it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Errors.h"

namespace pal {

enum class NamedObjectType { Mutex, Event, Semaphore, Section };

// A named kernel object that another program of the machine has created and still holds open.
struct NamedObjectDescription {
  std::wstring name;  // as created; "Local\" names the session namespace, as a name without prefix does
  NamedObjectType type = NamedObjectType::Mutex;
  bool accessDenied = false;  // it exists, but this user may not open it
};

// What Launcher.LaunchUriAsync answers: its result, or the failure the launch operation ends with.
struct LauncherDescription {
  bool result = true;
  std::optional<HRESULT> failure;
};

enum class JumpListSystemGroupKind : std::int32_t { None = 0, Frequent = 1, Recent = 2 };
enum class JumpListItemKind : std::int32_t { Arguments = 0, Separator = 1 };

struct JumpListItemData {
  JumpListItemKind kind = JumpListItemKind::Arguments;
  std::wstring arguments;
  std::wstring displayName;
  std::wstring description;
  std::wstring groupName;
  friend bool operator==(const JumpListItemData&, const JumpListItemData&) = default;
};

// One package's jump list: the system group it shows and its custom entries, in order.
struct JumpListData {
  JumpListSystemGroupKind systemGroupKind = JumpListSystemGroupKind::Recent;
  std::vector<JumpListItemData> items;
  friend bool operator==(const JumpListData&, const JumpListData&) = default;
};

struct JumpListDescription {
  bool supported = true;
  // The list the platform holds for the package until a save stores one under the data root.
  JumpListData prefill;
  bool loadYieldsNone = false;         // LoadCurrentAsync completes with no list
  std::optional<HRESULT> loadFailure;  // LoadCurrentAsync fails with this
  std::optional<HRESULT> saveFailure;  // SaveAsync fails with this and stores nothing
};

}  // namespace pal
