#pragma once

// The system clipboard, written through this interface so that the core and the features need no GUI
// library and tests read what was copied from a fake instead of the machine's own clipboard.
#include <QString>

namespace velbay {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Replaces the clipboard's content with `text` as plain text.
    virtual void setText(const QString& text) = 0;
};

}  // namespace velbay
