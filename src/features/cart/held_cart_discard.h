#pragma once

// Throws a parked cart (a held order or a table's tab) away for good, once the cashier has confirmed it
// in the recall list. The list is the held carts' live query, so it loses the row by itself:
//     const HeldCartDiscardOutcome outcome = co_await discards.discard(row.id);
#include "core/db/app_database_provider.h"
#include "core/state/container.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace velbay {

// What a discard came to:
//     discarded  no held cart has the id any more (also when another till or tap got there first)
//     failed     the database refused; the held cart stays
struct HeldCartDiscardOutcome {
    enum class Kind { discarded, failed };

    Kind kind = Kind::failed;
};

class HeldCartDiscardService {
public:
    explicit HeldCartDiscardService(AppDatabase& db) : m_db(db) {}

    QCoro::Task<HeldCartDiscardOutcome> discard(QString heldId);

private:
    AppDatabase& m_db;
};

inline const Provider<HeldCartDiscardService> heldCartDiscardServiceProvider{
    "heldCartDiscardServiceProvider",
    [](Container& c) { return std::make_unique<HeldCartDiscardService>(c.read(appDatabaseProvider)); }};

}  // namespace velbay
