#pragma once

#include "core/cloud/cloud_providers.h"
#include "core/cloud/document_store.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/loaded_value.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace velbay {

// A sales channel of the tenant (a delivery app, phone orders): a cart sold through one may take the
// channel's prices and payment methods.
struct SalesChannel {
    QString id;
    QString name;
    QString nameAr;  // "" when the document has none

    // The Arabic name when asked for and there is one, else the name.
    QString displayName(bool isAr) const;

    bool operator==(const SalesChannel&) const = default;
};

// The tenant's sales channels, read from the cloud on every call (there is no local copy).
class ChannelsRepository {
public:
    explicit ChannelsRepository(cloud::DocumentStore& store) : m_store(store) {}

    // Every channel document with a text "name", by name (code-unit order: "Z" before "a"). Fails with
    // the store's error.
    QCoro::Task<QList<SalesChannel>> list(QString tenantId);

private:
    cloud::DocumentStore& m_store;
};

inline const Provider<ChannelsRepository> channelsRepositoryProvider{
    "channelsRepositoryProvider",
    [](Container& c) { return std::make_unique<ChannelsRepository>(c.read(firestoreProvider)); }};

// The session tenant's channels for the screens: read again at every change of the session, and by a
// screen that shows them when it opens (reload()). A failed read is the value's error.
inline const Provider<LoadedValue<QList<SalesChannel>>> channelsProvider{
    "channelsProvider", [](Container& c) {
        auto& session = c.read(posSessionProvider);
        auto& channels = c.read(channelsRepositoryProvider);
        return std::make_unique<LoadedValue<QList<SalesChannel>>>(
            [&session, &channels] { return channels.list(session.value().tenantId); }, session);
    }};

}  // namespace velbay
