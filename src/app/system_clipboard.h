#pragma once

// The machine's clipboard, through Qt's; the till's only real Clipboard (tests use a fake).
#include "core/platform/clipboard.h"

namespace velbay {

class SystemClipboard final : public Clipboard {
public:
    void setText(const QString& text) override;
};

}  // namespace velbay
