/*
 * Package identity means the current machine describes a current package.
 */
#include "shared_utils/DeploymentUtils.h"

#include "platform/Machine.h"

bool IsPackaged() { return pal::CurrentMachine()->currentPackage.has_value(); }
