#pragma once

// An order is settled once, whichever till holds it. Several tills (and the waiter application) may hold one
// order, each from its own copy, so whether a settlement may stand is decided against the cloud order itself,
// in the transaction that writes it:
//     const settlement::Standing standing = settlement::standingFor(cloudOrder, settlingShiftId, false);
// A settlement is known by the shift that took it: a settled order carries that shift in "shiftId". A till
// about to settle an order online first marks it with its shift ("settlementClaim"), so that another till
// settling at the same moment is turned away before it takes any money. A settlement that reaches the cloud
// after another one (a till that took it offline) never replaces it: it is kept beside it under
// "settlementConflicts", keyed by its shift, and the order says "refundDue".
#include "core/cloud/document_store.h"

#include <QString>

namespace velbay::settlement {

inline const QString kClaimKey = QStringLiteral("settlementClaim");
inline const QString kConflictsKey = QStringLiteral("settlementConflicts");
inline const QString kRefundDueKey = QStringLiteral("refundDue");

enum class Standing {
    open,              // nothing stands in the way: no settlement yet, or this one's own
    settledElsewhere,  // another shift paid it, charged it to an account, or is paying it now
    voided,
};

// How the cloud order stands for a settlement taken by `shiftId`. `payingAccount`: the settlement pays an
// order charged to a house account, which that charge does not stand in the way of. A missing order is open.
Standing standingFor(const cloud::DocumentSnapshot& order, const QString& shiftId, bool payingAccount);

// The merge that marks the cloud order as being settled by `shiftId`.
cloud::Map claimBy(const QString& shiftId, std::int64_t nowMs);

// The merge that keeps a settlement the cloud order already has another of: `settling` (the order document
// or the patch that would have settled it) is recorded under its shift, and the order is flagged for a refund.
cloud::Map conflictOf(const cloud::Map& settling);

// `settling` as it may be merged over the cloud order: the order keeps when it was created, the daily number
// it was given and the table it sits at now, as the cloud holds them (this till's own moves reached it first).
cloud::Map keepingCloudFacts(cloud::Map settling, const cloud::DocumentSnapshot& order);

}  // namespace velbay::settlement
