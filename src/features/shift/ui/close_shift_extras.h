#pragma once

// The "Deliveries & Visa" bottom sheet of the close-shift screen, where the cashier notes the
// card-settlement reference and the drawer cash handed over to treasuries and custodies. It edits the
// screen's own values as they are typed; nothing is sent before the screen's "Done".
//     co_await showCloseExtrasSheet(screen);   // returns when the sheet is closed
#include "features/finance/finance_repository.h"
#include "features/shift/shift_report.h"
#include "shared/widgets/bottom_sheet.h"

#include <QPointer>

#include <QCoro/QCoroTask>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace velbay {

class CloseShiftScreen;

class CloseExtrasSheet : public BottomSheet {
    Q_OBJECT
public:
    explicit CloseExtrasSheet(CloseShiftScreen& screen);

    QCoro::Task<void> addDelivery();

private:
    void showDeliveries();

    QPointer<CloseShiftScreen> m_screen;
    bool m_mayDeliver;
    QLineEdit* m_visaRef;
    QVBoxLayout* m_deliveryRows = nullptr;
};

QCoro::Task<void> showCloseExtrasSheet(CloseShiftScreen* screen);

// The "Add delivery" dialog over `anchor`: one of `targets` (the first chosen at first) and an amount.
// Answers the delivery, or nothing when cancelled. With no target it shows why and answers nothing.
QCoro::Task<std::optional<CloseDelivery>> showAddDeliveryDialog(QWidget* anchor, const AppLocalizations& text,
                                                                QList<MoneyTarget> targets);

}  // namespace velbay
