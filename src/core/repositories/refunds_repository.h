#pragma once

// Refunds of paid orders. A refund is one local refunds row, the new refund status of its order, and two
// queue rows - "refund.create" for tenants/{tenantId}/refunds/{id}, then "order.update" with the order's
// status - all written in one transaction:
//     const RefundRow refund = co_await refunds.recordRefund(input);
// The amount is not checked against the order: the refund sheet allows only what is still refundable.

#include "core/db/app_database_provider.h"
#include "core/db/tables/refunds_table.h"
#include "core/platform/platform_providers.h"
#include "core/utils/money.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace velbay {

// One refunded product and its quantity.
struct RefundLine {
    QString productId;
    std::int64_t qty = 0;

    friend bool operator==(const RefundLine&, const RefundLine&) = default;
};

// Everything a refund records, as the refund sheet gives it.
struct RefundInput {
    Piastres amountPiastres = 0;
    std::optional<QString> approverUserId;  // the approving manager
    QString branchId;
    QString byUserId;       // the signed-in cashier who made it
    bool cashLike = false;  // paid out of the drawer
    QString cashierId;
    QList<RefundLine> lines;  // as the sheet built them; may be empty
    QString method;           // the payment method id of the refund
    QString orderId;
    QStringList originalMethods;  // the methods of the refunded order's tenders
    std::optional<QString> reason;
    bool restock = false;
    QString shiftId;  // the refunding cashier's open shift
    QString tenantId;
};

class RefundsRepository {
public:
    RefundsRepository(AppDatabase& db, Clock& clock);

    // Stores the refund and answers the stored row. The order, when stored here, becomes
    // "partially_refunded" while its refunds (this one included) stay below its total, "refunded" from
    // then on; an order that is not stored here is left alone and only "refund.create" is queued.
    QCoro::Task<RefundRow> recordRefund(RefundInput input);
    // The order's refunds taken on this till; 0 when there are none.
    QCoro::Task<Piastres> totalRefundedFor(QString orderId);

private:
    AppDatabase& m_db;
    Clock& m_clock;
};

inline const Provider<RefundsRepository> refundsRepositoryProvider{
    "refundsRepositoryProvider", [](Container& c) {
        return std::make_unique<RefundsRepository>(c.read(appDatabaseProvider), c.read(clockProvider));
    }};

}  // namespace velbay
