// The cart panel offscreen on a real database file, the branch's staff, channels, discounts, promotions
// and taxes in this run's Firestore emulator, the real manager approval dialog (manager PIN 111111), and
// the real printing and kitchen dispatch with test printers on loopback ports (a closed port is a printer
// that is down).
#include "features/cart/ui/cart_panel.h"

#include "core/cloud/cloud_await.h"
#include "core/cloud/tenant_paths.h"
#include "core/db/daos/held_carts_dao.h"
#include "core/db/daos/orders_dao.h"
#include "core/db/daos/products_dao.h"
#include "core/db/daos/tables_dao.h"
#include "core/repositories/orders_repository.h"
#include "core/repositories/tables_repository.h"
#include "core/session/branch_users_notifier.h"
#include "features/auth/ui/manager_override_dialog.h"
#include "features/cart/bill_content.h"
#include "features/cart/cart_entry.h"
#include "features/cart/cart_notifier.h"
#include "features/cart/discount_approval.h"
#include "features/cart/held_carts_notifier.h"
#include "features/cart/ui/cart_kitchen_actions.h"
#include "features/cart/ui/cart_line_tile.h"
#include "features/cart/ui/cart_totals.h"
#include "features/cart/ui/hold_recall_bar.h"
#include "features/cart/ui/order_context_widgets.h"
#include "features/kitchen/kitchen_fire_service.h"
#include "features/printer/printer_settings_notifier.h"
#include "features/printer/receipt_content_json.h"
#include "features/tables/branch_tables.h"
#include "features/tables/ui/tables_screen.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/modal.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/screen.h"
#include "support/branch_session.h"
#include "support/cart_setup.h"
#include "support/cloud_clients.h"
#include "support/emulator_test.h"
#include "support/event_loop.h"
#include "support/fake_printer.h"
#include "support/local_shift.h"
#include "support/screen_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velbay {
namespace {

using cloud::Array;
using cloud::Map;
using cloud::Value;

// Prices are in piastres, 100 to the pound, so 1990 shows as 19.90 EGP. The tenant and branch have
// to be those of signIn(), and the stock of 10 is what the void tests count down from. Making a
// row does not store it: SetUp() stores three, while others such as the bun exist only in the
// cart.
ProductRow panelProduct(const char* id, const char* nameEn, Piastres price)
{
    ProductRow row;
    row.id = QString::fromLatin1(id);
    row.tenantId = QStringLiteral("t1");
    row.branchId = QStringLiteral("br1");
    row.nameAr = QStringLiteral("صنف ") + QString::fromLatin1(nameEn);
    row.nameEn = QString::fromLatin1(nameEn);
    row.pricePiastres = price;
    row.categoryId = QStringLiteral("food");
    row.stockQty = 10;
    return row;
}

const ProductRow kTea = panelProduct("tea", "Tea", 1990);
// A price of 100.00 lets a percentage be read off directly: 11 % is 1100 piastres, and 14 % tax
// brings the total to 114.00.
const ProductRow kCake = panelProduct("cake", "Cake", 10000);
// Chosen so that 5 % does not come out whole: 49.95 piastres, of which the discount test expects
// 49.
const ProductRow kWater = panelProduct("water", "Water", 999);

// The page that holds the panel, as the selling screen will.
class SellingPage : public Screen {
public:
    // The charge action comes from the test, so the test can count how often the panel lets a
    // charge through.
    SellingPage(Container& container, CartPanel::ChargeAction onCharge) : Screen(container)
    {
        setObjectName(QStringLiteral("SellingPage"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        panel = new CartPanel(container, std::move(onCharge), this);
        layout->addWidget(panel);
    }

    // Owned by the page through its Qt parent, so the pointer is good for as long as the page is.
    CartPanel* panel;
};

class CartPanelTest : public test::EmulatorTest {
protected:
    static void SetUpTestSuite() { AppTheme::applyLight(*qApp); }

    void SetUp() override
    {
        EmulatorTest::SetUp();
        // The base class may skip the test, but that only leaves the base's own SetUp(). Going on
        // would use a cloud that was not set up.
        if (IsSkipped()) {
            return;
        }
        // The approver that approve() works as. The document is written before any sign-in, so it
        // is there when the panel's staff list is read.
        m_cloud->put(QStringLiteral("tenants/t1/users/u_mgr"), {{QStringLiteral("name"), Value("Manager")},
                                                                {QStringLiteral("roleId"), Value("manager")},
                                                                {QStringLiteral("active"), Value(true)},
                                                                {QStringLiteral("pinHash"), Value("111111")}});
        // The void tests read these rows back to check the stock, so the products are put in the
        // database and not just in the cart.
        const auto storeProducts = [](Sql& sql) {
            ProductsDao products(sql);
            for (const ProductRow& row : {kTea, kCake, kWater}) {
                products.upsertMirror(row);
            }
        };
        test::await(db().run(storeProducts));
        // Nearly all texts below are compared in English. The tests that switch the language do it
        // themselves.
        container().read(localeProvider).setLocale(QStringLiteral("en"));
        test::useLocalActiveShift(container());
    }

    void TearDown() override
    {
        // The screens close first and the event loop runs afterwards, so that work still waiting
        // on them ends while the container is alive.
        m_window.closeScreens();
        test::settle();
    }

    // Signs the cashier u_cashier (limit 10 %: not among the branch's users) in with `permissions`.
    void signIn(const QStringList& permissions = {QStringLiteral("pos.payment.cash")})
    {
        test::signInAtBranch(container(), QStringLiteral("t1"), QStringLiteral("br1"), permissions,
                             QStringLiteral("Downtown"));
    }

    // Most tests begin here. A test may call it again with other permissions, but it closes the
    // earlier screens first, or a lookup by name could find the old panel. The cart is in the
    // container and not in the window, so it survives such a reopening.
    CartPanel* open(QStringList permissions = {QStringLiteral("pos.payment.cash")})
    {
        signIn(std::move(permissions));
        m_navigator = m_window.open(container(), {.size = {480, 1000}});
        // The action counts the call and ends at once. A test can then tell from `m_charges`
        // whether the panel let the charge through, without a payment sheet.
        auto* page = new SellingPage(container(), [this]() -> QCoro::Task<void> {
            ++m_charges;
            co_return;
        });
        m_navigator->push(page);
        // The staff are read and their PINs hashed in the background; a test ends only after that.
        auto& staff = container().read(branchUsersProvider);
        // EXPECT and not ASSERT, because an ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(test::waitUntil([&staff] { return !staff.value().isLoading(); }));
        test::settle();
        return page->panel;
    }

    Container& container() { return m_cloud->container(); }
    AppDatabase& db() { return container().read(appDatabaseProvider); }
    CartNotifier& cart() { return container().read(cartProvider); }
    const CartState& state() { return cart().value(); }
    CartPanel* panel() { return m_window.findChild<CartPanel*>(); }

    // A null `within` widens the search to the whole window, so a lookup meant for a dialog should
    // come after a check that one is open. The type counts as well as the name: a widget of
    // another class is not found.
    template <class T = QWidget>
    T* find(const QString& name, QWidget* within = nullptr)
    {
        return (within ? within : &m_window)->findChild<T*>(name);
    }
    QPushButton* button(const char* name) { return find<QPushButton>(QString::fromLatin1(name)); }

    // The newest open dialog's content, or null.
    QWidget* dialog()
    {
        const QList<Modal*> modals = m_window.findChildren<Modal*>();
        // Goes backwards because children are kept in the order they were added. Hidden modals are
        // passed over, since a closed one may still be waiting for its deletion.
        for (auto it = modals.rbegin(); it != modals.rend(); ++it) {
            if ((*it)->isVisible()) {
                return (*it)->content();
            }
        }
        return nullptr;
    }
    // Without a dialog or a title the answer is an empty string, so a comparison fails with a
    // readable message and not with a crash.
    QString dialogTitle()
    {
        QWidget* open = dialog();
        auto* title = open ? open->findChild<QLabel*>(QStringLiteral("dialogTitle")) : nullptr;
        return title ? title->text() : QString();
    }
    // Lets a flow's database writes (an audit record, a held cart) land and the flow go on after them.
    void drain()
    {
        // An empty piece of work: awaiting it gives the database its turn, and settle() then runs
        // whatever was waiting for a result. Tests call this before they check that something was
        // not written.
        const auto nothing = [](Sql&) {};
        test::await(db().run(nothing));
        test::settle();
    }
    void click(QAbstractButton* target)
    {
        // An ASSERT in a helper leaves only the helper. The test goes on, and its next check shows
        // the consequence. On a disabled button click() does nothing, so a test that expects an
        // effect also covers that the button was enabled.
        ASSERT_NE(target, nullptr);
        target->click();
        test::settle();
    }
    void pressInDialog(const char* name) { click(find<QAbstractButton>(QString::fromLatin1(name), dialog())); }
    // Types `text` into the open one-field dialog and confirms it.
    void typeAndConfirm(const QString& text)
    {
        ASSERT_NE(dialog(), nullptr);
        // The one-line and the multi-line dialogs give their field the same name. The lookup by
        // type tells them apart: the line edit is null for a kitchen note, and the text is then
        // set in the plain text edit.
        if (auto* line = find<QLineEdit>(QStringLiteral("dialogField"), dialog())) {
            line->setText(text);
        } else {
            find<QPlainTextEdit>(QStringLiteral("dialogField"), dialog())->setPlainText(text);
        }
        // Confirming can start database work, hence drain() on top of the settling that click()
        // does.
        pressInDialog("confirmButton");
        drain();
    }
    // Approves the open approval dialog as the manager, with a reason.
    void approve()
    {
        auto* approval = m_window.findChild<ManagerOverrideModal*>();
        ASSERT_NE(approval, nullptr);
        // The reason goes in before the digits, because no confirm button follows: the dialog
        // closes by itself after the last digit. The text "regular" is what the audit records and
        // tickets are later expected to carry.
        approval->findChild<QPlainTextEdit*>(QStringLiteral("reasonField"))->setPlainText(QStringLiteral("regular"));
        for (const QChar digit : QStringLiteral("111111")) {
            // The keys are named after their digit, so this clicks "key1" six times.
            QTest::mouseClick(approval->findChild<QPushButton*>(QStringLiteral("key") + digit), Qt::LeftButton);
        }
        // Waits until the dialog no longer exists, not merely until it is hidden. A flow that asks
        // for a second approval would otherwise find the old dialog.
        ASSERT_TRUE(test::waitUntil([this] { return m_window.findChild<ManagerOverrideModal*>() == nullptr; }));
        drain();
    }
    // Exists and is visible: a dialog that has been closed but not yet deleted does not count as
    // open.
    bool approvalOpen()
    {
        auto* approval = m_window.findChild<ManagerOverrideModal*>();
        return approval != nullptr && approval->isVisible();
    }
    void cancelApproval()
    {
        auto* approval = m_window.findChild<ManagerOverrideModal*>();
        ASSERT_NE(approval, nullptr);
        click(approval->findChild<QPushButton*>(QStringLiteral("cancelButton")));
    }
    // Answers at once, without waiting, and gives an empty string for a hidden bar. For a message
    // that follows printing or database work, use awaitSnackBar() or a wait around this.
    QString snackBar()
    {
        auto* bar = find<QLabel>(QStringLiteral("snackBar"));
        return bar && bar->isVisible() ? bar->text() : QString();
    }

    // The tile of the cart's line at `index`. The panel draws its tiles again on every change it watches
    // (a table seated, a tab saved) and shows them once control returns: waits for the shown one.
    CartLineTile* tile(qsizetype index)
    {
        // The tile is looked up by the line's id and not by its place on screen, so `index` means
        // the position in the cart. It has to be within the cart's lines.
        const QString id = state().lines.at(index).lineId;
        CartLineTile* shown = nullptr;
        test::waitUntil(
            [&] {
                for (auto* tile : m_window.findChildren<CartLineTile*>()) {
                    if (tile->lineId() == id && tile->isVisible()) {
                        shown = tile;
                        return true;
                    }
                }
                return false;
            },
            5'000);
        // Null when no tile appeared within five seconds. The helpers that use the tile directly
        // check for that.
        return shown;
    }
    void lineButton(qsizetype index, const char* name)
    {
        click(find<QToolButton>(QString::fromLatin1(name), tile(index)));
    }
    void lineAction(qsizetype index, LineAction action)
    {
        CartLineTile* line = tile(index);
        ASSERT_NE(line, nullptr);
        // Emits the tile's signal directly, so the menu that offers the action is not opened or
        // tested here.
        emit line->actionChosen(line->lineId(), action);
        test::settle();
    }
    // A drag across most of the tile from its end edge towards its start.
    void swipe(qsizetype index)
    {
        CartLineTile* line = tile(index);
        ASSERT_NE(line, nullptr);
        const int y = line->height() / 2;
        const bool rtl = line->layoutDirection() == Qt::RightToLeft;
        // The start edge changes sides with the layout direction. On a tile 460 wide the drag runs
        // from 456 to 4 left to right, and from 4 to 456 right to left. The 4 pixels keep both
        // ends on the tile.
        const QPoint from(rtl ? 4 : line->width() - 4, y);
        const QPoint to(rtl ? line->width() - 4 : 4, y);
        QTest::mousePress(line, Qt::LeftButton, {}, from);
        // One single move covers the whole distance, so the drag is over the threshold with its
        // first event.
        QTest::mouseMove(line, to);
        QTest::mouseRelease(line, Qt::LeftButton, {}, to);
        test::settle();
    }

    // The audit entries queued so far, oldest first.
    std::vector<nlohmann::ordered_json> audits()
    {
        std::vector<nlohmann::ordered_json> entries;
        // Every queued payload wraps its record in "entry", which is taken off here. The ordered
        // JSON type keeps the keys as they were written, so a test can compare a dump() text
        // exactly.
        for (const nlohmann::ordered_json& payload : queuedPayloads(QStringLiteral("audit.log"))) {
            entries.push_back(payload["entry"]);
        }
        return entries;
    }
    // Waits for a snack bar newer than the last one this answered, and answers its text.
    QString awaitSnackBar()
    {
        const auto fresh = [this] {
            auto* bar = find<QLabel>(QStringLiteral("snackBar"));
            // A new message is recognised by its label being another object, not by its text, so
            // the same sentence twice in a row is still two messages. `m_heard` is a QPointer and
            // turns null when its label is deleted, so a dead label is not compared with.
            return bar != nullptr && bar->isVisible() && bar != m_heard;
        };
        if (!test::waitUntil(fresh)) {
            // On a timeout the answer is empty, and the caller's comparison then fails and shows
            // what was expected.
            return {};
        }
        m_heard = find<QLabel>(QStringLiteral("snackBar"));
        return m_heard->text();
    }
    bool snackBarIsRed()
    {
        // Needs a snack bar to exist, so it belongs right after a successful awaitSnackBar().
        return find<QLabel>(QStringLiteral("snackBar"))->property("tone") == QStringLiteral("error");
    }
    void dismissSnackBar()
    {
        if (auto* bar = find<QLabel>(QStringLiteral("snackBar"))) {
            // Hiding is enough for snackBar() to answer nothing. A later empty answer then proves
            // that no new message came.
            bar->hide();
        }
    }

    // Takes the time from the test's clock, the same one that the expected timestamps are compared
    // with.
    void openShift() { ASSERT_TRUE(test::openLocalShift(container(), m_cloud->clock().nowMs())); }

    // The branch's one printer: a kitchen printer on this machine's `port`.
    void useKitchenPrinter(int port)
    {
        test::usePrinters(container(), {test::loopbackPrinter(QStringLiteral("k"), QStringLiteral("Kitchen"),
                                                              PrinterRole::Kitchen, port)});
    }
    // A dine-in order at T4 with one of each of `products`, sent through the panel with an open shift and
    // `kitchen` as the branch's kitchen printer.
    void fireDineIn(test::FakePrinter& kitchen, std::initializer_list<ProductRow> products)
    {
        // Call it after open() and with a printer that has no jobs yet, because it waits for the
        // first job. The shift, the printer and the table have to be in place before the button is
        // clicked: without a shift nothing is sent, and without a table the panel opens the table
        // picker.
        openShift();
        useKitchenPrinter(kitchen.port());
        storeTable(QStringLiteral("t4"), QStringLiteral("T4"));
        for (const ProductRow& p : products) {
            cart().addProduct(p);
        }
        cart().assignTable(QStringLiteral("t4"));
        test::settle();
        click(button("sendToKitchenButton"));
        ASSERT_EQ(awaitSnackBar(), QStringLiteral("Sent to kitchen"));
        // The products share one printer, so one job is waited for however many there are. Tests
        // read their starting count of jobs after this.
        ASSERT_TRUE(kitchen.waitForJobs(1));
        // Callers dereference the order's id without a check of their own.
        ASSERT_TRUE(state().fireOrderId);
        // Clears the message of the firing, so the next one a test sees belongs to its own step.
        dismissSnackBar();
    }

    // The database refuses to queue `operation` until mendQueue().
    void breakQueue(const char* operation)
    {
        // The trigger fails inserts of this one operation and leaves the rest of the queue
        // working. Its name is fixed, so a second call before mendQueue() would fail on the
        // existing trigger.
        const std::string trigger = std::string(
                                        "CREATE TRIGGER broken_queue BEFORE INSERT ON sync_queue WHEN "
                                        "NEW.operation = '") +
                                    operation + "' BEGIN SELECT RAISE(ABORT, 'queue unavailable'); END";
        test::await(db().run([trigger](Sql& sql) { sql.execute(trigger); }));
    }
    void mendQueue()
    {
        // Fails when no trigger is there, so it pairs with one breakQueue(). After that the
        // entries of the operation can be queued again.
        test::await(db().run([](Sql& sql) { sql.execute("DROP TRIGGER broken_queue"); }));
    }
    // The payloads queued for `operation` so far, oldest first.
    std::vector<nlohmann::ordered_json> queuedPayloads(const QString& operation)
    {
        const auto read = [operation](Sql& sql) {
            // The rowid gives the order of queuing, which the callers rely on when they take the
            // last entry as the newest.
            return sql.select<SyncQueueRow>(R"(WHERE "operation" = ? ORDER BY rowid)", operation);
        };
        std::vector<nlohmann::ordered_json> payloads;
        for (const SyncQueueRow& row : test::await(db().run(read))) {
            payloads.push_back(nlohmann::ordered_json::parse(row.payload.toStdString()));
        }
        return payloads;
    }
    double stockOf(const char* productId)
    {
        // Dereferenced without a check: the id has to be one of the three products from SetUp().
        return test::await(db().run(&ProductsDao::findById, QString::fromLatin1(productId)))->stockQty;
    }

    void storeTable(const QString& id, const QString& label, const QString& status = QStringLiteral("free"))
    {
        TableRow table;
        table.id = id;
        table.tenantId = QStringLiteral("t1");
        table.branchId = QStringLiteral("br1");
        table.label = label;
        table.status = status;
        test::await(db().run(&TablesDao::upsert, table));
    }
    // Writes the row directly, past the hold button. That allows a cart text which cannot be
    // parsed and a creation time of the test's choice, which decides the place in the list.
    void storeHeld(const QString& id, const QString& label, const QString& cartJson, std::int64_t createdAtMs)
    {
        HeldCartRow row{.id = id,
                        .tenantId = QStringLiteral("t1"),
                        .branchId = QStringLiteral("br1"),
                        .cashierId = QStringLiteral("u_cashier"),
                        .label = label,
                        .cartJson = cartJson,
                        .status = HeldCartStatus::held,
                        .createdAtUtcMs = createdAtMs};
        test::await(db().run(&HeldCartsDao::insert, row));
    }
    bool waitForHeld(std::size_t count)
    {
        auto& held = container().read(heldCartsProvider);
        // The list has no data until its first load, so that is tested before its size. Waiting
        // for a count of 0 therefore means loaded and empty.
        return test::waitUntil([&held, count] { return held.value().data && held.value().data->size() == count; });
    }

    test::ScreenWindow m_window;
    Navigator* m_navigator = nullptr;
    int m_charges = 0;
    QPointer<QLabel> m_heard;  // the last snack bar awaitSnackBar() answered
};

// Watches the panel's void request as a signal and does not follow it to an approval. The unsent
// half of the test then shows that the same gestures change the cart directly and leave the
// counter alone.
TEST_F(CartPanelTest, SentLinesGoToTheVoidOnceUnsentOnesChange)
{
    CartPanel* cartPanel = open();
    int voids = 0;
    QObject::connect(cartPanel, &CartPanel::sentLineVoidRequested, [&voids](const QString&) { ++voids; });
    cart().addProduct(kTea);
    cart().updateQtyByLineId(state().lines.at(0).lineId, 3);
    // Marks the 3 units as sent in the cart alone: no order is fired and nothing prints. The
    // quantity has to be raised first, or just one unit would count as sent.
    cart().markAllSent();
    test::settle();
    EXPECT_EQ(find<QLabel>(QStringLiteral("sentBadgeText"), tile(0))->text(), QStringLiteral("Sent"));

    // A line of 3 with 3 sent: minus, a swipe and a lower quantity each ask for the void, once.
    const std::function<void()> voidWays[] = {
        [&] { lineButton(0, "qtyMinus"); },
        [&] { swipe(0); },
        [&] {
            lineButton(0, "qtyValue");
            typeAndConfirm(QStringLiteral("2"));
        },
    };
    for (const auto& way : voidWays) {
        const int before = voids;
        way();
        EXPECT_EQ(voids, before + 1);
        // The request by itself changes nothing. The quantity stays 3, which also gives the next
        // way the same starting point.
        EXPECT_EQ(state().lines.at(0).quantity, 3);
    }
    // A higher quantity is applied: 3 of 5 sent.
    lineButton(0, "qtyValue");
    typeAndConfirm(QStringLiteral("5"));
    EXPECT_EQ(state().lines.at(0).quantity, 5);
    // Raising the line above its 3 sent units adds 2 unsent ones, so no void is needed and the
    // badge shows sent over total.
    EXPECT_EQ(find<QLabel>(QStringLiteral("sentBadgeText"), tile(0))->text(), QStringLiteral("3/5"));
    EXPECT_EQ(voids, 3);

    // Unsent lines: the quantity dialog, minus and the swipe change or remove them.
    cart().clearCart();
    cart().addProduct(kCake);
    cart().addProduct(kWater);
    test::settle();
    // The cases build on each other: an empty text and 10000 leave the 1 in place, 4 is accepted,
    // and "abc" then leaves the 4.
    const struct {
        const char* typed;
        std::int64_t quantity;
    } quantities[] = {{"", 1}, {"10000", 1}, {"4", 4}, {"abc", 4}};
    for (const auto& q : quantities) {
        SCOPED_TRACE(q.typed);
        lineButton(0, "qtyValue");
        typeAndConfirm(QString::fromLatin1(q.typed));
        EXPECT_EQ(state().lines.at(0).quantity, q.quantity);
    }
    lineButton(0, "qtyMinus");
    EXPECT_EQ(state().lines.at(0).quantity, 3);
    lineButton(0, "qtyPlus");
    EXPECT_EQ(state().lines.at(0).quantity, 4);
    lineButton(0, "qtyValue");
    typeAndConfirm(QStringLiteral("0"));
    ASSERT_EQ(state().lines.size(), 1);
    // Typing 0 took the cake's line out, so the water has moved up to index 0 and the swipe below
    // acts on it.
    EXPECT_EQ(state().lines.at(0).productId, QStringLiteral("water"));
    swipe(0);
    EXPECT_TRUE(state().lines.isEmpty());
    EXPECT_EQ(snackBar(), QStringLiteral("Water removed"));
    EXPECT_TRUE(find<QLabel>(QStringLiteral("cartEmpty"))->isVisible());
    EXPECT_EQ(voids, 3);

    // Minus on a line of 1 removes it without a word.
    cart().addProduct(kTea);
    test::settle();
    // Hides "Water removed" from the step before. Without this the check for silence at the end
    // would see the old text.
    find<QLabel>(QStringLiteral("snackBar"))->hide();
    lineButton(0, "qtyMinus");
    EXPECT_TRUE(state().lines.isEmpty());
    EXPECT_EQ(snackBar(), QString());
}

TEST_F(CartPanelTest, KitchenNotesAndSubtitles)
{
    open();
    cart().addProduct(kTea);
    test::settle();
    EXPECT_EQ(find<QLabel>(QStringLiteral("lineSubtitle"), tile(0))->text(), QStringLiteral("19.90 EGP"));
    lineAction(0, LineAction::note);
    EXPECT_EQ(dialogTitle(), QStringLiteral("Kitchen note"));
    typeAndConfirm(QStringLiteral("  no sugar "));
    // Spaces around the note are cut before it is stored, and the subtitle shows the trimmed text
    // after the price.
    EXPECT_EQ(state().lines.at(0).notes, QStringLiteral("no sugar"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("lineSubtitle"), tile(0))->text(), QStringLiteral("19.90 EGP  ·  no sugar"));
    // Cancel keeps the note; a note of spaces removes it.
    lineAction(0, LineAction::note);
    pressInDialog("refuseButton");
    EXPECT_EQ(state().lines.at(0).notes, QStringLiteral("no sugar"));
    lineAction(0, LineAction::note);
    typeAndConfirm(QStringLiteral("   "));
    // A note of spaces is trimmed to nothing and stored as no note, not as an empty one.
    EXPECT_FALSE(state().lines.at(0).notes);
}

// After a partial payment the button asks what the payment sheet asks: the rest still due.
TEST_F(CartPanelTest, WholeDayChargeAsksWhatIsStillDueAfterAPartialPayment)
{
    open();
    CartLine cake;
    cake.lineId = QStringLiteral("due-cake");
    cake.productId = kCake.id;
    cake.nameEn = kCake.nameEn;
    cake.nameAr = kCake.nameAr;
    cake.quantity = 1;
    // The cart is put together by hand in the state that a fired order has: its unit counts as
    // sent and the order's id is set. No kitchen is involved.
    cake.sentQty = 1;
    cake.unitPricePiastres = kCake.pricePiastres;
    CartState fired;
    fired.lines = {cake};
    fired.fireOrderId = QStringLiteral("partly-paid");
    const PaymentInput fifty{
        .method = QStringLiteral("cash"), .amountPiastres = 5'000, .providerRef = std::nullopt, .cashLike = true};
    // The payment is stored under the order's id before the cart with that id is loaded, so the
    // panel has something to find when the order appears.
    test::await(container()
                    .read(ordersRepositoryProvider)
                    .createPartialPayment(5'000, QStringLiteral("partly-paid"), {fifty},
                                          container().read(posSessionProvider).value(), QStringLiteral("s1"),
                                          std::nullopt));
    test::loadCart(container(), fired);
    QPushButton* charge = button("chargeButton");
    // 100.00 plus 14 % tax is 114.00, and 50.00 already paid leaves 64.00. The paid amount reaches
    // the button with a delay, so the text is waited for.
    EXPECT_TRUE(test::waitUntil([charge] { return charge->text() == QStringLiteral("Charge 64.00 EGP"); }))
        << charge->text().toStdString() << " for a total of 114.00 with 50.00 paid";
}

TEST_F(CartPanelTest, ChargeFollowsTheActorAndTheCart)
{
    // Cash or card alone is enough to show the button, and without either it is hidden.
    const struct {
        QStringList permissions;
        bool shown;
    } actors[] = {
        {{}, false},
        {{QStringLiteral("pos.payment.cash")}, true},
        {{QStringLiteral("pos.payment.card")}, true},
    };
    for (const auto& a : actors) {
        SCOPED_TRACE(a.permissions.join(QLatin1Char(',')).toStdString());
        open(a.permissions);
        EXPECT_EQ(button("chargeButton")->isVisible(), a.shown);
        // Closed before the next pass opens a new window content, so button() cannot find the
        // button of the previous actor.
        m_window.closeScreens();
        test::settle();
    }

    open();
    QPushButton* charge = button("chargeButton");
    // Disabled because the cart is empty, even though this actor may charge.
    EXPECT_FALSE(charge->isEnabled());
    EXPECT_EQ(charge->text(), QStringLiteral("Charge 0.00 EGP"));
    // Dine-in, the one order type where "Print bill" and "Send to kitchen" have their row.
    EXPECT_TRUE(find(QStringLiteral("kitchenRow"))->isVisible());

    // A dine-in cart without a table picks one first; backing out charges nothing.
    storeTable(QStringLiteral("t4"), QStringLiteral("T4"));
    storeTable(QStringLiteral("t5"), QStringLiteral("T5"), QStringLiteral("occupied"));
    cart().addProduct(kCake);
    test::settle();
    EXPECT_EQ(charge->text(), QStringLiteral("Charge 114.00 EGP"));  // the fixed VAT of a branch without tax settings
    click(charge);
    // The picker is a page pushed on the navigator, not a dialog, so it is looked for at the top
    // of the navigator.
    auto* picker = qobject_cast<TablesScreen*>(m_navigator->top());
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->pickMode());
    picker->goBack();
    test::settle();
    EXPECT_EQ(m_charges, 0);
    EXPECT_FALSE(state().tableId);

    // A busy table is refused and the page stays; a free one is taken and the charge goes on.
    click(charge);
    // The table buttons appear after the tables have been read, so the first one is waited for
    // before anything is clicked.
    ASSERT_TRUE(test::waitUntil([this] { return find<QPushButton>(QStringLiteral("table_t4")) != nullptr; }));
    click(button("table_t5"));
    EXPECT_EQ(snackBar(), QStringLiteral("That table is busy — pick a free one."));
    EXPECT_NE(qobject_cast<TablesScreen*>(m_navigator->top()), nullptr);
    click(button("table_t4"));
    // One click on Charge was enough: choosing the table resumes the waiting charge. The earlier
    // attempt that was backed out of has not added to the count.
    EXPECT_EQ(m_charges, 1);
    EXPECT_EQ(state().tableId, QStringLiteral("t4"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("bannerText"))->text(), QStringLiteral("Dine-in · Table T4"));

    // Takeaway: no kitchen row, and the charge goes straight on. Hold, Recall and Charge keep their places.
    const auto placeOf = [this](const char* name) { return button(name)->mapTo(&m_window, QPoint(0, 0)); };
    const QList<QPoint> before{placeOf("holdButton"), placeOf("recallButton"), placeOf("chargeButton")};
    click(button("type_takeaway"));
    EXPECT_FALSE(find(QStringLiteral("kitchenRow"))->isVisible());
    EXPECT_EQ((QList<QPoint>{placeOf("holdButton"), placeOf("recallButton"), placeOf("chargeButton")}), before);
    EXPECT_EQ(find<QLabel>(QStringLiteral("bannerText"))->text(), QStringLiteral("Takeaway"));
    click(charge);
    // Takeaway needs no table, so this click went through without a picker.
    EXPECT_EQ(m_charges, 2);
}

TEST_F(CartPanelTest, OrderTypeChannelAndDeliveryDetails)
{
    // Written before the panel opens. The list is then reloaded and waited for, because the
    // channel field further down needs it.
    m_cloud->put(QStringLiteral("tenants/t1/config/channels/items/web"), {{QStringLiteral("name"), Value("Web")}});
    open();
    auto& channels = container().read(channelsProvider);
    channels.reload();
    ASSERT_TRUE(test::waitUntil([&channels] { return channels.value().isReady(); }));
    cart().addProduct(kCake);
    test::settle();

    // Dine-in without a table asks for one at once; backing out leaves it asking.
    click(button("type_takeaway"));
    // The cart starts as dine-in, so the type has to change to takeaway first. Only then is this
    // click a change of type, and the change is what asks for a table.
    click(button("type_dine_in"));
    ASSERT_NE(qobject_cast<TablesScreen*>(m_navigator->top()), nullptr);
    m_navigator->top()->goBack();
    test::settle();
    EXPECT_EQ(state().orderType, OrderType::dineIn);
    EXPECT_EQ(find<QLabel>(QStringLiteral("bannerText"))->text(), QStringLiteral("Dine-in · pick a table"));

    // Delivery of our own: the details go to the cart on every change, the fee typed before the name.
    click(button("type_delivery"));
    EXPECT_TRUE(find(QStringLiteral("channelSelector"))->isVisible());
    // setText() emits textChanged but not textEdited. No focus change or Enter follows, so the
    // cart has to pick the value up from the change itself.
    find<QLineEdit>(QStringLiteral("deliveryFee"))->setText(QStringLiteral("20"));
    find<QLineEdit>(QStringLiteral("deliveryName"))->setText(QStringLiteral(" Mona "));
    EXPECT_EQ(state().deliveryFeePiastres, 2000);
    EXPECT_EQ(state().customerName, QStringLiteral("Mona"));
    // A comma is read as a group sign and not as a decimal point: "12,50" becomes 1250 pounds,
    // which is 125000 piastres. Negative, unreadable and infinite input all count as no fee.
    const struct {
        const char* fee;
        Piastres piastres;
    } fees[] = {{" 15.5 ", 1550}, {"12,50", 125000}, {"0", 0}, {"-3", 0}, {"abc", 0}, {"", 0}, {"inf", 0}};
    for (const auto& f : fees) {
        SCOPED_TRACE(f.fee);
        find<QLineEdit>(QStringLiteral("deliveryFee"))->setText(QString::fromLatin1(f.fee));
        EXPECT_EQ(state().deliveryFeePiastres, f.piastres);
    }
    // This fee of 1500 piastres stays on the order and is part of the total checked further down.
    find<QLineEdit>(QStringLiteral("deliveryFee"))->setText(QStringLiteral("15"));

    // A channel shows its order number field instead; takeaway then drops the channel and its number,
    // and keeps the fee and the name in the total.
    auto* choice = find<QComboBox>(QStringLiteral("channelChoice"));
    // The first entry is the branch's own delivery, the second is the channel stored above.
    ASSERT_EQ(choice->count(), 2);
    choice->setCurrentIndex(1);
    // A QComboBox emits activated() for a choice by the user and not for setCurrentIndex(), so the
    // signal is sent by hand after the index is set.
    emit choice->activated(1);
    ASSERT_TRUE(test::waitUntil([this] { return state().channelId == QStringLiteral("web"); }));
    test::settle();
    auto* reference = find<QLineEdit>(QStringLiteral("channelRef"));
    EXPECT_TRUE(reference->isVisible());
    EXPECT_EQ(reference->placeholderText(), QStringLiteral("Web order #"));
    reference->setText(QStringLiteral("4471"));
    EXPECT_EQ(state().channelRef, QStringLiteral("4471"));
    click(button("type_takeaway"));
    // The channel leaves the cart with a delay, so its absence is waited for before the number and
    // the fields are checked.
    ASSERT_TRUE(test::waitUntil([this] { return !state().channelId; }));
    test::settle();
    EXPECT_FALSE(state().channelRef);
    EXPECT_FALSE(find(QStringLiteral("channelSelector"))->isVisible());
    // The delivery fields are gone from the widget tree, while the channel selector is merely
    // hidden. That is why one is compared with null and the other is asked whether it is visible.
    EXPECT_EQ(find(QStringLiteral("deliveryFields")), nullptr);
    EXPECT_EQ(state().deliveryFeePiastres, 1500);
    EXPECT_EQ(state().totalPiastres(), 12900);  // 100.00, its fixed VAT, and the fee untaxed
    EXPECT_EQ(button("chargeButton")->text(), QStringLiteral("Charge 129.00 EGP"));

    // An order already sent to the kitchen keeps its type.
    cart().setFireOrderId(QStringLiteral("o1"));
    click(button("type_delivery"));
    EXPECT_EQ(state().orderType, OrderType::takeaway);
    // The click would have checked the delivery button. After the refusal the marked button has to
    // match the cart's type again.
    EXPECT_TRUE(button("type_takeaway")->isChecked());
    EXPECT_EQ(snackBar(), QStringLiteral("Order already sent to kitchen — start a new order to change its type."));
}

TEST_F(CartPanelTest, NewOrderAsksOnlyWhenTheCartHasLines)
{
    open();
    click(button("newOrderButton"));
    // An empty cart has nothing to lose, so no question is asked.
    EXPECT_EQ(dialog(), nullptr);
    cart().addProduct(kTea);
    test::settle();
    click(button("newOrderButton"));
    EXPECT_EQ(dialogTitle(), QStringLiteral("New order"));
    pressInDialog("refuseButton");
    EXPECT_EQ(state().lines.size(), 1);
    click(button("newOrderButton"));
    pressInDialog("confirmButton");
    EXPECT_TRUE(state().lines.isEmpty());
}

// Runs one cart through the cases one after another, so the amount expected after a refused step
// is the one left by the last accepted step. The cashier's limit is 10 %, and the audit count
// shows when a manager was involved.
TEST_F(CartPanelTest, OrderDiscountsWithinAndAboveTheLimit)
{
    m_cloud->put(QStringLiteral("tenants/t1/config/discounts/items/five"), {{QStringLiteral("name"), Value("Five")},
                                                                            {QStringLiteral("kind"), Value("percent")},
                                                                            {QStringLiteral("value"), Value(5)},
                                                                            {QStringLiteral("active"), Value(true)}});
    open();
    cart().addProduct(kCake);  // 100.00 EGP
    test::settle();
    click(button("discountHeader"));
    click(button("percentMode"));
    // One pointer for the whole test. That works because the section is not built anew when the
    // cart changes, which the last two checks confirm.
    auto* value = find<QLineEdit>(QStringLiteral("discountValue"));

    // Within the limit: applied at once, nothing recorded.
    value->setText(QStringLiteral("10"));
    click(button("applyDiscount"));
    // 10 % of 10000 piastres. Exactly at the limit still counts as within it.
    EXPECT_EQ(state().orderDiscountPiastres, 1000);
    EXPECT_EQ(find<QLabel>(QStringLiteral("discountAmount"))->text(), QStringLiteral("− 10.00 EGP"));
    EXPECT_TRUE(audits().empty());
    // Negative or unreadable: nothing at all.
    for (const char* typed : {"-5", "abc", "nan"}) {
        value->setText(QString::fromLatin1(typed));
        click(button("applyDiscount"));
        EXPECT_EQ(state().orderDiscountPiastres, 1000) << typed;
        EXPECT_FALSE(approvalOpen()) << typed;
    }

    // Above it: a manager approves, the record comes before the change; Cancel keeps the earlier one.
    value->setText(QStringLiteral("11"));
    click(button("applyDiscount"));
    EXPECT_EQ(snackBar(), QStringLiteral("Manager approval needed for 11% discount."));
    ASSERT_TRUE(approvalOpen());
    EXPECT_EQ(dialogTitle(), QStringLiteral("Discount over limit"));
    cancelApproval();
    EXPECT_EQ(state().orderDiscountPiastres, 1000);
    EXPECT_TRUE(audits().empty());
    // The field still holds 11 after the cancelled approval, so the same request can simply be
    // made again.
    click(button("applyDiscount"));
    approve();
    EXPECT_EQ(state().orderDiscountPiastres, 1100);
    ASSERT_EQ(audits().size(), 1u);
    const nlohmann::ordered_json entry = audits().front();
    EXPECT_EQ(entry["action"], "discount.apply");
    EXPECT_EQ(entry["targetType"], "cart");
    // An order discount belongs to no single line, so there is no target id. An item discount
    // names its line here.
    EXPECT_EQ(entry["targetId"], nullptr);
    EXPECT_EQ(entry["actorUserId"], "u_cashier");
    EXPECT_EQ(entry["overrideByUserId"], "u_mgr");
    // Compares the text of the payload, so the order of the keys is checked along with the values.
    // 11 % of 10000 is 1100.
    EXPECT_EQ(entry["payload"].dump(), R"({"reason":"regular","percent":11,"amount_piastres":1100,"scope":"order"})");

    // 3.50 of 30.00 is 12 %: approval again.
    cart().clearCart();
    cart().addProduct(panelProduct("bun", "Bun", 3000));
    test::settle();
    click(button("amountMode"));
    // An amount is measured against the percent limit too: 350 of 3000 is 11.67 %, which is above
    // 10.
    value->setText(QStringLiteral("3.50"));
    click(button("applyDiscount"));
    EXPECT_TRUE(approvalOpen());
    cancelApproval();
    // Emptying the cart dropped the earlier 1100, and the cancelled approval added nothing.
    EXPECT_EQ(state().orderDiscountPiastres, 0);

    // A predefined 5 % of 9.99 is 0.49, which counts as 5 %; its name is kept.
    cart().clearCart();
    cart().addProduct(kWater);
    auto& discounts = container().read(predefinedDiscountsProvider);
    discounts.reload();
    ASSERT_TRUE(test::waitUntil([&discounts] { return discounts.value().isReady(); }));
    test::settle();
    auto* predefined = find<QComboBox>(QStringLiteral("predefinedDiscounts"));
    ASSERT_TRUE(predefined->isVisible());
    EXPECT_EQ(predefined->itemText(0), QStringLiteral("Five · 5%"));
    // A predefined discount applies on choice, without the apply button. 5 % of 999 is 49.95 and
    // 49 are taken off.
    emit predefined->activated(0);
    test::settle();
    EXPECT_FALSE(approvalOpen());
    EXPECT_EQ(state().orderDiscountPiastres, 49);
    EXPECT_EQ(state().orderDiscountName, QStringLiteral("Five"));

    // Typing 0 removes the discount and its name.
    value->setText(QStringLiteral("0"));
    click(button("applyDiscount"));
    EXPECT_EQ(state().orderDiscountPiastres, 0);
    EXPECT_FALSE(state().orderDiscountName);
    EXPECT_FALSE(find<QLabel>(QStringLiteral("discountAmount"))->isVisible());

    // A cart of free lines takes no discount of either kind.
    cart().setLineUnitPrice(state().lines.at(0).lineId, 0);
    value->setText(QStringLiteral("5"));
    click(button("applyDiscount"));
    emit predefined->activated(0);
    test::settle();
    EXPECT_EQ(state().orderDiscountPiastres, 0);
    // The section kept its mode and text through every change.
    EXPECT_TRUE(find(QStringLiteral("discountValue"))->isVisible());
    EXPECT_EQ(value->text(), QStringLiteral("5"));
}

TEST_F(CartPanelTest, ItemDiscountsAskTheRightApprovalsOnce)
{
    // Three teas cost 5970 piastres: 10 % is 597, 20 % is 1194, and 25 % is 1492.5, expected as
    // 1493. An approval given up front because the key is missing also covers a percent above the
    // limit, so 25 still needs just one.
    const struct {
        const char* name;
        QStringList permissions;
        const char* percent;
        int approvals;
        Piastres amount;  // of 3 x 19.90
        bool recorded;
    } cases[] = {
        {"with the key, at the limit", {QStringLiteral("pos.order.discount.item")}, "10", 0, 597, false},
        {"with the key, above the limit", {QStringLiteral("pos.order.discount.item")}, "20", 1, 1194, true},
        {"without the key: one approval first", {}, "25", 1, 1493, true},
        {"a percent above 100 does nothing", {QStringLiteral("pos.order.discount.item")}, "101", 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.permissions);
        // The cart outlives the closed window, so the line of the previous case has to go first.
        cart().clearCart();
        cart().addProduct(kTea);
        cart().updateQtyByLineId(state().lines.at(0).lineId, 3);
        test::settle();
        // The queue keeps the records of earlier cases, so the check below is on the growth.
        const std::size_t before = audits().size();
        int approvals = 0;
        lineAction(0, LineAction::discount);
        // The approval can come at two points: before the percent is asked when the permission is
        // missing, and after it when the percent is above the limit. Both are counted, and the sum
        // has to match the case.
        if (approvalOpen()) {
            ++approvals;
            approve();
        }
        EXPECT_EQ(dialogTitle(), QStringLiteral("Apply item discount"));
        typeAndConfirm(QString::fromLatin1(c.percent));
        if (approvalOpen()) {
            ++approvals;
            EXPECT_EQ(dialogTitle(), QStringLiteral("Item discount over limit"));
            approve();
        }
        EXPECT_EQ(approvals, c.approvals);
        EXPECT_EQ(state().lines.at(0).itemDiscountPiastres, c.amount);
        const std::vector<nlohmann::ordered_json> entries = audits();
        ASSERT_EQ(entries.size(), before + (c.recorded ? 1 : 0));
        if (c.recorded) {
            // The target type is "cart_line" here, where an order discount has "cart".
            EXPECT_EQ(entries.back()["targetType"], "cart_line");
            EXPECT_EQ(entries.back()["targetId"], state().lines.at(0).lineId.toStdString());
            EXPECT_EQ(entries.back()["payload"]["scope"], "item");
            EXPECT_EQ(entries.back()["payload"]["amount_piastres"], c.amount);
        }
        m_window.closeScreens();
        test::settle();
    }
}

TEST_F(CartPanelTest, CustomPricesAlwaysApprovedAndRecorded)
{
    open();
    cart().addProduct(panelProduct("fries", "Fries", 1250));
    test::settle();
    // Kept apart from the cart's state, because a later step removes the line by this id while its
    // dialog is open.
    const QString lineId = state().lines.at(0).lineId;

    // Cancelled approval, then unreadable or negative prices: nothing changes, nothing is recorded.
    lineAction(0, LineAction::priceOverride);
    ASSERT_TRUE(approvalOpen());
    cancelApproval();
    // After a refused approval the price is not asked for at all.
    EXPECT_EQ(dialog(), nullptr);
    for (const char* typed : {"-1", "", "nan"}) {
        lineAction(0, LineAction::priceOverride);
        approve();
        // The field starts with the current price. It reads 12.50 in every pass, which shows that
        // the entry before it left no trace.
        EXPECT_EQ(find<QLineEdit>(QStringLiteral("dialogField"), dialog())->text(), QStringLiteral("12.50")) << typed;
        typeAndConfirm(QString::fromLatin1(typed));
        EXPECT_EQ(state().lines.at(0).unitPricePiastres, 1250) << typed;
    }
    // The three approvals were granted, yet nothing was recorded. A record is made for a usable
    // new price, not for the approval alone.
    EXPECT_TRUE(audits().empty());

    // 0 makes the line free.
    lineAction(0, LineAction::priceOverride);
    approve();
    typeAndConfirm(QStringLiteral("0"));
    EXPECT_EQ(state().lines.at(0).unitPricePiastres, 0);
    ASSERT_EQ(audits().size(), 1u);
    EXPECT_EQ(audits().front()["action"], "price.override");
    EXPECT_EQ(audits().front()["payload"].dump(),
              R"({"reason":"regular","old_unit_price_piastres":1250,"new_unit_price_piastres":0})");

    // A line that leaves the cart while the dialog is open: nothing recorded, nothing changed.
    lineAction(0, LineAction::priceOverride);
    approve();
    // The line goes while the price dialog waits for input. The flow has to look the line up again
    // after the dialog, and it stops before the record when the line is gone.
    cart().removeLine(lineId);
    typeAndConfirm(QStringLiteral("9"));
    EXPECT_EQ(audits().size(), 1u);
    EXPECT_TRUE(state().lines.isEmpty());

    // When the record cannot be written, the price stays.
    cart().addProduct(kTea);
    test::settle();
    // With the whole table gone the record cannot be queued. This cannot be taken back and
    // audits() reads the same table, so it has to be the last step of the test.
    const auto dropQueue = [](Sql& sql) { sql.execute("DROP TABLE sync_queue"); };
    test::await(db().run(dropQueue));
    lineAction(0, LineAction::priceOverride);
    approve();
    typeAndConfirm(QStringLiteral("5"));
    // The record is written before the price changes, so a failed record leaves the old price in
    // place.
    EXPECT_EQ(state().lines.at(0).unitPricePiastres, 1990);
}

TEST_F(CartPanelTest, HoldAndRecall)
{
    open();
    EXPECT_FALSE(button("holdButton")->isEnabled());
    EXPECT_FALSE(button("recallButton")->isEnabled());
    EXPECT_EQ(button("recallButton")->text(), QStringLiteral("↺ Recall (0)"));

    cart().addProduct(kTea);
    // The type is moved away from dine-in on purpose. After the hold the new cart is dine-in
    // again, which shows that it was reset and not just emptied of its lines.
    cart().setOrderType(OrderType::takeaway);
    test::settle();
    click(button("holdButton"));
    typeAndConfirm(QStringLiteral("   "));
    // A label of spaces is no label: nothing is held and the cart keeps its line.
    EXPECT_EQ(state().lines.size(), 1);
    click(button("holdButton"));
    typeAndConfirm(QStringLiteral(" T4 "));
    EXPECT_TRUE(state().lines.isEmpty());
    EXPECT_EQ(state().orderType, OrderType::dineIn);
    ASSERT_TRUE(waitForHeld(1));
    EXPECT_EQ(container().read(heldCartsProvider).value().data->front().label, QStringLiteral("T4"));

    // A hold whose cart emptied while the label was typed fails and says so; the cart stays empty.
    cart().addProduct(kTea);
    test::settle();
    click(button("holdButton"));
    // The cart is emptied between opening the label dialog and confirming it, so the flow finds
    // nothing to hold when it resumes.
    cart().clearCart();
    typeAndConfirm(QStringLiteral("Later"));
    EXPECT_EQ(snackBar(), QStringLiteral("Something went wrong. Please try again."));

    // A table tab and a damaged row join the list, newest first.
    const std::int64_t now = m_cloud->clock().nowMs();
    CartState tab = CartState::empty;
    tab.lines = state().lines;
    // The creation times are set a minute to either side of now. With the row held above, the
    // expected order is T9, T4, Broken.
    storeHeld(tableTabId(QStringLiteral("t9")), QStringLiteral("T9"), QString::fromStdString(tab.toJson().dump()),
              now + 60'000);
    storeHeld(QStringLiteral("broken"), QStringLiteral("Broken"), QStringLiteral("{not json"), now - 60'000);
    ASSERT_TRUE(waitForHeld(3));
    test::settle();
    EXPECT_EQ(button("recallButton")->text(), QStringLiteral("↺ Recall (3)"));
    click(button("recallButton"));
    QList<QPushButton*> tiles = dialog()->findChildren<QPushButton*>(QStringLiteral("heldTile"));
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_EQ(tiles.at(0)->findChild<QLabel*>(QStringLiteral("heldLabel"))->text(), QStringLiteral("T9"));
    EXPECT_EQ(tiles.at(1)->findChild<QLabel*>(QStringLiteral("heldLabel"))->text(), QStringLiteral("T4"));
    EXPECT_TRUE(tiles.at(1)
                    ->findChild<QLabel*>(QStringLiteral("heldSubtitle"))
                    ->text()
                    .startsWith(QStringLiteral("1 items · ")));
    // The damaged row is listed with no items and a total of 0.00 instead of hiding or breaking
    // the list, so it can still be discarded.
    EXPECT_TRUE(tiles.at(2)
                    ->findChild<QLabel*>(QStringLiteral("heldSubtitle"))
                    ->text()
                    .startsWith(QStringLiteral("0 items · ")));
    EXPECT_EQ(tiles.at(2)->findChild<QLabel*>(QStringLiteral("heldTotal"))->text(), QStringLiteral("0.00 EGP"));

    // Discarding asks, and the dialog stays open with one row fewer.
    click(tiles.at(2)->findChild<QToolButton*>(QStringLiteral("heldDiscard")));
    EXPECT_EQ(dialogTitle(), QStringLiteral("Discard"));
    pressInDialog("confirmButton");
    ASSERT_TRUE(waitForHeld(2));
    test::settle();
    EXPECT_EQ(dialog()->findChildren<QPushButton*>(QStringLiteral("heldTile")).size(), 2);
    EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("recallTitle"))->text(), QStringLiteral("Recall (2)"));

    // Recalling over a cart with lines asks first; Cancel keeps the cart and the row.
    cart().addProduct(kCake);
    test::settle();
    // Fetched again, because the dialog draws its rows anew after a change and the earlier
    // pointers may be gone.
    tiles = dialog()->findChildren<QPushButton*>(QStringLiteral("heldTile"));
    // The second row is T4, the held tea. T9 is newer and comes first.
    click(tiles.at(1));
    EXPECT_EQ(dialogTitle(), QStringLiteral("New order"));
    pressInDialog("refuseButton");
    EXPECT_EQ(state().lines.at(0).productId, QStringLiteral("cake"));
    EXPECT_EQ(container().read(heldCartsProvider).value().data->size(), 2u);
    // The refused question also closed the recall dialog, so it is opened again for the second
    // try.
    click(button("recallButton"));
    click(dialog()->findChildren<QPushButton*>(QStringLiteral("heldTile")).at(1));
    pressInDialog("confirmButton");
    // Recalling takes the row out of the list, so T9 alone is left.
    ASSERT_TRUE(waitForHeld(1));
    EXPECT_EQ(state().lines.at(0).productId, QStringLiteral("tea"));

    // Discarding the last row leaves the open dialog saying so.
    click(button("recallButton"));
    click(dialog()->findChild<QToolButton*>(QStringLiteral("heldDiscard")));
    pressInDialog("confirmButton");
    ASSERT_TRUE(waitForHeld(0));
    test::settle();
    // The dialog has to stay open without rows and not close together with the last one.
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("noHeldOrders"))->text(), QStringLiteral("No held orders."));
    EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("recallTitle"))->text(), QStringLiteral("Recall (0)"));
}

