// The host's warning dialogs: a framework question dialog built from the texts of the package's
// resources, shown modally, answering which button closed it. The start-up checks and the alerts show
// their explanations this way. The UI thread (the dialog is a XAML element); it resumes there.
#pragma once

#include <string_view>

#include "platform/async/Async.h"
#include "platform/ui/ContentDialog.h"

namespace AppCommon {

// One warning dialog: the names of its texts among the resources "/Vexa.UI.Controls/Resources/...".
// An empty button name offers no such button.
struct WarningDialogTexts {
  std::wstring_view title;
  std::wstring_view message;
  bool messageNamesTheApp;  // every {0} of the message becomes the application's display name
  std::wstring_view primaryButton;
  std::wstring_view closeButton;
};

inline constexpr WarningDialogTexts kWebView2Dialog{L"WarningDialog_WebView2_Title",
                                                    L"WarningDialog_WebView2_Explanation", true,
                                                    L"WarningDialog_Button_MoreInfo", L"WarningDialog_Button_Quit"};
inline constexpr WarningDialogTexts kMediaFeaturePackDialog{
    L"WarningDialog_MediaFeaturePack_Title", L"WarningDialog_MediaFeaturePack_Explanation", true,
    L"WarningDialog_Button_MoreInfo", L"WarningDialog_Button_Quit"};
// The older product's message is shown as stored, even a {0} in it.
inline constexpr WarningDialogTexts kGrellowDialog{L"WarningDialog_Grellow_Title", L"WarningDialog_Grellow_Explanation",
                                                   false, L"WarningDialog_Button_Quit", L""};
inline constexpr WarningDialogTexts kOsVersionDialog{L"WarningDialog_OSVersion_Title",
                                                     L"WarningDialog_OSVersion_Explanation", true, L"",
                                                     L"WarningDialog_Button_Continue"};
inline constexpr WarningDialogTexts kAgentAlertDialog{L"AgentAlert_Title", L"AgentAlert_MessageFormat", true,
                                                      L"WarningDialog_Button_Quit", L""};
inline constexpr WarningDialogTexts kApplicationLoadErrorDialog{
    L"ApplicationLoadError_Title", L"ApplicationLoadError_MessageFormat", true, L"WarningDialog_Button_Quit", L""};

// Creates the dialog, sets its title, message and buttons in that order, shows it and answers its result
// (Primary when the primary button was chosen). Catches nothing: a failing lookup, creation or show
// ends the operation with that error.
pal::IAsyncOperation<pal::ContentDialogResult> ShowWarningDialogAsync(WarningDialogTexts texts);

}  // namespace AppCommon
