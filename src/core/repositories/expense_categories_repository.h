#pragma once

#include "core/cloud/cloud_providers.h"
#include "core/cloud/document_store.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace velbay {

// A heading of the tenant's expenses. The cash movement sheet treats a "purchase" category (stock bought
// for the branch) apart from a "general" one.
struct ExpenseCategory {
    static inline const QString purchase = QStringLiteral("purchase");
    static inline const QString general = QStringLiteral("general");

    QString id;
    QString name;
    QString nameAr;  // "" when the document has none
    QString kind = general;

    QString displayName(bool isAr) const;

    bool operator==(const ExpenseCategory&) const = default;
};

class ExpenseCategoriesRepository {
public:
    explicit ExpenseCategoriesRepository(cloud::DocumentStore& store) : m_store(store) {}

    // The tenant's categories with a text "name" and not switched off ("active" false), by name.
    QCoro::Task<QList<ExpenseCategory>> list(QString tenantId);

private:
    cloud::DocumentStore& m_store;
};

inline const Provider<ExpenseCategoriesRepository> expenseCategoriesRepositoryProvider{
    "expenseCategoriesRepositoryProvider",
    [](Container& c) { return std::make_unique<ExpenseCategoriesRepository>(c.read(firestoreProvider)); }};

}  // namespace velbay
