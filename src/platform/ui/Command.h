// A command of the user interface (the platform's ICommand): what a button or a gesture runs.
// Commands are used on the UI thread.
#pragma once

#include "platform/runtime/Inspectable.h"

namespace pal {

class ICommand : public virtual IInspectable {
 public:
  virtual bool CanExecute(const ObjectPtr& parameter) = 0;
  virtual void Execute(const ObjectPtr& parameter) = 0;
};

}  // namespace pal
