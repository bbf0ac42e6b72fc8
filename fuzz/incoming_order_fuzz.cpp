// A call-centre order as it arrives in the cloud, written outside the till: its list card, its printed
// ticket and its delivery cart read it without crashing; a cart beyond the bounds is refused.
#include "cloud_input.h"

#include "core/models/incoming_order.h"
#include "features/callcenter/incoming_ticket.h"
#include "features/cart/cart_from_incoming.h"

#include <QTimeZone>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace velbay;
    const std::optional<cloud::DocumentSnapshot> document = fuzz::documentOf(data, size);
    if (!document) {
        return 0;
    }
    const IncomingOrder order{document->id(), document->data};
    (void)order.items();
    (void)order.itemEntryCount();
    (void)order.totalPiastres();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'760'000'000'000, QTimeZone::utc());
    (void)buildIncomingTicket(document->data, TenantConfig{}, now);
    const ProductLookup known = [](const QString& productId) -> std::optional<ProductRow> {
        if (productId.isEmpty()) {
            return std::nullopt;
        }
        ProductRow product;
        product.id = productId;
        product.nameEn = QStringLiteral("Item");
        product.pricePiastres = 4'500;
        return product;
    };
    try {
        const CartState cart = cartFromIncoming(document->data, known);
        (void)cart.totalPiastres();
    } catch (const CartFormatError&) {
    }
    return 0;
}
