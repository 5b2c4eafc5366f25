// The platform's jump list (Windows.UI.StartScreen.JumpList) of the current package: whether the
// machine supports one, the list as loaded, its system group and custom entries, and saving it back.
// The list lives in the package's jump-list file under the data root (JumpListFile.h); before the first
// save it is the machine's prefill. The machine can also make the load or the save fail, or the load
// yield no list. A loaded list belongs to the thread that uses it; its operations are complete when
// they are returned.
#pragma once

#include <memory>
#include <string>

#include "platform/async/Async.h"
#include "platform/machine/ShellDescriptions.h"
#include "platform/runtime/Inspectable.h"
#include "platform/runtime/Vector.h"

namespace pal {

class JumpListItem : public IInspectable {
 public:
  static std::shared_ptr<JumpListItem> CreateWithArguments(std::wstring arguments, std::wstring displayName);
  static std::shared_ptr<JumpListItem> CreateSeparator();
  explicit JumpListItem(JumpListItemData data) : data_(std::move(data)) {}

  JumpListItemKind Kind() const { return data_.kind; }
  const std::wstring& Arguments() const { return data_.arguments; }
  const std::wstring& DisplayName() const { return data_.displayName; }
  void DisplayName(std::wstring value) { data_.displayName = std::move(value); }
  const std::wstring& Description() const { return data_.description; }
  void Description(std::wstring value) { data_.description = std::move(value); }
  const std::wstring& GroupName() const { return data_.groupName; }
  void GroupName(std::wstring value) { data_.groupName = std::move(value); }

  const JumpListItemData& Data() const { return data_; }
  std::wstring GetRuntimeClassName() const override { return L"Windows.UI.StartScreen.JumpListItem"; }

 private:
  JumpListItemData data_;
};

class JumpList : public IInspectable {
 public:
  static bool IsSupported();
  // The current package's list; completes with null when the machine's platform yields none. Fails
  // for a process without package identity, or as the machine says.
  static IAsyncOperation<std::shared_ptr<JumpList>> LoadCurrentAsync();

  JumpListSystemGroupKind SystemGroupKind() const { return systemGroupKind_; }
  void SystemGroupKind(JumpListSystemGroupKind value) { systemGroupKind_ = value; }
  std::shared_ptr<IVector<std::shared_ptr<JumpListItem>>> Items() const { return items_; }
  // Stores the list as it stands for the package, replacing the stored one.
  IAsyncAction SaveAsync();

  JumpList(std::wstring familyName, const JumpListData& data);
  std::wstring GetRuntimeClassName() const override { return L"Windows.UI.StartScreen.JumpList"; }

 private:
  std::wstring familyName_;
  JumpListSystemGroupKind systemGroupKind_;
  std::shared_ptr<Vector<std::shared_ptr<JumpListItem>>> items_;
};

}  // namespace pal
