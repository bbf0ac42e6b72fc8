#pragma once

#include "core/cloud/value.h"
#include "core/models/tax.h"
#include "core/models/tenant_tax.h"
#include "core/utils/money.h"

#include <QList>
#include <QString>

#include <optional>

namespace velbay {

// Receipt, language, tax and paper settings of the tenant and of the selected branch.
struct TenantConfig {
    QString businessName;
    QString branchName;
    QString defaultLanguage = QStringLiteral("ar");
    QString currencyCode = QStringLiteral("EGP");
    int defaultVatPercent = 14;
    bool pricesIncludeVat = false;
    std::optional<QString> taxRegistrationNumber;
    std::optional<QString> receiptHeader;
    std::optional<QString> receiptFooter;
    std::optional<QString> logoUrl;
    int paperWidthMm = 80;
    double textScale = 1.0;
    bool showLogo = true;
    bool logoInvert = false;
    bool showTaxNumber = true;
    bool showCustomerBlock = true;
    bool showVatLine = true;
    bool showBarcode = false;
    // True once a branch document has been applied; until then the selling side uses its fixed VAT.
    bool taxConfigured = false;
    // Whether the session branch's configuration was ever read, from the cloud or from the device's copy of
    // the last reading (a branch without a document counts as read). A till that never read it must not
    // sell: its taxes would be a guess.
    bool branchSettingsRead = false;
    bool taxEnabled = false;
    bool taxInclusive = false;
    QList<TenantTax> taxes;

    // Fields to replace; absent ones keep their value (so a nullable field cannot be cleared here).
    // The currency and the fixed VAT are set again; the four tax fields are carried over.
    struct Changes {
        std::optional<QString> businessName = std::nullopt;
        std::optional<QString> branchName = std::nullopt;
        std::optional<QString> defaultLanguage = std::nullopt;
        std::optional<bool> pricesIncludeVat = std::nullopt;
        std::optional<QString> taxRegistrationNumber = std::nullopt;
        std::optional<QString> receiptHeader = std::nullopt;
        std::optional<QString> receiptFooter = std::nullopt;
        std::optional<QString> logoUrl = std::nullopt;
        std::optional<int> paperWidthMm = std::nullopt;
        std::optional<double> textScale = std::nullopt;
        std::optional<bool> showLogo = std::nullopt;
        std::optional<bool> logoInvert = std::nullopt;
        std::optional<bool> showTaxNumber = std::nullopt;
        std::optional<bool> showCustomerBlock = std::nullopt;
        std::optional<bool> showVatLine = std::nullopt;
        std::optional<bool> showBarcode = std::nullopt;
    };
    TenantConfig copyWith(const Changes& changes) const;

    // This configuration with the taxes of a branch document; a value of the wrong type never fails,
    // it falls back as if absent. A tax whose percent is not a number from 0 to 100 is left out.
    TenantConfig withBranchTaxDoc(const cloud::Map& doc) const;

    // `initial` with the receipt document applied. Every receipt snapshot starts again from `initial`,
    // so a key removed from the document returns to its default.
    static TenantConfig fromReceiptDoc(const cloud::Map& doc, const TenantConfig& initial);

    friend bool operator==(const TenantConfig&, const TenantConfig&) = default;
};

// The tax of an amount under the configuration's own tax settings, its prices-include-VAT setting
// standing for the cart's vatIncluded: how a stored order is taxed again without its cart.
TaxOutcome computeTax(Piastres base, const TenantConfig& config, bool isAr);

}  // namespace velbay
