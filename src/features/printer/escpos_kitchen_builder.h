#pragma once

// Kitchen tickets in the printer's own font (code table 0), for tickets that are not Arabic; Arabic tickets
// are drawn as one image (EscPosRasterBuilder::buildKitchen). The station name prints largest, the item
// rows in double height; item rows are never wrapped.
#include "features/printer/print_content.h"

#include <QByteArray>

namespace velbay {

class EscPosKitchenBuilder {
public:
    explicit EscPosKitchenBuilder(int paperWidthChars);

    QByteArray build(const KitchenTicketContent& ticket) const;

private:
    int m_paperWidthChars;
};

}  // namespace velbay
