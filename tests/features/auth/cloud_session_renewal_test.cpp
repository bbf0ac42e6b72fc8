// A cashier who signed in offline is brought back to the cloud once the network returns, so that the sale
// queued meanwhile leaves without the cashier leaving the sale: from the session this device kept, else by
// the PIN asked for once. The till restarts between an online day and an offline one as a real till does:
// a new container on the same device files, the back end behind a link that can be unplugged.
#include "features/auth/cloud_session_renewal.h"

#include "core/cloud/cloud_await.h"
#include "core/cloud/cloud_providers.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/diag/diag_log.h"
#include "core/platform/platform_providers.h"
#include "core/repositories/users_repository.h"
#include "core/session/pos_session_notifier.h"
#include "core/session/sign_out.h"
#include "core/state/lifetime.h"
#include "core/sync/firestore_op_writer.h"
#include "core/sync/sync_operation.h"
#include "core/sync/sync_providers.h"
#include "features/auth/ui/send_waiting_orders_prompt.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/l10n/texts.h"
#include "support/cloud_clients.h"
#include "support/emulator_container.h"
#include "support/event_loop.h"
#include "support/fake_connectivity.h"
#include "support/local_backend_fixture.h"
#include "support/scoped_env.h"
#include "support/test_container.h"
#include "support/unpluggable_link.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace velbay {
namespace {

using Kind = SignInOutcome::Kind;

const QString kCashierPin = QStringLiteral("222222");
const QString kCashierUid = QStringLiteral("u_cashier");
const QString kShiftLeadPin = QStringLiteral("444444");

class CloudSessionRenewalTest : public test::LocalBackendTest {
protected:
    void SetUp() override
    {
        test::LocalBackendTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        m_backend = std::make_unique<test::UnpluggableLink>(
            QStringLiteral("%1:%2").arg(cloud().backendHost).arg(cloud().backendPort));
    }

    void TearDown() override { stopTill(); }

    // This device's till, started afresh on the device's own preferences, bound to the demo restaurant. The
    // machine says it is online while the back end's link is plugged in.
    void startTill()
    {
        stopTill();
        m_till = std::make_unique<test::TestContainer>();
        const QString preferencesPath = m_device.filePath(QStringLiteral("preferences.ini"));
        container().overrideProvider(preferencesProvider, [preferencesPath](Container&) {
            return std::make_unique<Preferences>(preferencesPath);
        });
        const QString firestore = QStringLiteral("%1:%2").arg(cloud().firestoreHost).arg(cloud().firestorePort);
        test::useCloudClients(container(), cloud::CloudSettings::local(firestore, m_backend->hostPort(), m_projectId),
                              network());
        const QStringList reading = {m_backend->isPlugged() ? QStringLiteral("ethernet") : QStringLiteral("none")};
        container().overrideProvider(connectivityProvider,
                                     [this, reading](Container&) -> std::unique_ptr<Connectivity> {
                                         auto connectivity = std::make_unique<test::FakeConnectivity>(reading);
                                         m_connectivity = connectivity.get();
                                         return connectivity;
                                     });
        container().overrideProvider(syncOpWriterProvider, [](Container& c) -> std::unique_ptr<SyncOpWriter> {
            PosSessionNotifier& session = c.read(posSessionProvider);
            return std::make_unique<FirestoreOpWriter>(
                c.read(firestoreProvider), ShiftRemote(c.read(authClientProvider), c.read(functionsClientProvider)),
                [&session] { return session.value().tenantId; });
        });
        session().setTenant(QStringLiteral("demo"));
        m_pinWanted = 0;
        QObject::connect(&renewal(), &CloudSessionRenewal::pinWanted, &renewal(), [this] { ++m_pinWanted; });
    }

    void stopTill()
    {
        if (!m_till) {
            return;
        }
        EXPECT_TRUE(test::waitUntil([this] { return !renewal().isRenewing(); }));
        if (m_engineStarted) {
            test::await(engine().dispose());
            m_engineStarted = false;
        }
        test::settle();
        m_till.reset();
    }

