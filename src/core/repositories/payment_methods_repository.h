#pragma once

#include "core/cloud/cloud_providers.h"
#include "core/cloud/document_store.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velbay {

// A way of paying that the tenant accepts (cash, card, a wallet), maybe only for some sales channels.
struct PaymentMethod {
    QString id;
    QString name;
    QString nameAr;          // "" when the document has none
    bool cashLike = false;   // its tenders go into the cash drawer
    QStringList channelIds;  // the channels it is offered for; empty: every channel

    QString displayName(bool isAr) const;

    // Whether the payment sheet offers it for a cart of that channel (none: a cart without channel).
    bool showsForChannel(const std::optional<QString>& channelId) const;

    // The one method a tenant without any configured method still takes: cash.
    static PaymentMethod cash();

    bool operator==(const PaymentMethod&) const = default;
};

class PaymentMethodsRepository {
public:
    explicit PaymentMethodsRepository(cloud::DocumentStore& store) : m_store(store) {}

    // The tenant's methods with a text "name" and not switched off ("active" false), by name. A
    // "channelIds" that is present but not an array fails the read with DocumentTypeError.
    QCoro::Task<QList<PaymentMethod>> list(QString tenantId);

private:
    cloud::DocumentStore& m_store;
};

inline const Provider<PaymentMethodsRepository> paymentMethodsRepositoryProvider{
    "paymentMethodsRepositoryProvider",
    [](Container& c) { return std::make_unique<PaymentMethodsRepository>(c.read(firestoreProvider)); }};

}  // namespace velbay
