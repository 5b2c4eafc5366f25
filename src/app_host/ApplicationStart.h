// The application start callback of the key's owner, given to Application::Start. The program supplies
// it, because only the program knows its application class: on the UI thread, it makes the application
// object from this process's activation and loads its markup; an error comes back as its HRESULT.
#pragma once

#include <memory>

#include "platform/instance/ActivationArguments.h"
#include "platform/ui/Application.h"

pal::Application::InitializationCallback MakeApplicationStartCallback(
    std::shared_ptr<pal::AppActivationArguments> arguments);
