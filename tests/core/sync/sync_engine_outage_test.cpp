// The cloud goes away in the middle of a flush and comes back: a private Firestore emulator is killed
// after some rows were delivered and restarted with what it had stored.
#include "core/sync/sync_engine.h"

#include "core/cloud/auth_client.h"
#include "core/cloud/bearer_source.h"
#include "core/cloud/firestore_store.h"
#include "core/cloud/functions_client.h"
#include "core/cloud/shift_remote.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/sync/firestore_op_writer.h"
#include "core/sync/sync_operation.h"
#include "core/sync/sync_status.h"
#include "core/utils/ids.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity.h"
#include "support/private_emulator.h"
#include "support/temp_database.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QTest>

#include <gtest/gtest.h>

namespace velbay {
namespace {

using Json = nlohmann::ordered_json;

TEST(SyncEngineOutage, TheCloudStoppedMidFlushGetsEverythingOnceAndInOrder)
{
    if (!test::PrivateEmulator::isInstalled()) {
        GTEST_SKIP() << "the Firestore emulator is not installed";
    }
    test::PrivateEmulator emulator;
    ASSERT_TRUE(emulator.start());

    const QString project = QStringLiteral("outage-") + newId().toLower();
    const auto settings = cloud::CloudSettings::local(emulator.hostPort(), emulator.hostPort(), project);
    QNetworkAccessManager network;
    cloud::FixedBearer admin(QStringLiteral("owner"));
    cloud::FirestoreDocumentStore store(settings, &network, &admin);
    cloud::AuthClient auth(settings, &network);
    cloud::FunctionsClient functions(settings, &network, &auth);
    ShiftRemote shifts(auth, functions);
    FirestoreOpWriter writer(store, shifts, [] { return QStringLiteral("t1"); });

    // Six orders changing ten times each, interleaved with customers; each change carries its version, so
    // a document left in an older state shows. An order's third and seventh changes send items to the
    // kitchen, which go alone, so each order's writes go in three commits (shared with the other orders)
    // with two rows alone between them, one wave after another.
    test::TempDatabase db;
    test::FakeClock clock;
    constexpr int kOrders = 6;
    constexpr int kVersions = 10;
    constexpr int kCustomers = 20;
    const auto orderId = [](int order) { return "o" + std::to_string(order); };
    const auto sendsItems = [](int version) { return version == 3 || version == 7; };
    int customers = 0;
    for (int version = 1; version <= kVersions; ++version) {
        for (int order = 0; order < kOrders; ++order) {
            Json payload;
            payload["tenantId"] = "t1";
            QString operation = syncop::orderCommit;
            if (version == 1 || sendsItems(version)) {
                payload["order"] = Json{{"id", orderId(order)}, {"status", "open"}, {"version", version}};
                if (version > 1) {
                    payload[syncop::kAppendItemsKey] = true;
                }
            } else {
                operation = syncop::orderUpdate;
                payload["orderId"] = orderId(order);
                payload["patch"] = Json{{"status", version == kVersions ? "paid" : "open"}, {"version", version}};
            }
            const SyncQueueRow row = syncop::queueRow(operation, payload, clock.nowMs());
            db.run([row](Sql& sql) { SyncQueueDao(sql).enqueue(row); });
        }
        for (int i = 0; i < 2; ++i, ++customers) {
            Json payload;
            payload["tenantId"] = "t1";
            payload["customer"] = Json{{"id", "c" + std::to_string(customers)}, {"name", "Guest"}};
            const SyncQueueRow row = syncop::queueRow(syncop::customerUpsert, payload, clock.nowMs());
            db.run([row](Sql& sql) { SyncQueueDao(sql).enqueue(row); });
        }
    }

    // The emulator dies right after the second acknowledged commit, in the middle of the first flush: the
    // first commit holds every order's first two changes and the customers, then each order's first send
    // goes alone, and the second commit holds the changes up to the next send, which meets the outage.
    class StoppingWriter final : public SyncOpWriter {
    public:
        StoppingWriter(SyncOpWriter& real, test::PrivateEmulator& emulator, QString project)
            : m_real(real), m_emulator(emulator), m_project(std::move(project))
        {
        }
        std::optional<DocumentWrite> documentWrite(const SyncQueueRow& row) override
        {
            return m_real.documentWrite(row);
        }
        QCoro::Task<QList<cloud::Timestamp>> commit(QList<cloud::Write> writes, cloud::Deadline deadline) override
        {
            QList<cloud::Timestamp> times = co_await m_real.commit(std::move(writes), deadline);
            if (++m_acknowledged == 2) {
                co_await m_emulator.stop(m_project);
            }
            co_return times;
        }
        QCoro::Task<QList<cloud::DocumentSnapshot>> read(QList<cloud::DocumentPath> paths,
                                                         cloud::Deadline deadline) override
        {
            return m_real.read(std::move(paths), deadline);
        }
        QCoro::Task<void> deliverAlone(SyncQueueRow row) override { return m_real.deliverAlone(std::move(row)); }

    private:
        SyncOpWriter& m_real;
        test::PrivateEmulator& m_emulator;
        QString m_project;
        int m_acknowledged = 0;
    } stopping(writer, emulator, project);
    SyncStatusNotifier status;
    test::FakeConnectivity connectivity;
    SyncEngine engine(db.db, status, stopping, connectivity, clock, [] { return true; });
    QCoro::waitFor(engine.start());

    const auto rows = [&] { return db.run([](Sql& sql) { return sql.select<SyncQueueRow>("ORDER BY rowid"); }); };
    int doneAfterOutage = 0;
    for (const auto& row : rows()) {
        doneAfterOutage += row.status == SyncStatusText::done ? 1 : 0;
        EXPECT_NE(row.status, SyncStatusText::terminalError);
        EXPECT_EQ(row.retries, 0);  // an outage is never counted against a row
    }
    EXPECT_EQ(doneAfterOutage, kOrders * 2 + kCustomers + kOrders + kOrders * 3);

    ASSERT_TRUE(emulator.start());
    for (int flushes = 0; flushes < 20; ++flushes) {
        // The 30 s ticks on the way start flushes of their own; each must end before the next is
        // asked for, or the one asked for returns at once.
        clock.advance(60'000);
        while (engine.isFlushing()) {
            QTest::qWait(5);
        }
        QCoro::waitFor(engine.flush());
    }
    QCoro::waitFor(engine.dispose());

    for (const auto& row : rows()) {
        EXPECT_EQ(row.status, SyncStatusText::done) << row.payload.toStdString();
        EXPECT_EQ(row.retries, 0);
    }
    const auto tenant = cloud::CollectionPath::root(QStringLiteral("tenants")).document(QStringLiteral("t1"));
    cloud::Query orderQuery;
    orderQuery.collection = tenant.collection(QStringLiteral("orders"));
    const auto orderDocs = QCoro::waitFor(store.query(orderQuery));
    ASSERT_EQ(orderDocs.size(), static_cast<std::size_t>(kOrders));
    for (const auto& doc : orderDocs) {
        EXPECT_EQ(doc.field(QStringLiteral("version"))->intValue(), kVersions) << doc.id().toStdString();
        EXPECT_EQ(doc.field(QStringLiteral("status"))->stringValue(), QStringLiteral("paid"));
    }
    cloud::Query customerQuery;
    customerQuery.collection = tenant.collection(QStringLiteral("customers"));
    EXPECT_EQ(QCoro::waitFor(store.query(customerQuery)).size(), static_cast<std::size_t>(kCustomers));
}

}  // namespace
}  // namespace velbay
