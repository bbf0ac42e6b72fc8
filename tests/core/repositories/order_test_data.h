#pragma once

// The cashier and the cart lines the order tests sell with.
#include "core/models/cart.h"
#include "core/session/pos_session.h"

namespace velbay::test {

inline PosSession session(const QString& branchId = QStringLiteral("b1"))
{
    PosSession session;
    session.tenantId = QStringLiteral("t1");
    session.branchId = branchId;
    session.cashierId = QStringLiteral("u1");
    session.cashierName = QStringLiteral("Mona");
    return session;
}

// A line whose product id is "p-" and the line id; `printers` are its kitchen printers.
inline CartLine line(const char* id, std::int64_t quantity, Piastres unitPrice, QStringList printers = {})
{
    CartLine made;
    made.lineId = QString::fromLatin1(id);
    made.productId = QStringLiteral("p-") + made.lineId;
    made.nameAr = QStringLiteral("شاورما");
    made.nameEn = QStringLiteral("Shawarma");
    made.quantity = quantity;
    made.unitPricePiastres = unitPrice;
    made.kitchenPrinterIds = std::move(printers);
    return made;
}

}  // namespace velbay::test
