// The real root window, in-process, against this run's local cloud, as a new cashier and manager use it
// on a small touchscreen: device setup, PIN, branch, every entry of the hub and back, log out; then the
// cloud goes away mid-way (the links to the emulator and the back end are unplugged) and the till must
// log out without harm and let a manager who signed in online before sign in again from the device's copy
// of the staff. And a cashier's cash sale, from the menu to the cloud's copy of the order and the printed
// receipt.
#include "app/startup.h"
#include "app/velbay_app.h"
#include "core/cloud/cloud_await.h"
#include "core/cloud/cloud_providers.h"
#include "core/cloud/shift_remote.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/orders_dao.h"
#include "core/db/tables/sync_queue_table.h"
#include "core/repositories/branches_repository.h"
#include "core/repositories/categories_repository.h"
#include "core/repositories/products_repository.h"
#include "core/repositories/users_repository.h"
#include "core/session/pos_session_notifier.h"
#include "core/sync/firestore_op_writer.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_operation.h"
#include "core/sync/sync_policy.h"
#include "core/sync/sync_providers.h"
#include "features/auth/auth_repository.h"
#include "features/auth/staff_cache_keeper.h"
#include "features/auth/ui/pin_login_screen.h"
#include "features/cart/cart_notifier.h"
#include "features/kitchen/kitchen_stations_notifier.h"
#include "features/pos/ui/branch_picker_screen.h"
#include "features/pos/ui/configure_item_sheet.h"
#include "features/pos/ui/menu_grid.h"
#include "features/pos/ui/menu_pane.h"
#include "features/pos/ui/pos_menu_screen.h"
#include "features/printer/printer_settings.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/spinner_widget.h"
#include "shared/widgets/top_bar.h"
#include "shared/widgets/touch_scrolling.h"
#include "support/cloud_clients.h"
#include "support/emulator_container.h"
#include "support/event_loop.h"
#include "support/fake_connectivity.h"
#include "support/fake_printer.h"
#include "support/local_backend_fixture.h"
#include "support/scoped_env.h"
#include "support/test_container.h"
#include "support/unpluggable_link.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

namespace velbay {
namespace {

constexpr QSize kSmallScreen{1024, 600};
constexpr std::chrono::milliseconds kBeyondTheBackstop{std::chrono::minutes(10)};

class TillEndToEnd : public test::LocalBackendTest {
protected:
    static void SetUpTestSuite()
    {
        AppTheme::applyLight(*qApp);
        installTouchScrolling(*qApp);
    }

    void SetUp() override
    {
        test::LocalBackendTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        m_firestore = std::make_unique<test::UnpluggableLink>(
            QStringLiteral("%1:%2").arg(cloud().firestoreHost).arg(cloud().firestorePort));
        m_backend = std::make_unique<test::UnpluggableLink>(
            QStringLiteral("%1:%2").arg(cloud().backendHost).arg(cloud().backendPort));
        m_till = std::make_unique<test::TestContainer>();
        // The network's own limits lie beyond the waits' backstop: a step of these tests ends by what the
        // till does, never because a request the network holds ran out of time.
        cloud::CloudSettings settings =
            cloud::CloudSettings::local(m_firestore->hostPort(), m_backend->hostPort(), m_projectId);
        settings.defaultDeadline = kBeyondTheBackstop;
        test::useCloudClients(container(), settings, network());
        container().overrideProvider(authRepositoryProvider, [](Container& c) {
            return std::make_unique<AuthRepository>(c.read(functionsClientProvider), c.read(authClientProvider),
                                                    c.read(firestoreProvider), c.read(clockProvider),
                                                    kBeyondTheBackstop);
        });
        m_app = std::make_unique<VelbayApp>(container());
        m_app->resize(kSmallScreen);
        m_app->show();
    }

    void TearDown() override
    {
        // What the till still has in flight must end before the container its answers go to does.
        if (m_app) {
            m_firestore->unplug();
            m_backend->unplug();
            EXPECT_TRUE(test::waitUntil([this] { return !spinning() && !keeper().isRefreshing(); }));
            test::settle();
        }
        m_app.reset();
        m_till.reset();
    }

