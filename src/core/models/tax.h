#pragma once

// The one tax computation of the till: every total it shows, stores or prints is taxed here, from the
// tax base of a cart (lines less discounts and promotions) and the tax settings copied into the cart.
// Two regimes: a branch whose taxes were never configured pays a fixed 14 % VAT, contained in the
// prices or added on top; a configured branch has its own taxes, all inclusive or all exclusive, or
// taxes switched off.
#include "core/models/tenant_tax.h"
#include "core/utils/money.h"

#include <QList>
#include <QString>

namespace velbay {

struct TaxLineAmount {
    QString label;  // as printed: "VAT (14%)"
    Piastres amountPiastres = 0;

    friend bool operator==(const TaxLineAmount&, const TaxLineAmount&) = default;
};

struct TaxOutcome {
    // Before tax, as the totals show it: the net amount for configured inclusive taxes, else the base.
    Piastres subtotalPiastres = 0;
    QList<TaxLineAmount> lines;  // one per tax, in order; empty when no tax applies
    Piastres taxPiastres = 0;
    Piastres totalPiastres = 0;  // due before tip and delivery fee

    friend bool operator==(const TaxOutcome&, const TaxOutcome&) = default;
};

// Amounts are quotients rounded half to even. Inclusive taxes split the contained tax line by line and
// give the last one the remainder, so the lines always add up to the tax. A base of 0 or below gives
// the all-zero outcome without lines.
TaxOutcome computeTaxRaw(Piastres base, bool taxConfigured, bool taxEnabled, bool taxInclusive,
                         const QList<TenantTax>& taxes, bool isAr, bool vatIncluded);

}  // namespace velbay
