// The default machine without package identity, for the tests of the identity check and of what the
// program's names are without it.
#pragma once

#include "platform/machine/Machine.h"

namespace unpackaged_machine {

inline pal::Machine Unpackaged() {
  pal::Machine m = pal::DefaultMachine();
  m.currentPackage.reset();
  return m;
}

}  // namespace unpackaged_machine
