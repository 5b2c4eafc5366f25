// What the host takes out of an activation: the launch arguments and the link among them, a protocol
// activation's URI, a toast's argument, and the files of a file activation, which become one open action
// that the framework's UI broker runs on the UI thread. No state; any thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/async/Async.h"
#include "platform/instance/ActivationArguments.h"

namespace AppCommon {

// An error that what another program or a person handed over provokes (a path that no URI can be made
// from), as opposed to a failing platform or framework call: the launch logs it and goes on.
class OutsideInputError : public pal::HResultError {
 public:
  using pal::HResultError::HResultError;
};

// Each views the activation's data through its kind's interface: another kind is E_NOINTERFACE.
std::wstring GetLaunchArguments(const std::shared_ptr<pal::AppActivationArguments>& arguments);
std::wstring GetToastActivationArgument(const std::shared_ptr<pal::AppActivationArguments>& arguments);
std::wstring GetProtocolActivationUri(const std::shared_ptr<pal::AppActivationArguments>& arguments);

// The link among a command line's arguments (its first element is the program), or empty: with one
// argument, that argument; with more, the second, provided the first is "/url" (any case) or does not
// begin with "/". A link never begins with "/"; arguments after the second are ignored.
std::wstring ExtractUrlArgument(std::wstring_view commandLine);
std::wstring GetLaunchUrl(const std::shared_ptr<pal::AppActivationArguments>& arguments);

// Logs each file's URI, makes one open action over them all, and queues its dispatch through the UI
// broker (the application resource "UIBroker") on the framework's UI dispatcher. Completes once the
// work item is queued; a path that no URI can be made from (an OutsideInputError carrying E_INVALIDARG),
// or a failing framework call, ends it with that error and dispatches nothing.
pal::IAsyncAction HandleFileOpenActivationAsync(std::vector<std::shared_ptr<pal::IStorageItem>> files);

}  // namespace AppCommon
