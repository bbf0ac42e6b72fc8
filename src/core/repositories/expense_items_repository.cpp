/*
 * Reads the expense items stored beneath one expense category. Both queries start from itemsOf(),
 * so the listing and the name check look at the same collection; they differ in that the listing
 * filters in memory and the check lets the store do the matching.
 */
#include "core/repositories/expense_items_repository.h"

#include "core/cloud/tenant_paths.h"
#include "core/repositories/document_fields.h"

namespace velbay {
namespace {

// tenants/{tenantId}/config/expenseCategories/items/{categoryId}/expense_items
cloud::CollectionPath itemsOf(const QString& categoryId, const QString& tenantId)
{
    return cloud::tenantConfigItems(tenantId, QStringLiteral("expenseCategories"))
        .document(categoryId)
        .collection(QStringLiteral("expense_items"));
}

}  // namespace

ExpenseItem ExpenseItem::asNew() const
{
    ExpenseItem copy = *this;
    copy.isNew = true;
    return copy;
}

QCoro::Task<QList<ExpenseItem>> ExpenseItemsRepository::list(QString categoryId, QString tenantId)
{
    const cloud::Query all{itemsOf(categoryId, tenantId), {}, std::nullopt};
    const QList<cloud::DocumentSnapshot> documents = co_await m_store.query(all);
    const auto read = [&categoryId](const cloud::DocumentSnapshot& document, const QString& name) {
        // The values are positional and must follow the order of ExpenseItem's fields. The
        // category id comes from the argument, not from the document.
        return ExpenseItem{document.id(), categoryId, name,
                           document_fields::nonEmptyText(document, QStringLiteral("code")), false};
    };
    auto items = document_fields::namedRecords<ExpenseItem>(documents, document_fields::SwitchedOff::Skipped, read);
    document_fields::sortByName(items);
    co_return items;
}

QCoro::Task<bool> ExpenseItemsRepository::nameExists(QString categoryId, QString name, QString tenantId)
{
    // The search text must be folded just as the stored "nameLower" is: "  Ice Bags " is looked up
    // as "ice bags". One match settles the question, hence the limit.
    const cloud::Query sameName = cloud::Query{itemsOf(categoryId, tenantId), {}, std::nullopt}
                                      .where(QStringLiteral("nameLower"), name.trimmed().toLower())
                                      .limitedTo(1);
    const QList<cloud::DocumentSnapshot> found = co_await m_store.query(sameName);
    co_return !found.isEmpty();
}

}  // namespace velbay
