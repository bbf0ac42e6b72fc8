// The factory screen offscreen against the local back end: the view chosen by the order's status and the
// permission, the approval with Recalculate, the report with its live variance and fallbacks, and a report
// refused because another till reported first. With VELBAY_SCREENSHOT_DIR set, also writes its
// pictures in both languages there.
#include "features/supply/ui/factory_screen.h"

#include "core/cloud/cloud_await.h"
#include "features/supply/production_orders.h"
#include "features/supply/supply_repository.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/state_page.h"
#include "support/demo_till.h"
#include "support/emulator_container.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"
#include "support/local_backend_fixture.h"
#include "support/network_drain.h"
#include "support/screen_window.h"
#include "support/temp_database.h"
#include "support/test_container.h"

#include <QApplication>
#include <QDir>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace velbay {
namespace {

using test::await;

// Both the approval cards and the report are tested with this full set. The "no adjust" case signs
// in with inventory.read alone and gets the error page instead.
const QStringList kFactoryLead{QStringLiteral("inventory.read"), QStringLiteral("inventory.transfer"),
                               QStringLiteral("inventory.adjust")};
const QString kWarehouse = QStringLiteral("wh_central");

// Fixture for one till, its window and its navigator. A test calls startTill() first, since
// container() and open() rely on what it creates, then opens a FactoryScreen and drives it through
// widgets found by object name. Results are checked twice: on the visible widgets, and in the
// stored documents read through adminStore(), which do not depend on what the screen holds in
// memory.
class FactoryScreenTest : public test::LocalBackendTest {
protected:
    static void SetUpTestSuite() { AppTheme::applyLight(*qApp); }

    // The demo cashier at Downtown with `permissions`, in English, with an empty screen to come back to.
    void startTill(const QStringList& permissions = kFactoryLead)
    {
        // Makes startTill() repeatable within one test, as the status test needs for each of its
        // cases. On the first call there is no till yet, and resetting the null pointer does
        // nothing.
        closeTill();
        m_till = std::make_unique<test::TestContainer>();
        const QString token =
            QString::fromStdString(pinSignIn(QStringLiteral("demo"), QStringLiteral("555555")).value("token", ""));
        test::startDemoCashierTill(container(), settings(), network(), token, permissions, false);
        // Set before the window opens, because the tests compare English texts word for word.
        container().read(localeProvider).setLocale(QStringLiteral("en"));
        // The screen named here lies under every pushed FactoryScreen. When the factory screen
        // closes itself, this one is on top again, which is how screen() comes to return null.
        m_navigator = m_window.open(container(), {.below = QStringLiteral("WarehouseStandIn")});
    }
    void closeTill()
    {
        // The order matters: screens are built on a reference to the container, so they go first,
        // then requests still in flight are aborted, and only then is the container destroyed.
        m_window.closeScreens();
        test::abortInFlight(network());
        m_till.reset();
    }
    // Runs also when an ASSERT ended the test early, so a half-finished test still closes its
    // screens before the container.
    void TearDown() override { closeTill(); }

    Container& container() { return m_till->container(); }

