#pragma once

// The customer receipt of a stored order: what the payment sheet prints right after a sale and what a
// reprint prints later. The inputs are gathered the same way by both (the order and its items, the
// customer, the product names, the table label, the branch's order-number setting, the cashier), then
// turned into a ReceiptContent by one pure function and handed to PrinterService::printReceipt:
//     const auto names = co_await resolveReceiptProductNames(isAr, items, db, session);
//     const auto table = co_await resolveTableLabel(tables, order->tableId);
//     const ReceiptContent receipt = buildReceiptContent(cashier, customer, items, order, tenders, names,
//                                                        showNumber, table, config, clock.nowMs(), {...});
// The receipt speaks the tenant's language (Arabic when its default language is "ar"), never the screen's.
// Missing data never fails the builder: an absent order, customer, table or product name has its fallback.
#include "core/db/app_database.h"
#include "core/db/tables/customers_table.h"
#include "core/db/tables/order_items_table.h"
#include "core/db/tables/orders_table.h"
#include "core/db/tables/products_table.h"
#include "core/repositories/order_document.h"
#include "core/repositories/tables_repository.h"
#include "core/session/pos_session_notifier.h"
#include "core/session/tenant_config.h"
#include "features/printer/print_content.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace velbay {

// What the order row alone does not tell the receipt.
struct ReceiptExtras {
    bool openCashDrawer = false;     // only the receipt after the sale
    QStringList voidedItemLabels{};  // "2 x Burger", one per line voided during the sale
    // What partial payments took on the order before: its stored total is then only the rest.
    Piastres paidEarlierPiastres = 0;
};

// `nowMs` is the moment of printing (and the date of a receipt without an order). Items stored as
// "voided" are left out of the lines and counts: the voided labels list them. The order's stored tip has a
// row of its own, outside the subtotal and untaxed. After partial payments the receipt shows the whole order
// (the stored rest plus what was paid earlier, its taxes worked out on the whole), the earlier payments as
// one "Paid earlier" row, then the tenders paid now.
ReceiptContent buildReceiptContent(const QString& cashierName, const std::optional<CustomerRow>& customer,
                                   const std::vector<OrderItemRow>& items, const std::optional<OrderRow>& order,
                                   const QList<PaymentInput>& tenders, const QHash<QString, QString>& productNames,
                                   bool showOrderNumber, const std::optional<QString>& tableLabel,
                                   const TenantConfig& config, std::int64_t nowMs, const ReceiptExtras& extras = {});

// The label of the local restaurant table with that id (any tenant or branch); none for no id, an empty
// id or an unknown table. Database failures reach the caller.
QCoro::Task<std::optional<QString>> resolveTableLabel(TablesRepository& tables, std::optional<QString> tableId);

// Product id -> printed name for the items, from the session branch's local products.
QCoro::Task<QHash<QString, QString>> resolveReceiptProductNames(bool isAr, std::vector<OrderItemRow> items,
                                                                AppDatabase& db, PosSessionNotifier& session);

// The synchronous core of resolveReceiptProductNames: the preferred language's name, else the other
// language's, else the product id; a product the catalogue lacks is named by its id.
QHash<QString, QString> mapProductNames(const std::vector<OrderItemRow>& items, const std::vector<ProductRow>& products,
                                        bool isAr);

// "Cash", "Card" (for "card" and "paymob"), "Split", or the id humanised: bank_transfer -> "Bank Transfer".
QString receiptPaymentLabel(bool isAr, const QString& methodId);
// "Dine In (Table T4)", "Takeaway", "Delivery · Talabat · #881"; none for any other type.
std::optional<QString> receiptOrderTypeLabel(const std::optional<QString>& orderType,
                                             const std::optional<QString>& tableLabel, bool isAr,
                                             const std::optional<QString>& channelName,
                                             const std::optional<QString>& channelRef);
// "2026-03-05  09:07" in the machine's local time.
QString receiptDateTime(std::int64_t epochMs);
// The base from which the taxes contained in a stored total are worked out again.
Piastres reconstructTaxBase(Piastres amount, const TenantConfig& config);
// The 14 % VAT contained in a VAT-inclusive amount.
Piastres extractVat(Piastres amount);

// Whether an item shows on a receipt: one stored as "voided" does not.
bool isReceiptItem(const OrderItemRow& item);
// An item's line on a receipt: quantity times unit price, less the line's own discount.
Piastres receiptLineTotal(const OrderItemRow& item);
// The line discounts of the items a receipt shows, which the stored total already has taken off.
Piastres orderItemDiscountSum(const std::vector<OrderItemRow>& items);

// The short receipt of a partial payment taken on an order that stays open: the amount as its one line,
// the tenders by their methods' names, the local date, and what is still due in the footer when anything is.
ReceiptContent buildPartialReceiptContent(Piastres amountPiastres, const QList<PaymentInput>& tenders,
                                          Piastres balancePiastres, const TenantConfig& config, bool openCashDrawer,
                                          std::int64_t nowMs);

}  // namespace velbay
