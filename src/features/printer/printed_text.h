#pragma once

// What the ESC/POS builders share about the words they print: the document's language, its labels, the
// printed money text, the word wrap of the text rendering and the cleaning of content texts.
#include "core/utils/money.h"
#include "shared/l10n/app_localizations.h"

#include <QString>
#include <QStringList>

namespace velbay {

// A document is Arabic only when its locale is exactly "ar"; anything else prints in English.
bool isArabicDocument(const QString& locale);

// One fixed label of a printed document, in its language.
QString printedLabel(const TextPair& label, bool arabic);

// Money on paper: "EGP 12.50" in English, "12.50 ج.م" in Arabic, the sign before the digits ("EGP -0.05",
// "-0.05 ج.م"). Screens show money with formatMoney instead.
QString printedMoney(Piastres piastres, bool arabic);

// The text with every C0 control character but "\n" and DEL taken out: a product name or a note holding
// ESC or GS bytes must not reach the printer as a command (open the drawer, cut, change the code page).
QString withoutControlCharacters(const QString& text);

// Splits `text` into pieces of at most `width` characters (UTF-16 units) at single spaces; a word longer
// than the width is cut into pieces of the width. A width below 1 gives the text unchanged.
QStringList wrapWords(const QString& text, int width);

}  // namespace velbay
