#pragma once

#include <QColor>
#include <QString>

class QApplication;
class QVariant;
class QWidget;

namespace velbay {

// The one light theme of the till, applied to the whole application: palette, fonts and a style sheet.
// Every style is written here. Widgets pick theirs by object name or by a "role" property, e.g.
// button->setProperty("role", "primary"); a style that follows a state reads a property set with
// AppTheme::setStyleProperty. Only a colour that is itself data (a state's colour chosen by a rule)
// is applied to one widget, with the helpers below (tintText, fillStatusDot, ...).
namespace AppTheme {

inline const QColor indigo{0x4F, 0x46, 0xE5};
inline const QColor emerald{0x10, 0xB9, 0x81};
inline const QColor error{0xEF, 0x44, 0x44};
inline const QColor pageBackground{0xF8, 0xFA, 0xFC};
inline const QColor border{0xE2, 0xE8, 0xF0};
inline const QColor titleText{0x0F, 0x17, 0x2A};
inline const QColor mutedText{0x64, 0x74, 0x8B};
inline const QColor gold{0xF4, 0xC4, 0x30};
inline const QColor success{0x16, 0xA3, 0x4A};  // the cloud answers
inline const QColor danger{0xDC, 0x26, 0x26};   // a way out that ends something, an error notice, a lock
inline const QColor amber{0xF5, 0x9E, 0x0B};    // a newer release is out, a stocktake is due
inline const QColor purple{0x7C, 0x3A, 0xED};   // an ingredient the factory makes
inline const QColor teal{0x0D, 0x94, 0x88};     // an ingredient bought in

// The state palette: the colours of a state that a rule picks at run time, an accent for its text and
// dot and a wash behind them.
struct StateColours {
    QColor accent;
    QColor wash;
};
inline const StateColours busyState{indigo, QColor(0xE8, 0xE9, 0xF0)};
inline const StateColours doneState{emerald, QColor(0xE8, 0xF8, 0xEE)};
inline const StateColours waitingState{amber, QColor(0xFC, 0xED, 0xD5)};
inline const StateColours offlineState{QColor(0x6B, 0x6B, 0x7A), QColor(0xEE, 0xEE, 0xF1)};
inline const StateColours failedState{error, QColor(0xFC, 0xE4, 0xE1)};

constexpr int cardRadius = 16;
constexpr int buttonRadius = 12;
constexpr int inputRadius = 12;
constexpr int dialogRadius = 18;
constexpr int snackBarRadius = 12;
constexpr int chipRadius = 20;
constexpr int buttonMinHeight = 48;

// The style sheet of the light theme.
QString styleSheet();

// The colour of an amount on the payment sheet's cards, by what it is: a sum to collect or typed, change to
// hand back, or nothing yet ("—"). The card sets it with setStyleProperty(value, "amountState", name).
enum class AmountState { amount, change, none };
const char* amountStateName(AmountState state);
QColor amountColour(AmountState state);

// The payment sheet's own styles; part of styleSheet().
QString paymentSheetStyle();

// Sets a property the style sheet selects on (e.g. "required") and restyles the widget at once.
void setStyleProperty(QWidget* widget, const char* name, const QVariant& value);

// Data colours: a colour that a rule picks at run time for one widget (a state's colour), laid over what
// the style sheet gives it. Nothing else in the till sets a widget's own style.
// A text in `colour` on no background.
void tintText(QWidget* widget, const QColor& colour);
// A bold text in `colour` on no background.
void tintStrongText(QWidget* widget, const QColor& colour);
// The large figure of a verdict in `colour`.
void tintFigure(QWidget* widget, const QColor& colour);
// A card washed with `colour` and bordered in it (its object name is the card's selector).
void tintCard(QWidget* card, const QColor& colour);
// A small round dot filled with `colour`.
void fillStatusDot(QWidget* dot, const QColor& colour);

// The round keys of a PIN pad: `diameter` across, digits of `pointSize`. The size goes in the style too,
// since the theme's minimum height would otherwise replace it.
void styleKeypadKey(QWidget* key, int diameter, int pointSize);

// Applies the palette, the fonts (Latin and Arabic Noto faces) and the style sheet to the application.
void applyLight(QApplication& application);

}  // namespace AppTheme
}  // namespace velbay
