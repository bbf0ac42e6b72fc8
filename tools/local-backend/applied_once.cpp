#include "local-backend/applied_once.h"

#include "local-backend/call_arguments.h"
#include "local-backend/call_turns.h"

#include "core/cloud/tenant_paths.h"

namespace velbay::backend {
namespace {

// Kept beside the tenant's other records of the back end; the security rules give the tills no access.
const QString kCallReceipts = QStringLiteral("server_call_receipts");

QCoro::Task<nlohmann::ordered_json> applyOnce(QString functionName, CallableRegistry::Handler handler,
                                              CallContext& call)
{
    if (!call.caller || !call.data.is_object() || !call.data.contains("requestId")) {
        co_return co_await handler(call);
    }
    const QString requestId = args::documentId(call.data, "requestId");
    const QString tenantId = call.caller->tenantId;
    // One receipt per function, user and action: another user's id, even the same text, is another action.
    const QString receiptId = functionName + QLatin1Char('_') + call.caller->uid + QLatin1Char('_') + requestId;
    const cloud::DocumentPath receipt = cloud::tenantDocument(tenantId).collection(kCallReceipts).document(receiptId);
    // A repeat arriving while the first is still being applied waits for it, then reads its answer.
    const QString turnKey = QStringList{call.projectId, tenantId, kCallReceipts, receiptId}.join(QLatin1Char('\n'));
    const std::unique_ptr<CallTurn> turn = co_await CallTurn::take(turnKey);
    const cloud::DocumentSnapshot kept = co_await call.store->get(receipt);
    if (kept.exists) {
        const cloud::Value* answer = kept.field(QStringLiteral("answer"));
        const std::optional<QString> text = answer != nullptr ? answer->stringValue() : std::nullopt;
        if (text) {
            co_return nlohmann::ordered_json::parse(text->toStdString(), nullptr, false);
        }
    }
    nlohmann::ordered_json answer = co_await handler(call);
    const cloud::Map record = {
        {QStringLiteral("function"), functionName}, {QStringLiteral("uid"), call.caller->uid},
        {QStringLiteral("requestId"), requestId},   {QStringLiteral("answer"), QString::fromStdString(answer.dump())},
        {QStringLiteral("at"), call.nowMs},
    };
    co_await call.store->set(receipt, record);
    co_return answer;
}

}  // namespace

CallableRegistry::Handler appliedOnce(QString functionName, CallableRegistry::Handler handler)
{
    return [functionName = std::move(functionName), handler = std::move(handler)](CallContext& call) {
        return applyOnce(functionName, handler, call);
    };
}

}  // namespace velbay::backend