// Takes the same bill along two routes: a receipt printer when there is one, and otherwise the
// order's document in the cloud, where the cashier's till can pick it up. The second needs a fired
// order, so the first attempt, with neither, ends in an error.
TEST_F(CartPanelTest, PrintBillPrintsOrHandsTheBillToTheCashierTill)
{
    open();
    test::FakePrinter receiptPrinter;
    auto& printers = container().read(printerSettingsProvider);
    ASSERT_TRUE(test::waitUntil([&printers] { return !printers.value().isLoading(); }));
    storeTable(QStringLiteral("t4"), QStringLiteral("T4"));
    cart().addProduct(kCake);
    // Assigning puts the table on the cart but does not seat it. The table stays free until seat()
    // is called further down.
    cart().assignTable(QStringLiteral("t4"));
    test::settle();
    EXPECT_FALSE(button("callCaptainButton")->isVisible());  // not sent to the kitchen yet

    // No printer and no fired order: nothing written anywhere.
    click(button("printBillButton"));
    ASSERT_TRUE(test::waitUntil([this] { return !snackBar().isEmpty(); }));
    EXPECT_EQ(snackBar(), QStringLiteral("Something went wrong. Please try again."));

    // A working printer: the bill prints; the free table stays free and the tab is saved.
    PrinterDevice device;
    device.id = QStringLiteral("r");
    device.name = QStringLiteral("Receipt");
    device.role = PrinterRole::Receipt;
    device.host = receiptPrinter.host();
    device.port = receiptPrinter.port();
    device.paperWidthChars = 48;
    test::await(printers.save({PrinterSettings::kDefaultBridgeBaseUrl, {device}}));
    click(button("printBillButton"));
    ASSERT_TRUE(receiptPrinter.waitForJobs(1));
    ASSERT_TRUE(test::waitUntil([this] { return snackBar() == QStringLiteral("Bill sent to printer."); }));
    EXPECT_EQ(test::await(db().run(&TablesDao::findById, QStringLiteral("t4")))->status, QStringLiteral("free"));
    // The one held row is the table's tab, saved along with the printed bill.
    ASSERT_TRUE(waitForHeld(1));

    // The printer gone and the order fired: the bill request lands in the order's document, with exactly its
    // keys, and the occupied table asks for the bill.
    test::await(printers.save({PrinterSettings::kDefaultBridgeBaseUrl, {}}));
    test::await(container().read(tablesRepositoryProvider).seat(QStringLiteral("t4"), QStringLiteral("o1")));
    // The document starts with its status alone, so the other five keys in the list below can come
    // only from the bill request.
    m_cloud->put(QStringLiteral("tenants/t1/orders/o1"), {{QStringLiteral("status"), Value("sent_to_kitchen")}});
    cart().setFireOrderId(QStringLiteral("o1"));
    test::settle();
    EXPECT_TRUE(button("callCaptainButton")->isVisible());
    click(button("printBillButton"));
    ASSERT_TRUE(test::waitUntil([this] { return snackBar() == QStringLiteral("Bill sent to the cashier printer"); }));
    const cloud::DocumentSnapshot order = m_cloud->get(QStringLiteral("tenants/t1/orders/o1"));
    QStringList keys;
    for (const auto& [key, value] : order.data) {
        keys << key;
    }
    // The document's data is kept sorted by key, so the expected names are in that order, with
    // capital letters before small ones.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("billPrintRequested"), QStringLiteral("billPrinted"),
                                 QStringLiteral("billRequest"), QStringLiteral("billRequestedAt"),
                                 QStringLiteral("branchId"), QStringLiteral("status")}));
    EXPECT_EQ(order.data.at(QStringLiteral("billPrintRequested")).boolValue(), true);
    EXPECT_EQ(order.data.at(QStringLiteral("billPrinted")).boolValue(), false);
    // Equal to the millisecond because the test's own clock stands behind both sides.
    EXPECT_EQ(order.data.at(QStringLiteral("billRequestedAt")).intValue(), m_cloud->clock().nowMs());
    EXPECT_EQ(order.data.at(QStringLiteral("branchId")).stringValue(), QStringLiteral("br1"));
    // The bill is read back into receipt content, which shows that what was written can be printed
    // from.
    const ReceiptContent relayed = receiptContentFromCloud(*order.data.at(QStringLiteral("billRequest")).mapValue());
    EXPECT_EQ(relayed.orderTypeLabel, QStringLiteral("صالة · طاولة T4"));  // the tenant's language: Arabic
    EXPECT_EQ(relayed.totals.totalPiastres, state().totalPiastres());
    EXPECT_EQ(test::await(db().run(&TablesDao::findById, QStringLiteral("t4")))->status,
              QStringLiteral("bill_requested"));

    // "Call captain" calls a waiter to the table of the fired order.
    click(button("callCaptainButton"));
    ASSERT_TRUE(test::waitUntil([this] { return snackBar() == QStringLiteral("Captain called"); }));
    const QList<cloud::DocumentSnapshot> calls = test::await(m_cloud->store().query(
        {cloud::tenantDocument(QStringLiteral("t1")).collection(QStringLiteral("captain_calls")), {}, std::nullopt}));
    // Has to hold before front() is used below.
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.front().id().size(), 26);  // a ULID
    EXPECT_EQ(calls.front().data.at(QStringLiteral("status")).stringValue(), QStringLiteral("open"));
    EXPECT_EQ(calls.front().data.at(QStringLiteral("tableLabel")).stringValue(), QStringLiteral("T4"));
    EXPECT_EQ(calls.front().data.at(QStringLiteral("orderId")).stringValue(), QStringLiteral("o1"));
    EXPECT_EQ(calls.front().data.at(QStringLiteral("branchId")).stringValue(), QStringLiteral("br1"));
    EXPECT_EQ(calls.front().data.at(QStringLiteral("createdAt")).intValue(), m_cloud->clock().nowMs());
}

