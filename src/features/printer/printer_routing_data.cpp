/*
 * Reads a tenant's channels, categories and products and turns them into the options of the
 * routing filters. loadRoutingData() awaits the three reads in turn, englishName() decides which
 * documents stay and under which name, and sortByEnglishName() orders the result. Nothing is
 * caught here, so one failed read gives no data at all, even when the reads before it succeeded.
 */
#include "features/printer/printer_routing_data.h"

#include "core/cloud/tenant_paths.h"
#include "core/repositories/document_fields.h"

#include <algorithm>

namespace velbay {
namespace {

// The English name of a catalogue document: "name_en", or "name" when that is missing or null; nothing
// when the document is deleted or that name is not a text.
std::optional<QString> englishName(const cloud::DocumentSnapshot& document)
{
    if (document_fields::present(document, QStringLiteral("deletedAt"))) {
        return std::nullopt;
    }
    // The choice rests on presence alone: a name_en that is present but no text does not fall back
    // to name, and the document is left out.
    const QString key = document_fields::present(document, QStringLiteral("name_en")) ? QStringLiteral("name_en")
                                                                                      : QStringLiteral("name");
    return document_fields::text(document, key);
}

// The parameters are references held across a suspension, so the caller must await the task within
// the calling expression, as loadRoutingData() does.
QCoro::Task<QList<cloud::DocumentSnapshot>> readCollection(cloud::DocumentStore& store, const QString& tenantId,
                                                           const QString& collection)
{
    const cloud::Query all{cloud::tenantDocument(tenantId).collection(collection), {}, std::nullopt};
    co_return co_await store.query(all);
}

template <class Option>
void sortByEnglishName(QList<Option>& options)
{
    // Options with equal names keep the order they were read in. QString's < compares code units,
    // so "Zebra" comes before "apple".
    std::stable_sort(options.begin(), options.end(), [](const Option& a, const Option& b) { return a.en < b.en; });
}

}  // namespace

// tenantId is taken by value so that a session change between two reads cannot mix two tenants;
// channels and store must outlive the task.
QCoro::Task<RoutingData> loadRoutingData(ChannelsRepository& channels, cloud::DocumentStore& store, QString tenantId)
{
    RoutingData data;
    const QList<SalesChannel> salesChannels = co_await channels.list(tenantId);
    for (const SalesChannel& channel : salesChannels) {
        data.channels.append({channel.id, channel.name, channel.nameAr});
    }

    const QList<cloud::DocumentSnapshot> categories =
        co_await readCollection(store, tenantId, QStringLiteral("categories"));
    for (const cloud::DocumentSnapshot& document : categories) {
        if (const std::optional<QString> en = englishName(document)) {
            data.categories.append(
                {document.id(), *en, document_fields::text(document, QStringLiteral("name_ar")).value_or(QString())});
        }
    }
    sortByEnglishName(data.categories);

    const QList<cloud::DocumentSnapshot> products =
        co_await readCollection(store, tenantId, QStringLiteral("products"));
    for (const cloud::DocumentSnapshot& document : products) {
        if (const std::optional<QString> en = englishName(document)) {
            // A product without an Arabic name or a category is still offered, with an empty text
            // in that place.
            data.products.append({document.id(), *en,
                                  document_fields::text(document, QStringLiteral("name_ar")).value_or(QString()),
                                  document_fields::text(document, QStringLiteral("categoryId")).value_or(QString())});
        }
    }
    sortByEnglishName(data.products);
    co_return data;
}

}  // namespace velbay
