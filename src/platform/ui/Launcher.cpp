/*
 * Stands in for the platform launcher. Each launch hands its raw address to every live
 * LaunchCapture, prints one line on standard error and returns an operation already settled with
 * the machine's answer. A capture joins a process-wide list when built and leaves it when
 * destroyed, so it sees only the launches made while it lives.
 */
#include "platform/ui/Launcher.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/machine/Machine.h"
#include "platform/runtime/Text.h"

namespace pal {

struct LaunchCapture::State {
  std::vector<std::wstring> uris;
};

namespace {

std::mutex g_launchMutex;
std::vector<std::shared_ptr<LaunchCapture::State>> g_launchCaptures;  // guarded by g_launchMutex

}  // namespace

LaunchCapture::LaunchCapture() : state_(std::make_shared<State>()) {
  std::lock_guard lock(g_launchMutex);
  g_launchCaptures.push_back(state_);
}

LaunchCapture::~LaunchCapture() {
  std::lock_guard lock(g_launchMutex);
  std::erase(g_launchCaptures, state_);
}

std::vector<std::wstring> LaunchCapture::Uris() const {
  std::lock_guard lock(g_launchMutex);
  return state_->uris;
}

IAsyncOperation<bool> Launcher::LaunchUriAsync(const Uri& uri) {
  const auto machine = CurrentMachine();
  const auto& answer = machine->launcher;
  // The address is outside text.
  const std::string address = ForTerminal(ToUtf8(uri.RawUri()));
  // A failure of 5 prints as "fails with 0x00000005", and a result prints as true or false.
  const std::string outcome = answer.failure
                                  ? fmt::format("fails with 0x{:08X}", static_cast<std::uint32_t>(*answer.failure))
                                  : fmt::format("answers {}", answer.result);
  {
    std::lock_guard lock(g_launchMutex);
    // Captures get the raw address, not the one made fit for the terminal. Doing both under one
    // lock keeps the captures' order and the order of the printed lines alike when threads launch
    // at once.
    for (auto& capture : g_launchCaptures) capture->uris.push_back(uri.RawUri());
    std::fprintf(stderr, "launcher: would open %s (this machine opens nothing; the launch %s)\n", address.c_str(),
                 outcome.c_str());
    std::fflush(stderr);
  }
  auto [operation, completer] = MakePendingOperation<bool>();
  if (answer.failure)
    completer.Fail(*answer.failure);
  else
    completer.Complete(answer.result);
  return operation;
}

}  // namespace pal
