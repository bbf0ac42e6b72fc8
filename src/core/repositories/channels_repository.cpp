/*
 * Reads the tenant's channel documents from the cloud, turns the named ones into SalesChannel
 * values and sorts them on the device.
 */
#include "core/repositories/channels_repository.h"

#include "core/cloud/tenant_paths.h"
#include "core/repositories/document_fields.h"

namespace velbay {

QString SalesChannel::displayName(bool isAr) const
{
    return document_fields::localizedName(name, nameAr, isAr);
}

QCoro::Task<QList<SalesChannel>> ChannelsRepository::list(QString tenantId)
{
    // No filter is set, so the query itself leaves no channel out.
    const cloud::Query all{cloud::tenantConfigItems(tenantId, QStringLiteral("channels")), {}, std::nullopt};
    const QList<cloud::DocumentSnapshot> documents = co_await m_store.query(all);
    // namedRecords hands over the name it has already read, so only the Arabic name is fetched
    // here.
    const auto read = [](const cloud::DocumentSnapshot& document, const QString& name) {
        return SalesChannel{document.id(), name,
                            document_fields::text(document, QStringLiteral("name_ar")).value_or(QString())};
    };
    auto channels = document_fields::namedRecords<SalesChannel>(documents, document_fields::SwitchedOff::Listed, read);
    document_fields::sortByName(channels);
    co_return channels;
}

}  // namespace velbay
