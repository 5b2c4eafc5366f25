/*
 * Checks the package's resources through the main resource map of the current ResourceManager on
 * the default machine. A table of fixed keys, each marked with whether its text must contain the
 * {0} placeholder, is joined by keys built from activity stems and three suffixes. Every key must
 * resolve to a non-empty string whose placeholder presence matches its mark.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/machine/Machine.h"
#include "platform/profile/ResourceManager.h"

// Every key that the system looks up must have an English text in the package's resources, and the
// templates that the system fills with the display name must hold the placeholder.
namespace {

// Required means the text must contain {0}; None means it must not.
enum class Placeholder { None, Required };

struct Key {
  const wchar_t* key;
  Placeholder placeholder;
};

// Each entry gives the full resource path, with the map segment first, exactly as it is passed to
// GetValue.
const Key kKeys[] = {
    {L"/Resources/AppDisplayName", Placeholder::None},
    {L"/Vexa.UI.Controls/Resources/WarningDialog_Button_Quit", Placeholder::None},
    {L"/Vexa.UI.Controls/Resources/WarningDialog_Button_MoreInfo", Placeholder::None},
    {L"/Vexa.UI.Controls/Resources/WarningDialog_Button_Continue", Placeholder::None},
    {L"/Vexa.UI.Controls/Resources/WarningDialog_WebView2_Title", Placeholder::None},
    {L"/Vexa.UI.Controls/Resources/WarningDialog_WebView2_Explanation", Placeholder::Required},
    {L"/Vexa.UI.Controls/Resources/WarningDialog_MediaFeaturePack_Title", Placeholder::None},
    {L"/Vexa.UI.Controls/Resources/WarningDialog_MediaFeaturePack_Explanation", Placeholder::Required},
    {L"/Vexa.UI.Controls/Resources/WarningDialog_Grellow_Title", Placeholder::None},
    {L"/Vexa.UI.Controls/Resources/WarningDialog_Grellow_Explanation", Placeholder::None},  // shown as stored
    {L"/Vexa.UI.Controls/Resources/WarningDialog_OSVersion_Title", Placeholder::None},
    {L"/Vexa.UI.Controls/Resources/WarningDialog_OSVersion_Explanation", Placeholder::Required},
    {L"/Vexa.UI.Controls/Resources/AgentAlert_Title", Placeholder::None},
    {L"/Vexa.UI.Controls/Resources/AgentAlert_MessageFormat", Placeholder::Required},
    {L"/Vexa.UI.Controls/Resources/ApplicationLoadError_Title", Placeholder::None},
    {L"/Vexa.UI.Controls/Resources/ApplicationLoadError_MessageFormat", Placeholder::Required},
    {L"/Vexa.UI.Views/SharedResources/ShutdownCoordinator_Quit", Placeholder::None},
    {L"/Vexa.UI.Views/SharedResources/ShutdownCoordinator_DontQuit", Placeholder::None},
    {L"/Vexa.UI.Views/SharedResources/ShutdownCoordinator_DownloadsInProgress_Title", Placeholder::None},
    {L"/Vexa.UI.Views/SharedResources/ShutdownCoordinator_DownloadsInProgress_Message", Placeholder::None},
};

// Each stem yields three keys under ShutdownCoordinator_; CopyInProgress, for example, gives
// ShutdownCoordinator_CopyInProgress_Title, _Message and _Cancel_Message, fifteen keys in all,
// none with a placeholder.
const wchar_t* const kActivityStems[] = {L"ActivityInProgress", L"ImportInProgress", L"BurningInProgress",
                                         L"HuxUploadInProgress", L"CopyInProgress"};

}  // namespace

TEST(PackageResources, EveryKeyTheSystemReadsHasAText) {
  pal::ScopedMachine machine(pal::DefaultMachine());
  const auto root = pal::ResourceManager::Current()->MainResourceMap();
  // An ASSERT inside the lambda returns only from the lambda, so a missing key fails that key and
  // the loops go on to the next one.
  auto check = [&](const std::wstring& key, Placeholder placeholder) {
    SCOPED_TRACE(testing::PrintToString(key));
    const auto candidate = root->GetValue(key);
    ASSERT_NE(candidate, nullptr);
    const std::wstring text = candidate->ValueAsString();
    EXPECT_FALSE(text.empty());
    // The equality makes both directions count: a template missing {0} fails, and so does a plain
    // text that has one.
    EXPECT_EQ(text.find(L"{0}") != std::wstring::npos, placeholder == Placeholder::Required);
  };
  for (const auto& k : kKeys) check(k.key, k.placeholder);
  for (const auto* stem : kActivityStems)
    for (const auto* suffix : {L"_Title", L"_Message", L"_Cancel_Message"})
      check(std::wstring(L"/Vexa.UI.Views/SharedResources/ShutdownCoordinator_") + stem + suffix, Placeholder::None);
}
