/*
 * Writes a kitchen ticket as one JSON text and reads it back. Both directions spell out the same
 * keys by hand, so a field added to one must be added to the other or it is lost between send and
 * print. Optional texts are left out when unset, and the reader insists only on the station name.
 */
#include "features/kitchen/kitchen_ticket_record.h"

#include "core/models/json_fields.h"

namespace velbay {
namespace {

using RecordJson = nlohmann::json;
using json_fields::optionalText;
using json_fields::utf8;

// An unset text writes no key at all, while a text that is set but empty is still written, so the
// two stay distinct in the record.
void putOptional(RecordJson& object, const char* key, const std::optional<QString>& text)
{
    if (text) {
        object[key] = utf8(*text);
    }
}

}  // namespace

QString kitchenTicketRecord(const KitchenTicketContent& ticket)
{
    RecordJson lines = RecordJson::array();
    for (const KitchenTicketLine& line : ticket.lines) {
        // A braced list of pairs that start with a string becomes a JSON object, here for instance
        // {"name":"Soup","quantity":2}.
        RecordJson entry{{"name", utf8(line.name)}, {"quantity", line.quantity}};
        putOptional(entry, "modifiers", line.modifiers);
        putOptional(entry, "notes", line.notes);
        lines.push_back(std::move(entry));
    }
    // These five keys are always written, even when their text is empty or there are no lines.
    RecordJson record{{"stationName", utf8(ticket.stationName)},
                      {"orderLabel", utf8(ticket.orderLabel)},
                      {"timeLabel", utf8(ticket.timeLabel)},
                      {"locale", utf8(ticket.locale)},
                      {"lines", std::move(lines)}};
    putOptional(record, "cashierName", ticket.cashierName);
    putOptional(record, "orderType", ticket.orderType);
    putOptional(record, "tableLabel", ticket.tableLabel);
    putOptional(record, "channelRef", ticket.channelRef);
    putOptional(record, "channelName", ticket.channelName);
    putOptional(record, "customerName", ticket.customerName);
    putOptional(record, "customerPhone", ticket.customerPhone);
    putOptional(record, "customerAddress", ticket.customerAddress);
    return QString::fromStdString(record.dump());
}

KitchenTicketContent kitchenTicketFromRecord(const QString& record)
{
    // Text that is not JSON throws here, before any field is read.
    const RecordJson object = RecordJson::parse(record.toStdString());
    // Designated initializers must follow the order in which the struct declares its members. The
    // lines are not named here, so they start empty and are filled below.
    KitchenTicketContent ticket{
        .stationName = json_fields::requiredText(object, "stationName"),
        .orderLabel = optionalText(object, "orderLabel").value_or(QString()),
        .timeLabel = optionalText(object, "timeLabel").value_or(QString()),
        .cashierName = optionalText(object, "cashierName"),
        .orderType = optionalText(object, "orderType"),
        .tableLabel = optionalText(object, "tableLabel"),
        .channelRef = optionalText(object, "channelRef"),
        .channelName = optionalText(object, "channelName"),
        .customerName = optionalText(object, "customerName"),
        .customerPhone = optionalText(object, "customerPhone"),
        .customerAddress = optionalText(object, "customerAddress"),
        .locale = optionalText(object, "locale").value_or(QString()),
    };
    // A record whose lines are missing or not a list still gives a ticket, only without lines.
    if (const RecordJson* lines = json_fields::present(object, "lines"); lines != nullptr && lines->is_array()) {
        for (const RecordJson& entry : *lines) {
            // Each entry becomes one line in the stored order; a missing name turns into empty
            // text and does not drop the line.
            ticket.lines.append(KitchenTicketLine{.name = optionalText(entry, "name").value_or(QString()),
                                                  .quantity = json_fields::truncatedInteger(entry, "quantity", 0),
                                                  .modifiers = optionalText(entry, "modifiers"),
                                                  .notes = optionalText(entry, "notes")});
        }
    }
    return ticket;
}

}  // namespace velbay
