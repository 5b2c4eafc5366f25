// The framework's activity service: what would be lost if the application quit now (blocking
// activities such as an import or a disc burn, and running downloads). Read on the UI thread.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/runtime/Collections.h"

namespace Vexa::Services {

enum class ASAllDownloadsAction : std::int32_t { eNone = 0, ePauseAll = 1, eResumeAll = 2 };

enum class BlockingReason : std::int32_t {
  eUnknown = 0,
  eConverting = 1,
  eCDBurning = 2,
  eCloudLibraryUploading = 3,
  eCopyingFiles = 4,
};

class BlockingActivity : public virtual pal::IInspectable {
 public:
  virtual BlockingReason Reason() = 0;
  virtual bool CanCancel() = 0;
};

class IActivityService : public virtual pal::IInspectable {
 public:
  // ePauseAll means downloads are running (pausing all of them is what the user could do).
  virtual ASAllDownloadsAction AllDownloadsAction() = 0;
  // The blocking activities, or null when there are none.
  virtual std::shared_ptr<pal::IVectorView<std::shared_ptr<BlockingActivity>>> BlockingActivities() = 0;
};

}  // namespace Vexa::Services
