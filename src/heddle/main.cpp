// Heddle's process entry: the machine this process runs on, then the program's one job.
#include "heddle/Restrictions.h"
#include "platform/process/StandardDescriptors.h"
#include "platform/profile/MachineProfile.h"
#include "platform/storage/SettingsStore.h"

namespace {
// Ahead of every static initialiser: no file that the program opens may take a closed standard
// descriptor's number and receive its messages.
__attribute__((constructor(101))) void ValidStandardDescriptorsFirst() { pal::OpenClosedStandardDescriptors(); }
}  // namespace

int main() {
  pal::LoadMachineForProcess();
  // Elevated over a folder that the user controls: the user's settings are read, never changed, and
  // nothing planted there is followed.
  pal::OnlyReadSettings();
  return Heddle::HeddleMain();
}
