/*
 * Reads the tenant's active discounts from the cloud and works out what one takes off an amount.
 * listActive() lets errors through, while predefinedDiscountsOrNone() wraps it and turns them into
 * an empty list.
 */
#include "core/repositories/discounts_repository.h"

#include "core/cloud/tenant_paths.h"
#include "core/repositories/document_fields.h"

#include <algorithm>
#include <exception>

namespace velbay {
namespace {

PredefinedDiscount discountFrom(const cloud::DocumentSnapshot& document, const QString& name)
{
    const cloud::Value* value = document.field(QStringLiteral("value"));
    // A kind that is missing or is anything but "fixed" counts as a percent, and a missing value
    // counts as 0.
    const bool fixed = document_fields::text(document, QStringLiteral("kind")) == QStringLiteral("fixed");
    return {document.id(), name, document_fields::optionalText(document, QStringLiteral("name_ar")).value_or(QString()),
            fixed ? DiscountKind::fixed : DiscountKind::percent,
            value == nullptr ? 0 : document_fields::truncated(*value).value_or(0)};
}

}  // namespace

QString PredefinedDiscount::displayName(bool isAr) const
{
    return document_fields::localizedName(name, nameAr, isAr);
}

Piastres PredefinedDiscount::amountFor(Piastres base) const
{
    if (base < 1) {
        return 0;
    }
    if (kind == DiscountKind::fixed) {
        // A fixed 5,000 off a base of 3,000 takes 3,000.
        return std::clamp<Piastres>(value, 0, base);
    }
    // Outside 0..100 the clamp decides alone; inside, the product is split so that no base can overflow.
    if (value <= 0) {
        return 0;
    }
    if (value >= 100) {
        return base;
    }
    // For 15 % of 1,250 this gives 12 * 15 = 180 plus 50 * 15 / 100 = 7, so 187; the fraction is
    // dropped.
    return base / 100 * value + base % 100 * value / 100;
}

QCoro::Task<QList<PredefinedDiscount>> predefinedDiscountsOrNone(DiscountsRepository& discounts, QString tenantId)
{
    if (tenantId.isEmpty()) {
        co_return QList<PredefinedDiscount>{};
    }
    try {
        // The co_await has to stay inside the try, since a failed read throws at that point.
        co_return co_await discounts.listActive(tenantId);
    } catch (const std::exception&) {
        co_return QList<PredefinedDiscount>{};
    }
}

QCoro::Task<QList<PredefinedDiscount>> DiscountsRepository::listActive(QString tenantId)
{
    const cloud::Query active =
        cloud::Query{cloud::tenantConfigItems(tenantId, QStringLiteral("discounts")), {}, std::nullopt}.where(
            QStringLiteral("active"), true);
    const QList<cloud::DocumentSnapshot> documents = co_await m_store.query(active);
    auto discounts = document_fields::namedRecords<PredefinedDiscount>(documents, document_fields::SwitchedOff::Listed,
                                                                       discountFrom);
    // Names that differ only in case compare as equal, and the stable sort keeps them in the order
    // they were read.
    std::stable_sort(discounts.begin(), discounts.end(), [](const PredefinedDiscount& a, const PredefinedDiscount& b) {
        return a.name.toLower() < b.name.toLower();
    });
    co_return discounts;
}

}  // namespace velbay
