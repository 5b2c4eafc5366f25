// One activation of every kind, with the texts that are hard to carry: for the tests of the activation
// arguments and of the wire that carries them between instances.
#pragma once

#include <memory>
#include <vector>

#include "platform/instance/ActivationArguments.h"

namespace activation_kinds {

inline std::vector<std::shared_ptr<pal::AppActivationArguments>> EveryKind() {
  using namespace pal;
  return {
      MakeLaunchActivation(LR"(C:\Korvo\Korvo.exe /url "https://example.com/a b" ünï ✓)"),
      MakeLaunchActivation(L""),
      MakeFileActivation(L"open", {L"/home/u/a film.mkv", L"/tmp/\U0001F3AC.mp4"}),
      MakeFileActivation(L"Open", {}),
      MakeProtocolActivation(std::make_shared<Uri>(L"korvo://browse/title?id=42&x=%20y")),
      MakeToastActivation(LR"(action=play;dict={"toastIdentifier":"t","toastKind":3})"),
      MakeOtherActivation(static_cast<ExtendedActivationKind>(1)),
      MakeOtherActivation(static_cast<ExtendedActivationKind>(-7)),
  };
}

}  // namespace activation_kinds