    // Reads the order back from the back end, so it shows what was really saved. Nothing checks
    // that the document exists, so the id must be one from the seed or one made by newOrder().
    ProductionOrderModel stored(const QString& id)
    {
        const cloud::DocumentSnapshot read =
            await(adminStore().get(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/production_orders/") + id)));
        return ProductionOrderModel::fromFirestore(id, read.data);
    }
    // The path is relative to the demo tenant, for example "recipes/p_twice".
    void put(const QString& path, const cloud::Map& data)
    {
        await(adminStore().set(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/") + path), data));
    }
    // Finds documents whose ids the test cannot know, such as the notification or report a screen
    // action created. The size of the result shows that exactly one was written.
    QList<cloud::DocumentSnapshot> listed(const char* collection, const char* field, const QString& value)
    {
        const cloud::CollectionPath documents =
            cloud::CollectionPath::parse(QStringLiteral("tenants/demo/") + QString::fromLatin1(collection));
        return await(adminStore().query(
            cloud::Query{documents, {}, std::nullopt}.where(QString::fromLatin1(field), cloud::Value(value))));
    }
    // The level's document id joins warehouse and item, as in "wh_central_ii_flour". An item with
    // no level document counts as 0, so a product never stocked before can still be compared
    // before and after.
    double onHand(const char* itemId)
    {
        const cloud::DocumentSnapshot level = await(adminStore().get(cloud::DocumentPath::parse(
            QStringLiteral("tenants/demo/inventory/%1_%2").arg(kWarehouse, QString::fromLatin1(itemId)))));
        return level.exists ? level.field(QStringLiteral("onHand"))->numberValue().value_or(0) : 0;
    }
    // A production order made as the warehouse makes it, then confirmed in the back office; with
    // `approve`, approved on this till too.
    ProductionOrderModel newOrder(const QString& id, QList<ProductionOrderLineModel> lines, bool approve)
    {
        ProductionOrderModel order{.id = id,
                                   .tenantId = QStringLiteral("demo"),
                                   .warehouseId = kWarehouse,
                                   .createdBy = QStringLiteral("u_store"),
                                   .createdAtMs = 1'760'000'000'000,
                                   .updatedAtMs = 1'760'000'000'000,
                                   .status = ProductionOrderStatus::draft,
                                   .sourceRequestIds = {},
                                   .lines = std::move(lines)};
        put(QStringLiteral("production_orders/") + id, order.toFirestore());
        admin("POST", QStringLiteral("tenants/demo/production_orders/%1:confirm").arg(id));
        if (approve) {
            // Approves through the notifier instead of the screen, so a report test can start from
            // an order in progress without passing through the approval view.
            await(container().read(factoryActionNotifierProvider).approve(id, {}));
        }
        // Read back because the local order still says draft, while confirming and approving
        // changed the stored one.
        return stored(id);
    }

    // Returns while the page may still be loading, so callers wait on loaded() before they look
    // for fields.
    FactoryScreen* open(const ProductionOrderModel& order)
    {
        auto* screen = new FactoryScreen(container(), order);
        m_navigator->push(screen);
        test::settle();
        return screen;
    }
    // Null as soon as the top screen is not a FactoryScreen. Tests wait for that null to know that
    // an approval or a report went through and the screen closed.
    FactoryScreen* screen() const { return qobject_cast<FactoryScreen*>(m_navigator->top()); }
    bool loaded(FactoryScreen* shown)
    {
        // Any state other than loading ends the wait, error and empty included, so a true result
        // does not mean that the content is shown.
        const bool done = test::waitUntil([shown] { return shown->page()->state() != StatePage::State::loading; });
        test::settle();  // a card added to a shown page shows through a queued call
        return done;
    }
    // Finds widgets by object name and keeps those not hidden, themselves or through a parent,
    // relative to the window. Tests pick from the result by position, so index 0 is the first card
    // or row.
    template <class T = QWidget>
    QList<T*> shown(const char* name) const
    {
        QList<T*> visible;
        for (T* widget : m_window.findChildren<T*>(QString::fromLatin1(name))) {
            if (widget->isVisibleTo(&m_window)) {
                visible.append(widget);
            }
        }
        return visible;
    }
    QStringList texts(const char* name) const
    {
        QStringList all;
        for (QLabel* label : shown<QLabel>(name)) {
            all.append(label->text());
        }
        return all;
    }
    // Takes the last visible bar when there are several. An empty string means that none is
    // showing, which the refused report uses as its waiting condition.
    QString snackBar() const
    {
        const QList<QLabel*> bars = shown<QLabel>("snackBar");
        return bars.isEmpty() ? QString() : bars.last()->text();
    }
    // Sends real key presses instead of setting the text, so the field reacts as it does to a
    // user. With an empty text only the Backspace is sent, which leaves the field cleared.
    static void typeInto(QLineEdit* field, const QString& text)
    {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    // Looks for the theme's danger colour by its name in the label's own style sheet, so a colour
    // inherited from a parent would not be seen.
    static bool red(const QWidget* label) { return label->styleSheet().contains(AppTheme::danger.name()); }

    void shoot(const QString& name)
    {
        // Only where a run asks for pictures: a plain run leaves the checkout as it found it.
        const QString folder = qEnvironmentVariable("VELBAY_SCREENSHOT_DIR");
        if (folder.isEmpty()) {
            return;
        }
        QDir().mkpath(folder);
        // A message left from an earlier action would otherwise cover part of the picture.
        for (QLabel* bar : m_window.findChildren<QLabel*>(QStringLiteral("snackBar"))) {
            bar->hide();
        }
        test::settle();
        QTest::qWait(100);
        // A picture that cannot be written fails the test instead of going missing unnoticed.
        EXPECT_TRUE(m_window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png"))));
    }

    // Declared before the window, so that it is destroyed after it: members go in reverse order.
    std::unique_ptr<test::TestContainer> m_till;
    test::ScreenWindow m_window;
    // Set anew by each startTill() and not deleted here.
    Navigator* m_navigator = nullptr;
};

TEST_F(FactoryScreenTest, TheViewFollowsTheStatusItWasOpenedWithAndThePermission)
{
    struct Case {
        const char* what;
        ProductionOrderStatus status;
        bool mayAdjust;
        StatePage::State state;
        const char* message;  // what the page says, when not a view
    };
    const Case cases[] = {
        {"confirmed", ProductionOrderStatus::confirmed, true, StatePage::State::content, ""},
        {"in progress", ProductionOrderStatus::inProgress, true, StatePage::State::content, ""},
        {"draft", ProductionOrderStatus::draft, true, StatePage::State::empty,
         "This order is not open for the factory."},
        {"completed", ProductionOrderStatus::completed, true, StatePage::State::empty,
         "This order is not open for the factory."},
        {"no adjust", ProductionOrderStatus::confirmed, false, StatePage::State::error,
         "Something went wrong. Please try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The till is started again for each case because the permissions are handed over at its
        // start.
        startTill(c.mayAdjust ? kFactoryLead : QStringList{QStringLiteral("inventory.read")});
        // The record as listed: the view follows it, not what is stored now.
        ProductionOrderModel order = stored(QStringLiteral("prod_seed_1"));
        // Changed only in this copy; nothing is written back, so each case starts from the same
        // stored order.
        order.status = c.status;
        FactoryScreen* factory = open(order);
        ASSERT_TRUE(loaded(factory));
        EXPECT_EQ(factory->page()->state(), c.state);
        if (c.state == StatePage::State::error) {
            EXPECT_EQ(factory->page()->errorMessage()->text(), QString::fromLatin1(c.message));
        } else if (c.state == StatePage::State::empty) {
            EXPECT_EQ(factory->page()->emptyMessage()->text(), QString::fromLatin1(c.message));
        }
        // The seed order has two products, hence 2 quantity fields. The "no adjust" case is
        // confirmed as well but must show none, so the status alone does not open the approval
        // view.
        EXPECT_EQ(shown("produceQtyField").size(), c.status == ProductionOrderStatus::confirmed && c.mayAdjust ? 2 : 0);
        EXPECT_EQ(shown("reportCard").size(), c.status == ProductionOrderStatus::inProgress ? 2 : 0);
    }
}

// The seed's confirmed order: bread 100 (flour 8, oil 0.5) and garlic sauce 10 (garlic 3, oil 6), flour
// short by 3 at the warehouse. The record the screen is opened with names another tenant than the
// session's, under which the order lies: the session's tenant is the one written to.
TEST_F(FactoryScreenTest, RecalculateSavesTheTypedQuantitiesAndApprovalUsesTheDetailAsLastRead)
{
    startTill();
    ProductionOrderModel asListed = stored(QStringLiteral("prod_seed_1"));
    asListed.tenantId = QStringLiteral("t_elsewhere");
    FactoryScreen* factory = open(asListed);
    ASSERT_TRUE(loaded(factory));
    ASSERT_EQ(texts("bomName").size(), 3);
    // Oil is used by both products and is summed into one row: 0.5 + 6 = 6.50. Whole numbers show
    // without decimals, others with two.
    EXPECT_EQ(texts("bomNeeded"), (QStringList{"8", "3", "6.50"}));
    EXPECT_EQ(texts("gapLine"), QStringList{"• Flour: 3 kg"});
    EXPECT_TRUE(red(shown<QLabel>("bomGap").first()));

    // Garlic sauce to 0: its raw materials stay listed, with no need from it.
    QList<QLineEdit*> fields = shown<QLineEdit>("produceQtyField");
    ASSERT_EQ(fields.size(), 2);
    EXPECT_EQ(fields[1]->property("itemId").toString(), QStringLiteral("ii_garlic_sauce"));
    typeInto(fields[1], QStringLiteral("0"));
    shown<QPushButton>("recalculateButton").first()->click();
    // With garlic sauce at 0, garlic falls from 3 to 0 and oil from 6.50 to bread's 0.50, while
    // flour stays at 8.
    ASSERT_TRUE(test::waitUntil([this] {
        return texts("bomNeeded") == QStringList{"8", "0", "0.50"};
    })) << texts("bomNeeded").join(' ').toStdString();
    // Looked up afresh instead of through the earlier list, so the check holds whether or not
    // recalculating rebuilt the fields.
    EXPECT_EQ(shown<QLineEdit>("produceQtyField")[1]->text(), QStringLiteral("0"));
    const ProductionOrderModel saved = stored(QStringLiteral("prod_seed_1"));
    EXPECT_EQ(saved.lines[1].confirmedQty, 0);
    EXPECT_EQ(saved.lines[1].remainingAfter, 0);
    EXPECT_EQ(saved.lines[0].confirmedQty, 100);
    EXPECT_EQ(saved.status, ProductionOrderStatus::confirmed);

    // Bread typed down to 50 but not saved: the approval reports flour short by 3 as last read.
    typeInto(shown<QLineEdit>("produceQtyField")[0], QStringLiteral("50"));
    // The "&" of "Approve & start" is shown, not taken for a keyboard shortcut.
    EXPECT_TRUE(QKeySequence::mnemonic(shown<QPushButton>("approveButton").first()->text()).isEmpty());
    shown<QPushButton>("approveButton").first()->click();
    ASSERT_TRUE(test::waitUntil([this] { return screen() == nullptr; }));
    EXPECT_EQ(snackBar(), QStringLiteral("Production approved."));
    const ProductionOrderModel approved = stored(QStringLiteral("prod_seed_1"));
    EXPECT_EQ(approved.status, ProductionOrderStatus::inProgress);
    // The unsaved 50 was not taken over: approval keeps the saved 100.
    EXPECT_EQ(approved.lines[0].confirmedQty, 100);
    const QList<cloud::DocumentSnapshot> notices = listed("notifications", "productionOrderId", "prod_seed_1");
    ASSERT_EQ(notices.size(), 1);
    const cloud::Array& gaps = *notices[0].field(QStringLiteral("gaps"))->arrayValue();
    ASSERT_EQ(gaps.size(), 1u);
    // Need 8 with a gap of 3 means 5 available. Had the typed 50 counted, the need would be 4 and
    // there would be no gap at all.
    EXPECT_EQ(*gaps[0].mapValue()->at(QStringLiteral("gapQty")).numberValue(), 3);
}

// One recipe naming flour twice (1 and 0.5 a unit) for 2 made, beside the seed's bread: 40 made from 3.2
// flour and 0.2 oil.
TEST_F(FactoryScreenTest, TheReportShowsTheLiveVarianceAndSendsEveryFieldWithItsFallback)
{
    startTill();
    put(QStringLiteral("recipes/p_twice"),
        {{QStringLiteral("lines"), cloud::Array{cloud::Map{{QStringLiteral("itemId"), QStringLiteral("ii_flour")},
                                                           {QStringLiteral("qtyPerUnit"), 1.0}},
                                                cloud::Map{{QStringLiteral("itemId"), QStringLiteral("ii_flour")},
                                                           {QStringLiteral("qtyPerUnit"), 0.5}}}}});
    const auto line = [](const char* itemId, double confirmed) {
        return ProductionOrderLineModel{
            .itemId = QString::fromLatin1(itemId), .itemName = QString::fromLatin1(itemId), .confirmedQty = confirmed};
    };
    const ProductionOrderModel order =
        newOrder(QStringLiteral("prod_twice"), {line("p_twice", 2), line("ii_bread", 40)}, true);
    ASSERT_EQ(order.status, ProductionOrderStatus::inProgress);
    // The levels are read after the approval and before the report, so the differences below come
    // from the report alone.
    const double flourBefore = onHand("ii_flour");
    const double breadBefore = onHand("ii_bread");
    const double twiceBefore = onHand("p_twice");

    FactoryScreen* factory = open(order);
    ASSERT_TRUE(loaded(factory));
    const QList<QLineEdit*> consumed = shown<QLineEdit>("consumedField");
    // Each recipe line keeps its own field here: flour 2 and flour 1 for the first product, then
    // flour 3.2 and oil 0.2 for the bread. The approval view, in contrast, sums a shared material.
    ASSERT_EQ(consumed.size(), 4);
    const QList<QLabel*> variances = shown<QLabel>("varianceLabel");
    struct Typed {
        const char* text;
        const char* variance;
        bool red;
    };
    // Against an expected 2, an excess of 0.2 (10%) is red and one of 0.1 (5%) is not. A cleared
    // field counts as 0 in the live label, giving -2. The empty text comes last on purpose: the
    // field must still be empty when the report is sent.
    for (const Typed& typed : {Typed{"2.2", "+0.20", true}, Typed{"2.1", "+0.10", false}, Typed{"", "-2", true}}) {
        SCOPED_TRACE(typed.text);
        typeInto(consumed[0], QString::fromLatin1(typed.text));
        EXPECT_EQ(variances[0]->text(), QString::fromLatin1(typed.variance));
        EXPECT_EQ(red(variances[0]), typed.red);
    }
    typeInto(consumed[1], QStringLiteral("1.5"));
    EXPECT_EQ(variances[1]->text(), QStringLiteral("+0.50"));
    // Index 1 is the bread. Its consumed fields stay untouched, so its raw materials are still
    // reported as used.
    typeInto(shown<QLineEdit>("producedField")[1], QStringLiteral("0"));

    shown<QPushButton>("submitReportButton").first()->click();
    ASSERT_TRUE(test::waitUntil([this] { return screen() == nullptr; }));
    EXPECT_EQ(snackBar(), QStringLiteral("Report submitted."));
    EXPECT_EQ(stored(QStringLiteral("prod_twice")).status, ProductionOrderStatus::completed);
    const QList<cloud::DocumentSnapshot> reports = listed("production_reports", "productionOrderId", "prod_twice");
    ASSERT_EQ(reports.size(), 1);
    const cloud::Array& lines = *reports[0].field(QStringLiteral("lines"))->arrayValue();
    const cloud::Array& raws = *lines[0].mapValue()->at(QStringLiteral("rawMaterials")).arrayValue();
    ASSERT_EQ(raws.size(), 2u);
    const auto number = [](const cloud::Value& map, const char* key) {
        return *map.mapValue()->at(QString::fromLatin1(key)).numberValue();
    };
    EXPECT_EQ(number(raws[0], "actualConsumed"), 2);  // cleared: as expected
    EXPECT_EQ(number(raws[0], "variance"), 0);
    EXPECT_EQ(number(raws[1], "actualConsumed"), 1.5);
    EXPECT_EQ(number(raws[1], "variance"), 0.5);
    // A typed 0 is a real answer and is kept; it does not fall back to the planned 40.
    EXPECT_EQ(number(lines[1], "actualProducedQty"), 0);
    // Both flour lines of the first recipe and the bread's flour leave the same stock: 2 + 1.5 +
    // 3.2 = 6.7. The bread's share goes even though no bread was produced.
    EXPECT_DOUBLE_EQ(onHand("ii_flour"), flourBefore - 2 - 1.5 - 3.2);
    // The produced field of this product was never touched, so the planned 2 are booked.
    EXPECT_DOUBLE_EQ(onHand("p_twice"), twiceBefore + 2);
    EXPECT_DOUBLE_EQ(onHand("ii_bread"), breadBefore);  // produced 0: no stock
}

TEST_F(FactoryScreenTest, AReportRefusedBecauseAnotherTillReportedKeepsWhatWasTyped)
{
    startTill();
    const ProductionOrderModel order = stored(QStringLiteral("prod_seed_2"));
    const double breadBefore = onHand("ii_bread");
    FactoryScreen* factory = open(order);
    ASSERT_TRUE(loaded(factory));
    typeInto(shown<QLineEdit>("consumedField")[0], QStringLiteral("3"));
    typeInto(shown<QLineEdit>("producedField")[0], QStringLiteral("39"));

    // Another cashier's till reports the order first, as it was pre-filled.
    test::FakeClock otherClock;
    // The screen has already loaded, so it still shows the order as open while this second user
    // closes it. The user object is declared before the repository, which holds a plain pointer to
    // its store.
    const test::SignedInUser other = signIn(QStringLiteral("demo"), QStringLiteral("111111"));
    SupplyRepository otherTill(otherClock, other.store.get());
    ProductionReportForm otherForm;
    otherForm.setLines(await(otherTill.getProductionReportDraft(QStringLiteral("demo"), order.id)));
    await(otherTill.submitProductionReport(QStringLiteral("demo"), otherForm.report(order, otherClock.nowMs())));

    QPushButton* submit = shown<QPushButton>("submitReportButton").first();
    submit->click();
    // Disabled from the click until the answer arrives, so a second click cannot send the report
    // twice. The refusal has to enable it again.
    EXPECT_FALSE(submit->isEnabled());
    ASSERT_TRUE(test::waitUntil([this] { return !snackBar().isEmpty(); }));
    EXPECT_EQ(snackBar(), QStringLiteral("Something went wrong. Please try again."));
    // Still the same screen object, neither closed nor replaced, so the typed values checked below
    // survived the refusal.
    EXPECT_EQ(screen(), factory);
    EXPECT_TRUE(submit->isEnabled());
    EXPECT_EQ(shown<QLineEdit>("consumedField")[0]->text(), QStringLiteral("3"));
    EXPECT_EQ(shown<QLineEdit>("producedField")[0]->text(), QStringLiteral("39"));
    EXPECT_EQ(listed("production_reports", "productionOrderId", order.id).size(), 1);
    // The stock rose by the other till's 40, not by the 39 typed here, and only once: the refused
    // report booked nothing.
    EXPECT_DOUBLE_EQ(onHand("ii_bread"), breadBefore + 40);
}

// Runs without a picture folder too, and then still checks that both views load in both languages.
// Nothing is approved or submitted, so the second language finds the seed orders unchanged.
TEST_F(FactoryScreenTest, Screenshots)
{
    startTill();
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("ar")}) {
        container().read(localeProvider).setLocale(language);
        // The window's direction is set by hand to follow the language, since Arabic reads from
        // right to left.
        m_window.setLayoutDirection(container().read(localeProvider).localizations().direction());
        ASSERT_TRUE(loaded(open(stored(QStringLiteral("prod_seed_1")))));
        shoot(QStringLiteral("factory_approve_") + language);
        m_navigator->pop();
        ASSERT_TRUE(loaded(open(stored(QStringLiteral("prod_seed_2")))));
        typeInto(shown<QLineEdit>("consumedField")[0], QStringLiteral("3.5"));
        shoot(QStringLiteral("factory_report_") + language);
        m_navigator->pop();
    }
}

}  // namespace
}  // namespace velbay
