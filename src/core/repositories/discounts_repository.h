#pragma once

#include "core/cloud/cloud_providers.h"
#include "core/cloud/document_store.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/loaded_value.h"
#include "core/utils/money.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace velbay {

enum class DiscountKind { percent, fixed };

// A named discount the tenant offers at the till ("Staff 20 %", "50 EGP off").
struct PredefinedDiscount {
    QString id;
    QString name;
    QString nameAr;  // "" when the document has none
    DiscountKind kind = DiscountKind::percent;
    std::int64_t value = 0;  // a percent for `percent`, piastres for `fixed`

    QString displayName(bool isAr) const;

    // What the discount takes off `base`: never below 0 nor above the base itself.
    Piastres amountFor(Piastres base) const;

    bool operator==(const PredefinedDiscount&) const = default;
};

class DiscountsRepository {
public:
    explicit DiscountsRepository(cloud::DocumentStore& store) : m_store(store) {}

    // The tenant's active discounts with a text "name", by name without regard to case. A "name_ar"
    // that is present and not a text fails the read with DocumentTypeError.
    QCoro::Task<QList<PredefinedDiscount>> listActive(QString tenantId);

private:
    cloud::DocumentStore& m_store;
};

inline const Provider<DiscountsRepository> discountsRepositoryProvider{
    "discountsRepositoryProvider",
    [](Container& c) { return std::make_unique<DiscountsRepository>(c.read(firestoreProvider)); }};

// The tenant's active discounts, or none at all when there is no tenant or they cannot be read: the cart
// then simply offers no predefined discount. Never fails.
QCoro::Task<QList<PredefinedDiscount>> predefinedDiscountsOrNone(DiscountsRepository& discounts, QString tenantId);

// The session tenant's predefined discounts for the cart panel, read again at every change of the session.
inline const Provider<LoadedValue<QList<PredefinedDiscount>>> predefinedDiscountsProvider{
    "predefinedDiscountsProvider", [](Container& c) {
        auto& session = c.read(posSessionProvider);
        auto& discounts = c.read(discountsRepositoryProvider);
        return std::make_unique<LoadedValue<QList<PredefinedDiscount>>>(
            [&session, &discounts] { return predefinedDiscountsOrNone(discounts, session.value().tenantId); }, session);
    }};

}  // namespace velbay
