/*
 * Adds an expense item to a category of the caller's tenant, unless the category already has one
 * of that name. Permission and arguments are checked before the store is read, and the name check
 * and the write happen within one turn.
 */
#include "local-backend/create_expense_item.h"

#include "local-backend/applied_once.h"
#include "local-backend/call_arguments.h"
#include "local-backend/call_turns.h"
#include "local-backend/callable_functions.h"
#include "local-backend/caller_permissions.h"

#include "core/cloud/tenant_paths.h"

namespace velbay::backend {
namespace {

QCoro::Task<nlohmann::ordered_json> createExpenseItem(CallContext& call)
{
    requirePermission(call, QStringLiteral("finance.expenses.item_create"),
                      QStringLiteral("No permission to create expense items."));
    const nlohmann::json& data = call.data;
    const QString categoryId = args::documentId(data, "categoryId");
    // Trimmed before the empty test, so a name of blanks alone is refused.
    const QString name = args::optionalText(data, "name").trimmed();
    const QString code = args::optionalText(data, "code");
    const QString byName = args::optionalText(data, "byName");
    if (name.isEmpty()) {
        throw CallableError(QStringLiteral("invalid-argument"), QStringLiteral("name must not be empty."));
    }
    // The tills test the same form before they offer to create an item.
    const QString nameLower = name.trimmed().toLower();

    // requirePermission has already refused a call without a caller, so this access needs no check
    // of its own.
    const QString tenantId = call.caller->tenantId;
    const cloud::DocumentPath category =
        cloud::tenantConfigItems(tenantId, QStringLiteral("expenseCategories")).document(categoryId);
    cloud::DocumentStore& store = *call.store;
    const cloud::DocumentSnapshot categoryDocument = co_await store.get(category);
    // Firestore accepts documents below a parent that does not exist, so without this check an
    // item could land under a missing category.
    if (!categoryDocument.exists) {
        throw CallableError(QStringLiteral("not-found"), QStringLiteral("Expense category not found."));
    }

    // Two tills creating the same name at once must not both find it free.
    const QString turnKey = QStringList{call.projectId, tenantId, categoryId, nameLower}.join(QLatin1Char('\n'));
    // Keep this a named local: the turn must last until the add below has finished, and it also
    // ends when an exception leaves the function. Other names, categories and tenants do not wait
    // for it.
    const std::unique_ptr<CallTurn> turn = co_await CallTurn::take(turnKey);
    const cloud::CollectionPath items = category.collection(QStringLiteral("expense_items"));
    // Matches on the lowered form, so " Tea" collides with a stored "TEA", as both become "tea".
    // Items are not filtered by "active", so an inactive one still blocks its name.
    const cloud::Query sameName =
        cloud::Query{items, {}, std::nullopt}.where(QStringLiteral("nameLower"), nameLower).limitedTo(1);
    const QList<cloud::DocumentSnapshot> taken = co_await store.query(sameName);
    if (!taken.isEmpty()) {
        throw CallableError(QStringLiteral("already-exists"), QStringLiteral("Item already exists."));
    }
    cloud::Map item = {
        {QStringLiteral("name"), name},
        {QStringLiteral("nameLower"), nameLower},
        {QStringLiteral("active"), true},
        {QStringLiteral("createdAt"), call.nowMs},
        {QStringLiteral("createdByName"), byName},
    };
    // Without a code the field is left out altogether, whereas createdByName is stored even when
    // empty.
    if (!code.isEmpty()) {
        item.emplace(QStringLiteral("code"), code);
    }
    const QString itemId = co_await store.add(items, item);
    co_return nlohmann::ordered_json{{"itemId", itemId.toStdString()}};
}

}  // namespace

void addCreateExpenseItem(CallableRegistry& registry)
{
    registry.add(QStringLiteral("createExpenseItem"), CallableRegistry::Caller::SignedInUser,
                 appliedOnce(QStringLiteral("createExpenseItem"), &createExpenseItem));
}

}  // namespace velbay::backend
