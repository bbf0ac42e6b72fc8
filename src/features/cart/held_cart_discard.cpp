/*
 * Deletes a held cart by its id and turns an exception from the database into a failed outcome, so
 * callers check the result's kind instead of catching.
 */
#include "features/cart/held_cart_discard.h"

#include "core/db/daos/held_carts_dao.h"

namespace velbay {

QCoro::Task<HeldCartDiscardOutcome> HeldCartDiscardService::discard(QString heldId)
{
    try {
        auto deleting = m_db.run(&HeldCartsDao::deleteById, heldId);
        co_await std::move(deleting);
    } catch (const std::exception&) {
        co_return HeldCartDiscardOutcome{.kind = HeldCartDiscardOutcome::Kind::failed};
    }
    co_return HeldCartDiscardOutcome{.kind = HeldCartDiscardOutcome::Kind::discarded};
}

}  // namespace velbay
