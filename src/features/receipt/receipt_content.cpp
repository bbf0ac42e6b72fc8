/*
 * Builds the printable content of a stored order's receipt, or of a partial payment's, from values
 * the caller supplies. Two coroutines fetch the table label and the product names; their results
 * go into buildReceiptContent, which itself reads no database, session or clock. Amounts are
 * worked backwards: the stored total, plus earlier payments, is the fixed point, the tax is
 * derived from it, and the subtotal is whatever makes the rows add up to it again. One test for
 * voided items governs the lines, the quantity count and the discount sum, so the three must keep
 * using it together.
 */
#include "features/receipt/receipt_content.h"

#include "core/db/app_database_provider.h"
#include "core/db/daos/products_dao.h"
#include "core/repositories/tables_repository.h"
#include "core/session/pos_session_notifier.h"
#include "shared/l10n/texts.h"

#include <QDateTime>

#include <algorithm>

namespace velbay {
namespace {

const QString kVoided = QStringLiteral("voided");

QString inLanguage(const TextPair& text, bool isAr)
{
    return QString::fromUtf8(isAr ? text.ar : text.en);
}

bool hasText(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

// Splits at underscores and raises only the first letter of each piece, leaving the rest as it
// was. Empty pieces are dropped, so "bank__transfer" still gives "Bank Transfer" with one space;
// an empty id gives an empty label.
QString humanised(const QString& id)
{
    QStringList words;
    for (const QString& piece : id.split(QLatin1Char('_'), Qt::SkipEmptyParts)) {
        words.append(piece.left(1).toUpper() + piece.mid(1));
    }
    return words.join(QLatin1Char(' '));
}

}  // namespace

// Ids are matched exactly, case included. An id outside the known ones is not translated: it is
// printed from its own letters even on an Arabic receipt.
QString receiptPaymentLabel(bool isAr, const QString& methodId)
{
    if (methodId == QLatin1String("cash")) {
        return inLanguage(texts::receiptCash, isAr);
    }
    if (methodId == QLatin1String("card") || methodId == QLatin1String("paymob")) {
        return inLanguage(texts::receiptCard, isAr);
    }
    if (methodId == QLatin1String("split")) {
        return inLanguage(texts::receiptSplit, isAr);
    }
    return humanised(methodId);
}

std::optional<QString> receiptOrderTypeLabel(const std::optional<QString>& orderType,
                                             const std::optional<QString>& tableLabel, bool isAr,
                                             const std::optional<QString>& channelName,
                                             const std::optional<QString>& channelRef)
{
    // An absent order type compares unequal to each literal here and so falls through to the final
    // nullopt, without a check of its own.
    if (orderType == QLatin1String("dine_in")) {
        QString label = inLanguage(texts::receiptDineIn, isAr);
        if (hasText(tableLabel)) {
            // The bracket closed here is opened inside the receiptTableOpen text, so both
            // languages' texts must keep theirs.
            label += inLanguage(texts::receiptTableOpen, isAr) + *tableLabel + QLatin1Char(')');
        }
        return label;
    }
    if (orderType == QLatin1String("takeaway")) {
        return inLanguage(texts::receiptTakeaway, isAr);
    }
    if (orderType == QLatin1String("delivery")) {
        QString label = inLanguage(texts::receiptDelivery, isAr);
        // Channel name and reference are tested separately: with a reference alone the label reads
        // "Delivery · #881".
        if (hasText(channelName)) {
            label += QStringLiteral(" · ") + *channelName;
        }
        if (hasText(channelRef)) {
            label += QStringLiteral(" · #") + *channelRef;
        }
        return label;
    }
    return std::nullopt;
}

QString receiptDateTime(std::int64_t epochMs)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(epochMs).toLocalTime();
    // In the format, MM is the month and mm the minutes, so the case matters. The year is put in
    // front as a plain, unpadded number.
    return QString::number(local.date().year()) + local.toString(QStringLiteral("-MM-dd  HH:mm"));
}

// Undoes tax added on top of prices, so that computeTax can start from the base. With exclusive
// taxes of 14 and 12 percent, 12600 gives 1260000 / 126 = 10000. The percentages are summed before
// dividing, so each tax applies to the same base and none to another tax. Where prices include
// tax, or configured tax is off or has an empty list, the amount is its own base. Zero and
// negative amounts give 0.
Piastres reconstructTaxBase(Piastres amount, const TenantConfig& config)
{
    if (amount <= 0) {
        return 0;
    }
    if (config.taxConfigured) {
        if (config.taxEnabled && !config.taxes.isEmpty() && !config.taxInclusive) {
            double percents = 0;
            for (const TenantTax& tax : config.taxes) {
                percents += tax.percent;
            }
            return roundHalfEven(static_cast<double>(amount * 100) / (100.0 + percents));
        }
        return amount;
    }
    // Without a tax configuration the fixed 14 % rule applies: for prices without VAT, 11400
    // becomes 1140000 / 114 = 10000.
    return config.pricesIncludeVat ? amount : roundHalfEven(static_cast<double>(amount * 100) / 114.0);
}

Piastres extractVat(Piastres amount)
{
    if (amount == 0) {
        return 0;
    }
    // The net part is rounded and the VAT is the remainder, so the two add up to the amount
    // exactly: 11400 gives 10000 net and 1400 VAT. A negative amount gives negative VAT, unlike
    // reconstructTaxBase, which answers 0.
    return amount - roundHalfEven(static_cast<double>(amount * 100) / 114.0);
}

bool isReceiptItem(const OrderItemRow& item)
{
    return item.itemStatus != kVoided;
}

Piastres receiptLineTotal(const OrderItemRow& item)
{
    // The discount belongs to the whole line and is taken off once, not per unit: 3 at 2500 with a
    // discount of 500 gives 7000.
    return item.qty * item.unitPricePiastres - item.discountPiastres;
}

Piastres orderItemDiscountSum(const std::vector<OrderItemRow>& items)
{
    Piastres sum = 0;
    for (const OrderItemRow& item : items) {
        // The sum is added back when the subtotal is derived. Counting a voided line's discount
        // would lift the subtotal for a line the receipt does not show.
        if (isReceiptItem(item)) {
            sum += item.discountPiastres;
        }
    }
    return sum;
}

ReceiptContent buildReceiptContent(const QString& cashierName, const std::optional<CustomerRow>& customer,
                                   const std::vector<OrderItemRow>& items, const std::optional<OrderRow>& order,
                                   const QList<PaymentInput>& tenders, const QHash<QString, QString>& productNames,
                                   bool showOrderNumber, const std::optional<QString>& tableLabel,
                                   const TenantConfig& config, std::int64_t nowMs, const ReceiptExtras& extras)
{
    const bool isAr = config.defaultLanguage == QLatin1String("ar");
    // Earlier payments count only together with an order, and a negative figure is treated as
    // none. With 6000 stored as the rest and 4000 paid before, the total below becomes 10000, and
    // the tax, subtotal and points all follow from that whole.
    const Piastres paidEarlier = order ? std::max<Piastres>(extras.paidEarlierPiastres, 0) : 0;
    const Piastres total = order ? order->totalPiastres + paidEarlier : 0;
    const Piastres deliveryFee = order ? order->deliveryFeePiastres : 0;
    const Piastres orderDiscount = order ? order->orderDiscountPiastres : 0;
    // The stored total holds the tip: it is neither taxed nor part of the subtotal, and has a row of its own
    // so that the rows add up to the total.
    const Piastres tip = order ? order->tipPiastres : 0;

    ReceiptContent receipt;
    std::optional<TaxOutcome> tax;
    if (order) {
        // The delivery fee and the tip come off before the base is worked out, so no tax is
        // computed on either. Without an order there is no tax outcome, and the tax amount stays
        // 0.
        tax = computeTax(reconstructTaxBase(total - deliveryFee - tip, config), config, isAr);
    }
    const Piastres taxAmount = tax ? tax->taxPiastres : 0;

    receipt.header = ReceiptHeader{
        .businessName = config.businessName,
        .branchName = config.branchName == config.businessName ? QString() : config.branchName,
        .taxRegistrationNumber = config.showTaxNumber ? config.taxRegistrationNumber : std::nullopt,
        .extraHeaderText = config.receiptHeader,
    };

    if (showOrderNumber) {
        // The server's number wins over the till's own as soon as it is there, so a reprint can
        // carry another number than the first print. Without any number the label says it is a new
        // order.
        const std::optional<std::int64_t> number =
            order ? (order->serverOrderNumber ? order->serverOrderNumber : order->localOrderNumber) : std::nullopt;
        receipt.orderNumberLabel = number ? inLanguage(texts::receiptOrderNumber, isAr) + QString::number(*number)
                                          : inLanguage(texts::receiptNewOrder, isAr);
    }
    receipt.dateLabel = receiptDateTime(order ? order->createdAtUtcMs : nowMs);
    receipt.locale = isAr ? QStringLiteral("ar") : QStringLiteral("en");

    const Piastres itemDiscounts = orderItemDiscountSum(items);
    for (const OrderItemRow& item : items) {
        if (!isReceiptItem(item)) {
            continue;
        }
        // Counts units, not lines: quantities 2 and 3 make 5.
        receipt.productsCount += item.qty;
        receipt.lines.append(ReceiptLine{
            .name = productNames.value(item.productId, item.productId),
            .quantity = item.qty,
            .unitPricePiastres = item.unitPricePiastres,
            .lineTotalPiastres = receiptLineTotal(item),
            .modifierSummary = isAr ? item.modifierSummaryAr : item.modifierSummaryEn,
            .notes = item.notes,
        });
    }

    // Solved from the total, not summed from the lines. Take 2 at 5000 with a line discount of
    // 500, an order discount of 500, tax of 1260, delivery of 2000 and a tip of 1000: the total is
    // 13260, and 13260 + 500 + 500 - 2000 - 1000 - 1260 gives back 10000. A new charge inside the
    // stored total must be subtracted here too, or it ends up in the subtotal.
    receipt.totals.subtotalPiastres = order ? total + itemDiscounts + orderDiscount - deliveryFee - tip - taxAmount : 0;
    receipt.totals.tipPiastres = tip;
    receipt.totals.discountPiastres = itemDiscounts + orderDiscount;
    receipt.totals.taxPiastres = taxAmount;
    receipt.totals.deliveryFeePiastres = deliveryFee;
    receipt.totals.totalPiastres = total;
    receipt.totals.taxLabel =
        inLanguage(texts::receiptVatOpen, isAr) + QString::number(config.defaultVatPercent) + QStringLiteral("%)");
    if (tax) {
        for (const TaxLineAmount& line : tax->lines) {
            receipt.totals.taxLines.append(ReceiptTaxLine{.label = line.label, .amountPiastres = line.amountPiastres});
        }
    }

    // Placed ahead of the current tenders because the total above includes this money; without the
    // row the payments would fall short of it by that amount.
    if (paidEarlier > 0) {
        receipt.payments.append(
            ReceiptPayment{.methodLabel = inLanguage(texts::receiptPaidEarlier, isAr), .amountPiastres = paidEarlier});
    }
    for (const PaymentInput& tender : tenders) {
        receipt.payments.append(ReceiptPayment{.methodLabel = receiptPaymentLabel(isAr, tender.method),
                                               .amountPiastres = tender.amountPiastres,
                                               .changePiastres = tender.changePiastres});
    }

    // A delivery with a customer name shows the block even when the configuration turns it off.
    // The flag can also be set with no customer filled in, when neither a customer row nor a name
    // on the order exists.
    receipt.showCustomerBlock = config.showCustomerBlock || (order && order->orderType == QLatin1String("delivery") &&
                                                             hasText(order->customerName));
    if (receipt.showCustomerBlock) {
        // The customer row takes precedence over the details typed into the order. Only the row
        // brings points, and only the order's details bring an address.
        if (customer) {
            receipt.customer = ReceiptCustomer{
                .name = customer->name,
                .phone = customer->phone,
                .pointsEarned = order ? std::optional<std::int64_t>(total / 1'000) : std::nullopt,
                .pointsBalance = customer->loyaltyPoints,
            };
        } else if (order && hasText(order->customerName)) {
            receipt.customer = ReceiptCustomer{
                .name = *order->customerName, .phone = order->customerPhone, .address = order->customerAddress};
        }
    }

    receipt.footer = config.receiptFooter;
    receipt.showInvoiceTitle = true;
    receipt.showTaxNumber = config.showTaxNumber;
    receipt.showVatLine = config.showVatLine;
    receipt.showBarcode = config.showBarcode;
    receipt.logoInvert = config.logoInvert;
    receipt.logoUrl = config.showLogo ? config.logoUrl : std::nullopt;
    receipt.openCashDrawer = extras.openCashDrawer;
    if (order) {
        receipt.orderTypeLabel =
            receiptOrderTypeLabel(order->orderType, tableLabel, isAr, order->channelName, order->channelRef);
    }
    receipt.cashierName = cashierName;
    // This is the moment of printing, while dateLabel holds the order's creation time; on a
    // reprint the two differ.
    receipt.printedAtLabel = inLanguage(texts::printedAtLabel, isAr) + QStringLiteral(": ") + receiptDateTime(nowMs);
    receipt.voidedItemLabels = extras.voidedItemLabels;
    return receipt;
}

// The id is taken by value because the coroutine may be suspended after the caller's own string is
// gone. The repository is held by reference and must outlive the task.
QCoro::Task<std::optional<QString>> resolveTableLabel(TablesRepository& tables, std::optional<QString> tableId)
{
    if (!tableId || tableId->isEmpty()) {
        co_return std::nullopt;
    }
    auto lookup = tables.findById(*tableId);
    const std::optional<TableRow> table = co_await std::move(lookup);
    co_return table ? std::optional<QString>(table->label) : std::nullopt;
}

QCoro::Task<QHash<QString, QString>> resolveReceiptProductNames(bool isAr, std::vector<OrderItemRow> items,
                                                                AppDatabase& db, PosSessionNotifier& session)
{
    // Tenant and branch are taken from one copy of the session, made before the wait, so a change
    // of session meanwhile cannot mix two branches. The items are a by-value parameter because
    // they are needed again after it.
    const PosSession signedIn = session.value();
    auto reading = db.run(&ProductsDao::listForBranch, signedIn.tenantId, signedIn.branchId);
    const std::vector<ProductRow> products = co_await std::move(reading);
    co_return mapProductNames(items, products, isAr);
}

QHash<QString, QString> mapProductNames(const std::vector<OrderItemRow>& items, const std::vector<ProductRow>& products,
                                        bool isAr)
{
    // Holds pointers into `products`, which must stay unchanged while the map is in use. Should an
    // id occur twice, the later product wins.
    QHash<QString, const ProductRow*> byId;
    for (const ProductRow& product : products) {
        byId.insert(product.id, &product);
    }
    QHash<QString, QString> names;
    for (const OrderItemRow& item : items) {
        const ProductRow* product = byId.value(item.productId, nullptr);
        if (!product) {
            names.insert(item.productId, item.productId);
            continue;
        }
        const QString& preferred = isAr ? product->nameAr : product->nameEn;
        const QString& other = isAr ? product->nameEn : product->nameAr;
        // On an Arabic receipt a product with an empty nameAr and the nameEn "Tea" is printed as
        // "Tea"; with both empty, the id remains.
        names.insert(item.productId, !preferred.isEmpty() ? preferred : !other.isEmpty() ? other : item.productId);
    }
    return names;
}

// Works without the order: the amount serves as unit price, line total, subtotal and total alike,
// and no tax or discount is worked out. Fields not set here keep the defaults of ReceiptContent.
ReceiptContent buildPartialReceiptContent(Piastres amountPiastres, const QList<PaymentInput>& tenders,
                                          Piastres balancePiastres, const TenantConfig& config, bool openCashDrawer,
                                          std::int64_t nowMs)
{
    const bool isAr = config.defaultLanguage == QLatin1String("ar");
    ReceiptContent receipt;
    receipt.header = ReceiptHeader{
        .businessName = config.businessName,
        .branchName = config.branchName,
        .taxRegistrationNumber = config.showTaxNumber ? config.taxRegistrationNumber : std::nullopt,
    };
    receipt.orderNumberLabel = inLanguage(texts::receiptPartialTitle, isAr);
    receipt.dateLabel = receiptDateTime(nowMs);
    receipt.locale = isAr ? QStringLiteral("ar") : QStringLiteral("en");
    receipt.lines = {ReceiptLine{.name = inLanguage(texts::receiptPartialLine, isAr),
                                 .quantity = 1,
                                 .unitPricePiastres = amountPiastres,
                                 .lineTotalPiastres = amountPiastres}};
    receipt.totals.subtotalPiastres = amountPiastres;
    receipt.totals.totalPiastres = amountPiastres;
    for (const PaymentInput& tender : tenders) {
        receipt.payments.append(ReceiptPayment{.methodLabel = receiptPaymentLabel(isAr, tender.method),
                                               .amountPiastres = tender.amountPiastres,
                                               .changePiastres = tender.changePiastres});
    }
    // A balance of zero or less leaves the footer unset. The configured receipt footer is not used
    // on this receipt.
    if (balancePiastres >= 1) {
        receipt.footer = inLanguage(texts::receiptBalanceDue, isAr) + formatMoney(balancePiastres, receipt.locale);
    }
    receipt.showTaxNumber = config.showTaxNumber;
    receipt.showInvoiceTitle = true;
    receipt.logoUrl = config.showLogo ? config.logoUrl : std::nullopt;
    receipt.openCashDrawer = openCashDrawer;
    return receipt;
}

}  // namespace velbay
