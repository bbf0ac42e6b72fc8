#include "features/receipt/stored_receipt.h"

#include "core/state/owned_wait.h"
#include "features/receipt/receipt_content.h"

namespace velbay {
namespace {

// How long a receipt waits for the branch's settings before it prints the order number anyway.
constexpr std::int64_t kBranchWaitMs = 10'000;

}  // namespace

QCoro::Task<StoredReceipt> readStoredReceipt(StoredReceiptParts parts, QString orderId, bool isAr,
                                             const Lifetime& owner)
{
    const Guard alive(&owner);
    StoredReceipt read;
    auto orderRead = parts.orders.findById(orderId);
    read.order = co_await std::move(orderRead);
    if (!alive) {
        throw StoredReceiptAbandoned();
    }
    if (read.order) {
        read.tenders = storedTenders(read.order->paymentsJson);
    }
    auto partialsRead = parts.orders.sumPartialPaymentsFor(orderId);
    read.paidEarlierPiastres = co_await std::move(partialsRead);
    if (!alive) {
        throw StoredReceiptAbandoned();
    }
    auto itemsRead = parts.orders.itemsFor(orderId);
    read.items = co_await std::move(itemsRead);
    if (!alive) {
        throw StoredReceiptAbandoned();
    }
    if (read.order && read.order->customerId && !read.order->customerId->isEmpty()) {
        auto customerRead = parts.customers.findById(*read.order->customerId);
        read.customer = co_await std::move(customerRead);
        if (!alive) {
            throw StoredReceiptAbandoned();
        }
    }
    auto namesRead = resolveReceiptProductNames(isAr, read.items, parts.db, parts.session);
    read.names = co_await std::move(namesRead);
    if (!alive) {
        throw StoredReceiptAbandoned();
    }
    auto tableRead = resolveTableLabel(parts.tables, read.order ? read.order->tableId : std::nullopt);
    read.tableLabel = co_await std::move(tableRead);
    if (!alive) {
        throw StoredReceiptAbandoned();
    }
    try {
        auto branchRead = whenReady(parts.activeBranch, parts.clock, kBranchWaitMs, owner);
        const std::optional<Branch> branch = co_await std::move(branchRead);
        read.showOrderNumber = !branch || branch->receiptShowOrderNumber;
    } catch (const std::exception&) {
        // Unknown branch settings: the number is printed, as for a till without a branch.
    }
    if (!alive) {
        throw StoredReceiptAbandoned();
    }
    co_return read;
}

}  // namespace velbay
