#pragma once

// "Call captain": calls a waiter to the cart's table, naming its fired order and the table's label as the
// branch's tables list knows it.
//     const CaptainCallOutcome outcome = co_await captains.callCaptain();
#include "core/session/pos_session_notifier.h"
#include "core/state/container.h"
#include "features/captain/captain_calls_repository.h"
#include "features/cart/cart_notifier.h"
#include "features/tables/branch_tables.h"

#include <QCoro/QCoroTask>

namespace velbay {

// What a call came to: the call is in the cloud, or it could not be written.
struct CaptainCallOutcome {
    enum class Kind { called, failed };

    Kind kind = Kind::failed;
};

class CaptainCallService {
public:
    CaptainCallService(CartNotifier& cart, PosSessionNotifier& session, BranchTablesNotifier& tables,
                       CaptainCallsRepository& calls)
        : m_cart(cart), m_session(session), m_tables(tables), m_calls(calls)
    {
    }

    QCoro::Task<CaptainCallOutcome> callCaptain()
    {
        const PosSession session = m_session.value();
        const CartState cart = m_cart.value();
        try {
            const std::optional<QString> tableLabel = tableLabelIn(m_tables.value(), cart.tableId);
            auto calling = m_calls.call(session.branchId, cart.fireOrderId, tableLabel, session.tenantId);
            co_await std::move(calling);
        } catch (const std::exception&) {
            co_return CaptainCallOutcome{.kind = CaptainCallOutcome::Kind::failed};
        }
        co_return CaptainCallOutcome{.kind = CaptainCallOutcome::Kind::called};
    }

private:
    CartNotifier& m_cart;
    PosSessionNotifier& m_session;
    BranchTablesNotifier& m_tables;
    CaptainCallsRepository& m_calls;
};

inline const Provider<CaptainCallService> captainCallServiceProvider{
    "captainCallServiceProvider", [](Container& c) {
        return std::make_unique<CaptainCallService>(c.read(cartProvider), c.read(posSessionProvider),
                                                    c.read(branchTablesProvider),
                                                    c.read(captainCallsRepositoryProvider));
    }};

}  // namespace velbay
