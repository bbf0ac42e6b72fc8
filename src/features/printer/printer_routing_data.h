#pragma once

// The choices of the printer editor's routing filters: the tenant's sales channels, categories and
// products, each read once from the cloud (there is no local copy of the whole catalogue: a till holds its
// own branch's menu only). Categories and products marked deleted, and those without an English name, are
// left out; both are sorted by English name.
//     const AsyncValue<RoutingData>& choices = container.read(printerRoutingDataProvider).value();
//     const RoutingData routing = choices.data.value_or(RoutingData{});  // empty while not loaded
#include "core/cloud/document_store.h"
#include "core/repositories/channels_repository.h"
#include "core/state/loaded_value.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace velbay {

// A channel or a category to choose: its document id and names ("" for a missing Arabic name).
struct RoutingOption {
    QString id;
    QString en;
    QString ar;

    // The Arabic name in an Arabic display when there is one, else the English name.
    QString label(bool arabic) const { return arabic && !ar.isEmpty() ? ar : en; }

    friend bool operator==(const RoutingOption&, const RoutingOption&) = default;
};

struct ProductRoutingOption {
    QString id;
    QString en;
    QString ar;
    QString categoryId;  // "" for a product without one

    QString label(bool arabic) const { return arabic && !ar.isEmpty() ? ar : en; }

    friend bool operator==(const ProductRoutingOption&, const ProductRoutingOption&) = default;
};

struct RoutingData {
    QList<RoutingOption> channels;
    QList<RoutingOption> categories;
    QList<ProductRoutingOption> products;

    friend bool operator==(const RoutingData&, const RoutingData&) = default;
};

// Channels (in the repository's order), then categories, then products, one read after the other. Any
// failure is thrown.
QCoro::Task<RoutingData> loadRoutingData(ChannelsRepository& channels, cloud::DocumentStore& store, QString tenantId);

// The session tenant's choices, read again at every change of the session and by a screen that offers them
// when it opens (reload()); a failed read is the value's error, and the editor then opens with none.
inline const Provider<LoadedValue<RoutingData>> printerRoutingDataProvider{
    "printerRoutingDataProvider", [](Container& c) {
        auto& session = c.read(posSessionProvider);
        auto& channels = c.read(channelsRepositoryProvider);
        auto& store = c.read(firestoreProvider);
        return std::make_unique<LoadedValue<RoutingData>>(
            [&session, &channels, &store] { return loadRoutingData(channels, store, session.value().tenantId); },
            session);
    }};

}  // namespace velbay
