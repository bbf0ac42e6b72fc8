#pragma once

// The branch's order requests, newest first and live: one tile per request (its period, the number of
// lines and its status) that opens the builder, editable for a draft when the user may adjust stock.
// With "inventory.adjust" the top bar's "+" starts a new request (the dialog, then the builder on the
// new draft). Without "inventory.read", or without a branch, only the failure message shows.
#include "features/supply/order_request_model.h"
#include "shared/widgets/screen.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>

class QToolButton;
class QVBoxLayout;

namespace velbay {

class OrderRequestsList;
class StatePage;
class TopBar;

class OrderRequestScreen : public Screen {
    Q_OBJECT
public:
    explicit OrderRequestScreen(Container& container);

    // The "+" of the top bar; hidden without "inventory.adjust".
    QToolButton* addButton() const { return m_add; }
    StatePage* page() const { return m_page; }

    // The new-request flow for `branchId`.
    QCoro::Task<void> openNew(QString branchId);
    // Asks for the builder of `request`, editable when `mayEdit` and the request is a draft.
    void openBuilder(const OrderRequestModel& request, bool mayEdit);

    void retranslate() override;

signals:
    // A tile was tapped, or a new request was made: its builder is the app's to open.
    void builderAsked(const OrderRequestModel& request, bool mayEdit);

private:
    void follow();
    void refresh();
    QWidget* tileFor(const OrderRequestModel& request);
    bool mayRead() const;
    bool mayEdit() const;

    TopBar* m_topBar;
    QToolButton* m_add;
    StatePage* m_page;
    QVBoxLayout* m_tiles;
    OrderRequestsList* m_list = nullptr;
    QMetaObject::Connection m_listChanged;
};

}  // namespace velbay
