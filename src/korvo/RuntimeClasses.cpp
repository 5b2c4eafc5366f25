#include "korvo/RuntimeClasses.h"

#include "korvo/MainWindow.h"
#include "platform/ActivationFactory.h"

namespace Korvo {

void RegisterRuntimeClasses() {
  pal::RegisterActivationFactory(MainWindow::ClassName,
                                 pal::MakeActivationFactory([] { return pal::ObjectPtr(MainWindow::Create()); }));
}

}  // namespace Korvo
