// The dynamic player-tab content of the playback client: a fresh cache item answers at once; a miss
// fetches, parses and stores; a stale item is refreshed in place, by a patch computed on a pool thread
// and applied on the UI thread, so that the object the caller already shows is brought up to date rather
// than swapped. Nothing here is logged, and no lock is taken.
#include "framework/services/UIDispatcherSwitch.h"
#include "framework/ui/ContentParsing.h"
#include "korvo/VideoPlaybackClient.h"

namespace Korvo {

namespace CM = Vexa::Services::CommonModels;

pal::IAsyncOperation<pal::ObjectPtr> VideoPlaybackClient::GetDynamicPlayerTabContentAsync(
    std::shared_ptr<CM::IDynamicPlayerTabsCacheProvider> provider, const std::wstring& key,
    const std::wstring& argument) {
  return GetDynamicPlayerTabContentCoreAsync(std::move(provider), key, argument);
}

pal::IAsyncOperation<pal::ObjectPtr> VideoPlaybackClient::GetDynamicPlayerTabContentCoreAsync(
    std::shared_ptr<CM::IDynamicPlayerTabsCacheProvider> provider, std::wstring key, std::wstring argument) {
  const auto strong = shared_from_this();  // the framework may let go of the client while this waits
  // The data source serves only as this check; the fetch asks the bridge again.
  const auto dataSource = serviceBridge->GetDataSource();
  if (!dataSource || !provider) co_return nullptr;

  const auto item = provider->GetCacheItem(key);
  if (!item) {
    auto content = co_await FetchDynamicPlayerTabContentAsync(key, argument);
    provider->StoreContent(key, content);
    co_return content;
  }
  if (!item->IsStale()) co_return item->CachedContent();

  // Every failure of the refresh, cancellation included, ends the attempt the same way: the item is
  // marked refreshed and keeps the content it has.
  bool refreshed = false;
  try {
    auto fresh = co_await FetchDynamicPlayerTabContentAsync(key, argument);
    co_await ApplyDynamicPlayerTabUpdateAsync(key, std::move(fresh), item);
    refreshed = true;
  } catch (...) {
  }
  if (!refreshed) item->MarkRefreshed();
  // Read after the attempt: a refresh reaches the caller only through what the patch changed.
  co_return item->CachedContent();
}

pal::IAsyncOperation<pal::ObjectPtr> VideoPlaybackClient::FetchDynamicPlayerTabContentAsync(std::wstring key,
                                                                                            std::wstring argument) {
  const auto strong = shared_from_this();
  const auto dataSource = serviceBridge->GetDataSource();
  if (!dataSource) co_return nullptr;
  const auto text = co_await dataSource->FetchAsync(key, argument);
  const auto parser = Vexa::UI::ViewModels::ParserFactory::CreateParser(serviceProvider);  // asked anew each time
  if (!parser) throw pal::HResultError(pal::E_POINTER, L"the framework made no content parser");
  co_return parser->Parse(text);
}

pal::IAsyncAction VideoPlaybackClient::ApplyDynamicPlayerTabUpdateAsync(
    std::wstring key, pal::ObjectPtr fresh, std::shared_ptr<CM::DynamicPlayerTabCacheItem> item) {
  co_await pal::resume_background();
  const auto current = item->CachedContent();
  const auto patch = co_await Vexa::UI::ViewModels::Patcher::CreatePatchAsync(key, current, fresh);
  if (patch && !patch->IsEmpty()) {
    co_await Vexa::Services::ResumeOnUIDispatcher(Vexa::Services::kDispatcherPriorityNormal);
    patch->Apply();
  }
  item->MarkRefreshed();
}

}  // namespace Korvo
