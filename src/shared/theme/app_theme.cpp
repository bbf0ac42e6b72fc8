#include "shared/theme/app_theme.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QPalette>

namespace velbay::AppTheme {
namespace {

QString css(const QColor& colour)
{
    return colour.name(QColor::HexRgb);
}

// Arabic needs a face with its joining forms on every platform, so a "fonts" folder beside the program
// (where an installer puts the Noto files) is loaded first; system Noto faces serve when it is absent.
void loadBundledFonts()
{
    const QDir folder(QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("fonts")));
    for (const QString& file : folder.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files)) {
        QFontDatabase::addApplicationFont(folder.filePath(file));
    }
}

}  // namespace

QString styleSheet()
{
    return QStringLiteral(R"(
QMainWindow, velbay--Screen { background: %1; }
QLabel { color: %4; }
QLabel[role="muted"] { color: %5; }
QLabel[role="heading"] { font-size: 20pt; font-weight: 700; }
QWidget#topBar { background: white; border-bottom: 1px solid %3; }
QLabel#topBarTitle { color: %4; font-size: 18pt; font-weight: 700; }
QFrame[role="card"] { background: white; border: 1px solid %3; border-radius: %6px; }
QPushButton { min-height: %7px; border-radius: %8px; padding: 0 18px; background: white; color: %2;
              border: 1px solid %3; font-size: 15pt; }
QPushButton[role="primary"] { background: %2; color: white; border: none; font-weight: 600; }
QPushButton[role="primary"]:disabled { background: #A5A1F2; }
QPushButton:pressed { background: #EEF2FF; }
QPushButton[role="primary"]:pressed { background: #4338CA; }
QPushButton[role="chip"] { min-height: 32px; border-radius: %12px; padding: 0 14px; font-size: 12pt; }
QToolButton { border: none; border-radius: 20px; padding: 8px; }
QToolButton:hover { background: #EEF2FF; }
QToolButton#languageButton { color: %2; font-size: 14pt; }
QScrollArea#screenBody, QScrollArea#screenBody > QWidget > QWidget { background: transparent; }
QLineEdit { background: white; border: 1px solid %3; border-radius: %9px; padding: 10px 12px; min-height: 28px;
            font-size: 14pt; }
QLineEdit:focus { border: 2px solid %2; }
QWidget#modalBarrier { background: rgba(15, 23, 42, 110); }
QFrame#dialog { background: white; border-radius: %10px; }
QFrame#bottomSheet { background: white; border-top-left-radius: %10px; border-top-right-radius: %10px; }
QLabel#snackBar { background: #1E293B; color: white; border-radius: %11px; padding: 12px 18px; font-size: 13pt; }
)")
        .arg(css(pageBackground), css(indigo), css(border), css(titleText), css(mutedText))
        .arg(cardRadius)
        .arg(buttonMinHeight)
        .arg(buttonRadius)
        .arg(inputRadius)
        .arg(dialogRadius)
        .arg(snackBarRadius)
        .arg(chipRadius);
}

void applyLight(QApplication& application)
{
    loadBundledFonts();
    QFont font(QStringLiteral("Noto Sans"));
    font.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Arabic UI"),
                      QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Naskh Arabic")});
    font.setPointSize(12);
    application.setFont(font);

    QPalette palette = application.palette();
    palette.setColor(QPalette::Window, pageBackground);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Button, Qt::white);
    palette.setColor(QPalette::Highlight, indigo);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::WindowText, titleText);
    palette.setColor(QPalette::Text, titleText);
    palette.setColor(QPalette::ButtonText, indigo);
    application.setPalette(palette);
    application.setStyleSheet(styleSheet());
}

}  // namespace velbay::AppTheme
