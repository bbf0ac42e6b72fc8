/*
 * Turns one set of colours and sizes into the application's look, and recolours single widgets
 * while it runs. The header's constants become style text through css and tint, fill the numbered
 * places of styleSheet, and reach the widgets when applyLight installs the result beside the font
 * and palette. After that a widget can change in two ways: setStyleProperty makes the installed
 * sheet choose among its rules again, while the tint, dot and keypad functions give the widget a
 * sheet of its own, which overrides the installed one where both set the same thing.
 */
#include "shared/theme/app_theme.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QPalette>
#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace velbay::AppTheme {
namespace {

// The alpha is dropped here: indigo becomes "#4f46e5", and a translucent colour comes out solid,
// so a see-through one goes through tint instead.
QString css(const QColor& colour)
{
    return colour.name(QColor::HexRgb);
}

// `colour` at `alpha` of 255 over what lies behind.
QString tint(const QColor& colour, int alpha)
{
    // The colour's own alpha is ignored and `alpha` takes its place: emerald at 36 gives "rgba(16,
    // 185, 129, 36)", about 14 % cover. The result holds no percent sign, so a larger template
    // does not take it for a place marker.
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(alpha);
}

// The style of a text in `colour` on no background.
QString tintedText(const QColor& colour)
{
    // Ends in a semicolon so that callers can append further declarations straight after it. It
    // has no selector, so Qt applies it to the widget and to the child widgets inside it as well.
    return QStringLiteral("color: %1; background: transparent;").arg(css(colour));
}

// Arabic needs a face with its joining forms on every platform, so a "fonts" folder beside the program
// (where an installer puts the Noto files) is loaded first; system Noto faces serve when it is absent.
void loadBundledFonts()
{
    // The folder is found from the program's own path, not the working directory, and that path
    // needs a QApplication to exist already.
    const QDir folder(QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("fonts")));
    // A missing folder gives an empty list, so the loop does nothing. The name filters ignore
    // case, so "A.TTF" is taken too.
    for (const QString& file : folder.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files)) {
        // entryList gives bare file names, hence the folder is put back in front. The returned id
        // is not kept: a file Qt cannot load yields -1 and the loop goes on to the next.
        QFontDatabase::addApplicationFont(folder.filePath(file));
    }
}

}  // namespace

