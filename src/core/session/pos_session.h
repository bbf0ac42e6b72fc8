#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velbay {

// Who is working on this till: the restaurant, the branch and the signed-in cashier with their role and
// permissions. Held in memory only; every start of the program begins signed out.
struct PosSession {
    // The cashier id that marks "nobody signed in". The signed-out record still carries a cashier id and
    // name, so emptiness is no test for "signed in": use isSignedIn().
    static inline const QString kSignedOutCashierId = QStringLiteral("cashier-stub");
    static inline const QString kSignedOutCashierName = QStringLiteral("Demo Cashier");

    QString tenantId;
    QString branchId;
    QString branchName;
    QString cashierId = kSignedOutCashierId;
    QString cashierName = kSignedOutCashierName;
    QStringList branchIds;  // empty: the cashier may pick any branch
    QString roleId;
    QStringList permissions;

    static PosSession signedOut() { return {}; }

    // The one rule for "a cashier is signed in".
    bool isSignedIn() const { return !cashierId.isEmpty() && cashierId != kSignedOutCashierId; }

    struct Changes {
        std::optional<QString> tenantId = std::nullopt;
        std::optional<QString> branchId = std::nullopt;
        std::optional<QString> branchName = std::nullopt;
        std::optional<QString> cashierId = std::nullopt;
        std::optional<QString> cashierName = std::nullopt;
        std::optional<QStringList> branchIds = std::nullopt;
        std::optional<QString> roleId = std::nullopt;
        std::optional<QStringList> permissions = std::nullopt;
    };
    PosSession copyWith(const Changes& changes) const;

    friend bool operator==(const PosSession&, const PosSession&) = default;
};

}  // namespace velbay
