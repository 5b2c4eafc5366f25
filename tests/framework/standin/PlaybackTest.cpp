// The stand-in's playback side: the content parser, the patcher and the player tabs' cache together.
#include "StandInFixture.h"
#include "framework/services/ServiceProvider.h"
#include "framework/ui/ContentParsing.h"

using namespace Vexa;
using namespace Vexa::Services;

TEST_F(StandInTest, ParserPatcherAndCacheWorkTogether) {
  auto container = ServiceProvider::Create();
  // The parser is made from the service container.
  auto parser = UI::ViewModels::ParserFactory::CreateParser(container);
  auto cached = parser->Parse(L"old");
  auto cache = Vexa::StandIn::MakeDynamicPlayerTabsCache();
  // An empty cache gives null for an unknown key.
  EXPECT_EQ(cache->GetCacheItem(L"tab"), nullptr);
  cache->StoreContent(L"tab", cached);
  // The item is a live handle: the later MarkStale shows through it.
  auto item = cache->GetCacheItem(L"tab");
  EXPECT_FALSE(item->IsStale());
  cache->MarkStale(L"tab");
  EXPECT_TRUE(item->IsStale());

  // Equal content gives an empty patch; null new content gives no patch at all.
  EXPECT_TRUE(UI::ViewModels::Patcher::CreatePatchAsync(L"tab", cached, parser->Parse(L"old")).GetResults()->IsEmpty());
  EXPECT_EQ(UI::ViewModels::Patcher::CreatePatchAsync(L"tab", cached, nullptr).GetResults(), nullptr);
  auto patch = UI::ViewModels::Patcher::CreatePatchAsync(L"tab", cached, parser->Parse(L"new")).GetResults();
  ASSERT_FALSE(patch->IsEmpty());
  // Applying the patch replaces the cached content, and MarkRefreshed clears the stale mark.
  patch->Apply();
  item->MarkRefreshed();
  EXPECT_EQ(Vexa::StandIn::ContentText(item->CachedContent()), L"new");
  EXPECT_FALSE(item->IsStale());
}
