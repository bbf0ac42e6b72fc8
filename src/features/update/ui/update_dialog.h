#pragma once

#include "core/state/container.h"
#include "features/update/app_release.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace velbay {

// Downloads and starts the installer of `release` behind a dialog that only the flow closes ("Downloading
// update…"). On success the program ends. On failure the dialog closes - through the handle kept for it,
// also when `context` has gone meanwhile - and the general failure snack bar is shown; the reason goes to
// the diagnostics log only. Callers start it and need not wait:
//     runUpdate(this, container(), *release);
QCoro::Task<void> runUpdate(QWidget* context, Container& container, AppRelease release);

}  // namespace velbay
