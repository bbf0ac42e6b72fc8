#pragma once

#include <QString>

namespace velbay {

// A button reads "&" as the mark of its keyboard shortcut and hides it; a text shown on a button keeps
// its "&" as written ("Approve & start").
inline QString buttonText(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace velbay
