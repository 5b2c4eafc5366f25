// The start of the XAML application by the key's owner. The program supplies it, because only the
// program knows its application class: it runs the application and its dispatcher loop on the calling
// (main) thread around this process's activation, and returns when the application has exited.
#pragma once

#include <memory>

#include "platform/ActivationArguments.h"

void StartApplication(std::shared_ptr<pal::AppActivationArguments> arguments);