// Joins two templates filled here with the payment sheet's styles, which come last. Qt settles a
// clash by how specific the selectors are, and between equals the later rule wins, so order
// matters: "QFrame#qtyControl QToolButton" appears twice, and the second one's padding of 0 6px
// replaces the first one's 4px 6px. Moving a rule can therefore change the look. An object name
// outranks a role, so QPushButton#saveStationButton is drawn at weight 700 even when its role asks
// for 600.
QString styleSheet()
{
    // Places are filled by number, lowest first, not by where they stand in the text: the first
    // arg call takes %1 to %5 together, the single ones take %6 (cardRadius, 16) to %12
    // (chipRadius, 20), and the last two take %13 to %19 and %20 to %21. Numbers and arguments
    // must stay in step, or later values land in the wrong rules. Each template counts from %1
    // again, because its arg calls run before the + joins the texts: %2 is indigo here but the
    // border colour in the second.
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
QLineEdit { background: white; border: 1px solid %3; border-radius: %9px; padding: 10px 12px; min-height: 28px;
            font-size: 14pt; }
QLineEdit:focus { border: 2px solid %2; }
QWidget#modalBarrier { background: rgba(15, 23, 42, 110); }
QFrame#dialog { background: white; border-radius: %10px; }
QFrame#bottomSheet { background: white; border-top-left-radius: %10px; border-top-right-radius: %10px; }
QLabel#snackBar { background: #1E293B; color: white; border-radius: %11px; padding: 12px 18px; font-size: 13pt; }
QLabel#snackBar[tone="error"] { background: %15; color: white; }
QLabel#dialogTitle { font-size: 16pt; font-weight: 700; }
/* A wrapped right-to-left line is drawn up to a space wider than it was measured: room for it at both ends. */
QLabel#dialogMessage { padding-left: 0.3em; padding-right: 0.3em; }
QToolButton#logOutButton { color: %2; font-size: 16pt; }
QScrollArea[role="plain"], QScrollArea[role="plain"] > QWidget > QWidget { background: transparent; }
QPushButton[role="link"] { border: none; background: transparent; color: %2; font-size: 13pt; font-weight: 600; }
QPushButton[role="link"]:disabled { color: #A5A1F2; }
QPushButton[role="entry"] { border: none; background: transparent; }
QPushButton[role="entry"]:pressed { background: #EEF2FF; }
QLabel#versionLine { color: %5; font-size: 10pt; }
QTabWidget::pane { border: none; border-top: 1px solid %3; }
QTabBar::tab { background: transparent; border: none; border-bottom: 3px solid transparent; padding: 10px 18px;
               color: %5; font-size: 13pt; font-weight: 600; }
QTabBar::tab:selected { color: %2; border-bottom-color: %2; }
QScrollBar:vertical { background: transparent; width: 18px; margin: 0; }
QScrollBar:horizontal { background: transparent; height: 18px; margin: 0; }
QScrollBar::handle { background: #CBD5E1; border-radius: 6px; }
QScrollBar::handle:vertical { min-height: 56px; margin: 2px 3px; }
QScrollBar::handle:horizontal { min-width: 56px; margin: 3px 2px; }
QScrollBar::handle:pressed { background: %5; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }

velbay--SplashScreen { background: %2; }
QLabel#splashTile { background: %13; color: %2; border-radius: 20px; font-size: 56pt; font-weight: 900; }
QLabel#splashBrand { color: white; font-size: 32pt; font-weight: 700; }
QLabel#splashTagline { color: rgba(255, 255, 255, 190); font-size: 16pt; }

QLabel#pinError { color: %14; font-size: 16pt; }
QFrame#releaseChip { border-radius: 12px; background: %17; }
QFrame#releaseChip[behind="true"] { background: %18; }
QLabel#releaseChipText { color: %19; font-size: 12pt; font-weight: 600; }
QLabel#releaseChipText[behind="true"] { color: %16; }

QPlainTextEdit#reasonField { background: white; border: 1px solid %3; border-radius: %9px; padding: 4px 8px; }
QPlainTextEdit#reasonField:focus { border: 2px solid %2; }
QLabel#approvalError { color: %14; }
QLabel#approvalLock { color: %14; font-weight: 700; }

QLabel#branchName { font-size: 16pt; font-weight: 600; }
QLabel#branchAddress { font-size: 11pt; }
QLabel#branchIcon { color: %2; font-size: 22pt; }
QLabel#branchesErrorIcon { color: %14; font-size: 32pt; }
QLabel#locationOffIcon { color: %14; font-size: 28pt; }
QLabel#turnOnLocationHeading { font-weight: 700; }
QPushButton#openLocationSettingsButton { border: none; background: transparent; }

QLabel#cashierName { font-size: 20pt; font-weight: 700; }
QFrame#firebaseStatusCard { background: white; border: 1px solid %3; border-radius: 12px; }
QLabel#cloudIcon { color: %2; font-size: 16pt; }
QLabel#cloudName { font-weight: 700; }
QLabel#reachabilityWord { font-weight: 600; }
QPushButton#closeShiftButton { color: %15; border: 1px solid %15; background: white; }
QPushButton#closeShiftButton:pressed { background: #FEF2F2; }

QLabel#updateBannerText { color: %16; background: transparent; }
QLabel#updateBannerText[required="true"] { color: %14; }
QPushButton#updateNowButton { background: %16; color: white; border: none; border-radius: %8px; padding: 8px 16px;
                              font-weight: 600; }
QPushButton#updateNowButton[required="true"] { background: %14; }
QPushButton#copyDownloadLinkButton { background: transparent; color: %16; border: none; padding: 8px 8px; font-weight: 600; }
QPushButton#copyDownloadLinkButton[required="true"] { color: %14; }
QToolButton#dismissUpdateButton { color: %16; border: none; background: transparent; }
QToolButton#dismissUpdateButton[required="true"] { color: %14; }

QLabel[role="sectionHeading"] { font-size: 15pt; font-weight: 700; }
QLabel#bridgeHelp { color: %5; font-size: 11pt; }
QLabel#printerName { font-size: 15pt; font-weight: 700; }
QLabel#printerRole { background: #EEF2FF; color: %2; border-radius: 10px; padding: 2px 10px; font-size: 11pt; }
QLabel#printerAddress { color: %5; }
QLabel#printerAddress[warning="true"] { color: %16; font-weight: 600; }
QLabel#printerDirect { background: %17; color: %19; border-radius: 10px; padding: 2px 10px; font-size: 11pt; }
QLabel#printerPaper { color: %5; font-size: 11pt; }
QToolButton#deletePrinterButton { color: %15; font-size: 16pt; }
QToolButton#deletePrinterButton:disabled { color: #FCA5A5; }
QCheckBox[role="switch"]::indicator { width: 40px; height: 22px; border-radius: 11px; background: #CBD5E1; }
QCheckBox[role="switch"]::indicator:checked { background: %2; }
QCheckBox[role="switch"]:disabled { color: %5; }
QCheckBox[role="switch"]::indicator:checked:disabled { background: #A5A1F2; }
QPushButton[role="chip"]:checked { background: %2; color: white; border: none; }
QLabel[role="editorLabel"] { color: %5; font-size: 11pt; font-weight: 600; }
QPushButton#categoryTileHeader { border: none; background: transparent; text-align: left; padding: 0 8px; }
QPushButton#categoryTileHeader:pressed { background: #EEF2FF; }
QLabel#categoryTileSubtitle { color: %5; font-size: 11pt; }

QPushButton[role="moneyKey"] { background: white; color: %4; border: 1px solid %3; border-bottom: 2px solid #CBD5E1;
                               border-radius: %8px; padding: 0; min-height: 0; font-size: 24pt; font-weight: 600; }
QPushButton[role="moneyKey"]:pressed { background: #EEF2FF; }
QLabel#openingCashAmount { color: %2; font-size: 28pt; font-weight: 700; }
QLabel#cashlessNote { font-size: 15pt; }
QLabel#sheetTitle { font-size: 18pt; font-weight: 700; }
QLabel#movementAmount { color: %2; font-size: 22pt; font-weight: 700; }
QFrame#categoryCard { background: white; border: 1px solid %3; border-radius: 12px; }
QFrame#categoryCard[selected="true"] { background: #EEF2FF; border: 2px solid %2; }
QLabel#categoryIcon { font-size: 16pt; }
QLabel#categoryIcon[selected="true"] { color: %2; }
QLabel#categoryName { font-weight: 600; }
QLabel#categoryDetail { font-size: 10pt; }
QFrame#expenseItemList { background: white; border: 1px solid %3; border-radius: 12px; }
QFrame#itemRow { background: transparent; border: none; border-top: 1px solid %3; }
QLabel#newBadge { background: %17; color: %19; border-radius: 8px; padding: 1px 8px; font-size: 10pt; }
QLabel#itemCode { font-size: 10pt; }
QLabel#loadFailed { color: %15; }
QLabel#noCategories, QLabel#noStockItems { color: %16; }
QPushButton[role="danger"] { background: %15; color: white; border: none; font-weight: 600; }
QPushButton[role="danger"]:pressed { background: #B91C1C; }
QPushButton[role="danger"]:disabled { background: #FCA5A5; }
QLabel#stationName { font-size: 15pt; font-weight: 700; }
QLabel#stationSubtitle { color: %5; font-size: 11pt; }
QLabel#stationWarning { color: %16; font-size: 18pt; }
QToolButton#editStationButton { color: %2; font-size: 16pt; border: none; background: transparent; }
QToolButton#deleteStationButton { color: %15; font-size: 16pt; border: none; background: transparent; }
QLabel#stationsEmpty, QLabel#noStationPrinters, QLabel#stationFootnote, QLabel#noChoices { color: %5; }
QPushButton#saveStationButton { font-weight: 700; }
QFrame#stationDivider { border: none; border-top: 1px solid %3; max-height: 1px; }
QLabel#incomingCustomer { font-size: 15pt; font-weight: 700; }
QLabel#incomingDetails { color: %5; font-size: 11pt; }
QLabel#incomingTotal { font-size: 13pt; font-weight: 600; }
QLabel#incomingEmpty { color: %5; }
QPushButton[role="segment"] { min-height: 36px; border-radius: 0; padding: 0 12px; font-size: 12pt; color: %4; }
QPushButton[role="segment"]:checked { background: %2; color: white; border-color: %2; }
QLineEdit[dense="true"] { padding: 4px 8px; min-height: 22px; font-size: 12pt; }
QWidget#cartPanel { background: white; }
QFrame#divider { color: %3; }
QPushButton#newOrderButton { min-height: 32px; padding: 0 6px; }
/* The receipt's actions are 56 px high whatever their border (the cart panel has a button of the same name). */
velbay--ReceiptScreen QPushButton#printReceiptButton { min-height: 56px; }
velbay--ReceiptScreen QPushButton#shareReceiptButton, velbay--ReceiptScreen QPushButton#newOrderButton {
    min-height: 54px; padding: 0 18px; }
QFrame#orderContextBanner { background: rgba(79, 70, 229, 18); border-radius: 8px; }
QLabel#floorArrangeHint { background: rgba(79, 70, 229, 18); color: %2; border-radius: 8px; padding: 8px 12px; font-weight: 600; }
QLabel#bannerText, QLabel#bannerIcon, QLabel#bannerLocation { color: %2; font-weight: 700; }
QLabel#cartEmpty { font-size: 13pt; }
QWidget#lineContent { background: white; }
QWidget#swipeBackground { background: %14; }
QLabel#swipeIcon { color: white; font-size: 16pt; }
QLabel#lineTitle { font-weight: 600; }
QLabel#lineSubtitle { color: %5; font-size: 10pt; }
QLabel#lineTotal { font-weight: 700; }
QFrame#qtyControl { border: 1px solid %3; border-radius: 8px; }
QFrame#qtyControl QToolButton { border-radius: 6px; padding: 4px 6px; font-weight: 700; color: %4; }
QFrame#sentBadge { border-radius: 8px; }
QFrame#sentBadge[sent="full"] { background: %20; }
QFrame#sentBadge[sent="partial"] { background: %21; }
QLabel#sentBadgeText { font-size: 10pt; font-weight: 600; }
QLabel#discountArrow { color: %2; }
QLabel#discountTitle { font-weight: 600; }
QLabel#discountAmount { color: %14; font-weight: 700; }
QLabel#totalLabel { font-size: 10pt; }
QLabel#totalValue { font-size: 10pt; font-weight: 700; }
QLabel#totalLabel[kind="tax"], QLabel#totalValue[kind="tax"] { color: %5; }
QLabel#totalValue[kind="discount"] { color: %14; }
QLabel#totalValue[kind="promotion"] { color: %19; }
QLabel#totalLabel[kind="total"] { font-size: 12pt; font-weight: 700; }
QLabel#totalValue[kind="total"] { font-size: 18pt; }
QPushButton#discountHeader { min-height: 32px; }
QWidget#holdRecallBar QPushButton { min-height: 32px; padding: 0 8px; }
QFrame#orderContextBanner QLabel { min-height: 0; }
QFrame#qtyControl QToolButton { padding: 0 6px; min-height: 30px; max-height: 30px; }
QPushButton#chargeButton { font-size: 16pt; }
QLabel#recallIcon { color: %2; font-size: 18pt; }
QLabel#recallTitle { font-size: 16pt; font-weight: 700; }
QLabel#heldBadge { color: %2; background: rgba(79, 70, 229, 26); border-radius: 16px; min-width: 32px;
                   min-height: 32px; qproperty-alignment: AlignCenter; }
QLabel#heldLabel { font-weight: 600; }
QLabel#heldTotal { font-weight: 700; }
QToolButton#heldDiscard { color: %14; }
QToolButton#lineMenu::menu-indicator { image: none; width: 0; }
QPushButton#sendToKitchenButton { border: 1px solid %2; font-weight: 700; }
QWidget#kitchenRow QPushButton { padding: 0 6px; min-height: 38px; }
QWidget#captainSlot QPushButton { padding: 0 8px; min-height: 0; font-size: 14pt; }
)")
               .arg(css(pageBackground), css(indigo), css(border), css(titleText), css(mutedText))
               .arg(cardRadius)
               .arg(buttonMinHeight)
               .arg(buttonRadius)
               .arg(inputRadius)
               .arg(dialogRadius)
               .arg(snackBarRadius)
               .arg(chipRadius)
               .arg(css(gold), css(error), css(danger), css(amber), tint(emerald, 36), tint(amber, 36), css(emerald))
               .arg(tint(emerald, 31), tint(amber, 31)) +
           QStringLiteral(R"(
QLabel[strong="true"] { font-weight: 700; }
QLabel#dragHandle { background: #CBD5E1; border-radius: 3px; }

QFrame[role="customerPicker"] QFrame#customerTile { background: white; border: 1px solid %2; border-radius: 10px; }
QFrame[role="customerPicker"] QLabel#customerName { font-size: 14pt; font-weight: 700; }
QFrame[role="customerPicker"] QLabel#customerPhone { color: %4; font-size: 11pt; }
QFrame[role="customerPicker"] QLabel#customerPoints { font-size: 13pt; font-weight: 700; }
QFrame[role="customerPicker"] QLabel#customerOrders { color: %4; font-size: 11pt; }
QFrame[role="customerPicker"] QLabel#createError { color: %5; font-size: 12pt; }
QFrame[role="customerPicker"] QLabel#createHint { color: %4; font-size: 12pt; }

velbay--MenuGridView { background: transparent; border: none; }
QLabel#shiftStrip { background: #EEF2FF; color: %1; }
#cartBar { background: %1; }
#cartBar QLabel { color: white; font-weight: 600; }
#cartBar #cartBadge { background: white; color: %1; border-radius: 14px; }
/* After the plain button's pressed look: an action tile stays white while pressed. */
QPushButton[role="actionTile"] { color: %3; border: 1px solid %2; border-radius: 8px; padding: 0 12px;
                                 background: white; font-weight: 600; min-height: 0; }
QPushButton[role="actionTile"][tone="danger"] { color: %6; border: 1px solid %6; }
QPushButton[role="actionTile"]::menu-indicator { width: 0; }
/* The count just typed stays the list's current cell: a light wash, its figure as dark as the others'. */
QTableView#countList { selection-background-color: #EEF2FF; selection-color: %3; }
/* The builder's quantity field opens over the box its card draws: the same height, text inset and radius. */
QLineEdit#lineQty { padding: 0 10px; min-height: 0; border-radius: 8px; font-size: 12pt; }
)")
               .arg(css(indigo), css(border), css(titleText), css(mutedText), css(error), css(danger)) +
           paymentSheetStyle();
}

// The widget must not be null. A bool works as the value because selectors compare text: true
// matches a rule written [required="true"]. Just this one widget is matched again, so a chip and
// the label inside it, which have separate [behind="true"] rules, need a call each.
void setStyleProperty(QWidget* widget, const char* name, const QVariant& value)
{
    widget->setProperty(name, value);
    // Property selectors are matched when a widget is polished, and a changed property alone does
    // not repeat that. Unpolishing drops the style worked out for the old value and polishing
    // matches the new one, so the property has to be set before both.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

// Replaces the widget's whole own sheet, so the last of these functions to be called wins:
// tintText after tintFigure takes the large size away again. Sizes and weights not named here
// still come from the theme.
void tintText(QWidget* widget, const QColor& colour)
{
    widget->setStyleSheet(tintedText(colour));
}

void tintStrongText(QWidget* widget, const QColor& colour)
{
    widget->setStyleSheet(tintedText(colour) + QStringLiteral("font-weight: 700;"));
}

// The size and weight are set on the widget itself, so they override what the theme's rules give
// its object name or role, until a later call replaces the sheet.
void tintFigure(QWidget* widget, const QColor& colour)
{
    widget->setStyleSheet(tintedText(colour) + QStringLiteral("font-size: 24pt; font-weight: 800;"));
}

// The card has to be a QFrame, or of a class derived from it, with its object name set before the
// call: the name is copied into the selector, so a card renamed later no longer matches. The
// selector also keeps the wash and border off the labels inside the card, which bare declarations
// would reach.
void tintCard(QWidget* card, const QColor& colour)
{
    // A card named "verdict" in indigo gets the selector QFrame#verdict, a background of rgba(79,
    // 70, 229, 28), about 11 % cover, and a solid #4f46e5 border. One arg call places the three
    // texts at once, so a percent sign in the name is not taken for a place marker.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                            .arg(card->objectName(), tint(colour, 28), css(colour)));
}

// The dot's size is left to the caller: a radius of 5 pixels makes a full circle of a 10 by 10
// widget but just rounds the corners of a larger one.
void fillStatusDot(QWidget* dot, const QColor& colour)
{
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(css(colour)));
}

// The key must be a QPushButton, since the rules select that type. A diameter of 72 gives 70
// pixels inside the border, 72 with it, and a radius of 36; an odd 73 gives 71 and, by
// whole-number division, also 36. The pressed and disabled looks are spelled out because a
// widget's own sheet outranks the application's: the theme's rules for those states would lose to
// the white and indigo set here.
void styleKeypadKey(QWidget* key, int diameter, int pointSize)
{
    // Min and max sizes pin the key to a circle whatever its text; in a style sheet the size is the one
    // inside the 1-pixel border.
    key->setStyleSheet(
        QStringLiteral("QPushButton { min-width: %3px; max-width: %3px; min-height: %3px; max-height: %3px;"
                       " padding: 0; background: white; color: %1; border: 1px solid %2;"
                       " border-radius: %4px; font-size: %5pt; font-weight: 600; }"
                       "QPushButton:pressed { background: #EEF2FF; }"
                       "QPushButton:disabled { color: #A5A1F2; }")
            .arg(css(indigo), css(border))
            .arg(diameter - 2)
            .arg(diameter / 2)
            .arg(pointSize));
}

// Called before the first window is built, it has the widgets come up styled from the start; a
// later call restyles those already there.
void applyLight(QApplication& application)
{
    // Done before text is laid out in the families named below, which Qt would otherwise look for
    // among the system's fonts alone.
    loadBundledFonts();
    QFont font(QStringLiteral("Noto Sans"));
    // This list replaces the single name given above. A character the first family lacks is looked
    // for in the later ones, so Latin text stays in Noto Sans while Arabic letters fall through to
    // the Arabic faces.
    font.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Arabic UI"),
                      QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Naskh Arabic")});
    // Text whose rule names no font-size keeps these 12 points, QLabel#heldLabel for one; a change
    // here leaves the sizes written in the sheet as they are.
    font.setPointSize(12);
    // The Arabic face's kerning sets a letter after "ر" a space apart ("حسب الفر ع"); the joining forms
    // space Arabic as it is meant without it.
    font.setKerning(false);
    application.setFont(font);

    // Starts from a copy of the current palette, so roles not named below keep their colours.
    // setColor without a group changes the active, inactive and disabled groups alike, so disabled
    // text is dimmed by the sheet's :disabled rules, where there is one, and not by the palette.
    QPalette palette = application.palette();
    palette.setColor(QPalette::Window, pageBackground);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Button, Qt::white);
    // Highlight and HighlightedText go together, as white text needs a dark ground.
    // QTableView#countList overrides both in the sheet with a light wash and dark text.
    palette.setColor(QPalette::Highlight, indigo);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::WindowText, titleText);
    palette.setColor(QPalette::Text, titleText);
    palette.setColor(QPalette::ButtonText, indigo);
    application.setPalette(palette);
    // Replaces the application's whole sheet and restyles the widgets that already exist, so a
    // call costs more the more of them there are.
    application.setStyleSheet(styleSheet());
}

}  // namespace velbay::AppTheme
