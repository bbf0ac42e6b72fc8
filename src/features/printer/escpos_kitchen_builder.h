#pragma once

// Kitchen tickets in the printer's own font (its code page, printer_code_page.h), for tickets that are not
// Arabic and whose texts all fit the code page; the others are drawn as one image
// (EscPosRasterBuilder::buildKitchen). The station name prints largest, the item
// rows in double height; item rows are never wrapped.
#include "features/printer/escpos_text_writer.h"
#include "features/printer/print_content.h"

#include <QByteArray>

#include <optional>

namespace velbay {

class EscPosKitchenBuilder {
public:
    explicit EscPosKitchenBuilder(int paperWidthChars);

    // A character outside the code page prints as "?".
    QByteArray build(const KitchenTicketContent& ticket) const;
    // Nothing when a text of the ticket has a character outside the code page.
    std::optional<QByteArray> buildInCodePage(const KitchenTicketContent& ticket) const;

private:
    EscPosTextWriter write(const KitchenTicketContent& ticket) const;

    int m_paperWidthChars;
};

}  // namespace velbay
