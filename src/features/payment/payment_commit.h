#pragma once

// The end of a sale: the payment sheet's tabs hand their tenders to one of three commits, each of which
// needs the cashier's open shift and writes through OrdersRepository (the order, its items and tenders,
// and their queue rows in one transaction):
//     const std::optional<QString> id = co_await commits.commitOrder(cart, view, override, tenders);
//     if (id) closeSheetWith(*id);   // none: refused or failed, the view was told, the sheet stays open
//
// Once the order is written the sale is done, whatever follows: the customer is credited, the table freed
// and its tab closed, the cart cleared, the receipt printed (with the drawer kick for a cash-like tender)
// and a takeaway order never sent to the kitchen gets its kitchen tickets. Each of those steps fails on its
// own - its message goes to the selling screen - and the order's id is answered either way, so a second
// confirm can never store the sale twice. The receipt, the tickets and the credit run on after the sheet
// has closed, with the container and the selling screen's messenger, never the sheet.
//
// Every commit checks again, at the moment it runs, that the actor may take that kind of payment.
#include "core/models/cart.h"
#include "core/repositories/order_document.h"
#include "core/repositories/orders_repository.h"
#include "core/state/container.h"
#include "core/state/lifetime.h"
#include "core/state/loaded_value.h"
#include "features/payment/payment_notice.h"
#include "features/payment/payment_rules.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace velbay {

// The tab that started a commit.
struct CommitView {
    Guard shown;                  // whether it is still on screen
    PaymentMessenger tell;        // its messages while it is
    PaymentMessenger afterwards;  // the selling screen's, for what runs on after the sheet
};

class PaymentCommitService {
public:
    explicit PaymentCommitService(Container& container) : m_container(container) {}
    PaymentCommitService(const PaymentCommitService&) = delete;
    PaymentCommitService& operator=(const PaymentCommitService&) = delete;

    // Pays the cart with `payments` as the tab built them (cash-like decided here). `overrideTotalPiastres`
    // is the amount still due when partial payments were taken. `kind` is the tab's way of paying (cash,
    // other or split) and `methodCashLike` whether its one method is cash-like. Answers the order's id.
    QCoro::Task<std::optional<QString>> commitOrder(CartState cart, CommitView view,
                                                    std::optional<Piastres> overrideTotalPiastres,
                                                    QList<PaymentInput> payments, payment::PaymentKind kind);
    // Charges the cart to its customer's house account; the account is charged what is still due.
    QCoro::Task<std::optional<QString>> commitOnAccount(CartState cart, CommitView view,
                                                        std::optional<Piastres> overrideTotalPiastres);
    // Takes `amountPiastres` of the `duePiastres` of a cart that went to the kitchen with method `methodId`;
    // the order stays open with the rest due. Answers whether the payment was stored.
    QCoro::Task<bool> commitPartial(CartState cart, CommitView view, Piastres amountPiastres, Piastres duePiastres,
                                    QString methodId);

private:
    // The open shift, none when there is none; a shift that cannot be read fails.
    QCoro::Task<std::optional<QString>> openShiftId();
    // The open shift a commit goes to, or none with the view told why: the actor may not pay this way
    // (`mayPay` false), the branch's settings were never read, or no shift is open. Throws when the service
    // ends while it waits.
    QCoro::Task<std::optional<QString>> shiftToCommitTo(CommitView view, bool mayPay);
    // Everything after the order was written; never throws.
    QCoro::Task<void> finishSale(CartState cart, QString orderId, QList<PaymentInput> payments, bool credit,
                                 PaymentMessenger afterwards);
    QCoro::Task<void> printTakeawayTickets(CartState cart, QString orderId, PaymentMessenger afterwards);
    QCoro::Task<void> credit(QString customerId, Piastres totalPiastres);
    bool screenIsArabic() const;
    bool tenantIsArabic() const;

    Container& m_container;
    Lifetime m_lifetime;
};

inline const Provider<PaymentCommitService> paymentCommitServiceProvider{
    "paymentCommitServiceProvider", [](Container& c) { return std::make_unique<PaymentCommitService>(c); }};

// What partial payments have taken on an order so far. The payment sheet reloads it when it opens; a
// partial payment reloads it once stored.
inline const FamilyProvider<LoadedValue<Piastres>, QString> prepaidPiastresProvider{
    "prepaidPiastresProvider", [](Container& c, const QString& orderId) {
        auto& orders = c.read(ordersRepositoryProvider);
        return std::make_unique<LoadedValue<Piastres>>(
            [&orders, orderId] { return orders.sumPartialPaymentsFor(orderId); });
    }};

}  // namespace velbay
