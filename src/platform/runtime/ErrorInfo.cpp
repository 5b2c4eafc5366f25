#include "platform/runtime/ErrorInfo.h"

#include <utility>

namespace pal {
namespace {

struct ErrorInfo {
  HRESULT hr = S_OK;
  std::wstring message;
};

thread_local ErrorInfo t_errorInfo;

}  // namespace

HRESULT CaughtHrWithErrorInfo() noexcept {
  const HRESULT hr = CaughtHr();
  try {
    t_errorInfo = {hr, CaughtMessage()};
  } catch (...) {
    t_errorInfo = {};  // the code still goes back; only its text is lost
  }
  return hr;
}

std::wstring TakeErrorInfo(HRESULT hr) {
  ErrorInfo info = std::exchange(t_errorInfo, {});
  return info.hr == hr ? std::move(info.message) : std::wstring();
}

}  // namespace pal
