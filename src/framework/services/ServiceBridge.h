// The framework's service bridge: where the application registers its video playback client and hands
// over the host context, and where the playback client finds the data source that answers texts per key.
// Registration happens on the UI thread; FetchAsync completes on any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/async/Async.h"
#include "platform/runtime/Inspectable.h"

namespace Vexa::Services {

class IHostContext;
namespace CommonModels {
class IVideoPlaybackClient;
}

class IDataSource : public virtual pal::IInspectable {
 public:
  virtual pal::IAsyncOperation<std::wstring> FetchAsync(const std::wstring& key, const std::wstring& argument) = 0;
};

class IServiceBridge : public virtual pal::IInspectable {
 public:
  virtual void SetHostContext(std::shared_ptr<IHostContext> hostContext) = 0;
  // Null when the framework has no data source.
  virtual std::shared_ptr<IDataSource> GetDataSource() = 0;
};

// The bridge's own class interface (what GetServiceBridge returns before any conversion).
class ServiceBridge : public virtual pal::IInspectable {
 public:
  virtual std::int32_t RegisterVideoPlaybackClient(std::shared_ptr<CommonModels::IVideoPlaybackClient> client) = 0;
};

}  // namespace Vexa::Services
