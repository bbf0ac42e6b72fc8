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
// is applied with tintedText.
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
inline const QColor amber{0xF5, 0x9E, 0x0B};    // a newer release is out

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

// The style of a text in `colour` on no background, for a colour that a rule chooses at run time.
QString tintedText(const QColor& colour);

// A small round dot filled with `colour`, for a state whose colour a rule chooses at run time.
QString statusDot(const QColor& colour);

// The round keys of a PIN pad: `diameter` across, digits of `pointSize`.
QString keypadKey(int diameter, int pointSize);

// Applies the palette, the fonts (Latin and Arabic Noto faces) and the style sheet to the application.
void applyLight(QApplication& application);

}  // namespace AppTheme
}  // namespace velbay
