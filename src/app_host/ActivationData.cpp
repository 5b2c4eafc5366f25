/*
 * Reads an activation's data through the interface of its kind, and picks the link out of a
 * launch's command line after cutting the text at its first NUL and splitting it with the
 * platform's splitter.
 */
#include "app_host/ActivationData.h"

#include <memory>

#include "platform/process/UniqueLocal.h"
#include "platform/runtime/Text.h"
#include "platform/runtime/WideStringRuntime.h"

namespace AppCommon {
namespace {

// Reads only the first character: an empty argument has its terminator there, so it counts as not
// beginning with a slash.
bool BeginsWithSlash(const wchar_t* argument) { return argument[0] == L'/'; }

}  // namespace

std::wstring GetLaunchArguments(const std::shared_ptr<pal::AppActivationArguments>& arguments) {
  return pal::As<pal::ILaunchActivatedEventArgs>(arguments->Data())->Arguments();
}

std::wstring GetToastActivationArgument(const std::shared_ptr<pal::AppActivationArguments>& arguments) {
  return pal::As<pal::IToastNotificationActivatedEventArgs>(arguments->Data())->Argument();
}

std::wstring GetProtocolActivationUri(const std::shared_ptr<pal::AppActivationArguments>& arguments) {
  const auto uri = pal::As<pal::IProtocolActivatedEventArgs>(arguments->Data())->Uri();
  // A protocol activation without a URI is an E_POINTER error, not an empty string.
  if (!uri) throw pal::HResultError(pal::E_POINTER, L"the protocol activation carries no URI");
  return uri->ToString();
}

std::wstring ExtractUrlArgument(std::wstring_view commandLine) {
  const std::wstring text(pal::UpToNul(commandLine));
  int count = 0;
  const pal::unique_hlocal_ptr<wchar_t*> argv(pal::CommandLineToArgvW(text.c_str(), &count));
  // A failed split, or a line with the program and nothing after it, gives no link.
  if (!argv || count < 2) return {};
  const wchar_t* candidate = argv.get()[1];
  // Traces: "prog /URL x" gives "x"; "prog /open x" gives empty; "prog x y" gives "y"; "prog /url"
  // alone stays "/url" and is refused below.
  if (BeginsWithSlash(candidate) && pal::_wcsicmp(candidate, L"/url") != 0) return {};
  if (count >= 3) candidate = argv.get()[2];
  if (BeginsWithSlash(candidate)) return {};
  return candidate;
}

std::wstring GetLaunchUrl(const std::shared_ptr<pal::AppActivationArguments>& arguments) {
  return ExtractUrlArgument(GetLaunchArguments(arguments));
}

}  // namespace AppCommon
