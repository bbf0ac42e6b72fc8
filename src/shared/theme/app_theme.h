#pragma once

#include <QColor>
#include <QString>

class QApplication;

namespace velbay {

// The one light theme of the till, applied to the whole application: palette, fonts and a style sheet.
// Widgets pick a variant by object name or by a "role" property, e.g. button->setProperty("role", "primary").
namespace AppTheme {

inline const QColor indigo{0x4F, 0x46, 0xE5};
inline const QColor emerald{0x10, 0xB9, 0x81};
inline const QColor error{0xEF, 0x44, 0x44};
inline const QColor pageBackground{0xF8, 0xFA, 0xFC};
inline const QColor border{0xE2, 0xE8, 0xF0};
inline const QColor titleText{0x0F, 0x17, 0x2A};
inline const QColor mutedText{0x64, 0x74, 0x8B};
inline const QColor gold{0xF4, 0xC4, 0x30};

constexpr int cardRadius = 16;
constexpr int buttonRadius = 12;
constexpr int inputRadius = 12;
constexpr int dialogRadius = 18;
constexpr int snackBarRadius = 12;
constexpr int chipRadius = 20;
constexpr int buttonMinHeight = 48;

// The style sheet of the light theme.
QString styleSheet();

// Applies the palette, the fonts (Latin and Arabic Noto faces) and the style sheet to the application.
void applyLight(QApplication& application);

}  // namespace AppTheme
}  // namespace velbay
