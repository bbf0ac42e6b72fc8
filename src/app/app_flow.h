#pragma once

// Where each screen leads. A screen says what happened (a cashier signed in, a branch was chosen, an
// entry of the hub was tapped) and knows no screen of another feature; the flow decides which screen
// comes next and how: on top of the stack, instead of the top, or as the whole stack.
//
// Make one per navigator, before its first screen; the navigator owns it, and it follows every screen
// that joins the stack:
//     new AppFlow(container, *navigator);
//     navigator->push(new SplashScreen(container));
// To lead a new screen somewhere, give it a signal for what happened and connect it in follow(). Moves
// within one feature (the splash to device setup) may stay in that feature.
#include "core/db/tables/shifts_table.h"
#include "core/state/container.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

namespace velbay {

class BranchPickerScreen;
class HubScreen;
class Navigator;
class PinLoginScreen;
class PosMenuScreen;
class Screen;
class TablesScreen;
struct TableRow;

class AppFlow : public QObject {
    Q_OBJECT
public:
    AppFlow(Container& container, Navigator& navigator);

private:
    void follow(Screen* screen);
    void followPinLogin(PinLoginScreen* screen);
    void followBranchPicker(BranchPickerScreen* screen);
    void followHub(HubScreen* screen);
    // The checks before a close, then the close-shift screen above `screen` or the floor plan (showFloorFrom).
    QCoro::Task<void> closeShiftFrom(Screen* screen, ShiftRow shift);
    // The floor plan, with the cart following the orders it moves.
    TablesScreen* floorScreen();
    // The floor plan in place of the selling screen `from`, or above any other screen.
    void showFloorFrom(Screen* from);
    void followSelling(PosMenuScreen* screen);
    // The payment sheet over the selling screen, for the cart its Charge shows.
    QCoro::Task<void> chargeFrom(QPointer<PosMenuScreen> selling);
    void followFloor(TablesScreen* screen);
    // "Open order" on the floor: the table's running order becomes the cart and the selling screen takes the
    // floor's place; when it leaves (back, or to the floor again), a cart with lines is kept as the table's
    // tab. An order that cannot be read opens nothing and the floor shows the general failure.
    QCoro::Task<void> openTableOrderFrom(QPointer<TablesScreen> floor, TableRow table);

    Container& m_container;
    Navigator& m_navigator;
};

}  // namespace velbay
