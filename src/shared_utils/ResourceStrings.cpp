#include "shared_utils/ResourceStrings.h"

#include <regex>

#include "platform/runtime/FailureLog.h"
#include "platform/runtime/Text.h"

namespace SharedUtils {

std::shared_ptr<pal::ResourceMap> FindResourceMap(std::wstring_view name) {
  std::shared_ptr<pal::ResourceMap> found;
  if (!name.empty()) {
    for (const auto& entry : pal::ResourceManager::Current()->AllResourceMaps()) {
      found = entry.Value()->GetSubtree(name);
      if (found) break;
    }
  } else {
    found = pal::ResourceManager::Current()->MainResourceMap()->GetSubtree(L"Resources");
  }
  if (!found) pal::OutputDebugStringW(L"Cannot find resource map: " + std::wstring(name));
  return found;
}

ResourceStringLoader GetResourceStringLoader() {
  // A throwing initialiser leaves the static unbuilt, so the next call builds it again.
  static const ResourceStringLoader loader = [] {
    ResourceStringLoader built;
    built.map = FindResourceMap(L"Resources");
    built.context = pal::ResourceContext::GetForViewIndependentUse();
    return built;
  }();
  return loader;
}

std::wstring ResourceStringLoader::GetString(std::wstring_view key, std::wstring_view mapName) const {
  const auto lookIn = mapName.empty() ? map : FindResourceMap(mapName);
  if (lookIn) {
    if (auto candidate = lookIn->GetValue(key, context)) return candidate->ValueAsString();
  }
  pal::OutputDebugStringW(L"Cannot find resource with key: " + std::wstring(key));
  return {};
}

std::wstring GetResourceString(std::wstring_view key, std::wstring_view mapName) {
  return GetResourceStringLoader().GetString(key, mapName);
}

std::wstring FormatResourceString(std::wstring resourceTemplate, std::wstring argument) {
  // "$$$": "$$" writes one dollar sign and the last "$" stands for itself, so every "$" doubles and the
  // second replacement puts the argument in literally, whatever "$&", "$1", "$`" or "$'" it holds.
  static const std::wregex dollar(L"\\$");
  static const std::wregex placeholder(L"\\{0\\}");
  const std::wstring escaped = std::regex_replace(std::wstring(pal::UpToNul(argument)), dollar, L"$$$");
  return std::regex_replace(std::wstring(pal::UpToNul(resourceTemplate)), placeholder, escaped);
}

}  // namespace SharedUtils
