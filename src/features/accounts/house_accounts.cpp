/*
 * Gathers unpaid on-account orders into one group per customer and collects a group in cash, one
 * order at a time. Settling first waits for the open shift, then claims each order for that shift
 * before writing its payment. An order that another settlement has taken is passed over, whereas a
 * different failure ends the run and leaves the payments already written in place.
 */
#include "features/accounts/house_accounts.h"

#include "core/db/app_database_provider.h"
#include "core/db/daos/orders_dao.h"
#include "core/state/owned_wait.h"

#include <algorithm>

namespace velbay {
namespace {

constexpr std::int64_t kSettlementShiftWaitMs = 30'000;

}  // namespace

Piastres AccountGroup::balance() const
{
    Piastres sum = 0;
    for (const OrderRow& order : orders) {
        sum += order.totalPiastres;
    }
    return sum;
}

// A group is created at the first order of its key and later orders are appended to it, so the
// input's sequence is kept: rows of A, B, A give A with two orders, then B with one. An empty
// input gives no groups.
QList<AccountGroup> groupOnAccountOrders(const std::vector<OrderRow>& orders)
{
    QList<AccountGroup> groups;
    for (const OrderRow& order : orders) {
        // Orders without a customer share this key and so form a single group.
        const QString key = order.customerId.value_or(kNoCustomerKey);
        const auto same =
            std::find_if(groups.begin(), groups.end(), [&key](const AccountGroup& group) { return group.key == key; });
        if (same != groups.end()) {
            same->orders.append(order);
        } else {
            groups.append(AccountGroup{.key = key, .orders = {order}});
        }
    }
    return groups;
}

std::unique_ptr<OnAccountOrders> watchOnAccountOrders(Container& container)
{
    AppDatabase& db = container.read(appDatabaseProvider);
    return std::make_unique<OnAccountOrders>(
        container.read(posSessionProvider),
        [&db](const PosSession& session) { return OrdersDao::watchOnAccount(db, session.tenantId, session.branchId); },
        std::vector<OrderRow>{});
}

PaymentInput settlementTender(const OrderRow& order)
{
    // Cash the cashier takes into the drawer: the shift's count expects it with the cash sales.
    return PaymentInput{.method = QStringLiteral("cash"),
                        .amountPiastres = order.totalPiastres,
                        .changePiastres = 0,
                        .providerRef = std::nullopt,
                        .cashLike = true};
}

QCoro::Task<SettlementOutcome> AccountSettlement::settle(AccountGroup group)
{
    SettlementOutcome outcome;
    try {
        auto waiting = whenReady(m_parts.activeShift, m_parts.clock, kSettlementShiftWaitMs, m_lifetime);
        const std::optional<ShiftRow> shift = co_await std::move(waiting);
        if (!shift) {
            co_return SettlementOutcome{.kind = SettlementOutcome::Kind::noOpenShift, .settledCount = 0};
        }
        // A copy, taken once the shift is there: a session change during the awaits below does not
        // move the remaining orders to another tenant.
        const PosSession session = m_parts.session.value();
        int settledBefore = 0;
        for (const OrderRow& order : group.orders) {
            // Every till of the branch lists the account: the cloud order tells which one collects it.
            auto claiming = m_parts.claims.claim(session.tenantId, order.id, shift->id, std::nullopt, true);
            const SettlementCheck check = co_await std::move(claiming);
            if (check.refused()) {
                ++settledBefore;
                continue;
            }
            auto settling = m_parts.orders.settleAccountOrder(order.id, {settlementTender(order)}, session, shift->id,
                                                              session.tenantId);
            try {
                co_await std::move(settling);
                ++outcome.settledCount;
            } catch (const OrderStateError&) {
                // No longer on account: a settlement started earlier (a screen left and opened again) paid it.
                ++settledBefore;
            } catch (const std::exception&) {
                // A claim answered with mayPay is given up because its settlement failed; after
                // another kind of answer nothing is released here.
                if (check.kind == SettlementCheck::Kind::mayPay) {
                    m_parts.claims.release(session.tenantId, order.id, shift->id);
                }
                throw;
            }
        }
        // Three orders all passed over (0 settled, 3 before) give alreadySettled; one paid and two
        // passed over give settled with a count of 1. An empty group ends as settled with 0.
        outcome.kind = outcome.settledCount == 0 && settledBefore > 0 ? SettlementOutcome::Kind::alreadySettled
                                                                      : SettlementOutcome::Kind::settled;
    } catch (const std::exception&) {
        // settledCount keeps its value: a failure at the third order still reports the two paid
        // before it.
        outcome.kind = SettlementOutcome::Kind::failed;
    }
    co_return outcome;
}

}  // namespace velbay
