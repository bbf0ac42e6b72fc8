#pragma once

#include "core/state/container.h"

#include <functional>

class QApplication;

namespace velbay {

// The start of the program, in this order: the UI binding (QApplication, made by main), the cloud
// settings (production, or the local cloud with the build-time emulator switch), error reporting (only
// with its build-time switch), then the container with the real services and the root window; once the
// window has been drawn, the sync engine starts.

// Supplies the real platform services to the container. This and wireCloud are the only places that
// choose implementations; tests supply their own through Container::overrideProvider.
void wireProductionServices(Container& container);

// Runs `runApplication` inside the error-reporting client when the build switches it on, else directly.
int runWithErrorReporting(const std::function<int()>& runApplication);

// Makes the container and the root window and runs the event loop until the window closes.
int runTill(QApplication& application);

}  // namespace velbay
