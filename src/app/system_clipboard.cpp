/*
 * Replaces the clipboard's text through Qt's own QClipboard, which needs a running
 * QGuiApplication.
 */
#include "app/system_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace velbay {

void SystemClipboard::setText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

}  // namespace velbay
