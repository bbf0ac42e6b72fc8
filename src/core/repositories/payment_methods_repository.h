#pragma once

#include "core/cloud/cloud_providers.h"
#include "core/cloud/document_store.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/loaded_value.h"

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

// The tenant's methods, or the single cash method when it has none (or has switched every one off).
QCoro::Task<QList<PaymentMethod>> paymentMethodsOrCash(PaymentMethodsRepository& methods, QString tenantId);

// The session tenant's payment methods for the payment sheet: read again at every change of the session
// and when the sheet opens (reload()). A failed read is the value's error.
inline const Provider<LoadedValue<QList<PaymentMethod>>> paymentMethodsProvider{
    "paymentMethodsProvider", [](Container& c) {
        auto& session = c.read(posSessionProvider);
        auto& methods = c.read(paymentMethodsRepositoryProvider);
        return std::make_unique<LoadedValue<QList<PaymentMethod>>>(
            [&session, &methods] { return paymentMethodsOrCash(methods, session.value().tenantId); }, session);
    }};

// The methods last read for the session's tenant, or none while they load or when the read failed.
inline std::optional<QList<PaymentMethod>> currentPaymentMethods(Container& container)
{
    return container.read(paymentMethodsProvider).value().data;
}

}  // namespace velbay
