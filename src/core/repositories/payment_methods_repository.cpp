/*
 * Reads a tenant's configured payment methods from the cloud, decodes each document into a
 * PaymentMethod and sorts them by name. paymentMethodsOrCash wraps that read so that a successful
 * but empty answer still leaves one way to pay. The channel ids decoded here later decide, in
 * showsForChannel, which carts a method is offered for.
 */
#include "core/repositories/payment_methods_repository.h"

#include "core/cloud/tenant_paths.h"
#include "core/repositories/document_fields.h"

namespace velbay {
namespace {

// The text entries of "channelIds", in order.
QStringList channelIdsOf(const cloud::DocumentSnapshot& document)
{
    QStringList ids;
    // Entries that are not text are dropped, so an array without any text entry reads the same as
    // no restriction.
    if (const cloud::Array* entries = document_fields::optionalArray(document, QStringLiteral("channelIds"))) {
        for (const cloud::Value& entry : *entries) {
            if (auto id = entry.stringValue()) {
                ids.append(*id);
            }
        }
    }
    return ids;
}

}  // namespace

QString PaymentMethod::displayName(bool isAr) const
{
    return document_fields::localizedName(name, nameAr, isAr);
}

bool PaymentMethod::showsForChannel(const std::optional<QString>& channelId) const
{
    // With channelIds {"a"}, a cart of channel "a" passes, while channel "b" and a cart without
    // channel do not.
    if (channelIds.isEmpty()) {
        return true;
    }
    return channelId && channelIds.contains(*channelId);
}

PaymentMethod PaymentMethod::cash()
{
    return {QStringLiteral("cash"), QStringLiteral("Cash"), QStringLiteral("نقدي"), true, {}};
}

QCoro::Task<QList<PaymentMethod>> paymentMethodsOrCash(PaymentMethodsRepository& methods, QString tenantId)
{
    QList<PaymentMethod> listed = co_await methods.list(tenantId);
    // Only a completed read gets here: an exception from list() passes through, so a failed read
    // is never taken for a tenant without methods.
    if (listed.isEmpty()) {
        listed.append(PaymentMethod::cash());
    }
    co_return listed;
}

QCoro::Task<QList<PaymentMethod>> PaymentMethodsRepository::list(QString tenantId)
{
    const cloud::Query all{cloud::tenantConfigItems(tenantId, QStringLiteral("paymentMethods")), {}, std::nullopt};
    const QList<cloud::DocumentSnapshot> documents = co_await m_store.query(all);
    const auto read = [](const cloud::DocumentSnapshot& document, const QString& name) {
        return PaymentMethod{document.id(), name,
                             document_fields::text(document, QStringLiteral("name_ar")).value_or(QString()),
                             document_fields::isTrue(document, QStringLiteral("cashLike")), channelIdsOf(document)};
    };
    auto methods = document_fields::namedRecords<PaymentMethod>(documents, document_fields::SwitchedOff::Skipped, read);
    document_fields::sortByName(methods);
    co_return methods;
}

}  // namespace velbay