    Container& container() { return m_till->container(); }
    PosSessionNotifier& session() { return container().read(posSessionProvider); }
    StaffCacheKeeper& keeper() { return container().read(staffCacheKeeperProvider); }
    Screen* top() const { return m_app->navigator()->top(); }
    QString topName() const { return top() ? top()->objectName() : QString(); }

    template <class T = QPushButton>
    T* onTop(const QString& name) const
    {
        return top() ? top()->findChild<T*>(name) : nullptr;
    }

    bool spinning() const
    {
        for (const auto* spinner : m_app->findChildren<SpinnerWidget*>()) {
            if (spinner->isVisible()) {
                return true;
            }
        }
        return false;
    }

    // Waits for `screen` on top of the stack.
    bool reach(const QString& screen)
    {
        return test::waitUntil([&] { return topName() == screen; });
    }

    void confirmDialog()
    {
        QPushButton* confirm = nullptr;
        ASSERT_TRUE(test::waitUntil([&] { return (confirm = m_app->findChild<QPushButton*>("confirmButton")); }));
        confirm->click();
        test::settle();
    }

    // On the payment sheet Charge opened: taps the amount due in the cash tab and confirms it.
    void payTheDueInCash()
    {
        QWidget* cash = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            cash = m_app->findChild<QWidget*>(QStringLiteral("cashTab"));
            return cash && cash->isVisible();
        }));
        QWidget* due = nullptr;
        for (auto* card : cash->findChildren<QWidget*>(QStringLiteral("amountCard"))) {
            if (card->property("tappable").toBool() && !due) {
                due = card;
            }
        }
        ASSERT_NE(due, nullptr);
        QTest::mouseClick(due, Qt::LeftButton);
        auto* confirm = cash->findChild<QPushButton*>(QStringLiteral("confirmCashButton"));
        ASSERT_TRUE(test::waitUntil([&] { return confirm->isEnabled(); }));
        confirm->click();
    }

    void typePin(const QString& pin)
    {
        for (const QChar digit : pin) {
            onTop(QStringLiteral("key") + digit)->click();
        }
    }

    // Signs in with `pin` and chooses the branch, ending on the hub: no demo branch asks for the machine's
    // location, which a test machine (like many a demo machine) cannot read.
    void signInAt(const QString& pin, const QString& branchName)
    {
        ASSERT_EQ(topName(), "PinLoginScreen");
        typePin(pin);
        ASSERT_TRUE(reach(QStringLiteral("BranchPickerScreen")));
        QWidget* branch = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            for (auto* tile : top()->findChildren<QWidget*>(QStringLiteral("branchTile"))) {
                if (tile->accessibleName() == branchName) {
                    branch = tile;
                }
            }
            return branch != nullptr;
        }));
        QTest::keyClick(branch, Qt::Key_Return);
        ASSERT_TRUE(reach(QStringLiteral("HubScreen")));
    }
    void signInToTheMall(const QString& pin) { signInAt(pin, QStringLiteral("City Mall")); }

    // Nothing of the screen on top asks for more room than the small screen has: what does not fit
    // scrolls.
    void expectFitsTheSmallScreen()
    {
        test::settle();
        const QSize least = m_app->minimumSizeHint().expandedTo(m_app->minimumSize());
        EXPECT_LE(least.width(), kSmallScreen.width()) << topName().toStdString();
        EXPECT_LE(least.height(), kSmallScreen.height()) << topName().toStdString();
        EXPECT_EQ(m_app->size(), kSmallScreen) << topName().toStdString();
    }

    QTemporaryDir m_logFolder;
    test::ScopedEnv m_log{"TEMP", m_logFolder.path()};
    std::unique_ptr<test::UnpluggableLink> m_firestore;
    std::unique_ptr<test::UnpluggableLink> m_backend;
    std::unique_ptr<test::TestContainer> m_till;
    std::unique_ptr<VelbayApp> m_app;
};

