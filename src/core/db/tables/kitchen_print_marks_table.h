#pragma once

#include "core/db/table.h"

#include <QString>

#include <cstdint>

namespace velbay {

// A kitchen ticket recorded with its send and not yet taken by its printer. It is written in the transaction
// that records the order, so a till stopped at any moment knows what the kitchen still has to receive, and
// removed once the printer took the ticket.
struct KitchenPrintMarkRow {
    QString id;
    QString orderId;
    QString printerId;
    QString ticketJson;  // the ticket as it is printed, so that a later print is the same ticket
    std::int64_t createdAtUtcMs = 0;

    bool operator==(const KitchenPrintMarkRow&) const = default;
    static const Table<KitchenPrintMarkRow>& table();
};

}  // namespace velbay
