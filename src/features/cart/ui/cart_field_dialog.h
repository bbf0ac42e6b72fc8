#pragma once

// The one-field dialogs of the cart panel (quantity, kitchen note, item percent, custom price, hold
// label): a title, one field focused at once, "Cancel" and a confirming button. Answers the field's text
// as typed when confirmed, nothing on Cancel, a tap outside or the end of the screen; the caller reads it.
//     const std::optional<QString> typed = co_await showFieldDialog(this, {.title = ..., .digitsOnly = true});
#include "shared/l10n/app_localizations.h"

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

namespace velbay {

struct FieldDialog {
    QString title = {};
    QString confirm = {};
    QString cancel = {};
    QString label = {};  // above the field; none when empty
    QString hint = {};
    QString text = {};        // the field's text when it opens
    bool digitsOnly = false;  // a whole number
    bool decimal = false;     // a number with a decimal point
    bool multiline = false;   // up to three lines (a note)
    Qt::LayoutDirection direction = Qt::LeftToRight;

    // Titled `title`, with "Cancel" and "Confirm", in the interface language and its direction.
    static FieldDialog titled(const AppLocalizations& l10n, const TextPair& title);
};

QCoro::Task<std::optional<QString>> showFieldDialog(QWidget* anchor, FieldDialog dialog);

}  // namespace velbay
