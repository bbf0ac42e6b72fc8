#include "features/orders/orders_sync_listener.h"

#include "core/cloud/cloud_providers.h"
#include "core/cloud/tenant_paths.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/orders_dao.h"
#include "core/platform/platform_providers.h"
#include "core/repositories/document_fields.h"
#include "core/session/pos_session_notifier.h"

#include <QPointer>

namespace velbay {

OrdersSyncListener::OrdersSyncListener(PosSessionNotifier& session, AppDatabase& db, cloud::DocumentStore* store,
                                       Clock& clock, QObject* parent)
    : QObject(parent),
      m_session(session),
      m_db(db),
      m_store(store),
      m_clock(clock),
      m_builds(this, [this](BuildScope& scope) { build(scope); })
{
    setObjectName(QStringLiteral("OrdersSyncListener"));
    m_builds.dependOn(session);
    m_builds.rebuild();
}

OrdersSyncListener::OrdersSyncListener(Container& container, QObject* parent)
    : OrdersSyncListener(container.read(posSessionProvider), container.read(appDatabaseProvider),
                         firestoreIfProvided(container), container.read(clockProvider), parent)
{
}

void OrdersSyncListener::build(BuildScope& scope)
{
    const PosSession session = m_session.value();
    if (m_store == nullptr || !session.isSignedIn() || session.tenantId.isEmpty() || session.branchId.isEmpty()) {
        return;
    }
    const QString tenantId = session.tenantId;
    auto* unnumbered = scope.keep(OrdersDao::watchUnnumbered(m_db, tenantId, session.branchId));
    connect(unnumbered, &WatchedQuery::changed, &scope,
            [this, unnumbered, tenantId] { hydrate(unnumbered->value(), tenantId); });
    scope.startTimer(m_clock, kPassIntervalMs, true, [this, unnumbered, tenantId] {
        if (unnumbered->hasValue()) {
            hydrate(unnumbered->value(), tenantId);
        }
    });
}

void OrdersSyncListener::hydrate(const std::vector<OrderRow>& orders, const QString& tenantId)
{
    for (const OrderRow& order : orders) {
        if (order.serverOrderNumber || m_inFlight.contains(order.id)) {
            continue;
        }
        m_inFlight.insert(order.id);
        readNumber(tenantId, order.id);
    }
}

QCoro::Task<> OrdersSyncListener::readNumber(QString tenantId, QString orderId)
{
    QPointer<OrdersSyncListener> self(this);
    try {
        const cloud::DocumentPath path =
            cloud::tenantDocument(tenantId).collection(QStringLiteral("orders")).document(orderId);
        const cloud::DocumentSnapshot document = co_await m_store->get(path);
        if (!self) {
            co_return;
        }
        const cloud::Value* number = document.exists ? document.field(QStringLiteral("orderNumber")) : nullptr;
        // A number held as text is not the server's; a real one is stored as its whole part.
        const std::optional<std::int64_t> whole = number ? document_fields::truncated(*number) : std::nullopt;
        if (whole) {
            co_await m_db.run(&OrdersDao::setServerNumber, orderId, *whole);
        }
    } catch (...) {
        // Read again at the next pass.
    }
    if (self) {
        m_inFlight.remove(orderId);
    }
}

}  // namespace velbay