TEST_F(TillEndToEnd, ACashierGoesEverywhereAndOutThenSignsInAgainWithTheCloudDown)
{
    // Device setup with the restaurant code, once the splash has had its moment.
    ASSERT_TRUE(test::waitUntil([&] {
        m_till->clock().advance(100);
        return topName() == QLatin1String("DeviceSetupScreen");
    }));
    expectFitsTheSmallScreen();
    onTop<QLineEdit>(QStringLiteral("codeField"))->setText(QStringLiteral("demo"));
    onTop(QStringLiteral("continueButton"))->click();
    ASSERT_TRUE(reach(QStringLiteral("PinLoginScreen")));
    expectFitsTheSmallScreen();

    // The manager signs in online; the device keeps a copy of the restaurant's staff at once, before any
    // branch is chosen.
    Preferences& preferences = m_till->preferences();
    const QString staffKey = UsersRepository::tenantShadowKey(QStringLiteral("demo"));
    typePin(QStringLiteral("111111"));
    ASSERT_TRUE(reach(QStringLiteral("BranchPickerScreen")));
    expectFitsTheSmallScreen();
    ASSERT_TRUE(test::waitUntil([&] { return preferences.contains(staffKey); }));
    EXPECT_TRUE(preferences.string(staffKey)->contains(QStringLiteral("u_manager")));
    ASSERT_TRUE(test::waitUntil([&] { return !spinning(); }));
    top()->findChild<QToolButton*>(QStringLiteral("logOutButton"))->click();
    confirmDialog();
    ASSERT_TRUE(reach(QStringLiteral("PinLoginScreen")));

    // The README's path goes through Downtown, the branch of the demo's test printers.
    signInAt(QStringLiteral("111111"), QStringLiteral("Downtown"));
    expectFitsTheSmallScreen();
    Screen* hub = top();
    EXPECT_FALSE(hub->findChild<TopBar*>()->isBackVisible());  // nothing below the hub to go back to

    // The hub's page is taller than the small screen: dragging it scrolls it.
    auto* page = hub->findChild<QScrollArea*>(QStringLiteral("screenBody"));
    ASSERT_GT(page->verticalScrollBar()->maximum(), 0);
    // The finger goes through the page's scroller with its own timestamps, a move every 16 ms: the gesture
    // does not depend on how quickly a loaded machine delivers the events.
    QWidget* viewport = page->viewport();
    ASSERT_TRUE(QScroller::hasScroller(viewport));
    QScroller* scroller = QScroller::scroller(viewport);
    QPointF finger(viewport->width() / 2.0, viewport->height() - 40.0);
    qint64 at = 1'000;
    scroller->handleInput(QScroller::InputPress, finger, at);
    for (int step = 0; step < 12; ++step) {
        finger.ry() -= 25;
        at += 16;
        scroller->handleInput(QScroller::InputMove, finger, at);
    }
    scroller->handleInput(QScroller::InputRelease, finger, at + 16);
    EXPECT_TRUE(test::waitUntil([&] { return page->verticalScrollBar()->value() > 100; }))
        << page->verticalScrollBar()->value();

    // Every entry of the hub leads somewhere with a title, and back again three ways: the arrow, Escape
    // and the mouse's back button.
    struct Entry {
        const char* button;
        QString screen;
        QString title;  // in Arabic, the first language
    };
    const Entry entries[] = {
        {"openShiftButton", "OpenShiftScreen", "فتح وردية"},
        {"incomingOrdersButton", "IncomingOrdersScreen", "الطلبات الواردة"},
        {"inventoryButton", "InventoryScreen", "المخزون"},
        {"tablesButton", "TablesScreen", "الطاولات"},
        {"printerSetupButton", "PrinterSetupScreen", "إعداد الطابعة"},
        {"kitchenStationsButton", "KitchenStationsScreen", "محطات المطبخ"},
        {"switchBranchButton", "BranchPickerScreen", "اختر الفرع"},
    };
    int way = 0;
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.button);
        hub->findChild<QPushButton*>(QString::fromLatin1(entry.button))->click();
        ASSERT_TRUE(reach(entry.screen));
        expectFitsTheSmallScreen();
        auto* bar = top()->findChild<TopBar*>();
        EXPECT_EQ(bar->findChild<QLabel*>(QStringLiteral("topBarTitle"))->text(), entry.title);
        ASSERT_TRUE(bar->isBackVisible());
        ASSERT_TRUE(test::waitUntil([&] { return !spinning(); }));
        switch (way++ % 3) {
        case 0:
            bar->findChild<QToolButton*>(QStringLiteral("backButton"))->click();
            break;
        case 1:
            QTest::keyClick(top(), Qt::Key_Escape);
            break;
        default:
            QTest::mouseClick(top(), Qt::BackButton);
            break;
        }
        test::settle();
        EXPECT_EQ(top(), hub);
    }

    // The cloud stops while the hub's watchers poll it. Logging out from the branch picker opened over the
    // hub is safe, with their reads failing around it.
    m_firestore->unplug();
    m_backend->unplug();
    const auto letTimePass = [this](int seconds) {
        for (int second = 0; second < seconds; ++second) {
            m_till->clock().advance(1'000);
            QTest::qWait(20);
        }
    };
    letTimePass(40);
    hub->findChild<QPushButton*>(QStringLiteral("switchBranchButton"))->click();
    ASSERT_TRUE(reach(QStringLiteral("BranchPickerScreen")));
    ASSERT_TRUE(test::waitUntil([&] { return !spinning(); }));
    letTimePass(15);
    top()->findChild<QToolButton*>(QStringLiteral("logOutButton"))->click();
    confirmDialog();
    ASSERT_TRUE(reach(QStringLiteral("PinLoginScreen")));
    EXPECT_EQ(m_app->navigator()->screens().size(), 1);
    EXPECT_FALSE(session().value().isSignedIn());
    letTimePass(40);  // the polls of the ended session run into their ends

    // A PIN the device has never seen gets the screen's own words for the missing cloud.
    auto* pin = qobject_cast<PinLoginScreen*>(top());
    typePin(QStringLiteral("123123"));
    ASSERT_TRUE(test::waitUntil([&] { return !pin->isBusy(); }));
    EXPECT_EQ(pin->errorMessage(), "تعذّر الوصول إلى الخدمة السحابية. تحقّق من الاتصال وحاول مرة أخرى.");

    // The manager who signed in online before signs in from the device's copy, in the screen's language.
    signInToTheMall(QStringLiteral("111111"));
    EXPECT_EQ(session().value().cashierId, "u_manager");
    EXPECT_FALSE(container().read(authClientProvider).currentUid().has_value());
    EXPECT_TRUE(test::waitUntil([&] { return top()->findChild<QLabel*>("roleValue")->text() == "مدير"; }))
        << top()->findChild<QLabel*>("roleValue")->text().toStdString();
}

