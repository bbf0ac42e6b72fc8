#pragma once

// A plain dialog, for one whose buttons are its own (the message and confirm dialogs of modal.h are built on
// it): the frame's title (after the options' icon, when there is one), the message, and the row its buttons go
// in. Awaited with showModal(anchor, dialog, Modal::Kind::Dialog).
#include "shared/widgets/dialog_frame.h"
#include "shared/widgets/modal.h"

namespace velbay {

DialogFrame* plainDialog(const QString& title, const QString& message, const MessageDialogOptions& options = {});

}  // namespace velbay