    Container& container() { return m_till->container(); }
    PosSessionNotifier& session() { return container().read(posSessionProvider); }
    cloud::AuthClient& auth() { return container().read(authClientProvider); }
    CloudSessionRenewal& renewal() { return container().read(cloudSessionRenewalProvider); }
    SyncEngine& engine() { return container().read(syncEngineProvider); }
    int pending() { return container().read(syncStatusProvider).value().pendingCount; }

    SignInOutcome signIn(const QString& pin)
    {
        return test::await(container().read(signInServiceProvider).signIn(pin, Guard(&m_caller)));
    }

    // An earlier day on this device: `pin` signed in online, then the till was closed.
    void signedInOnlineBefore(const QString& pin)
    {
        m_backend->plugIn();
        startTill();
        ASSERT_EQ(signIn(pin).kind, Kind::signedIn);
        stopTill();
    }

    // Today: no network, the till started, the staff cached, the cashier signed in by PIN, one sale queued
    // and the sync engine running.
    void sellOffline(const QString& orderId)
    {
        m_backend->unplug();
        startTill();
        UsersRepository users(adminStore(), m_till->preferences(), m_till->clock());
        test::await(users.syncFromFirestore(QStringLiteral("br_downtown"), QStringLiteral("demo")));
        const SignInOutcome outcome = signIn(kCashierPin);
        ASSERT_EQ(outcome.kind, Kind::signedIn);
        ASSERT_TRUE(outcome.offline);
        queueSale(orderId);
        test::await(engine().start());
        m_engineStarted = true;
        ASSERT_TRUE(test::waitUntil([this] { return pending() == 1; }));
    }

    void queueSale(const QString& orderId)
    {
        const nlohmann::ordered_json envelope{{"tenantId", "demo"},
                                              {"order",
                                               {{"id", orderId.toStdString()},
                                                {"branchId", "br_downtown"},
                                                {"cashierId", kCashierUid.toStdString()},
                                                {"status", "paid"},
                                                {"totalPiastres", 3800}}}};
        const SyncQueueRow row = syncop::queueRow(syncop::orderCommit, envelope, m_till->clock().nowMs());
        test::await(container().read(appDatabaseProvider).run(&SyncQueueDao::enqueue, row));
    }

    void networkReturns()
    {
        m_backend->plugIn();
        m_connectivity->set({QStringLiteral("ethernet")});
    }