// Follows one cart through the answers of the kitchen in turn: no table, no shift, a dead printer,
// a resend, a failed record and a double tap. The steps depend on each other, because what was
// sent in one decides what the next has to send.
TEST_F(CartPanelTest, SendToKitchenTellsWhatTheKitchenGot)
{
    open();
    test::FakePrinter kitchen;
    storeTable(QStringLiteral("t4"), QStringLiteral("T4"));
    cart().addProduct(kCake);
    test::settle();
    QPushButton* send = button("sendToKitchenButton");
    ASSERT_TRUE(send->isVisible());
    EXPECT_EQ(send->text(), QStringLiteral("➤ Send to kitchen"));

    // A dine-in cart without a table picks one first; backing out sends nothing.
    click(send);
    auto* picker = qobject_cast<TablesScreen*>(m_navigator->top());
    ASSERT_NE(picker, nullptr);
    picker->goBack();
    test::settle();
    EXPECT_EQ(snackBar(), QString());
    // Backing out of the picker must not leave the button disabled as if it were still sending.
    EXPECT_TRUE(send->isEnabled());

    // Picked, and sent without an open shift: nothing goes, on red.
    click(send);
    ASSERT_TRUE(test::waitUntil([this] { return find<QPushButton>(QStringLiteral("table_t4")) != nullptr; }));
    click(button("table_t4"));
    EXPECT_EQ(awaitSnackBar(), QStringLiteral("Open a shift before sending to the kitchen."));
    EXPECT_TRUE(snackBarIsRed());
    // The table that was picked stays on the cart although the sending was refused, so the next
    // try does not ask for it again.
    EXPECT_EQ(state().tableId, QStringLiteral("t4"));
    EXPECT_FALSE(state().fireOrderId);

    // A kitchen printer that does not answer: the order still goes and the lines count as sent.
    openShift();
    // Nothing listens on this port, so the printer cannot be reached.
    useKitchenPrinter(test::closedLoopbackPort());
    click(send);
    EXPECT_EQ(awaitSnackBar(),
              QStringLiteral("Sent to the kitchen display, but a printer didn't respond — reprint if needed."));
    EXPECT_FALSE(snackBarIsRed());
    EXPECT_TRUE(state().fireOrderId);
    EXPECT_EQ(state().lines.at(0).sentQty, 1);
    // The arrow on the button changes once everything in the cart is sent, and from then on a
    // click asks first.
    EXPECT_EQ(send->text(), QStringLiteral("↻ Send to kitchen"));

    // Everything sent: asked first; Cancel sends nothing, "Send again" prints the whole cart again.
    useKitchenPrinter(kitchen.port());
    dismissSnackBar();
    click(send);
    EXPECT_EQ(dialogTitle(), QStringLiteral("Resend to kitchen?"));
    pressInDialog("refuseButton");
    EXPECT_EQ(snackBar(), QString());
    // The fake printer has been configured but has received nothing, so the one job further down
    // can only be the resend.
    EXPECT_TRUE(kitchen.jobs().isEmpty());
    click(send);
    pressInDialog("confirmButton");
    EXPECT_EQ(awaitSnackBar(), QStringLiteral("Sent to kitchen"));
    ASSERT_TRUE(kitchen.waitForJobs(1)) << "the reprint";

    // Recording the order fails: the cashier is told, and the new line stays to be sent again.
    cart().addProduct(kWater);
    breakQueue("order.commit");
    click(send);
    EXPECT_EQ(awaitSnackBar(), QStringLiteral("Something went wrong. Please try again."));
    // The water keeps a sent quantity of 0, so the next click treats it as new and does not ask
    // about a resend.
    EXPECT_EQ(state().lines.at(1).sentQty, 0);
    EXPECT_TRUE(send->isEnabled());

    // A double tap sends once: the button is disabled while it sends.
    mendQueue();
    const int printed = static_cast<int>(kitchen.jobs().size());
    // Clicked directly and not through click(), which would run the event loop and could let the
    // first sending finish before the second tap.
    send->click();
    EXPECT_FALSE(send->isEnabled());
    send->click();
    EXPECT_EQ(awaitSnackBar(), QStringLiteral("Sent to kitchen"));
    ASSERT_TRUE(kitchen.waitForJobs(printed + 1));
    test::settle();
    // Counted again after the loop has run, so a second ticket that came a little later would be
    // seen.
    EXPECT_EQ(kitchen.jobs().size(), printed + 1);
    EXPECT_EQ(snackBar(), QStringLiteral("Sent to kitchen"));
    EXPECT_EQ(state().lines.at(1).sentQty, 1);
}

