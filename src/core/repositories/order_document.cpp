/*
 * Builds the JSON documents for orders, partial payments and single payments from the cart, the
 * session and the tenders, and converts tender lists to stored text and back. The builders only
 * assemble what they are given: ids, status and time come from the caller, and nothing is saved
 * here. The JSON type keeps insertion order, so keys are written in the order of the assignments.
 * Each document starts out with syncStatus "pending" and no serverCommittedAt.
 */
#include "core/repositories/order_document.h"

#include "core/db/tables/orders_table.h"
#include "core/models/json_fields.h"

namespace velbay {
namespace {

using Json = nlohmann::ordered_json;
using json_fields::textOrNull;
using json_fields::utf8;

Json tenderList(const QList<PaymentInput>& tenders)
{
    Json list = Json::array();
    for (const PaymentInput& tender : tenders) {
        list.push_back(tenderJson(tender));
    }
    return list;
}

bool printed(const OrderDocOptions& options, const QString& lineId)
{
    // A line missing from the map counts as not printed.
    return options.printedByLineId.value(lineId, false);
}

Json itemJson(const CartLine& line, const QString& status, const OrderDocOptions& options)
{
    Json modifiers = Json::array();
    for (const ModifierSelection& modifier : line.modifiers) {
        modifiers.push_back(modifier.toJson());
    }
    // A paid line that goes to no kitchen is ready at once; a kitchen order's lines all wait for it.
    const bool pending = status == OrderStatus::sentToKitchen || !line.kitchenPrinterIds.isEmpty();

    Json item;
    item["id"] = utf8(line.lineId);
    item["productId"] = utf8(line.productId);
    item["categoryId"] = textOrNull(line.categoryId);
    item["variantId"] = textOrNull(line.variantId);
    item["variantName_snapshot_ar"] = textOrNull(line.variantNameAr);
    item["variantName_snapshot_en"] = textOrNull(line.variantNameEn);
    // Names and the unit price are copied from the cart line into the item, so the order can be
    // read without looking the product up again.
    item["name_snapshot_ar"] = utf8(line.nameAr);
    item["name_snapshot_en"] = utf8(line.nameEn);
    item["quantity"] = line.quantity;
    item["unitPrice_piastres"] = line.unitPricePiastres;
    item["modifiers"] = std::move(modifiers);
    item["itemDiscount_piastres"] = line.itemDiscountPiastres;
    item["itemDiscountReason"] = nullptr;
    item["notes"] = textOrNull(line.notes);
    item["kitchenPrinterIds"] = json_fields::textArray(line.kitchenPrinterIds);
    item["kitchenPrinted"] = printed(options, line.lineId);
    item["status"] = pending ? "pending" : "ready";
    item["voidedByUserId"] = nullptr;
    item["lineTotal_piastres"] = line.amountPiastres();
    return item;
}

}  // namespace

// The shape of a tender inside an order's "payments" and in the text that storedTenders reads
// back, so a key renamed here must be renamed there too. The provider reference is not part of it;
// only paymentDoc writes that.
Json tenderJson(const PaymentInput& tender)
{
    Json json;
    json["method"] = utf8(tender.method);
    json["amount_piastres"] = tender.amountPiastres;
    json["change_piastres"] = tender.changePiastres;
    json["cashLike"] = tender.cashLike;
    return json;
}

QString encodePayments(const QList<PaymentInput>& tenders)
{
    return QString::fromStdString(tenderList(tenders).dump());
}

QList<PaymentInput> storedTenders(const QString& paymentsJson)
{
    // With exceptions switched off, malformed text parses to a discarded value. That is not an
    // array, so it gives an empty list just as a stored object or null does.
    const Json list = Json::parse(paymentsJson.toStdString(), nullptr, false);
    QList<PaymentInput> tenders;
    if (!list.is_array()) {
        return tenders;
    }
    // Accepts whole JSON numbers only: 5000 is read, while 5000.0 and "5000" count as missing.
    // Checking the type before get() also keeps it from throwing.
    const auto integer = [](const Json& entry, const char* key) -> std::optional<Piastres> {
        const auto found = entry.find(key);
        return found != entry.end() && found->is_number_integer() ? std::optional(found->get<Piastres>())
                                                                  : std::nullopt;
    };
    for (const Json& entry : list) {
        if (!entry.is_object()) {
            continue;
        }
        const auto method = entry.find("method");
        const std::optional<Piastres> amount = integer(entry, "amount_piastres");
        // Method and amount are required, the rest has defaults. From
        // [{"method":"cash","amount_piastres":5000},{"method":"card"}] one tender comes back:
        // cash, 5000, change 0, not cash-like. The second is dropped for want of an amount.
        if (method == entry.end() || !method->is_string() || !amount) {
            continue;
        }
        const auto cashLike = entry.find("cashLike");
        tenders.append(
            PaymentInput{.method = QString::fromStdString(method->get<std::string>()),
                         .amountPiastres = *amount,
                         .changePiastres = integer(entry, "change_piastres").value_or(0),
                         .providerRef = std::nullopt,
                         .cashLike = cashLike != entry.end() && cashLike->is_boolean() && cashLike->get<bool>()});
    }
    return tenders;
}

QString summariseMethod(const QList<PaymentInput>& tenders)
{
    // Two tenders give "split" even when both use the same method. So does an empty list, and the
    // size test keeps front() from being called on one.
    return tenders.size() == 1 ? tenders.front().method : QStringLiteral("split");
}

Json orderDoc(const CartState& cart, std::optional<std::int64_t> localOrderNumber, std::int64_t nowMs,
              const QString& orderId, Piastres paidPiastres, const std::optional<QString>& paymentMethodSummary,
              const QList<PaymentInput>& tenders, const PosSession& session, const QString& shiftId,
              const QString& status, const OrderDocOptions& options)
{
    // Starts false for an empty cart; otherwise an order without lines would be reported as
    // printed. With lines, a single unprinted one is enough to make the whole order unprinted.
    bool allPrinted = !cart.lines.isEmpty();
    Json items = Json::array();
    for (const CartLine& line : cart.lines) {
        allPrinted = allPrinted && printed(options, line.lineId);
        items.push_back(itemJson(line, status, options));
    }
    Json promos = Json::array();
    for (const AppliedPromo& promo : cart.appliedPromos) {
        promos.push_back(promo.toJson());
    }

    Json doc;
    doc["id"] = utf8(orderId);
    // Without a server number the key is left out altogether, unlike localOrderNumber, which is
    // written as null. A reader must therefore test for its presence.
    if (options.serverOrderNumber) {
        doc["orderNumber"] = *options.serverOrderNumber;
    }
    doc["localOrderNumber"] = localOrderNumber ? Json(*localOrderNumber) : Json(nullptr);
    doc["branchId"] = utf8(session.branchId);
    doc["tableId"] = textOrNull(cart.tableId);
    doc["kitchenPrinted"] = allPrinted;
    doc["type"] = utf8(orderTypeWire(cart.orderType));
    doc["channelId"] = textOrNull(cart.channelId);
    doc["channelRef"] = textOrNull(cart.channelRef);
    doc["channelName"] = textOrNull(cart.channelName);
    doc["status"] = utf8(status);
    doc["cashierId"] = utf8(session.cashierId);
    doc["cashierName"] = utf8(session.cashierName);
    doc["tableLabel"] = textOrNull(options.tableLabel);
    doc["receiptLanguage"] = options.isAr ? "ar" : "en";
    doc["shiftId"] = utf8(shiftId);
    doc["customerId"] = textOrNull(cart.customerId);
    doc["customerName"] = textOrNull(cart.customerName);
    doc["customerPhone"] = textOrNull(cart.customerPhone);
    doc["customerAddress"] = textOrNull(cart.customerAddress);
    doc["deliveryFee_piastres"] = cart.deliveryFeePiastres;
    // The list is moved, not copied, so items must not be used after this line; the same goes for
    // promos below.
    doc["items"] = std::move(items);
    doc["subtotal_piastres"] = cart.linesTotalPiastres();
    doc["discount_piastres"] = cart.orderDiscountPiastres;
    // Other tills and the relays read either name; both carry the discount's name.
    doc["discountReason"] = textOrNull(cart.orderDiscountName);
    doc["discountName"] = textOrNull(cart.orderDiscountName);
    doc["discountApprovedByUserId"] = nullptr;
    doc["promoDiscount_piastres"] = cart.promoDiscountPiastres();
    doc["appliedPromos"] = std::move(promos);
    doc["serviceCharge_piastres"] = 0;
    doc["tax_piastres"] = cart.taxPiastres();
    doc["tip_piastres"] = cart.tipPiastres;
    // The override replaces the total alone. With a cart total of 12000 and an override of 8000,
    // total_piastres is 8000 while subtotal, discounts and tax still describe the whole cart, so
    // the parts need not add up to it.
    doc["total_piastres"] = options.overrideTotalPiastres.value_or(cart.totalPiastres());
    // Taken as passed in; it is not compared with the sum of the tenders or with the total.
    doc["paid_piastres"] = paidPiastres;
    doc["change_piastres"] = 0;  // each tender carries its own change
    doc["payments"] = tenderList(tenders);
    doc["voidedByUserId"] = nullptr;
    doc["voidReason"] = nullptr;
    doc["notes"] = textOrNull(cart.notes);
    // A given creation time is kept when an existing order is written again: with createdAtMs 1000
    // and nowMs 5000, localCreatedAt and createdAt are 1000 and updatedAt is 5000. Without one,
    // all three are nowMs.
    doc["localCreatedAt"] = options.createdAtMs.value_or(nowMs);
    doc["serverCommittedAt"] = nullptr;
    doc["syncStatus"] = "pending";
    doc["clientVersion"] = 1;
    doc["tenantId"] = utf8(session.tenantId);
    doc["createdAt"] = options.createdAtMs.value_or(nowMs);
    doc["updatedAt"] = nowMs;
    doc["deletedAt"] = nullptr;
    doc["paymentMethodSummary"] = textOrNull(paymentMethodSummary);
    return doc;
}

// Records part of a bill as a paid order of its own, tied to the full order by parentOrderId. It
// has no items, so the amount itself serves as subtotal, total and paid: a part of 3000 gives 3000
// in all three, with discount, tax and tip at 0. The caller must pass tenders that match the
// amount, since they are not checked against it.
Json partialPaymentDoc(const QString& childOrderId, Piastres amountPiastres, const QString& parentOrderId,
                       const QList<PaymentInput>& tenders, const PosSession& session, const QString& shiftId,
                       const std::optional<QString>& tableId, std::int64_t nowMs)
{
    Json doc;
    doc["id"] = utf8(childOrderId);
    doc["branchId"] = utf8(session.branchId);
    doc["tableId"] = textOrNull(tableId);
    doc["parentOrderId"] = utf8(parentOrderId);
    // Fixed, whatever the parent's type; a missing tableId does not change it.
    doc["type"] = "dine_in";
    doc["status"] = utf8(OrderStatus::paid);
    doc["cashierId"] = utf8(session.cashierId);
    doc["shiftId"] = utf8(shiftId);
    doc["items"] = Json::array();
    doc["subtotal_piastres"] = amountPiastres;
    doc["discount_piastres"] = 0;
    doc["tax_piastres"] = 0;
    doc["tip_piastres"] = 0;
    doc["total_piastres"] = amountPiastres;
    doc["paid_piastres"] = amountPiastres;
    doc["change_piastres"] = 0;
    doc["payments"] = tenderList(tenders);
    doc["notes"] = "Partial payment";
    doc["localCreatedAt"] = nowMs;
    doc["serverCommittedAt"] = nullptr;
    doc["syncStatus"] = "pending";
    doc["clientVersion"] = 1;
    doc["tenantId"] = utf8(session.tenantId);
    return doc;
}

// Describes one tender as a document of its own, so an order paid with two tenders needs two calls
// with different payment ids. Branch, cashier and tenant are separate arguments, which lets it be
// called without a session.
Json paymentDoc(const QString& paymentId, const QString& orderId, const QString& branchId, const QString& shiftId,
                const QString& cashierId, const PaymentInput& tender, std::int64_t nowMs, const QString& tenantId)
{
    Json doc;
    doc["id"] = utf8(paymentId);
    doc["orderId"] = utf8(orderId);
    doc["branchId"] = utf8(branchId);
    doc["shiftId"] = utf8(shiftId);
    doc["cashierId"] = utf8(cashierId);
    doc["method"] = utf8(tender.method);
    doc["amount_piastres"] = tender.amountPiastres;
    doc["change_piastres"] = tender.changePiastres;
    doc["cashLike"] = tender.cashLike;
    // Written unconditionally, so call this only for a tender that has gone through.
    doc["status"] = "approved";
    doc["providerRef"] = textOrNull(tender.providerRef);
    doc["localCreatedAt"] = nowMs;
    doc["serverCommittedAt"] = nullptr;
    doc["syncStatus"] = "pending";
    doc["tenantId"] = utf8(tenantId);
    return doc;
}

}  // namespace velbay
