#pragma once

// The branch's call-centre orders waiting for a till, live, one card per order (its customer, its area,
// reference and number of entries, its total) with an Accept button. Accepting takes the order for this
// till and loads it into the cart as a delivery (IncomingOrderAcceptance); the screen then says so with
// acceptedIntoCart() and the app's flow leads on to selling. A refusal or failure is said in a snack bar
// and the screen stays.
#include "core/models/incoming_order.h"
#include "shared/widgets/screen.h"

#include <QCoro/QCoroTask>

class QVBoxLayout;

namespace velbay {

class StatePage;

class IncomingOrdersScreen : public Screen {
    Q_OBJECT
public:
    explicit IncomingOrdersScreen(Container& container);

    void retranslate() override;

signals:
    // The order is this till's and the cart holds it.
    void acceptedIntoCart();

private:
    void refresh();
    QWidget* cardFor(const IncomingOrder& order);
    QCoro::Task<void> accept(IncomingOrder order);

    TopBar* m_topBar;
    StatePage* m_page;
    QVBoxLayout* m_cards;
};

}  // namespace velbay
