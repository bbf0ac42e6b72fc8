#pragma once

// A pop-up menu of the till: its entries keep to the side the menu reads from in both languages, and an
// entry that ends or takes back something (voiding, refunding) is drawn in the danger colour.
//     auto* menu = new QMenu(button);
//     AppTheme::styleMenu(menu);
//     connect(AppTheme::markDanger(menu->addAction(text(texts::historyVoid))), &QAction::triggered, ...);
class QAction;
class QComboBox;
class QMenu;

namespace velbay::AppTheme {

void styleMenu(QMenu* menu);
// A drop-down whose list keeps its entries to the side the box reads from.
void styleDropDown(QComboBox* dropDown);
// Marks `action` as such an entry; answers it.
QAction* markDanger(QAction* action);

}  // namespace velbay::AppTheme