// The sale of the selling screen, end to end in the real window at 1024 x 600 on the demo tenant: the cashier
// signs in, opens a shift, takes a double espresso without sugar and three bottles of water (the third free),
// charges the amount due in cash; the order and its payment are stored and queued, the sync engine delivers
// them, the cloud's order holds the total the screen showed, and the receipt reaches the branch's printer.
TEST_F(TillEndToEnd, ACashSaleIsStoredDeliveredToTheCloudAndPrinted)
{
    test::FakePrinter receiptPrinter;
    container().overrideProvider(connectivityProvider, [](Container&) -> std::unique_ptr<Connectivity> {
        return std::make_unique<test::FakeConnectivity>();
    });
    // The program's own writer of queued rows (the container's default writes nothing), then its engine,
    // started as the program starts it once its first frame is shown.
    container().overrideProvider(syncOpWriterProvider, [](Container& c) -> std::unique_ptr<SyncOpWriter> {
        PosSessionNotifier& session = c.read(posSessionProvider);
        return std::make_unique<FirestoreOpWriter>(
            c.read(firestoreProvider), ShiftRemote(c.read(authClientProvider), c.read(functionsClientProvider)),
            [&session] { return session.value().tenantId; });
    });
    startSyncEngine(container());
    ASSERT_TRUE(test::waitUntil([&] {
        m_till->clock().advance(100);
        return topName() == QLatin1String("DeviceSetupScreen");
    }));
    onTop<QLineEdit>(QStringLiteral("codeField"))->setText(QStringLiteral("demo"));
    onTop(QStringLiteral("continueButton"))->click();
    ASSERT_TRUE(reach(QStringLiteral("PinLoginScreen")));
    signInToTheMall(QStringLiteral("222222"));

    // The branch's receipt printer is this test's.
    auto& printers = container().read(printerSettingsProvider);
    ASSERT_TRUE(test::waitUntil([&printers] { return !printers.value().isLoading(); }));
    PrinterDevice receipt;
    receipt.id = receipt.name = QStringLiteral("front");
    receipt.role = PrinterRole::Receipt;
    receipt.host = receiptPrinter.host();
    receipt.port = receiptPrinter.port();
    receipt.paperWidthChars = 48;
    receipt.enabled = true;
    test::await(printers.save({PrinterSettings::kDefaultBridgeBaseUrl, {receipt}}));

    onTop(QStringLiteral("openShiftButton"))->click();  // the hub's
    ASSERT_TRUE(reach(QStringLiteral("OpenShiftScreen")));
    onTop(QStringLiteral("openShiftButton"))->click();  // the screen's, with no float
    ASSERT_TRUE(reach(QStringLiteral("PosMenuScreen")));
    auto* selling = qobject_cast<PosMenuScreen*>(top());
    ASSERT_NE(selling, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return selling->view() == PosMenuScreen::View::menu; }));
    expectFitsTheSmallScreen();

    MenuPane* pane = selling->menuPane();
    const auto tap = [&](const QString& search, const QString& productId) {
        pane->searchField()->setText(search);
        test::settle();
        QRect card;
        ASSERT_TRUE(test::waitUntil([&] { return !(card = pane->productGrid()->cardRect(productId)).isEmpty(); }))
            << productId.toStdString();
        QTest::mouseClick(pane->productGrid()->viewport(), Qt::LeftButton, {}, card.center());
        test::settle();
    };
    tap(QStringLiteral("espresso"), QStringLiteral("p_espresso"));
    auto* sheet = m_app->findChild<ConfigureItemSheet*>();
    ASSERT_NE(sheet, nullptr);
    sheet->mark(QStringLiteral("variant_v_double"))->click();
    sheet->mark(QStringLiteral("option_mg_sugar_mo_no_sugar"))->click();
    sheet->addButton()->click();
    test::settle();
    for (int bottle = 0; bottle < 3; ++bottle) {
        tap(QStringLiteral("water"), QStringLiteral("p_water"));
    }
    CartNotifier& cart = container().read(cartProvider);
    ASSERT_EQ(cart.value().lines.size(), 2);
    const auto& promos = cart.value().appliedPromos;
    EXPECT_TRUE(std::any_of(promos.begin(), promos.end(), [](const AppliedPromo& promo) {
        return promo.promoId == QLatin1String("promo_water_3for2") && promo.discountPiastres > 0;
    }));
    onTop(QStringLiteral("type_takeaway"))->click();
    expectFitsTheSmallScreen();  // a cart with lines, taxes and a promotion still fits the window

    // Charge, then the amount due in cash.
    const Piastres total = cart.value().totalPiastres();
    auto* charge = onTop(QStringLiteral("chargeButton"));
    EXPECT_TRUE(charge->text().contains(formatMoney(total, QStringLiteral("ar")))) << charge->text().toStdString();
    charge->click();
    payTheDueInCash();
    ASSERT_FALSE(HasFatalFailure());

    // Stored and queued, then delivered by the engine's next flush.
    AppDatabase& db = container().read(appDatabaseProvider);
    std::optional<OrderRow> order;
    ASSERT_TRUE(test::waitUntil([&] {
        const auto orders = test::await(db.run([](Sql& sql) { return sql.select<OrderRow>("ORDER BY rowid"); }));
        order = orders.empty() ? std::nullopt : std::optional(orders.back());
        return order && order->status == QLatin1String("paid");
    }));
    EXPECT_EQ(order->totalPiastres, total);
    EXPECT_TRUE(cart.value().isEmpty());
    const auto commitRow = [&] {
        const auto rows = test::await(db.run([](Sql& sql) {
            return sql.select<SyncQueueRow>(R"(WHERE "operation" = ? ORDER BY rowid)", syncop::orderCommit);
        }));
        return rows.empty() ? std::nullopt : std::optional(rows.back());
    };
    ASSERT_TRUE(commitRow().has_value());
    EXPECT_TRUE(commitRow()->payload.contains(order->id));
    // The engine flushes on its timer. The clock moves on only while no flush runs: a flush counts its
    // write limit on this clock too, so moving it during a slow round trip would abandon the write.
    SyncEngine& engine = container().read(syncEngineProvider);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            if (commitRow()->status == QLatin1String("done")) {
                return true;
            }
            if (!engine.isFlushing()) {
                m_till->clock().advance(sync::kFlushIntervalMs);
            }
            return false;
        },
        120'000));
    const cloud::DocumentSnapshot stored =
        test::await(adminStore().get(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/orders/") + order->id)));
    ASSERT_TRUE(stored.exists);
    const cloud::Value* storedTotal = stored.field(QStringLiteral("total_piastres"));
    ASSERT_NE(storedTotal, nullptr);
    EXPECT_EQ(storedTotal->intValue(), total);
    EXPECT_TRUE(receiptPrinter.waitForJobs(1));
}

// A restart on a network that hangs: connections are taken and never answered, so every cloud read waits
// for nothing. The cashier signs in from the device's copy of the staff, enters Downtown, opens a shift and
// sells a takeaway tea; the screens wait on nothing the network holds: each step ends within a moment of
// the till's clock while the links still hold every request, the sale's receipt prints, and the tea's bar
// ticket prints from the device's copy of the kitchen stations and printers.
TEST_F(TillEndToEnd, WholeDayHangingNetworkNeverHoldsTheCounter)
{
    test::FakePrinter receiptPrinter;
    test::FakePrinter barPrinter;
    ASSERT_TRUE(test::waitUntil([&] {
        m_till->clock().advance(100);
        return topName() == QLatin1String("DeviceSetupScreen");
    }));
    onTop<QLineEdit>(QStringLiteral("codeField"))->setText(QStringLiteral("demo"));
    onTop(QStringLiteral("continueButton"))->click();
    ASSERT_TRUE(reach(QStringLiteral("PinLoginScreen")));

    // Online first: the device keeps its copies of the staff, the branches, the printers and the stations.
    Preferences& preferences = m_till->preferences();
    signInAt(QStringLiteral("222222"), QStringLiteral("Downtown"));
    ASSERT_TRUE(test::waitUntil([&] {
        return preferences.contains(UsersRepository::tenantShadowKey(QStringLiteral("demo"))) &&
               preferences.contains(BranchesRepository::cacheKey(QStringLiteral("demo")));
    }));
    auto& printers = container().read(printerSettingsProvider);
    ASSERT_TRUE(test::waitUntil([&printers] { return !printers.value().isLoading(); }));
    const auto printerAt = [](const QString& id, PrinterRole role, const test::FakePrinter& at) {
        PrinterDevice device;
        device.id = device.name = id;
        device.role = role;
        device.host = at.host();
        device.port = at.port();
        device.paperWidthChars = 48;
        device.enabled = true;
        return device;
    };
    test::await(printers.save({PrinterSettings::kDefaultBridgeBaseUrl,
                               {printerAt(QStringLiteral("receipt"), PrinterRole::Receipt, receiptPrinter),
                                printerAt(QStringLiteral("bar-1"), PrinterRole::Kitchen, barPrinter)}}));
    ASSERT_TRUE(test::waitUntil([&] { return !printers.isPushing(); }));
    auto& stations = container().read(kitchenStationsProvider);
    ASSERT_TRUE(test::waitUntil([&stations] { return stations.current() && !stations.current()->isEmpty(); }));
    // The menu copy the selling screen made on an earlier day.
    test::await(container()
                    .read(productsRepositoryProvider)
                    .syncFromFirestore(QStringLiteral("demo"), QStringLiteral("br_downtown")));
    test::await(container()
                    .read(categoriesRepositoryProvider)
                    .syncFromFirestore(QStringLiteral("demo"), QStringLiteral("br_downtown")));
    Screen* hub = top();
    hub->findChild<QPushButton*>(QStringLiteral("switchBranchButton"))->click();
    ASSERT_TRUE(reach(QStringLiteral("BranchPickerScreen")));
    ASSERT_TRUE(test::waitUntil([&] { return !spinning(); }));
    top()->findChild<QToolButton*>(QStringLiteral("logOutButton"))->click();
    confirmDialog();
    ASSERT_TRUE(reach(QStringLiteral("PinLoginScreen")));

    // From here on the network takes every request and answers none.
    m_firestore->freeze();
    m_backend->freeze();
    const auto frozen = [this] { return m_firestore->isFrozen() && m_backend->isFrozen(); };
    // Each step is given a moment on the till's clock, moved in small steps while the till works, and no
    // more: a timer of the till (the sign-in's patience, the wait for the device's copies) fires within it or
    // not at all. Real time only lets the till's threads run, up to the waits' backstop, which no request
    // held by the network reaches the end of its own limit in (see SetUp). The wall time of each step is
    // printed.
    QElapsedTimer wall;
    const auto within = [&](std::int64_t tillMs, const std::function<bool()>& done) {
        wall.restart();
        std::int64_t moved = 0;
        return test::waitUntil([&] {
            if (done()) {
                return true;
            }
            if (moved < tillMs) {
                m_till->clock().advance(50);
                moved += 50;
                QTest::qWait(50);
            }
            return false;
        });
    };
    const auto until = [&](const std::function<bool()>& done) { return within(3'000, done); };

    typePin(QStringLiteral("222222"));
    ASSERT_TRUE(until([&] { return session().value().isSignedIn(); })) << "PIN to signed in";
    const qint64 signInMs = wall.elapsed();
    ASSERT_TRUE(until([&] {
        return topName() == QLatin1String("BranchPickerScreen") && !spinning() &&
               !top()->findChildren<QWidget*>(QStringLiteral("branchTile")).isEmpty();
    })) << "the branch list";
    const qint64 branchesMs = wall.elapsed();
    QWidget* downtown = nullptr;
    for (auto* tile : top()->findChildren<QWidget*>(QStringLiteral("branchTile"))) {
        if (tile->accessibleName() == QLatin1String("Downtown")) {
            downtown = tile;
        }
    }
    ASSERT_NE(downtown, nullptr);
    QTest::keyClick(downtown, Qt::Key_Return);
    ASSERT_TRUE(until([&] { return topName() == QLatin1String("HubScreen"); })) << "Downtown to the hub";
    const qint64 hubMs = wall.elapsed();

    onTop(QStringLiteral("openShiftButton"))->click();  // the hub's
    ASSERT_TRUE(until([&] { return topName() == QLatin1String("OpenShiftScreen"); }));
    onTop(QStringLiteral("openShiftButton"))->click();  // the screen's, with no float
    ASSERT_TRUE(until([&] { return topName() == QLatin1String("PosMenuScreen"); })) << "the shift opens offline";
    auto* selling = qobject_cast<PosMenuScreen*>(top());
    ASSERT_NE(selling, nullptr);
    ASSERT_TRUE(until([&] { return selling->view() == PosMenuScreen::View::menu; }));
    // The stations come from the device while the cloud holds their read.
    ASSERT_TRUE(until([&] { return stations.current().has_value() && printers.current().has_value(); }));

    MenuPane* pane = selling->menuPane();
    pane->searchField()->setText(QStringLiteral("tea"));
    test::settle();
    QRect card;
    ASSERT_TRUE(until([&] { return !(card = pane->productGrid()->cardRect(QStringLiteral("p_tea"))).isEmpty(); }));
    QTest::mouseClick(pane->productGrid()->viewport(), Qt::LeftButton, {}, card.center());
    test::settle();
    auto* sheet = m_app->findChild<ConfigureItemSheet*>();
    ASSERT_NE(sheet, nullptr);
    sheet->mark(QStringLiteral("variant_v_small"))->click();
    sheet->addButton()->click();
    test::settle();
    CartNotifier& cart = container().read(cartProvider);
    ASSERT_EQ(cart.value().lines.size(), 1);
    EXPECT_EQ(cart.value().lines.front().kitchenPrinterIds, QStringList{QStringLiteral("bar-1")});
    onTop(QStringLiteral("type_takeaway"))->click();

    // The receipt printer has printed before (the seed's call-centre order): the job to wait for is the one
    // after those.
    onTop(QStringLiteral("chargeButton"))->click();
    const qsizetype jobsBefore = receiptPrinter.jobs().size();
    payTheDueInCash();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(within(1'000, [&] { return receiptPrinter.jobs().size() > jobsBefore; }))
        << "Confirm cash to the receipt";
    const qint64 receiptMs = wall.elapsed();
    ASSERT_TRUE(until([&] { return !barPrinter.jobs().isEmpty(); })) << "the tea's bar ticket";
    EXPECT_TRUE(frozen());
    EXPECT_GT(m_firestore->held() + m_backend->held(), 0) << "the cloud was asked and held every request";
    std::cout << "hanging network: PIN to signed in " << signInMs << " ms, then the branch list " << branchesMs
              << " ms, Downtown to hub " << hubMs << " ms, Confirm cash to receipt " << receiptMs << " ms\n";
}

}  // namespace
}  // namespace velbay
