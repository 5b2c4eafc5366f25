// A jump list with one item of each kind that the shell writes, and where the stand-in keeps the list of
// a machine's package: for the tests of the jump list and of its file.
#pragma once

#include <string>

#include "platform/machine/Machine.h"
#include "platform/machine/Package.h"
#include "platform/ui/JumpListFile.h"

namespace jump_list_samples {

inline pal::JumpListData SampleList() {
  using namespace pal;
  JumpListData list;
  list.systemGroupKind = JumpListSystemGroupKind::Recent;
  list.items.push_back({JumpListItemKind::Arguments, L"/play 42", L"Film", L"Watch again", L"Recent films"});
  list.items.push_back({JumpListItemKind::Separator, L"", L"", L"", L""});
  return list;
}

inline std::wstring FamilyOf(const pal::Machine& m) { return pal::PackageFamilyName(*m.currentPackage); }

}  // namespace jump_list_samples
