#pragma once

// The customer receipt of a stored order as it prints now. The receipt after a sale and a reprint read and
// build it here the same way, so that a reprint prints what the sale did: the order and its items, its
// customer, the product names in the receipt's language, its table's label, whether the branch prints
// order numbers and what partial payments took before, under the session's cashier:
//     auto building = storedReceiptContent(parts, orderId, tendersAsTyped, voidedLines, lifetime);
//     const ReceiptContent receipt = co_await std::move(building);
#include "core/db/app_database_provider.h"
#include "core/models/cart.h"
#include "core/platform/platform_providers.h"
#include "core/repositories/branches_repository.h"
#include "core/repositories/customers_repository.h"
#include "core/repositories/order_document.h"
#include "core/repositories/orders_repository.h"
#include "core/repositories/tables_repository.h"
#include "core/session/pos_session_notifier.h"
#include "core/session/tenant_config_notifier.h"
#include "core/state/container.h"
#include "core/state/lifetime.h"
#include "features/printer/print_content.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace velbay {

// What a stored order's receipt reads.
struct StoredReceiptParts {
    AppDatabase& db;
    OrdersRepository& orders;
    CustomersRepository& customers;
    TablesRepository& tables;
    PosSessionNotifier& session;
    TenantConfigNotifier& config;
    ActiveBranchNotifier& activeBranch;
    Clock& clock;

    static StoredReceiptParts of(Container& c);
};

// Thrown by storedReceiptContent when its owner ended during a read.
class StoredReceiptAbandoned : public std::runtime_error {
public:
    StoredReceiptAbandoned() : std::runtime_error("the receipt's owner ended") {}
};

// The receipt of the order `orderId` in the tenant's language, without opening the drawer: `tenders` as its
// tenders (the order's stored ones when none are given), `voidedLines` listed as voided during the sale. A
// failing local read reaches the caller; the branch's settings are waited for at most 10 s, and unknown they
// print the number. Throws StoredReceiptAbandoned when `owner` ends first.
QCoro::Task<ReceiptContent> storedReceiptContent(StoredReceiptParts parts, QString orderId,
                                                 std::optional<QList<PaymentInput>> tenders,
                                                 QList<CartLine> voidedLines, const Lifetime& owner);

}  // namespace velbay
