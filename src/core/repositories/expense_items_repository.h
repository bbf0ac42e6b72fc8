#pragma once

#include "core/cloud/cloud_providers.h"
#include "core/cloud/document_store.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/loaded_value.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace velbay {

// One thing the branch spends money on, under an expense category. Items are created by the
// "createExpenseItem" cloud function, never written by the till itself.
struct ExpenseItem {
    QString id;
    QString categoryId;
    QString name;
    std::optional<QString> code;  // none when the document has no non-empty code
    bool isNew = false;           // created in the open cash movement sheet; false when read from the cloud

    // The same item marked as just created.
    ExpenseItem asNew() const;

    bool operator==(const ExpenseItem&) const = default;
};

class ExpenseItemsRepository {
public:
    explicit ExpenseItemsRepository(cloud::DocumentStore& store) : m_store(store) {}

    // The category's items with a text "name" and not switched off ("active" false), by name.
    QCoro::Task<QList<ExpenseItem>> list(QString categoryId, QString tenantId);

    // Whether the category already holds an item of that name: trimmed and case-blind, through the
    // items' "nameLower". Switched-off items count too, since the name is still taken.
    QCoro::Task<bool> nameExists(QString categoryId, QString name, QString tenantId);

private:
    cloud::DocumentStore& m_store;
};

inline const Provider<ExpenseItemsRepository> expenseItemsRepositoryProvider{
    "expenseItemsRepositoryProvider",
    [](Container& c) { return std::make_unique<ExpenseItemsRepository>(c.read(firestoreProvider)); }};

// One category's items for the cash movement sheet, by category id: read again at every change of the
// session and when the sheet shows the category (reload()). A failed read is the value's error.
inline const FamilyProvider<LoadedValue<QList<ExpenseItem>>, QString> expenseItemsProvider{
    "expenseItemsProvider", [](Container& c, const QString& categoryId) {
        auto& session = c.read(posSessionProvider);
        auto& items = c.read(expenseItemsRepositoryProvider);
        return std::make_unique<LoadedValue<QList<ExpenseItem>>>(
            [&session, &items, categoryId] { return items.list(categoryId, session.value().tenantId); }, session);
    }};

}  // namespace velbay
