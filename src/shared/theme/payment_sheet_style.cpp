/*
 * Builds the payment sheet's stylesheet and fixes how each amount state looks. amountStateName
 * gives a state the word that the amountState selectors match, and amountColour gives it the
 * colour filled into those same rules, so a widget carrying that word as a property gets the
 * matching colour. A new state needs a case in both functions and a rule in the sheet.
 */
#include "shared/theme/app_theme.h"

namespace velbay::AppTheme {
namespace {

// Colours only the payment sheet uses.
const QColor paymentBannerBackground{0xEC, 0xFD, 0xF5};
const QColor paymentBannerText{0x06, 0x5F, 0x46};
const QColor paymentChipText{0x47, 0x55, 0x69};
const QColor paymentChipBorder{0xCB, 0xD5, 0xE1};
const QColor paymentChipAttachedBackground{0xEE, 0xF2, 0xFF};
const QColor paymentChipAttachedText{0x37, 0x30, 0xA3};
const QColor paymentOnAccountText{0xB4, 0x53, 0x09};

QString paymentCss(const QColor& colour)
{
    // HexRgb drops any alpha and gives the form a stylesheet reads: {0x06, 0x5F, 0x46} becomes
    // "#065f46".
    return colour.name(QColor::HexRgb);
}

}  // namespace

// The words must stay equal to the amountState values in paymentSheetStyle. Qt does not match
// property selectors again by itself when a property changes, so a visible label needs its style
// polished again.
const char* amountStateName(AmountState state)
{
    switch (state) {
    case AmountState::amount:
        return "amount";
    case AmountState::change:
        return "change";
    case AmountState::none:
        return "none";
    }
    // Reached only by a value outside the enumerators; it falls back to the same state as
    // amountColour does.
    return "amount";
}

QColor amountColour(AmountState state)
{
    switch (state) {
    case AmountState::amount:
        return indigo;
    case AmountState::change:
        return success;
    case AmountState::none:
        return mutedText;
    }
    return indigo;
}

// The colours go in by position over two calls. The first fills the nine lowest markers, %1 to %9,
// and the second fills %10 to %14, so a new colour must keep both argument lists in marker order.
// The amountState and emphasised rules add to the plain amountCardValue rule, being more specific:
// an emphasised value turns from 16pt to 22pt and stays bold.
QString paymentSheetStyle()
{
    // Every rule is held to the payment sheet: other sheets use some of the same object names.
    return QStringLiteral(R"(
QFrame[role="paymentSheet"] QLabel#amountCardLabel { color: %1; font-size: 11pt; }
QFrame[role="paymentSheet"] QLabel#amountCardValue { font-size: 16pt; font-weight: 700; }
QFrame[role="paymentSheet"] QLabel#amountCardValue[amountState="amount"] { color: %12; }
QFrame[role="paymentSheet"] QLabel#amountCardValue[amountState="change"] { color: %13; }
QFrame[role="paymentSheet"] QLabel#amountCardValue[amountState="none"] { color: %14; }
QFrame[role="paymentSheet"] QLabel#amountCardValue[emphasised="true"] { font-size: 22pt; }
QFrame[role="paymentSheet"] QFrame#amountCard[tappable="true"] { border: 1px solid %2; }
QFrame[role="paymentSheet"] QLabel#prepaidBanner { background: %3; color: %4; border-radius: 8px; padding: 8px 12px;
                                                   font-size: 12pt; }
QFrame[role="paymentSheet"] QPushButton#customerChip { min-height: 34px; border-radius: 17px; padding: 0 14px;
                                                       font-size: 12pt; color: %5; border: 1px solid %6; }
QFrame[role="paymentSheet"] QPushButton#customerChip[attached="true"] { background: %7; color: %8;
                                                                        border: 1px solid %2; }
QFrame[role="paymentSheet"] QPushButton#onAccountButton { color: %9; border: 1px solid %10; }
QFrame[role="paymentSheet"] QLabel#dragHandle { background: %6; border-radius: 3px; }
QFrame[role="paymentSheet"] QLabel#blockedMessage { font-size: 14pt; }
QFrame[role="paymentSheet"] QLabel#tabStatus { color: %11; font-size: 13pt; }
)")
        .arg(paymentCss(mutedText), paymentCss(indigo), paymentCss(paymentBannerBackground),
             paymentCss(paymentBannerText), paymentCss(paymentChipText), paymentCss(paymentChipBorder),
             paymentCss(paymentChipAttachedBackground), paymentCss(paymentChipAttachedText),
             paymentCss(paymentOnAccountText))
        .arg(paymentCss(amber), paymentCss(mutedText), paymentCss(amountColour(AmountState::amount)),
             paymentCss(amountColour(AmountState::change)), paymentCss(amountColour(AmountState::none)));
}

}  // namespace velbay::AppTheme
