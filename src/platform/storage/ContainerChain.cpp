// A value written below a chain of containers that may not exist yet, as one change of the store, so
// that a refusal deep in the chain leaves no empty containers behind.
#include <fmt/format.h>
#include <fmt/xchar.h>

#include "platform/runtime/Errors.h"
#include "platform/storage/ApplicationData.h"
#include "platform/storage/SettingsStore.h"

namespace pal {

bool ApplicationDataContainer::InsertThrough(const std::vector<std::wstring>& names, std::wstring_view key,
                                             const ObjectPtr& value) {
  auto refuse = [](const std::wstring& problem) {
    if (!problem.empty()) ThrowHrMsg(E_INVALIDARG, problem);
  };
  if (path_.size() + names.size() > kMaxContainerDepth)
    ThrowHrMsg(E_INVALIDARG, fmt::format(L"settings containers nest at most {} deep", kMaxContainerDepth));
  for (const auto& name : names) refuse(CheckContainerName(name));
  refuse(CheckSettingKey(key));
  const auto boxed = TryAs<PropertyValue>(value);
  if (boxed == nullptr)
    ThrowHrMsg(E_INVALIDARG, value ? L"a setting holds only boxed scalar values" : L"a setting cannot hold null");
  refuse(CheckSettingValue(boxed->Get()));

  bool replaced = false;
  store_->Update([&](SettingsNode& root) {
    SettingsNode* node = &root;
    for (const auto& name : path_) {
      const auto it = node->containers.find(name);
      if (it == node->containers.end())
        ThrowHrMsg(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), L"the settings container no longer exists");
      node = &it->second;
    }
    for (const auto& name : names) node = &node->containers.try_emplace(name).first->second;
    const auto it = node->values.find(key);
    replaced = it != node->values.end();
    if (replaced) it->second = boxed->Get();  // the first spelling of the name stays
    else node->values.emplace(std::wstring(key), boxed->Get());
    return true;
  });
  return replaced;
}

}  // namespace pal
