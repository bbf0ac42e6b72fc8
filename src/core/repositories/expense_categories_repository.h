#pragma once

#include "core/cloud/cloud_providers.h"
#include "core/cloud/document_store.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/loaded_value.h"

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

// The session tenant's expense categories for the cash movement sheet: read again at every change of the
// session and when the sheet opens (reload()). A failed read is the value's error.
inline const Provider<LoadedValue<QList<ExpenseCategory>>> expenseCategoriesProvider{
    "expenseCategoriesProvider", [](Container& c) {
        auto& session = c.read(posSessionProvider);
        auto& categories = c.read(expenseCategoriesRepositoryProvider);
        return std::make_unique<LoadedValue<QList<ExpenseCategory>>>(
            [&session, &categories] { return categories.list(session.value().tenantId); }, session);
    }};

}  // namespace velbay
