#pragma once

// What the customer receipt of a stored order reads before buildReceiptContent can make it: the order and
// its items, its customer, the product names in the receipt's language, its table's label, whether the
// branch prints order numbers, what partial payments took before and the tenders the order was paid with.
// The receipt after a sale and a reprint read it the same way, so that a reprint prints what the sale did:
//     const StoredReceipt read = co_await readStoredReceipt(parts, orderId, isAr, lifetime);
//     buildReceiptContent(cashier, read.customer, read.items, read.order, read.tenders, read.names,
//                         read.showOrderNumber, read.tableLabel, config, clock.nowMs(),
//                         {.paidEarlierPiastres = read.paidEarlierPiastres});
#include "core/db/app_database.h"
#include "core/db/tables/customers_table.h"
#include "core/db/tables/order_items_table.h"
#include "core/db/tables/orders_table.h"
#include "core/platform/clock.h"
#include "core/repositories/branches_repository.h"
#include "core/repositories/customers_repository.h"
#include "core/repositories/order_document.h"
#include "core/repositories/orders_repository.h"
#include "core/repositories/tables_repository.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/lifetime.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

namespace velbay {

struct StoredReceiptParts {
    AppDatabase& db;
    OrdersRepository& orders;
    CustomersRepository& customers;
    TablesRepository& tables;
    PosSessionNotifier& session;
    ActiveBranchNotifier& activeBranch;
    Clock& clock;
};

struct StoredReceipt {
    std::optional<OrderRow> order;
    std::vector<OrderItemRow> items;
    std::optional<CustomerRow> customer;
    QHash<QString, QString> names;
    std::optional<QString> tableLabel;
    bool showOrderNumber = true;
    Piastres paidEarlierPiastres = 0;
    QList<PaymentInput> tenders;  // as stored with the order: none for an order not paid
};

// Thrown by readStoredReceipt when its owner ended during a read.
class StoredReceiptAbandoned : public std::runtime_error {
public:
    StoredReceiptAbandoned() : std::runtime_error("the receipt's owner ended") {}
};

// Reads the order `orderId`, names in Arabic when `isAr`. A failing local read reaches the caller; the
// branch's settings are waited for at most 10 s, and unknown they print the number. Throws
// StoredReceiptAbandoned when `owner` ends first.
QCoro::Task<StoredReceipt> readStoredReceipt(StoredReceiptParts parts, QString orderId, bool isAr,
                                             const Lifetime& owner);

}  // namespace velbay
