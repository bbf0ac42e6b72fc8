/*
 * Publishes a live list of held cart rows for one branch and tenant. The provider joins the
 * database and the session provider to a watched query: given a session, the factory function
 * opens the query for that session's branch and tenant.
 */
#pragma once

#include "core/db/app_database_provider.h"
#include "core/db/daos/held_carts_dao.h"
#include "core/db/tables/held_carts_table.h"
#include "core/session/session_watched_value.h"

#include <vector>

namespace velbay {

// The signed-in branch's parked carts - held orders and table tabs with status "held" - newest first.
using HeldCartsNotifier = SessionWatchedValue<std::vector<HeldCartRow>>;

inline const Provider<HeldCartsNotifier> heldCartsProvider{"heldCartsProvider", [](Container& c) {
                                                               AppDatabase& db = c.read(appDatabaseProvider);
                                                               // Starts from an empty vector, so readers have a
                                                               // list before the first rows arrive. The function
                                                               // keeps a reference to the database, not a copy, so
                                                               // the database must outlive this notifier.
                                                               return std::make_unique<HeldCartsNotifier>(
                                                                   c.read(posSessionProvider),
                                                                   [&db](const PosSession& session) {
                                                                       return HeldCartsDao::watchHeld(
                                                                           db, session.branchId, session.tenantId);
                                                                   },
                                                                   std::vector<HeldCartRow>{});
                                                           }};

}  // namespace velbay
