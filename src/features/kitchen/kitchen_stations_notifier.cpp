/*
 * Supplies a branch document holder with a source that reads and writes the station list through
 * the repository, and with rules that turn the list into cached text and back. An edit takes the
 * list the holder has loaded, changes it in memory and hands the whole list to save(), so stations
 * are never patched one by one. The source and the rules hold no list of their own.
 */
#include "features/kitchen/kitchen_stations_notifier.h"

namespace velbay {
namespace {

class KitchenStationsSource final : public BranchDocumentSource<QList<KitchenStation>> {
public:
    explicit KitchenStationsSource(KitchenStationsRepository& repository) : m_repository(repository) {}

    QCoro::Task<std::optional<QList<KitchenStation>>> fetch(QString tenantId, QString branchId) override
    {
        auto loading = m_repository.load(tenantId, branchId);
        co_return co_await std::move(loading);
    }

    QCoro::Task<void> push(QString tenantId, QString branchId, QList<KitchenStation> value) override
    {
        auto saving = m_repository.save(tenantId, branchId, std::move(value));
        co_await std::move(saving);
    }

private:
    KitchenStationsRepository& m_repository;
};

BranchDocumentRules<QList<KitchenStation>> kitchenStationsRules()
{
    // The entries are positional: the cache key prefix, the list to text, the text to a list, and
    // the state to show when there is no list to use.
    return {
        KitchenStationsNotifier::kCacheKeyPrefix,
        [](const QList<KitchenStation>& stations) {
            return QString::fromStdString(KitchenStationsRepository::stationsToJson(stations).dump());
        },
        [](const QString& text) -> std::optional<QList<KitchenStation>> {
            // Text that does not parse, is not an array or holds a malformed station throws here
            // and becomes nothing, so a damaged cached copy reads like a missing one.
            try {
                return KitchenStationsRepository::stationsFromJson(nlohmann::json::parse(text.toStdString()));
            } catch (const std::exception&) {
                return std::nullopt;
            }
        },
        [](bool preferencesFailed) {
            return preferencesFailed ? AsyncValue<QList<KitchenStation>>::failed(
                                           QStringLiteral("the device's preferences cannot be read"))
                                     : AsyncValue<QList<KitchenStation>>::ready({});
        },
    };
}

}  // namespace

// The holder owns the source, but the source only refers to the repository, which must therefore
// outlive this notifier.
KitchenStationsNotifier::KitchenStationsNotifier(PosSessionNotifier& session, KitchenStationsRepository& repository,
                                                 Preferences& preferences, Clock& clock)
    : BranchDocumentHolder<QList<KitchenStation>>(session, std::make_unique<KitchenStationsSource>(repository),
                                                  preferences, clock, kitchenStationsRules())
{
}

QCoro::Task<void> KitchenStationsNotifier::upsert(KitchenStation station)
{
    auto waiting = editableValue();
    const QList<KitchenStation> stations = co_await std::move(waiting);
    // With stations a, b, c, an edited b gives a, b, c with the new b in the middle; an unknown d
    // gives a, b, c, d.
    auto saving = save(upsertedById(stations, station));
    co_await std::move(saving);
}

QCoro::Task<void> KitchenStationsNotifier::remove(QString id)
{
    auto waiting = editableValue();
    QList<KitchenStation> stations = co_await std::move(waiting);
    // An id that matches nothing leaves the list as it was, and the list is still saved.
    stations.removeIf([&id](const KitchenStation& station) { return station.id == id; });
    auto saving = save(std::move(stations));
    co_await std::move(saving);
}

}  // namespace velbay
