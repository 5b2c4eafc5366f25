// Heddle's process entry: the machine this process runs on, then the program's one job.
#include "heddle/Restrictions.h"
#include "platform/process/StandardDescriptors.h"
#include "platform/profile/MachineProfile.h"

namespace {
// Ahead of every static initialiser: no file that the program opens may take a closed standard
// descriptor's number and receive its messages.
__attribute__((constructor(101))) void ValidStandardDescriptorsFirst() { pal::OpenClosedStandardDescriptors(); }
}  // namespace

int main() {
  pal::LoadMachineForProcess();
  return Heddle::HeddleMain();
}
