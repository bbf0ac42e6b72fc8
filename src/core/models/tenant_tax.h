#pragma once

#include <QString>

namespace velbay {

// One tax of the branch, as configured in its branch document.
struct TenantTax {
    QString nameEn;
    QString nameAr;
    double percent = 0;

    // "VAT (14%)", the name in the asked language (or the other one when it is empty), or "12.5%"
    // alone when the tax has no name.
    QString label(bool isAr) const;

    friend bool operator==(const TenantTax&, const TenantTax&) = default;
};

}  // namespace velbay
