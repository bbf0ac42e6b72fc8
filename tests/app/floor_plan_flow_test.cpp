// The app's flow around the floor plan, offscreen over a real database file and this run's emulator: the
// hub's and the selling screen's "Tables" and the close-shift prompt's "Go to tables" open the floor, and
// "Open order" leads to the selling screen, whose back keeps the table's tab only when the cart has lines; a
// table whose order the cloud cannot give opens nothing.
#include "core/cloud/bearer_source.h"
#include "core/cloud/cloud_await.h"
#include "core/cloud/cloud_error.h"
#include "core/cloud/cloud_providers.h"
#include "core/cloud/firestore_store.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/held_carts_dao.h"
#include "core/db/daos/tables_dao.h"
#include "features/cart/cart_notifier.h"
#include "features/hub/ui/hub_screen.h"
#include "features/pos/ui/pos_menu_screen.h"
#include "features/tables/ui/floor_canvas.h"
#include "features/tables/ui/floor_tile.h"
#include "features/tables/ui/tables_screen.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/navigator.h"
#include "support/emulator_test.h"
#include "support/event_loop.h"
#include "support/forwarding_store.h"
#include "support/screen_window.h"
#include "support/selling_till.h"

#include <QApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace velbay {
namespace {

TableRow flowTable(const char* id, const char* status, double posX)
{
    TableRow row;
    row.id = QString::fromLatin1(id);
    row.tenantId = QStringLiteral("t1");
    row.branchId = QStringLiteral("br1");
    row.label = row.id;
    row.status = QString::fromLatin1(status);
    row.posX = posX;
    row.posY = 0.1;
    row.width = 0.15;
    row.height = 0.15;
    return row;
}

// The emulator's store, which a test can cut off as a network outage would: every read and write then fails.
class SeveredStore final : public test::ForwardingDocumentStore {
public:
    using ForwardingDocumentStore::ForwardingDocumentStore;

    bool severed = false;

    QCoro::Task<cloud::DocumentSnapshot> get(cloud::DocumentPath path, cloud::Deadline deadline) override
    {
        failIfSevered();
        return ForwardingDocumentStore::get(std::move(path), deadline);
    }
    QCoro::Task<QList<cloud::DocumentSnapshot>> query(cloud::Query query, cloud::Deadline deadline) override
    {
        failIfSevered();
        return ForwardingDocumentStore::query(std::move(query), deadline);
    }
    QCoro::Task<void> queryInPages(cloud::Query query, int pageSize, PageCallback onPage,
                                   cloud::Deadline deadline) override
    {
        failIfSevered();
        return ForwardingDocumentStore::queryInPages(std::move(query), pageSize, std::move(onPage), deadline);
    }
    QCoro::Task<QList<cloud::Timestamp>> commit(QList<cloud::Write> writes, cloud::Deadline deadline) override
    {
        failIfSevered();
        return ForwardingDocumentStore::commit(std::move(writes), deadline);
    }
    QCoro::Task<QList<cloud::DocumentSnapshot>> getAll(QList<cloud::DocumentPath> paths,
                                                       cloud::Deadline deadline) override
    {
        failIfSevered();
        return ForwardingDocumentStore::getAll(std::move(paths), deadline);
    }

private:
    void failIfSevered() const
    {
        if (severed) {
            throw cloud::CloudError(cloud::codes::Unavailable, QStringLiteral("no network"));
        }
    }
};

class FloorPlanFlowTest : public test::EmulatorTest {
protected:
    static void SetUpTestSuite() { AppTheme::applyLight(*qApp); }

    void SetUp() override
    {
        EmulatorTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // Every service of the till reaches the cloud through a store the test can cut off.
        m_emulator = std::make_unique<cloud::FirestoreDocumentStore>(m_cloud->settings(), &m_network, &m_admin,
                                                                     &m_cloud->clock());
        container().overrideProvider(firestoreProvider, [this](Container&) {
            auto store = std::make_unique<SeveredStore>(*m_emulator);
            m_store = store.get();
            return store;
        });
        ASSERT_TRUE(test::startSellingTill(*m_cloud, {QStringLiteral("*")}));
        // T2's guests are still seated: closing the shift asks about it.
        const auto storing = [](Sql& sql) {
            TablesDao(sql).upsert(flowTable("T1", "free", 0.1));
            TablesDao(sql).upsert(flowTable("T2", "occupied", 0.5));
        };
        test::await(db().run(storing));
        m_navigator = m_window.open(container(), {.size = {1024, 700}, .appFlow = true});
        m_navigator->push(new HubScreen(container()));
        test::settle();
    }

    void TearDown() override
    {
        if (Modal* modal = m_window.findChild<Modal*>()) {
            modal->answer(std::nullopt);
        }
        delete m_navigator;
        m_navigator = nullptr;
        test::settle();
        // The till's services end before the store they reach the cloud through.
        m_cloud.reset();
    }

