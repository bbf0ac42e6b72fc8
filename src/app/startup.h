#pragma once

#include "core/cloud/cloud_settings.h"
#include "core/state/container.h"

#include <QStringList>

#include <functional>

class QApplication;

namespace velbay {

// The start of the program, in this order: the UI binding (QApplication, made by main), the cloud
// settings (production, or the local cloud with the build-time emulator switch), error reporting (only
// with its build-time switch), then the container with the real services and the root window; once the
// window has been drawn, the sync engine starts.

// The cloud settings this build talks to: production, or with the emulator switch the local cloud (the
// Firestore emulator and our local back end). The REST clients keep no offline cache, so there is none to
// clear or switch off.
cloud::CloudSettings startCloud();

// Supplies the real platform services and the cloud clients to the container. This is the only place that
// chooses implementations; tests supply their own through Container::overrideProvider.
void wireProductionServices(Container& container, const cloud::CloudSettings& cloud);

// Starts the sync engine of the container, not awaited; called once, after the first frame.
void startSyncEngine(Container& container);

// Runs `runApplication` inside the error-reporting client when the build switches it on, else directly.
int runWithErrorReporting(const std::function<int()>& runApplication);

// How the root window is shown: full screen on the till's display, or as a window for development.
enum class WindowMode { fullScreen, windowed };

// The window mode the command line asks for: "--windowed" keeps a window; anything else is full screen.
WindowMode windowModeFrom(const QStringList& arguments);

// Makes the container and the root window and runs the event loop until the window closes.
int runTill(QApplication& application, const cloud::CloudSettings& cloud, WindowMode mode);

}  // namespace velbay
