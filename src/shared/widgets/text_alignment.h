#pragma once

#include <QLabel>

namespace velbay {

// A label aligns a text by the text's own script unless told otherwise, so a Latin name in the Arabic
// interface would sit at the far side; names and values in either script belong at the layout's start.
inline void alignToStart(QLabel* label, Qt::LayoutDirection direction)
{
    label->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter |
                        (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
}

}  // namespace velbay
