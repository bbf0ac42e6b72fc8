/*
 * Checks a request to move treasury cash into a shift's drawer and records it as one new document
 * in the tenant's finance ledger. Control runs in a fixed order of permission, arguments, amount,
 * target check and write, so a throw at any step before the write leaves the ledger untouched. The
 * registry gets the handler wrapped in appliedOnce, because the handler has no repeat check of its
 * own.
 */
#include "local-backend/record_drawer_top_up.h"

#include "local-backend/applied_once.h"
#include "local-backend/call_arguments.h"
#include "local-backend/callable_functions.h"
#include "local-backend/caller_permissions.h"
#include "local-backend/finance_ledger.h"

#include "core/cloud/tenant_paths.h"

namespace velbay::backend {
namespace {

// The coroutine frame keeps only a reference to `call`, so the context must stay alive until the
// task has finished, past both awaits.
QCoro::Task<nlohmann::ordered_json> recordDrawerTopUp(CallContext& call)
{
    requirePermission(call, QStringLiteral("finance.treasury.withdraw"),
                      QStringLiteral("No permission to withdraw from a treasury."));
    const nlohmann::json& data = call.data;
    const QString branchId = args::documentId(data, "branchId");
    const QString shiftId = args::documentId(data, "shiftId");
    const QString treasuryId = args::documentId(data, "treasuryId");
    const std::int64_t amount = args::wholeNumber(data, "amountPiastres");
    const QString note = args::optionalText(data, "note");
    const QString byName = args::optionalText(data, "byName");
    // 0 is refused along with negative amounts, so the smallest top-up that reaches the ledger is
    // 1.
    if (amount <= 0) {
        throw CallableError(QStringLiteral("invalid-argument"), QStringLiteral("amountPiastres must be above 0."));
    }

    const cloud::DocumentPath tenant = cloud::tenantDocument(call.caller->tenantId);
    co_await requireLiveTarget(*call.store, tenant, MoneyTargetKind::Treasury, treasuryId);

    // A repeat of the same action is answered by its first answer before it gets here (appliedOnce); the
    // till writes its drawer movement only once this answer has arrived.
    const cloud::Map entry = {
        {QStringLiteral("kind"), QStringLiteral("drawer_top_up")},
        {QStringLiteral("branchId"), branchId},
        {QStringLiteral("shiftId"), shiftId},
        {QStringLiteral("treasuryId"), treasuryId},
        {QStringLiteral("amountPiastres"), amount},
        {QStringLiteral("note"), textOrNull(note)},
        {QStringLiteral("byName"), byName},
        {QStringLiteral("byUid"), call.caller->uid},
        {QStringLiteral("at"), call.nowMs},
    };
    const cloud::CollectionPath ledger = tenant.collection(kFinanceLedger);
    // The id the store gives the new document is what the caller receives as entryId.
    const QString entryId = co_await call.store->add(ledger, entry);
    co_return nlohmann::ordered_json{{"ok", true}, {"entryId", entryId.toStdString()}};
}

}  // namespace

void addRecordDrawerTopUp(CallableRegistry& registry)
{
    registry.add(QStringLiteral("recordDrawerTopUp"), CallableRegistry::Caller::SignedInUser,
                 appliedOnce(QStringLiteral("recordDrawerTopUp"), &recordDrawerTopUp));
}

}  // namespace velbay::backend