    bool inCloud(const QString& orderId)
    {
        return test::await(
                   adminStore().get(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/orders/") + orderId)))
            .exists;
    }

    // Waits for the sale in the cloud and nothing left in the queue.
    bool drained(const QString& orderId)
    {
        return test::waitUntil([&] { return pending() == 0 && inCloud(orderId); });
    }

    QString keptSession() { return m_till->preferences().string(KeptCloudSession::kPreferenceKey).value_or(QString()); }

    QString diagLogText()
    {
        QFile log(diagLogPath());
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    QTemporaryDir m_logFolder;
    test::ScopedEnv m_log{"TEMP", m_logFolder.path()};
    QTemporaryDir m_device;
    Lifetime m_caller;
    std::unique_ptr<test::UnpluggableLink> m_backend;
    std::unique_ptr<test::TestContainer> m_till;
    test::FakeConnectivity* m_connectivity = nullptr;  // owned by the till
    bool m_engineStarted = false;
    int m_pinWanted = 0;
};

TEST_F(CloudSessionRenewalTest, TheKeptSessionSendsTheOfflineSaleWhenTheNetworkReturnsWithoutAPin)
{
    struct Case {
        const char* name;
        QString orderId;
        bool cloudLate;  // the machine is online a while before the cloud answers
    };
    const Case cases[] = {
        {"the cloud answers at once", QStringLiteral("o_offline_1"), false},
        {"the cloud answers after the machine is online", QStringLiteral("o_offline_2"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        signedInOnlineBefore(kCashierPin);
        sellOffline(c.orderId);
        const QString kept = keptSession();
        ASSERT_TRUE(kept.contains(kCashierUid));
        EXPECT_FALSE(auth().currentUid());

        if (c.cloudLate) {
            m_connectivity->set({QStringLiteral("ethernet")});
            ASSERT_TRUE(test::waitUntil([this] { return !renewal().isRenewing(); }));
            EXPECT_FALSE(auth().currentUid());
            EXPECT_EQ(keptSession(), kept);  // an unreachable service is no refusal of the token
            m_backend->plugIn();
            m_till->clock().advance(CloudSessionRenewal::kRetryIntervalMs);
        } else {
            networkReturns();
        }
        ASSERT_TRUE(drained(c.orderId));
        EXPECT_EQ(auth().currentUid(), kCashierUid);
        EXPECT_EQ(session().value().cashierId, kCashierUid);
        EXPECT_EQ(m_pinWanted, 0);

        // The secret stays out of the log, though the renewal is written there.
        const QString log = diagLogText();
        EXPECT_TRUE(log.contains(QStringLiteral("renewed from the kept token")));
        EXPECT_FALSE(log.contains(auth().refreshToken()));
        stopTill();
    }
}

TEST_F(CloudSessionRenewalTest, WithoutAUsableKeptSessionThePinIsAskedOnceAndSendsTheSale)
{
    struct Case {
        const char* name;
        QString orderId;
        QString earlierPin;  // who signed in online on this device before; "" nobody
        QString keptToken;   // written as this cashier's kept token before the network returns; "" none
    };
    const Case cases[] = {
        {"nothing kept", QStringLiteral("o_pin_1"), QString(), QString()},
        {"another cashier's session kept", QStringLiteral("o_pin_2"), kShiftLeadPin, QString()},
        {"a token the service refuses", QStringLiteral("o_pin_3"), QString(), QStringLiteral("revoked-refresh-token")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(m_device.filePath(QStringLiteral("preferences.ini")));
        if (!c.earlierPin.isEmpty()) {
            signedInOnlineBefore(c.earlierPin);
        }
        sellOffline(c.orderId);
        if (!c.keptToken.isEmpty()) {
            m_till->preferences().setString(
                KeptCloudSession::kPreferenceKey,
                QStringLiteral(R"({"tenantId":"demo","uid":"u_cashier","refreshToken":"%1"})").arg(c.keptToken));
        }

        networkReturns();
        ASSERT_TRUE(test::waitUntil([this] { return m_pinWanted == 1; }));
        // Asked once: not again while the prompt is open, whatever else happens.
        queueSale(c.orderId + QStringLiteral("_b"));
        m_connectivity->set({QStringLiteral("none")});
        m_connectivity->set({QStringLiteral("wifi")});
        m_till->clock().advance(CloudSessionRenewal::kRetryIntervalMs);
        test::settle();
        EXPECT_EQ(m_pinWanted, 1);
        if (!c.keptToken.isEmpty()) {
            EXPECT_TRUE(keptSession().isEmpty());  // forgotten once refused
            EXPECT_FALSE(diagLogText().contains(c.keptToken));
        }

        // A wrong PIN keeps the sales on the till and says so; the offline session goes on.
        const SignInOutcome wrong = test::await(renewal().sendWithPin(QStringLiteral("123123")));
        ASSERT_EQ(wrong.kind, Kind::refused);
        EXPECT_EQ(wrong.refusal->status(), QStringLiteral("permission-denied"));
        test::settle();
        EXPECT_EQ(pending(), 2);
        EXPECT_FALSE(inCloud(c.orderId));
        EXPECT_EQ(session().value().cashierId, kCashierUid);

        const SignInOutcome right = test::await(renewal().sendWithPin(kCashierPin));
        ASSERT_EQ(right.kind, Kind::signedIn);
        ASSERT_TRUE(drained(c.orderId));
        EXPECT_TRUE(inCloud(c.orderId + QStringLiteral("_b")));
        EXPECT_EQ(session().value().cashierId, kCashierUid);
        // Not asked again after the answer, and the new session is the one kept now.
        m_connectivity->set({QStringLiteral("none")});
        m_connectivity->set({QStringLiteral("ethernet")});
        m_till->clock().advance(CloudSessionRenewal::kRetryIntervalMs);
        test::settle();
        EXPECT_EQ(m_pinWanted, 1);
        EXPECT_TRUE(keptSession().contains(kCashierUid));
        stopTill();
    }
}

TEST_F(CloudSessionRenewalTest, AnotherCashiersPinSendsNothingAndLeavesNoCloudUser)
{
    sellOffline(QStringLiteral("o_other"));
    networkReturns();
    ASSERT_TRUE(test::waitUntil([this] { return m_pinWanted == 1; }));

    // Not even for a moment: the sync engine would deliver under that identity.
    int identities = 0;
    QObject::connect(&auth(), &cloud::AuthClient::userChanged, &auth(), [&identities] { ++identities; });
    const SignInOutcome outcome = test::await(renewal().sendWithPin(kShiftLeadPin));
    ASSERT_EQ(outcome.kind, Kind::refused);
    EXPECT_EQ(outcome.refusal->status(), pin_sign_in::kOtherCashier);
    EXPECT_EQ(identities, 0);
    EXPECT_FALSE(auth().currentUid());
    EXPECT_EQ(session().value().cashierId, kCashierUid);
    test::settle();
    EXPECT_EQ(pending(), 1);
}

// The prompt beside the selling screen: not modal and over none of the screen, so the sale goes on beside it;
// a wrong PIN is said and the prompt stays for another try; the right one sends the sale and closes it.
TEST_F(CloudSessionRenewalTest, ThePromptLeavesTheSaleFreeAndSaysWhatThePinCameTo)
{
    sellOffline(QStringLiteral("o_prompt"));
    QMainWindow window;
    auto* screen = new QWidget;
    window.setCentralWidget(screen);
    window.setLayoutDirection(container().read(localeProvider).localizations().direction());
    window.resize(1024, 600);
    auto* sell = new QPushButton(QStringLiteral("Add"), screen);
    sell->setGeometry(16, 16, 160, 56);
    auto* prompt = new SendWaitingOrdersPrompt(container(), &window);
    window.show();
    int taps = 0;
    QObject::connect(sell, &QPushButton::clicked, sell, [&taps] { ++taps; });
    const auto typePin = [prompt](const QString& pin) {
        for (const QChar digit : pin) {
            prompt->findChild<QPushButton*>(QStringLiteral("key") + digit)->click();
        }
    };

    networkReturns();
    ASSERT_TRUE(test::waitUntil([prompt] { return prompt->isVisible(); }));
    EXPECT_FALSE(prompt->isWindow());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    test::settle();
    // The screen is laid out beside the panel, which stands at the side where a line starts.
    const QRect panel(prompt->mapTo(&window, QPoint(0, 0)), prompt->size());
    const QRect room(screen->mapTo(&window, QPoint(0, 0)), screen->size());
    EXPECT_FALSE(panel.intersects(room));
    EXPECT_TRUE(window.layoutDirection() == Qt::RightToLeft ? panel.left() > room.right()
                                                            : panel.right() < room.left());
    QTest::mouseClick(sell, Qt::LeftButton);
    EXPECT_EQ(taps, 1);

    typePin(QStringLiteral("123123"));
    ASSERT_TRUE(test::waitUntil([prompt] { return !prompt->isBusy(); }));
    auto* error = prompt->findChild<QLabel*>(QStringLiteral("sendWaitingError"));
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), container().read(localeProvider).localizations()(texts::sendWaitingWrongPin));
    EXPECT_EQ(pending(), 1);

    typePin(kCashierPin);
    // The prompt closes as soon as the sale is sent, before the sign-in behind it has finished: wait for that
    // too, or it resumes after the till is gone.
    ASSERT_TRUE(test::waitUntil([prompt] { return !prompt->isVisible() && !prompt->isBusy(); }));
    EXPECT_TRUE(drained(QStringLiteral("o_prompt")));
}

}  // namespace
}  // namespace velbay
