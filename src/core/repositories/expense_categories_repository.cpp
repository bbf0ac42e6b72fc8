/*
 * Fetches a tenant's expense categories with one unfiltered query, then filters, converts and
 * sorts them in memory.
 */
#include "core/repositories/expense_categories_repository.h"

#include "core/cloud/tenant_paths.h"
#include "core/repositories/document_fields.h"

namespace velbay {

QString ExpenseCategory::displayName(bool isAr) const
{
    return document_fields::localizedName(name, nameAr, isAr);
}

// The tenant id is taken by value because the coroutine may suspend at co_await, after the
// caller's own string is gone.
QCoro::Task<QList<ExpenseCategory>> ExpenseCategoriesRepository::list(QString tenantId)
{
    const cloud::Query all{cloud::tenantConfigItems(tenantId, QStringLiteral("expenseCategories")), {}, std::nullopt};
    const QList<cloud::DocumentSnapshot> documents = co_await m_store.query(all);
    const auto read = [](const cloud::DocumentSnapshot& document, const QString& name) {
        // An absent kind, a non-text one or an unknown word all compare unequal to "purchase" and
        // become general, so a listed category has one of just two kinds.
        const bool purchase = document_fields::text(document, QStringLiteral("kind")) == ExpenseCategory::purchase;
        return ExpenseCategory{document.id(), name,
                               document_fields::text(document, QStringLiteral("name_ar")).value_or(QString()),
                               purchase ? ExpenseCategory::purchase : ExpenseCategory::general};
    };
    auto categories =
        document_fields::namedRecords<ExpenseCategory>(documents, document_fields::SwitchedOff::Skipped, read);
    document_fields::sortByName(categories);
    co_return categories;
}

}  // namespace velbay
