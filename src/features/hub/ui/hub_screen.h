#pragma once

#include "core/db/tables/shifts_table.h"
#include "shared/widgets/screen.h"

#include <QCoro/QCoroTask>

#include <memory>

class QFrame;
class QLabel;
class QPushButton;

namespace velbay {

class FirebaseReachability;
class TopBar;

// The hub once a branch is chosen: who is signed in and where, whether the queued records and the cloud
// are reachable, and the way into everything else. While a hub is anywhere on the stack it keeps probing
// the cloud; its first build starts the printing of call-centre orders, which then follows the session.
class HubScreen : public Screen {
    Q_OBJECT
public:
    explicit HubScreen(Container& container);
    ~HubScreen() override;

    void retranslate() override;

    // Where the hub's entries lead; the application's flow opens the screen of each.
    enum class Destination {
        selling,    // the cashier's shift is open here
        openShift,  // no shift of the cashier is open here
        incomingOrders,
        inventory,
        tables,
        printerSetup,
        kitchenStations,
        branchPicker,
    };
    Q_ENUM(Destination)

signals:
    void destinationChosen(HubScreen::Destination destination);
    // "Close shift" on the cashier's open shift.
    void closeShiftAsked(const ShiftRow& shift);

private:
    void showSession();
    void showReachability();
    void showShift();
    void showRelease();
    QCoro::Task<void> openShift();
    void closeShift();

    TopBar* m_topBar;
    QLabel* m_cashierName;
    QLabel* m_roleLabel;
    QLabel* m_roleValue;
    QLabel* m_branchLabel;
    QLabel* m_branchValue;
    QLabel* m_languageLabel;
    QLabel* m_languageValue;
    QFrame* m_reachabilityDot;
    QLabel* m_reachabilityWord;
    QPushButton* m_openShift;
    QPushButton* m_closeShift;
    QPushButton* m_incomingOrders;
    QPushButton* m_inventory;
    QPushButton* m_tables;
    QPushButton* m_printerSetup;
    QPushButton* m_kitchenStations;
    QPushButton* m_switchBranch;
    QLabel* m_version;
    QPushButton* m_update;
    std::shared_ptr<FirebaseReachability> m_reachability;
    bool m_openingShift = false;  // taps while the shift is looked up are ignored
};

}  // namespace velbay