    Container& container() { return m_cloud->container(); }
    AppDatabase& db() { return container().read(appDatabaseProvider); }
    CartNotifier& cart() { return container().read(cartProvider); }
    QString topName() const { return m_navigator->top() ? m_navigator->top()->objectName() : QString(); }
    bool reach(const char* screen)
    {
        return test::waitUntil([&] { return topName() == QLatin1String(screen); });
    }
    // Taps the visible button `name` once it shows anywhere in the window.
    void tap(const char* name)
    {
        QPushButton* found = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            for (QPushButton* button : m_window.findChildren<QPushButton*>(QString::fromLatin1(name))) {
                if (button->isVisibleTo(&m_window)) {
                    found = button;
                }
            }
            return found != nullptr;
        })) << name;
        found->click();
        test::settle();
    }
    // Opens the floor's sheet of `tableId` and asks for its order.
    void openOrderOf(const char* tableId)
    {
        auto* floor = qobject_cast<TablesScreen*>(m_navigator->top());
        ASSERT_NE(floor, nullptr);
        FloorTile* tile = nullptr;
        ASSERT_TRUE(test::waitUntil([&] { return (tile = floor->canvas()->tileOf(QString::fromLatin1(tableId))); }));
        QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
        test::settle();
        tap("openOrderAction");
    }
    std::optional<HeldCartRow> tabOf(const char* tableId)
    {
        return test::await(db().run(&HeldCartsDao::findById, tableTabId(QString::fromLatin1(tableId))));
    }

    QString snack() const
    {
        auto* bar = m_window.findChild<QLabel*>(QStringLiteral("snackBar"));
        return bar ? bar->text() : QString();
    }

    QNetworkAccessManager m_network;
    cloud::FixedBearer m_admin{QStringLiteral("owner")};
    std::unique_ptr<cloud::FirestoreDocumentStore> m_emulator;
    SeveredStore* m_store = nullptr;
    test::ScreenWindow m_window;
    Navigator* m_navigator = nullptr;
};

ProductRow tea()
{
    ProductRow tea;
    tea.id = QStringLiteral("p-tea");
    tea.nameEn = QStringLiteral("Tea");
    tea.nameAr = QStringLiteral("شاي");
    tea.pricePiastres = 1'000;
    return tea;
}

TEST_F(FloorPlanFlowTest, EveryWayToTheTablesOpensTheFloor)
{
    tap("tablesButton");
    ASSERT_TRUE(reach("TablesScreen")) << "from the hub";
    m_navigator->pop();

    m_navigator->push(new PosMenuScreen(container()));
    tap("tablesTile");
    ASSERT_TRUE(reach("TablesScreen")) << "from the selling screen";
    EXPECT_EQ(m_navigator->screens().size(), 2) << "in the selling screen's place";
    m_navigator->pop();
    ASSERT_TRUE(reach("HubScreen"));

    tap("closeShiftButton");
    tap("goToTablesButton");
    ASSERT_TRUE(reach("TablesScreen")) << "from the close-shift prompt";
}

TEST_F(FloorPlanFlowTest, OpenOrderLeadsToTheSellingScreenAndBackKeepsATabOnlyWithLines)
{
    tap("tablesButton");
    ASSERT_TRUE(reach("TablesScreen"));
    openOrderOf("T1");
    ASSERT_TRUE(reach("PosMenuScreen"));
    EXPECT_EQ(cart().value().tableId, QStringLiteral("T1"));
    m_navigator->pop();
    ASSERT_TRUE(reach("HubScreen"));
    test::settle();
    EXPECT_FALSE(tabOf("T1")) << "an empty cart leaves no tab";

    tap("tablesButton");
    ASSERT_TRUE(reach("TablesScreen"));
    openOrderOf("T1");
    ASSERT_TRUE(reach("PosMenuScreen"));
    cart().addProduct(tea());
    m_navigator->pop();
    ASSERT_TRUE(reach("HubScreen"));
    ASSERT_TRUE(test::waitUntil([&] { return tabOf("T1").has_value(); }));
    EXPECT_TRUE(tabOf("T1")->cartJson.contains(QStringLiteral("p-tea")));
}

// Going back and forth between the floor and the selling screen keeps one screen above the hub: back from
// either is the hub, and the table's tab is kept when its selling screen makes way for the floor.
TEST_F(FloorPlanFlowTest, TheFloorAndTheSellingScreenTakeEachOthersPlace)
{
    tap("tablesButton");
    ASSERT_TRUE(reach("TablesScreen"));
    for (int visit = 0; visit < 3; ++visit) {
        openOrderOf("T1");
        ASSERT_TRUE(reach("PosMenuScreen")) << visit;
        EXPECT_EQ(m_navigator->screens().size(), 2) << visit;
        if (visit == 0) {
            cart().addProduct(tea());
        }
        tap("tablesTile");
        ASSERT_TRUE(reach("TablesScreen")) << visit;
        EXPECT_EQ(m_navigator->screens().size(), 2) << visit;
        ASSERT_TRUE(test::waitUntil([&] { return tabOf("T1").has_value(); })) << visit;
    }
    EXPECT_TRUE(tabOf("T1")->cartJson.contains(QStringLiteral("p-tea")));
    m_navigator->pop();
    EXPECT_TRUE(reach("HubScreen"));
}

TEST_F(FloorPlanFlowTest, ATableWhoseOrderTheCloudCannotGiveOpensNothing)
{
    // T2's guests ordered on another till: only the cloud holds their order.
    const auto seating = [](Sql& sql) {
        TableRow seated = flowTable("T2", "occupied", 0.5);
        seated.currentOrderId = QStringLiteral("ord-elsewhere");
        TablesDao(sql).upsert(seated);
    };
    test::await(db().run(seating));
    tap("tablesButton");
    ASSERT_TRUE(reach("TablesScreen"));
    cart().addProduct(tea());
    const CartState before = cart().value();
    ASSERT_NE(m_store, nullptr);
    m_store->severed = true;

    openOrderOf("T2");
    ASSERT_TRUE(test::waitUntil([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), QStringLiteral("Something went wrong. Please try again."));
    test::settle();
    EXPECT_EQ(topName(), QStringLiteral("TablesScreen")) << "no selling screen beside the table's running order";
    EXPECT_EQ(cart().value(), before);
    EXPECT_FALSE(tabOf("T2"));
}

}  // namespace
}  // namespace velbay
