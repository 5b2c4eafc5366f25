// The package-name questions that only Heddle asks; a unit of its own so that Heddle can build it in
// beside its own copy of IsPackaged.
#include <string>

#include "platform/machine/Package.h"
#include "platform/runtime/Text.h"
#include "shared_utils/DeploymentUtils.h"

namespace SharedUtils {

std::wstring GetCurrentPackageName() {
  if (!IsPackaged()) return {};
  return std::wstring(pal::UpToNul(pal::Package::Current()->Id()->Name()));
}

bool IsPellundPackage() { return GetCurrentPackageName() == L"ZelvinInc.Pellund"; }

}  // namespace SharedUtils
