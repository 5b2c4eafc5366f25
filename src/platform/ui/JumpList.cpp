/*
 * Builds jump lists from the machine's description and the stored file, and writes them back
 * through JumpListFile. Both asynchronous methods make a pending operation, complete or fail it
 * before returning, and return it already finished. Any error thrown inside reaches the awaiter as
 * the operation's failure, not as a throw from the call.
 */
#include "platform/ui/JumpList.h"

#include "platform/machine/Machine.h"
#include "platform/machine/Package.h"
#include "platform/ui/JumpListFile.h"

namespace pal {

std::shared_ptr<JumpListItem> JumpListItem::CreateWithArguments(std::wstring arguments, std::wstring displayName) {
  JumpListItemData data;
  data.arguments = std::move(arguments);
  data.displayName = std::move(displayName);
  return std::make_shared<JumpListItem>(std::move(data));
}

std::shared_ptr<JumpListItem> JumpListItem::CreateSeparator() {
  JumpListItemData data;
  data.kind = JumpListItemKind::Separator;
  return std::make_shared<JumpListItem>(std::move(data));
}

JumpList::JumpList(std::wstring familyName, const JumpListData& data)
    : familyName_(std::move(familyName)),
      systemGroupKind_(data.systemGroupKind),
      items_(std::make_shared<Vector<std::shared_ptr<JumpListItem>>>()) {
  // Each stored entry becomes its own item object, so editing the items never changes data.
  for (const auto& item : data.items) items_->Append(std::make_shared<JumpListItem>(item));
}

bool JumpList::IsSupported() { return CurrentMachine()->jumpList.supported; }

IAsyncOperation<std::shared_ptr<JumpList>> JumpList::LoadCurrentAsync() {
  auto [operation, completer] = MakePendingOperation<std::shared_ptr<JumpList>>();
  try {
    const auto machine = CurrentMachine();
    const auto& description = machine->jumpList;
    // The checks run in this order: a machine without support reports ERROR_NOT_SUPPORTED even
    // when the process also has no package.
    if (!description.supported)
      throw HResultError(HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED), L"jump lists are not supported");
    if (!machine->currentPackage)
      throw HResultError(HRESULT_FROM_WIN32(APPMODEL_ERROR_NO_PACKAGE), L"the process has no package identity");
    if (description.loadFailure)
      throw HResultError(*description.loadFailure, L"the machine fails the jump list's load");
    if (description.loadYieldsNone) {
      completer.Complete(nullptr);
    } else {
      const std::wstring family = PackageFamilyName(*machine->currentPackage);
      // A stored file wins over the machine's prefill. ReadStoredJumpList returns nullopt only
      // when no file exists; an unreadable file throws and fails the operation.
      const auto stored = ReadStoredJumpList(family);
      completer.Complete(std::make_shared<JumpList>(family, stored ? *stored : description.prefill));
    }
  } catch (...) {
    completer.Fail(std::current_exception());
  }
  return operation;
}

IAsyncAction JumpList::SaveAsync() {
  auto [action, completer] = MakePendingAction();
  try {
    const auto machine = CurrentMachine();
    if (machine->jumpList.saveFailure)
      throw HResultError(*machine->jumpList.saveFailure, L"the machine fails the jump list's save");
    JumpListData data;
    data.systemGroupKind = systemGroupKind_;
    for (const auto& item : items_->GetView()) {
      const auto& d = item->Data();
      // Every text of every entry, separators included, is held to the limit that the file decoder
      // enforces, so a saved list can be read back.
      for (const auto* text : {&d.arguments, &d.displayName, &d.description, &d.groupName})
        if (text->size() > kMaxJumpListTextLength)
          throw HResultError(E_INVALIDARG, L"a jump list entry's text is longer than the platform keeps");
      data.items.push_back(d);
    }
    // The count is checked only after every entry, so an over-long text is reported ahead of too
    // many entries.
    if (data.items.size() > kMaxJumpListItems)
      throw HResultError(E_INVALIDARG, L"the jump list has more entries than the platform keeps");
    StoreJumpList(familyName_, data);
    completer.Complete();
  } catch (...) {
    completer.Fail(std::current_exception());
  }
  return action;
}

}  // namespace pal
