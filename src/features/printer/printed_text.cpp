/*
 * Turns content into the words that go on paper: labels and money in the document's language,
 * texts freed of control characters, and lines wrapped to a width. The functions keep no state,
 * and the language travels as the `arabic` flag that isArabicDocument works out.
 */
#include "features/printer/printed_text.h"

namespace velbay {

bool isArabicDocument(const QString& locale)
{
    return locale == QStringLiteral("ar");
}

QString printedLabel(const TextPair& label, bool arabic)
{
    return AppLocalizations::of(arabic ? AppLanguage::Arabic : AppLanguage::English)(label);
}

QString printedMoney(Piastres piastres, bool arabic)
{
    const QString amount = formatAmount(piastres);
    return arabic ? amount + QStringLiteral(" \u062C.\u0645") : QStringLiteral("EGP ") + amount;
}

QString withoutControlCharacters(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // Tab and carriage return are dropped as well, without a space in their place.
        if ((unit < 0x20 && unit != u'\n') || unit == 0x7F) {
            continue;
        }
        kept.append(c);
    }
    return kept;
}

QStringList wrapWords(const QString& text, int width)
{
    if (width < 1) {
        return {text};
    }
    QStringList pieces;
    QString current;
    // With width 5, "ab cdefghij k" gives "ab", "cdefg", "hij k": the rest of a cut word stays in
    // `current` and takes the next word if it fits. Empty text gives no pieces.
    for (const QString& word : text.split(u' ')) {
        if (!current.isEmpty() && current.size() + 1 + word.size() > width) {
            pieces.append(current);
            current = word;
        } else if (!current.isEmpty()) {
            current += u' ' + word;
        } else {
            current = word;
        }
        // Inside the loop, so that no piece ever grows beyond the width before it is cut.
        while (current.size() > width) {
            pieces.append(current.left(width));
            current = current.mid(width);
        }
    }
    if (!current.isEmpty()) {
        pieces.append(current);
    }
    return pieces;
}

}  // namespace velbay
