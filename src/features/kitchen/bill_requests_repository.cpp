#include "features/kitchen/bill_requests_repository.h"

#include "core/cloud/tenant_paths.h"
#include "features/printer/receipt_content_json.h"

namespace velbay {

QCoro::Task<bool> BillRequestsRepository::request(QString tenantId, QString branchId, QString orderId,
                                                  ReceiptContent bill)
{
    try {
        const cloud::DocumentPath order =
            cloud::tenantDocument(tenantId).collection(QStringLiteral("orders")).document(orderId);
        cloud::Map request{{QStringLiteral("branchId"), cloud::Value(branchId)},
                           {QStringLiteral("billPrintRequested"), cloud::Value(true)},
                           {QStringLiteral("billPrinted"), cloud::Value(false)},
                           {QStringLiteral("billRequestedAt"), cloud::Value(m_clock.nowMs())},
                           {QStringLiteral("billRequest"), cloud::Value(receiptContentToCloud(bill))}};
        // Values only: a copy that Qt resends at once on a reset connection lands before any relay could
        // have printed and cleared the request, so it asks for the same one bill.
        auto merging = m_store.merge(order, std::move(request));
        co_await std::move(merging);
        co_return true;
    } catch (const std::exception&) {
        co_return false;
    }
}

}  // namespace velbay
