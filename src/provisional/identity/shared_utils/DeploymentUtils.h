// Provisional: the package-identity test until the shared utilities are in the tree.
#pragma once

// Whether the process runs with package identity.
bool IsPackaged();
