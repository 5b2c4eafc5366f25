// The framework's cache of dynamic player-tab content: one item per key, with its content and whether
// it is stale. The framework owns the cache and passes it in with each request; the client only reads
// items, stores content on a miss and reports the end of each refresh. Any thread.
#pragma once

#include <memory>
#include <string>

#include "platform/runtime/Inspectable.h"

namespace Vexa::Services::CommonModels {

class DynamicPlayerTabCacheItem : public virtual pal::IInspectable {
 public:
  virtual pal::ObjectPtr CachedContent() = 0;
  virtual bool IsStale() = 0;
  virtual void MarkRefreshed() = 0;
};

class IDynamicPlayerTabsCacheProvider : public virtual pal::IInspectable {
 public:
  // Null on a miss.
  virtual std::shared_ptr<DynamicPlayerTabCacheItem> GetCacheItem(const std::wstring& key) = 0;
  virtual void StoreContent(const std::wstring& key, pal::ObjectPtr content) = 0;
};

}  // namespace Vexa::Services::CommonModels
