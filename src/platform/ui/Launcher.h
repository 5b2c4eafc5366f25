// The platform launcher (Windows.System.Launcher) on this machine: it opens nothing. LaunchUriAsync
// prints one line naming the address on standard error and answers what the machine's launcher section
// says (true by default, or a failure). Tests see every launched address through LaunchCapture.
// Any thread; the operation is complete when it is returned.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/async/Async.h"
#include "platform/runtime/Uri.h"

namespace pal {

class Launcher {
 public:
  static IAsyncOperation<bool> LaunchUriAsync(const Uri& uri);
};

// While alive, collects the address of every launch of the process, in order.
class LaunchCapture {
 public:
  LaunchCapture();
  ~LaunchCapture();
  LaunchCapture(const LaunchCapture&) = delete;
  LaunchCapture& operator=(const LaunchCapture&) = delete;

  std::vector<std::wstring> Uris() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace pal
