#pragma once

// Before a till takes money for an order that other tills may hold too (an order sent to the kitchen, an
// order charged to a house account), it asks the cloud order and, in the same transaction, marks it as being
// settled by its shift, so that of two tills settling it at the same moment one is turned away before it
// takes anything:
//     const SettlementCheck check = co_await claims.claim(tenantId, orderId, shiftId, cart.tableId, false);
//     if (check.refused()) return tellWhy(check.kind);                // nothing was taken
//     ... store the settlement; when that fails: co_await claims.release(tenantId, orderId, shiftId);
// A till that cannot reach the cloud may settle on its own copy ("unchecked"): its settlement is weighed
// against the cloud order again when it is delivered, and kept beside another one, never over it
// (core/sync/order_settlement.h).
#include "core/cloud/cloud_providers.h"
#include "core/db/app_database_provider.h"
#include "core/platform/platform_providers.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <optional>

namespace velbay {

class Connectivity;

struct SettlementCheck {
    enum class Kind {
        mayPay,           // the cloud order is this till's to settle now (and marked so, when asked)
        unchecked,        // the cloud could not be asked: the till settles on its own copy
        paidElsewhere,    // another till paid it, charged it to an account, or is settling it now
        movedElsewhere,   // it sits at another table than the one the cart pays it at
        voidedElsewhere,  // it was voided
    };
    Kind kind = Kind::unchecked;
    std::optional<std::int64_t> createdAtMs = std::nullopt;  // the cloud order's "createdAt", when read

    bool refused() const { return kind != Kind::mayPay && kind != Kind::unchecked; }
};

class SettlementClaims {
public:
    // `store` may be null (no cloud client): every check is then "unchecked". `connectivity` may be null (not
    // known): the cloud is then always asked.
    SettlementClaims(AppDatabase& db, cloud::DocumentStore* store, Connectivity* connectivity, Clock& clock);

    // Asks the cloud order `orderId` whether shift `shiftId` may settle it, and marks it so when `mark`.
    // `tableId`: the table the cart pays it at (none: anywhere); a table this till moved the order to itself,
    // with the move still on its way to the cloud, is not held against it. `payingAccount`: the settlement
    // pays the order's charge to a house account.
    QCoro::Task<SettlementCheck> claim(QString tenantId, QString orderId, QString shiftId,
                                       std::optional<QString> tableId, bool payingAccount, bool mark = true);
    // Gives back the mark of a settlement that was not stored after all, so that it holds no other till back.
    // Failures are ignored: the mark then keeps only other tills from settling the order.
    QCoro::Task<void> release(QString tenantId, QString orderId, QString shiftId);

private:
    AppDatabase& m_db;
    cloud::DocumentStore* m_store;
    Connectivity* m_connectivity;
    Clock& m_clock;
};

inline const Provider<SettlementClaims> settlementClaimsProvider{
    "settlementClaimsProvider", [](Container& c) {
        Connectivity* connectivity = nullptr;
        try {
            connectivity = &c.read(connectivityProvider);
        } catch (const ContainerError&) {
            // A container without a connectivity reading asks the cloud every time.
        }
        return std::make_unique<SettlementClaims>(c.read(appDatabaseProvider), firestoreIfProvided(c), connectivity,
                                                  c.read(clockProvider));
    }};

}  // namespace velbay
