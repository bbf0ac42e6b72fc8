#include "shared/theme/menu_style.h"

#include "shared/theme/app_theme.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

namespace velbay::AppTheme {
namespace {

constexpr const char* kDangerProperty = "dangerEntry";

class MenuStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        const auto* menu = qobject_cast<const QMenu*>(widget);
        const auto* dropDown = qobject_cast<const QComboBox*>(widget);
        if (element != CE_MenuItem || item == nullptr || (menu == nullptr && dropDown == nullptr)) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        QStyleOptionMenuItem shown(*item);
        // A drop-down's list draws its entries as menu entries that always read left to right.
        if (dropDown != nullptr) {
            shown.direction = dropDown->layoutDirection();
        }
        const QAction* action = menu != nullptr ? menu->actionAt(item->rect.center()) : nullptr;
        if (action != nullptr && action->property(kDangerProperty).toBool()) {
            for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
                shown.palette.setColor(role, danger);
            }
        }
        // A menu's painter starts in the application's direction, not the menu's: without this an entry
        // of a right-to-left menu is aligned to its left edge whenever the application reads left to right.
        painter->save();
        painter->setLayoutDirection(shown.direction);
        QProxyStyle::drawControl(element, &shown, painter, widget);
        painter->restore();
    }
};

QStyle* menuStyle()
{
    // One style for every menu, owned by the application; it draws over the platform's own style.
    static QPointer<MenuStyle> style;
    if (style.isNull()) {
        style = new MenuStyle(QStyleFactory::create(QApplication::style()->name()));
        style->setParent(qApp);
    }
    return style;
}

}  // namespace

void styleMenu(QMenu* menu)
{
    menu->setStyle(menuStyle());
}

void styleDropDown(QComboBox* dropDown)
{
    dropDown->setStyle(menuStyle());
}

QAction* markDanger(QAction* action)
{
    action->setProperty(kDangerProperty, true);
    return action;
}

}  // namespace velbay::AppTheme
