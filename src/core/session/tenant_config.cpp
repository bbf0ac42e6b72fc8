/*
 * Turns loosely typed cloud documents into a tenant's configuration and hands its settings to the
 * tax calculation. The small readers answer a missing key or a wrong type with nothing or a
 * fallback, so one bad field leaves the others usable. fromReceiptDoc goes through copyWith and
 * carries over the four branch tax fields, while withBranchTaxDoc replaces just those. Both return
 * a new value; the receipt is applied first and the branch on top, because fromReceiptDoc starts
 * again from `initial` and would drop taxes that are not in it.
 */
#include "core/session/tenant_config.h"

#include <cmath>

namespace velbay {
namespace {

// The pointer looks into `doc`, so it is valid only while that map lives unchanged; null means the
// key is absent.
const cloud::Value* member(const cloud::Map& doc, const char* key)
{
    const auto found = doc.find(QString::fromLatin1(key));
    return found == doc.end() ? nullptr : &found->second;
}

// An empty text counts as absent, which lets pick move on to the other language and copyWith keep
// the old value.
std::optional<QString> nonEmptyText(const cloud::Map& doc, const char* key)
{
    const cloud::Value* value = member(doc, key);
    const auto text = value != nullptr ? value->stringValue() : std::nullopt;
    return text && !text->isEmpty() ? text : std::nullopt;
}

bool flag(const cloud::Map& doc, const char* key, bool fallback)
{
    const cloud::Value* value = member(doc, key);
    return value != nullptr ? value->boolValue().value_or(fallback) : fallback;
}

// An empty optional does not equal true, so an absent or wrongly typed value reads as false.
bool isTrue(const cloud::Map& doc, const char* key)
{
    const cloud::Value* value = member(doc, key);
    return value != nullptr && value->boolValue() == true;
}

// The text form of a value that is not a text, for reading a percent typed into the wrong kind of field.
QString textForm(const cloud::Value& value)
{
    if (const auto text = value.stringValue()) {
        return *text;
    }
    if (const auto number = value.intValue()) {
        return QString::number(*number);
    }
    if (const auto flagValue = value.boolValue()) {
        return *flagValue ? QStringLiteral("true") : QStringLiteral("false");
    }
    // Like "true" and "false", this does not parse as a number, so percentOf answers -1 for it.
    return QStringLiteral("null");
}

// The percent of one tax entry: a number as it is; anything else read as a decimal text; -1 when unreadable.
double percentOf(const cloud::Value* value)
{
    if (value == nullptr) {
        return -1;
    }
    if (const auto number = value->numberValue()) {
        return *number;
    }
    bool ok = false;
    const double parsed = textForm(*value).trimmed().toDouble(&ok);
    return ok ? parsed : -1;
}

constexpr double kMostTaxPercent = 100.0;

double textScaleOf(const cloud::Map& doc)
{
    const cloud::Value* value = member(doc, "textScale");
    const auto text = value != nullptr ? value->stringValue() : std::nullopt;
    if (text == QStringLiteral("small")) {
        return 0.9;
    }
    if (text == QStringLiteral("large")) {
        return 1.2;
    }
    if (text == QStringLiteral("xlarge")) {
        return 1.4;
    }
    return 1.0;
}

}  // namespace

// Works on a copy and leaves this object as it is.
TenantConfig TenantConfig::copyWith(const Changes& changes) const
{
    TenantConfig next = *this;
    const auto apply = [](auto& field, const auto& change) {
        if (change) {
            field = *change;
        }
    };
    apply(next.businessName, changes.businessName);
    apply(next.branchName, changes.branchName);
    apply(next.defaultLanguage, changes.defaultLanguage);
    apply(next.pricesIncludeVat, changes.pricesIncludeVat);
    apply(next.taxRegistrationNumber, changes.taxRegistrationNumber);
    apply(next.receiptHeader, changes.receiptHeader);
    apply(next.receiptFooter, changes.receiptFooter);
    apply(next.logoUrl, changes.logoUrl);
    apply(next.paperWidthMm, changes.paperWidthMm);
    apply(next.textScale, changes.textScale);
    apply(next.showLogo, changes.showLogo);
    apply(next.logoInvert, changes.logoInvert);
    apply(next.showTaxNumber, changes.showTaxNumber);
    apply(next.showCustomerBlock, changes.showCustomerBlock);
    apply(next.showVatLine, changes.showVatLine);
    apply(next.showBarcode, changes.showBarcode);
    next.currencyCode = QStringLiteral("EGP");
    next.defaultVatPercent = 14;
    return next;
}

TenantConfig TenantConfig::withBranchTaxDoc(const cloud::Map& doc) const
{
    TenantConfig next = *this;
    // Emptied first, so applying a document twice does not double its taxes, and a document
    // without a usable list leaves none.
    next.taxes.clear();
    if (const cloud::Value* taxes = member(doc, "taxes"); taxes != nullptr && taxes->arrayValue() != nullptr) {
        for (const cloud::Value& entry : *taxes->arrayValue()) {
            const cloud::Map* fields = entry.mapValue();
            if (fields == nullptr) {
                continue;
            }
            // An entry without a percent gets -1 here and is dropped by the range test; 0 and 100
            // are both kept.
            const double percent = percentOf(member(*fields, "percent"));
            // A percent beyond 100 is no tax a branch has, and one like 1e300 would make every total
            // unrepresentable: such a tax is left out like one that cannot be read.
            if (!std::isfinite(percent) || percent < 0 || percent > kMostTaxPercent) {
                continue;
            }
            // A missing name becomes an empty text and the tax still counts: its percent alone
            // decides whether it is kept.
            const cloud::Value* nameEn = member(*fields, "nameEn");
            const cloud::Value* nameAr = member(*fields, "nameAr");
            next.taxes.append({nameEn != nullptr ? nameEn->stringValue().value_or(QString()) : QString(),
                               nameAr != nullptr ? nameAr->stringValue().value_or(QString()) : QString(), percent});
        }
    }
    next.taxEnabled = isTrue(doc, "taxEnabled");
    next.taxInclusive = isTrue(doc, "taxInclusive");
    // Set even when the document holds no tax fields: a branch that has a document is then untaxed
    // instead of falling back to the fixed VAT.
    next.taxConfigured = true;
    return next;
}

TenantConfig TenantConfig::fromReceiptDoc(const cloud::Map& doc, const TenantConfig& initial)
{
    const cloud::Value* languageValue = member(doc, "receiptLanguage");
    // Anything but exactly "en", a missing value included, means Arabic.
    const bool english = languageValue != nullptr && languageValue->stringValue() == QStringLiteral("en");
    // The chosen language comes first and the other stands in: with "en" and only headerText_ar
    // filled, the receipt shows the Arabic header.
    const auto pick = [&doc, english](const char* englishKey, const char* arabicKey) -> std::optional<QString> {
        const auto first = nonEmptyText(doc, english ? englishKey : arabicKey);
        return first ? first : nonEmptyText(doc, english ? arabicKey : englishKey);
    };
    QString businessName;
    if (const auto picked = pick("businessName", "businessName_ar")) {
        businessName = *picked;
    } else {
        businessName = initial.businessName.isEmpty() ? initial.branchName : initial.businessName;
    }
    const cloud::Value* paper = member(doc, "paperWidthMm");
    // Only a value equal to 58 selects the narrow paper; a missing value or any other number gives
    // 80.
    const auto paperNumber = paper != nullptr ? paper->numberValue() : std::nullopt;
    // Texts left without a value keep what `initial` has, but the switches are passed every time:
    // a document without showLogo gives true even where `initial` says false.
    return initial.copyWith({
        .businessName = businessName,
        .defaultLanguage = english ? QStringLiteral("en") : QStringLiteral("ar"),
        .pricesIncludeVat = flag(doc, "pricesIncludeVat", false),
        .taxRegistrationNumber = nonEmptyText(doc, "taxRegistrationNumber"),
        .receiptHeader = pick("headerText", "headerText_ar"),
        .receiptFooter = pick("footerText", "footerText_ar"),
        .logoUrl = nonEmptyText(doc, "logoUrl"),
        .paperWidthMm = paperNumber == 58.0 ? 58 : 80,
        .textScale = textScaleOf(doc),
        .showLogo = flag(doc, "showLogo", true),
        .logoInvert = flag(doc, "logoInvert", false),
        .showTaxNumber = flag(doc, "showTaxNumber", true),
        .showCustomerBlock = flag(doc, "showCustomerBlock", true),
        .showVatLine = flag(doc, "showVatLine", true),
        .showBarcode = flag(doc, "showBarcode", false),
    });
}

TaxOutcome computeTax(Piastres base, const TenantConfig& config, bool isAr)
{
    return computeTaxRaw(base, config.taxConfigured, config.taxEnabled, config.taxInclusive, config.taxes, isAr,
                         config.pricesIncludeVat);
}

}  // namespace velbay