// One fired cake is taken to a different point of the void in each case, and each time it has to
// leave no trace in the audit records, the stock, the voided lines or the printer.
TEST_F(CartPanelTest, AVoidThatStopsRecordsNothing)
{
    open();
    test::FakePrinter kitchen;
    fireDineIn(kitchen, {kCake});
    const int printed = static_cast<int>(kitchen.jobs().size());
    const auto tapOutside = [this] {
        // The point lies in the corner of the modal's own area, outside the dialog's content,
        // which is where a tap dismisses it.
        QTest::mouseClick(Modal::of(dialog()), Qt::LeftButton, {}, QPoint(4, 4));
        test::settle();
    };
    // The cases share one order. The first four keep the line for the case after them, and the
    // fifth empties the cart, so it has to stay last.
    const struct {
        const char* what;
        std::function<void()> stop;
        const char* said;  // nullptr: nothing
        bool lineStays;
    } cases[] = {
        {"approval cancelled", [this] { cancelApproval(); }, nullptr, true},
        {"disposition cancelled",
         [this] {
             approve();
             pressInDialog("refuseButton");
         },
         nullptr, true},
        {"disposition tapped away",
         [&] {
             approve();
             tapOutside();
         },
         nullptr, true},
        {"audit record refused",
         [this] {
             breakQueue("audit.log");
             approve();
             pressInDialog("wasteButton");
             // The refused write has to be over before the queue is mended, or the record could
             // still get through.
             drain();
             mendQueue();
         },
         "Something went wrong. Please try again.", true},
        {"line gone while the dialogs were open",
         [this] {
             approve();
             // The cart is emptied after the approval and before the choice, so the flow has to
             // notice the missing line when it resumes.
             cart().clearCart();
             pressInDialog("wasteButton");
             drain();
         },
         nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dismissSnackBar();
        swipe(0);
        ASSERT_TRUE(approvalOpen());
        c.stop();
        drain();
        EXPECT_EQ(dialog(), nullptr);
        EXPECT_EQ(snackBar(), c.said ? QString::fromUtf8(c.said) : QString());
        EXPECT_TRUE(audits().empty());
        EXPECT_EQ(state().lines.size(), c.lineStays ? 1 : 0);
        EXPECT_TRUE(state().voidedLines.isEmpty());
        EXPECT_EQ(stockOf("cake"), 10);
        EXPECT_EQ(kitchen.jobs().size(), printed) << "no VOID ticket";
    }
}

// Voids the two lines of an order one after the other. The first void leaves the order and its
// table open, and the second, with nothing left on the order, closes both.
TEST_F(CartPanelTest, VoidingSentLinesRecordsPrintsAndEndsTheOrderWithItsLastLine)
{
    open();
    test::FakePrinter kitchen;
    fireDineIn(kitchen, {kCake, kTea});
    // Copied now, because the cart loses its order id when the last line goes and the order is
    // still looked up after that.
    const QString orderId = *state().fireOrderId;
    const QString cakeLine = state().lines.at(0).lineId;
    lineButton(0, "qtyPlus");
    lineButton(0, "qtyPlus");  // 3 cakes, 1 sent
    int printed = static_cast<int>(kitchen.jobs().size());

    // Waste: the whole line, sent and unsent units, leaves the cart and the stock; the order and its table
    // stay for the other line.
    swipe(0);
    approve();
    EXPECT_EQ(dialogTitle(), QStringLiteral("Inventory"));
    pressInDialog("wasteButton");
    EXPECT_EQ(awaitSnackBar(), QStringLiteral("Item voided"));
    ASSERT_EQ(audits().size(), 1U);
    const nlohmann::ordered_json waste = audits().back();
    EXPECT_EQ(waste["action"], "order.item.void");
    EXPECT_EQ(waste["targetType"], "cart_line");
    EXPECT_EQ(waste["targetId"], cakeLine.toStdString());
    EXPECT_EQ(waste["actorUserId"], "u_cashier");
    EXPECT_EQ(waste["overrideByUserId"], "u_mgr");
    EXPECT_EQ(waste["payload"].dump(),
              R"({"reason":"regular","quantity":3,"productId":"cake","name":"Cake","disposition":"waste"})");
    // The counter moves up with each expected ticket, so the final check can tell that no further
    // one was printed.
    ASSERT_TRUE(kitchen.waitForJobs(++printed));
    const QString ticket = kitchen.lastJob().plainText();
    EXPECT_TRUE(ticket.contains(QStringLiteral("*** VOID ***")) && ticket.contains(QStringLiteral("3 x Cake")) &&
                ticket.contains(QStringLiteral("regular")))
        << ticket.toStdString();
    // 10 less the whole line of 3, though just one of them had been sent.
    EXPECT_EQ(stockOf("cake"), 7);
    EXPECT_EQ(queuedPayloads("stock.movement").size(), 1U);
    ASSERT_EQ(state().lines.size(), 1);
    ASSERT_EQ(state().voidedLines.size(), 1);
    EXPECT_EQ(state().voidedLines.at(0).quantity, 3);
    EXPECT_EQ(test::await(db().run(&OrdersDao::findById, orderId))->status, OrderStatus::sentToKitchen);
    EXPECT_EQ(test::await(db().run(&TablesDao::findById, QStringLiteral("t4")))->status, QStringLiteral("occupied"));
    // The tea is still on the order, so its status is not touched.
    EXPECT_TRUE(queuedPayloads("order.update").empty());

    // Minus and a swipe at once start one void. Returned to stock, the last line ends the order: voided
    // with the approver and the reason, its table free, its tab gone, the cart empty.
    dismissSnackBar();
    lineButton(0, "qtyMinus");
    // Clicks and test mouse events go straight to the widget, so the approval dialog on top does
    // not stop the second request. What holds it back has to be the flow itself.
    swipe(0);
    EXPECT_EQ(m_window.findChildren<ManagerOverrideModal*>().size(), 1);
    approve();
    pressInDialog("returnButton");
    EXPECT_EQ(awaitSnackBar(), QStringLiteral("Item voided"));
    ASSERT_EQ(audits().size(), 2U);
    EXPECT_EQ(audits().back()["payload"]["disposition"], "return");
    EXPECT_EQ(audits().back()["payload"]["quantity"], 1);
    ASSERT_TRUE(kitchen.waitForJobs(++printed));
    EXPECT_TRUE(kitchen.lastJob().plainText().contains(QStringLiteral("1 x Tea")));
    // Still the single movement of the wasted cakes.
    EXPECT_EQ(queuedPayloads("stock.movement").size(), 1U) << "nothing booked for a return";
    EXPECT_EQ(stockOf("tea"), 10);
    EXPECT_EQ(test::await(db().run(&OrdersDao::findById, orderId))->status, OrderStatus::voided);
    const std::vector<nlohmann::ordered_json> updates = queuedPayloads("order.update");
    ASSERT_EQ(updates.size(), 1U);
    EXPECT_EQ(updates[0]["patch"]["status"], "voided");
    EXPECT_EQ(updates[0]["patch"]["voidedByUserId"], "u_mgr");
    EXPECT_EQ(updates[0]["patch"]["voidReason"], "regular");
    EXPECT_EQ(test::await(db().run(&TablesDao::findById, QStringLiteral("t4")))->status, QStringLiteral("free"));
    // The tab's id is derived from the table, so its absence means that the table opens without
    // the old order.
    EXPECT_FALSE(test::await(db().run(&HeldCartsDao::findById, tableTabId(QStringLiteral("t4")))));
    EXPECT_TRUE(state().lines.isEmpty());
    EXPECT_FALSE(state().tableId);
    test::settle();
    EXPECT_EQ(kitchen.jobs().size(), printed) << "one VOID ticket for the two requests";
}

// "−" takes one unit, never the line: an unsent unit at once, a sent one through its approved void, which
// records, prints and books that one unit while the line keeps the others.
TEST_F(CartPanelTest, MinusTakesOneUnitAndASentUnitOnlyThroughItsVoid)
{
    open();
    test::FakePrinter kitchen;
    fireDineIn(kitchen, {kCake});
    const QString cakeLine = state().lines.at(0).lineId;
    cart().updateQtyByLineId(cakeLine, 3);
    // Raises the sent count to 3 without printing, so the count of jobs taken below is still that
    // of the firing.
    cart().markAllSent();
    test::settle();
    const int printed = static_cast<int>(kitchen.jobs().size());

    lineButton(0, "qtyMinus");
    approve();
    pressInDialog("wasteButton");
    EXPECT_EQ(awaitSnackBar(), QStringLiteral("Item voided"));
    ASSERT_EQ(state().lines.size(), 1);
    EXPECT_EQ(state().lines.at(0).quantity, 2);
    // Both numbers drop by one. If just the quantity fell, the line would claim more sent units
    // than it has.
    EXPECT_EQ(state().lines.at(0).sentQty, 2);
    ASSERT_EQ(state().voidedLines.size(), 1);
    // The voided list holds the one unit that was taken, as a line of its own beside the remaining
    // 2.
    EXPECT_EQ(state().voidedLines.at(0).quantity, 1);
    ASSERT_EQ(audits().size(), 1U);
    EXPECT_EQ(audits().back()["payload"]["quantity"], 1);
    ASSERT_TRUE(kitchen.waitForJobs(printed + 1));
    EXPECT_TRUE(kitchen.lastJob().plainText().contains(QStringLiteral("1 x Cake")))
        << kitchen.lastJob().plainText().toStdString();
    EXPECT_EQ(stockOf("cake"), 9);

    // With an unsent unit on the line, "−" takes that one and asks nothing.
    dismissSnackBar();
    lineButton(0, "qtyPlus");
    // The plus made it 3 with 2 sent, so this minus removes the unsent unit and the line is fully
    // sent again.
    lineButton(0, "qtyMinus");
    EXPECT_FALSE(approvalOpen());
    EXPECT_EQ(state().lines.at(0).quantity, 2);
    EXPECT_EQ(state().lines.at(0).sentQty, 2);
    EXPECT_EQ(audits().size(), 1U);
}

// A drag on a line goes one way once it has gone CartLineTile::kDragSlop pixels: across, the line's swipe;
// up or down, the list, which follows the finger, and no line leaves. The events reach the line as a
// finger's would (the pressed line gets every move) and nothing waits on a timer to decide.
TEST_F(CartPanelTest, ADragOnALineSwipesAcrossAndScrollsTheListUpAndDown)
{
    open();
    // A low window, so that the 14 lines are taller than the list and there is something to
    // scroll.
    m_window.resize(480, 600);
    for (int i = 0; i < 14; ++i) {
        cart().addConfigured(kTea, {});
    }
    test::settle();
    auto* list = find<QScrollArea>(QStringLiteral("cartLines"));
    ASSERT_NE(list, nullptr);
    QScrollBar* bar = list->verticalScrollBar();
    // The largest drag moves the list by 100 pixels, so the range has to leave room beyond that.
    ASSERT_GT(bar->maximum(), 150);
    struct Case {
        const char* what;
        const char* language;
        QPointF step;  // each of the moves, of 16 ms
        int moves;
        int scrolledBy;  // how far the list follows the finger
        bool swipes;
    };
    // The expected scroll is the vertical step times the moves: 25 moves of 4 up are 100, and 10
    // moves of 4 down are 40 back. The wobble adds up to 9 pixels each way and has to stay without
    // effect.
    const Case cases[] = {
        {"up: the list follows", "en", {0, -4}, 25, 100, false},
        {"down from further on: the list follows back", "en", {0, 4}, 10, -40, false},
        {"up on a slant", "en", {1.5, -4}, 20, 80, false},
        {"a wobble within the slop does nothing", "en", {1, -1}, 9, 0, false},
        {"across towards the start: a swipe", "en", {-8, 1}, 40, 0, true},
        {"across towards the start under right to left", "ar", {8, -1}, 40, 0, true},
    };
    // The time goes on across the cases and does not start again, since a scroller works out
    // speeds from the timestamps and needs them to increase.
    quint64 clock = 1'000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        container().read(localeProvider).setLocale(QString::fromLatin1(c.language));
        test::settle();
        // A drag downwards scrolls back, so it starts at 100 and has room to end at 60.
        const int startAt = c.scrolledBy < 0 ? 100 : 0;
        bar->setValue(startAt);
        const qsizetype lines = state().lines.size();
        CartLineTile* line = tile(2);
        ASSERT_NE(line, nullptr);
        // The finger is kept in global coordinates, because the tile moves with the list while it
        // is dragged. The position within the tile is worked out anew for each event.
        QPointF finger = line->mapToGlobal(QPointF(line->width() * 0.6, line->height() / 2.0));
        const auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
            QMouseEvent event(type, line->mapFromGlobal(finger), finger, Qt::LeftButton, held, Qt::NoModifier);
            event.setTimestamp(clock += 16);
            QApplication::sendEvent(line, &event);
        };
        send(QEvent::MouseButtonPress, Qt::LeftButton);
        for (int i = 0; i < c.moves; ++i) {
            finger += c.step;
            send(QEvent::MouseMove, Qt::LeftButton);
        }
        // Before the finger lifts, so no flick carries the list on.
        EXPECT_TRUE(test::waitUntil([&] { return std::abs(bar->value() - (startAt + c.scrolledBy)) <= 2; }, 2'000))
            << "the list at " << bar->value();
        send(QEvent::MouseButtonRelease, Qt::NoButton);
        test::settle();
        // The lines are unsent, so a swipe takes one out without asking. Each later case starts
        // from the count that is left.
        EXPECT_EQ(state().lines.size(), c.swipes ? lines - 1 : lines);
        // Ends any movement that goes on after the release, so it cannot change the position that
        // the next case sets.
        QScroller::scroller(list->viewport())->stop();
    }
}

// Lets the last step of a void fail: the line is recorded and gone, but the order cannot be
// closed. The table, its tab and the cart's link to the order have to stay, so that the open order
// can still be reached.
TEST_F(CartPanelTest, TheTableStaysWhenItsOrderCannotBeVoided)
{
    open();
    test::FakePrinter kitchen;
    fireDineIn(kitchen, {kTea});
    const QString orderId = *state().fireOrderId;
    // Just the update of the order is refused, so the audit record, which comes earlier, is still
    // written. Nothing later in the test needs the update, and the trigger stays.
    breakQueue("order.update");
    swipe(0);
    approve();
    pressInDialog("returnButton");
    EXPECT_EQ(awaitSnackBar(), QStringLiteral("Something went wrong. Please try again."));
    EXPECT_EQ(audits().size(), 1U);
    EXPECT_EQ(test::await(db().run(&OrdersDao::findById, orderId))->status, OrderStatus::sentToKitchen);
    EXPECT_EQ(test::await(db().run(&TablesDao::findById, QStringLiteral("t4")))->status, QStringLiteral("occupied"));
    EXPECT_TRUE(test::await(db().run(&HeldCartsDao::findById, tableTabId(QStringLiteral("t4")))));
    EXPECT_TRUE(state().lines.isEmpty());
    EXPECT_EQ(state().fireOrderId, orderId) << "the empty cart keeps its order";
    EXPECT_EQ(state().tableId, QStringLiteral("t4"));
}

// Not a check: with VELBAY_SCREENSHOT_DIR set, writes the panel, the open discount section, the recall
// dialog, the panel of a fired order and the void's disposition question in both languages there.
TEST_F(CartPanelTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("VELBAY_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        // GTEST_SKIP() returns from the test, so nothing below runs without a folder.
        GTEST_SKIP() << "VELBAY_SCREENSHOT_DIR not set";
    }
    m_cloud->put(
        QStringLiteral("tenants/t1/config/branches/items/br1"),
        {{QStringLiteral("taxEnabled"), Value(true)},
         {QStringLiteral("taxes"), Value(Array{Value(Map{{QStringLiteral("nameEn"), Value("VAT")},
                                                         {QStringLiteral("nameAr"), Value("ضريبة القيمة المضافة")},
                                                         {QStringLiteral("percent"), Value(14)}})})}});
    m_cloud->put(QStringLiteral("tenants/t1/promotions/happy"), {{QStringLiteral("name_en"), Value("Happy hour")},
                                                                 {QStringLiteral("name_ar"), Value("ساعة سعيدة")},
                                                                 {QStringLiteral("type"), Value("order_fixed_off")},
                                                                 {QStringLiteral("fixedAmount_piastres"), Value(300)},
                                                                 {QStringLiteral("active"), Value(true)}});
    m_cloud->put(QStringLiteral("tenants/t1/config/discounts/items/staff"),
                 {{QStringLiteral("name"), Value("Staff")},
                  {QStringLiteral("name_ar"), Value("موظفين")},
                  {QStringLiteral("kind"), Value("percent")},
                  {QStringLiteral("value"), Value(20)},
                  {QStringLiteral("active"), Value(true)}});
    m_cloud->put(QStringLiteral("tenants/t1/config/discounts/items/fifty"),
                 {{QStringLiteral("name"), Value("Fifty off")},
                  {QStringLiteral("name_ar"), Value("خصم ٥٠")},
                  {QStringLiteral("kind"), Value("fixed")},
                  {QStringLiteral("value"), Value(5000)},
                  {QStringLiteral("active"), Value(true)}});
    open();
    const auto loaded = [this] {
        return !container().read(activePromotionsProvider).value().isEmpty() &&
               container().read(tenantConfigProvider).value().taxConfigured;
    };
    // The promotion and the tax settings come in by polling, so the wait is given the test's clock
    // and the poll interval.
    ASSERT_TRUE(test::pollUntil(m_cloud->clock(),
                                container().read(cloudSettingsProvider).pollIntervals.configDocument.count(), loaded));
    storeTable(QStringLiteral("t4"), QStringLiteral("T4"));
    cart().addProduct(kTea);
    cart().addProduct(kCake);
    cart().updateQtyByLineId(state().lines.at(1).lineId, 3);
    cart().markAllSent();
    // Raised after the marking, so the picture has one line sent in full and one with 3 of 5.
    cart().updateQtyByLineId(state().lines.at(1).lineId, 5);
    cart().addLineNote(state().lines.at(0).lineId, QStringLiteral("no sugar"));
    cart().assignTable(QStringLiteral("t4"));
    cart().applyOrderDiscount(500, std::nullopt);
    // The held row is a copy of the cart as it stands, so the recall dialog shows a row with real
    // items and a total.
    storeHeld(QStringLiteral("h1"), QStringLiteral("Window seat"), QString::fromStdString(state().toJson().dump()),
              m_cloud->clock().nowMs());
    ASSERT_TRUE(waitForHeld(1));
    ASSERT_TRUE(test::waitUntil([this] {
        return container().read(predefinedDiscountsProvider).value().isReady() &&
               find<QLabel>(QStringLiteral("bannerText"))->text().endsWith(QStringLiteral("T4"));
    }));
    test::settle();

    for (const char* language : {"en", "ar"}) {
        container().read(localeProvider).setLocale(QString::fromLatin1(language));
        test::settle();
        const QString suffix = QStringLiteral("_") + QString::fromLatin1(language) + QStringLiteral(".png");
        m_window.grab().save(QDir(folder).filePath(QStringLiteral("cart_panel") + suffix));
        click(button("discountHeader"));
        find(QStringLiteral("discountSection"))
            ->grab()
            .save(QDir(folder).filePath(QStringLiteral("discount_section") + suffix));
        // A second click on the same header closes the section again, so the next language starts
        // from the same view.
        click(button("discountHeader"));
        click(button("recallButton"));
        m_window.grab().save(QDir(folder).filePath(QStringLiteral("recall_dialog") + suffix));
        click(find<QToolButton>(QStringLiteral("recallClose"), dialog()));
    }

    // A fired dine-in order with every unit sent, then the question of a void.
    cart().updateQtyByLineId(state().lines.at(1).lineId, 3);
    // With the quantity back at the 3 sent units and an order id set, the cart looks fired,
    // although no order was sent.
    cart().setFireOrderId(QStringLiteral("o1"));
    for (const char* language : {"en", "ar"}) {
        container().read(localeProvider).setLocale(QString::fromLatin1(language));
        test::settle();
        const QString suffix = QStringLiteral("_") + QString::fromLatin1(language) + QStringLiteral(".png");
        m_window.grab().save(QDir(folder).filePath(QStringLiteral("cart_panel_sent") + suffix));
        swipe(0);
        approve();
        m_window.grab().save(QDir(folder).filePath(QStringLiteral("void_disposition") + suffix));
        // Backing out keeps the line, so the second language can ask the same question about it.
        pressInDialog("refuseButton");
    }
}

}  // namespace
}  // namespace velbay
