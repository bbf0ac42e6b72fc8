#pragma once

// A kitchen ticket as a send keeps it until its printer takes it: the text of a print mark, read back by a
// later print so that the kitchen gets the ticket the send made (its number, its time, its lines).
#include "features/printer/print_content.h"

#include <QString>

namespace velbay {

QString kitchenTicketRecord(const KitchenTicketContent& ticket);
// Throws json_fields::JsonFieldError (or nlohmann's parse error) for a text no send wrote.
KitchenTicketContent kitchenTicketFromRecord(const QString& record);

}  // namespace velbay
