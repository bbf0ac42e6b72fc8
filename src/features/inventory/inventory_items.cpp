#include "features/inventory/inventory_items.h"

#include "core/db/daos/inventory_catalog_dao.h"

#include <QMetaMethod>

namespace velbay {
namespace {

QCoro::Task<> copyCatalogueQuietly(InventoryRepository& inventory, QString tenantId)
{
    try {
        co_await inventory.syncInventoryItemsFromFirestore(tenantId);
    } catch (const std::exception&) {
        // Offline or a refused document: the mirror keeps what it has and the lists show it.
    }
}

}  // namespace

InventoryItemsNotifier::InventoryItemsNotifier(PosSessionNotifier& session, InventoryRepository& inventory,
                                               AppDatabase& db)
    : StateHolder(AsyncValue<std::vector<InventoryItemRow>>::ready({})),
      m_session(session),
      m_inventory(inventory),
      m_db(db),
      m_builds(this, [this](BuildScope& scope) { build(scope); })
{
    m_builds.dependOn(session);
    m_builds.rebuild();
}

void InventoryItemsNotifier::connectNotify(const QMetaMethod& signal)
{
    if (signal != QMetaMethod::fromSignal(&StateHolderBase::changed)) {
        return;
    }
    // The first listener came with the build's own copy; a later one after all had gone gets a new one.
    const bool fresh = receivers(SIGNAL(changed())) == 1;
    if (fresh && m_hadListener) {
        const PosSession session = m_session.value();
        if (session.isSignedIn() && !session.tenantId.isEmpty()) {
            startCopy(session.tenantId);
        }
    }
    m_hadListener = true;
}

void InventoryItemsNotifier::build(BuildScope& scope)
{
    using Value = AsyncValue<std::vector<InventoryItemRow>>;
    const PosSession session = m_session.value();
    if (!session.isSignedIn() || session.tenantId.isEmpty()) {
        setValue(Value::ready({}));
        return;
    }
    setValue(Value::loading());
    auto* watched = scope.keep(InventoryCatalogDao::watchItems(m_db, session.tenantId));
    // An ended build is only deleted later, so its watch is silenced by the guard, not by its deletion.
    QObject::connect(watched, &WatchedQuery::changed, &scope, [this, watched, alive = Guard(&scope)] {
        if (alive) {
            setValue(Value::ready(watched->value()));
        }
    });
    QObject::connect(watched, &WatchedQuery::failed, &scope, [this, alive = Guard(&scope)](const QString& message) {
        if (alive) {
            setValue(Value::failed(message));
        }
    });
    startCopy(session.tenantId);
}

void InventoryItemsNotifier::startCopy(const QString& tenantId)
{
    ++m_copiesStarted;
    copyCatalogueQuietly(m_inventory, tenantId);
}

}  // namespace velbay
