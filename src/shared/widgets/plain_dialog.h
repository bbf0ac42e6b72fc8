#pragma once

// The frame of a plain dialog, for one whose buttons are its own (the message and confirm dialogs of
// modal.h are built on it): the title (after the options' icon, when there is one), the message, and the
// row its buttons go in, after a stretch. Awaited with showModal(anchor, dialog, Modal::Kind::Dialog).
#include "shared/widgets/modal.h"

class QFrame;
class QHBoxLayout;

namespace velbay {

QFrame* plainDialog(const QString& title, const QString& message, QHBoxLayout*& buttons,
                    const MessageDialogOptions& options = {});

}  // namespace velbay
