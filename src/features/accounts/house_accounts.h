#pragma once

// House accounts: the branch's orders charged to a customer's account and not yet paid, grouped by
// customer, and settling a customer's whole balance in cash into the open shift, one order after another:
//     const QList<AccountGroup> groups = groupOnAccountOrders(rows);       // newest customer first
//     AccountSettlement& settlement = container.read(accountSettlementProvider);
//     const SettlementOutcome outcome = co_await settlement.settle(groups.first());
#include "core/db/tables/orders_table.h"
#include "core/platform/platform_providers.h"
#include "core/repositories/orders_repository.h"
#include "core/repositories/settlement_claims.h"
#include "core/repositories/shifts_repository.h"
#include "core/session/pos_session_notifier.h"
#include "core/session/session_watched_value.h"
#include "core/state/container.h"
#include "core/state/lifetime.h"
#include "core/utils/money.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace velbay {

// The key of the orders charged without a customer.
inline const QString kNoCustomerKey = QStringLiteral("—");

struct AccountGroup {
    QString key;             // the customer id, or kNoCustomerKey
    QList<OrderRow> orders;  // newest first

    // What the customer owes: the orders' totals, nothing else.
    Piastres balance() const;
};

// Groups in the order of each customer's newest order, given `orders` newest first.
QList<AccountGroup> groupOnAccountOrders(const std::vector<OrderRow>& orders);

// The signed-in branch's on-account orders, newest first, again after every change of the orders table;
// an empty list, without a query, outside a branch. Those charged on another till of the branch are among
// them once the orders listener has brought them in. The screen owns one while it is shown; src/app makes it
// with the screen.
using OnAccountOrders = SessionWatchedValue<std::vector<OrderRow>>;
std::unique_ptr<OnAccountOrders> watchOnAccountOrders(Container& container);

// The one tender that settles an order: its total in cash, into the drawer.
PaymentInput settlementTender(const OrderRow& order);

struct SettlementOutcome {
    enum class Kind {
        settled,         // every order of the group is paid (settledCount of them by this settlement)
        alreadySettled,  // nothing written: every order of the group was settled before (another settlement)
        noOpenShift,     // nothing written
        failed,          // the orders before the failing one are paid, the rest still on account
    };
    Kind kind = Kind::failed;
    int settledCount = 0;
};

class AccountSettlement {
public:
    struct Parts {
        OrdersRepository& orders;
        SettlementClaims& claims;
        ActiveShiftNotifier& activeShift;
        PosSessionNotifier& session;
        Clock& clock;

        static Parts of(Container& c)
        {
            return {.orders = c.read(ordersRepositoryProvider),
                    .claims = c.read(settlementClaimsProvider),
                    .activeShift = c.read(activeShiftProvider),
                    .session = c.read(posSessionProvider),
                    .clock = c.read(clockProvider)};
        }
    };

    explicit AccountSettlement(Parts parts) : m_parts(parts) {}

    // Settles every order of `group` in its order, each awaited before the next, into the cashier's
    // open shift (waiting for it while it loads); stops at the first failure. An order another till settled,
    // or is settling at this moment, is left to it: nothing is collected for it here.
    QCoro::Task<SettlementOutcome> settle(AccountGroup group);

private:
    Parts m_parts;
    Lifetime m_lifetime;
};

// One settlement for the till: it keeps nothing of a settlement between calls, and a settlement it has
// started finishes when the screen that asked for it goes.
inline const Provider<AccountSettlement> accountSettlementProvider{
    "accountSettlementProvider",
    [](Container& c) { return std::make_unique<AccountSettlement>(AccountSettlement::Parts::of(c)); }};

}  // namespace velbay
