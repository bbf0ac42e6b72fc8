// The blind count offscreen over a real database file, with the real manager approval (PIN 111111 of the
// demo tenant) and the local back end's "applyStocktake" for ingredients: the finish count, blindness,
// the approval, the result screen and its way back, failures that keep the counts, and the screenshots.
#include "features/inventory/ui/stocktake_screen.h"

#include "core/cloud/cloud_await.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/products_dao.h"
#include "features/auth/ui/manager_override_dialog.h"
#include "features/inventory/ui/count_scaffold.h"
#include "features/inventory/ui/inventory_screen.h"
#include "features/inventory/ui/stocktake_result_screen.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/state_page.h"
#include "support/demo_till.h"
#include "support/emulator_container.h"
#include "support/event_loop.h"
#include "support/inventory_till_test.h"
#include "support/local_backend_fixture.h"
#include "support/network_drain.h"
#include "support/screen_window.h"
#include "support/test_container.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace velbay {
namespace {

// The characters of `text` as a right-to-left line draws them, from left to right (formatting marks left out).
QString drawnLeftToRight(const QString& text)
{
    // The text is laid out in one line and each character is then asked where it was drawn, so the
    // result shows visual order, not the order stored in the string. A minus stored first but
    // drawn at the right end would come out last, as in "2.50-".
    QTextLayout layout(text, QApplication::font());
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    // Only one line is created, so it is made wide enough for a whole figure; characters that did
    // not fit would have no glyphs and would be missing from the result.
    layout.createLine().setLineWidth(1000);
    layout.endLayout();
    std::vector<std::pair<qreal, QChar>> drawn;
    for (int i = 0; i < text.size(); ++i) {
        // Direction marks take part in the layout above but are left out here, so callers can
        // compare with a plain string such as "-2.50".
        if (text.at(i).category() == QChar::Other_Format) {
            continue;
        }
        // The layout holds `text` unchanged, so `i` is the same position in both, and a run of
        // length 1 gives the place of this one character. A character that yields no glyph is
        // passed over.
        const QList<QGlyphRun> runs = layout.glyphRuns(i, 1);
        if (!runs.isEmpty() && !runs.first().positions().isEmpty()) {
            drawn.emplace_back(runs.first().positions().first().x(), text.at(i));
        }
    }
    // Up to here the pairs stand in the order of the string; sorting by x turns them into the
    // order a reader sees from left to right.
    std::sort(drawn.begin(), drawn.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QString order;
    for (const auto& [x, character] : drawn) {
        order += character;
    }
    return order;
}

// Drives the count screen through its own widgets. A test starts the till, stores its products,
// opens the screen and waits with listed() before it types, because the helpers below use
// `m_screen` and the listed rows without checking them. The `ingredients` flag chooses the tab
// throughout: false for products, true for ingredients.
class StocktakeScreenTest : public test::InventoryTillTest {
protected:
    // `functionsDown` is handed on to the base fixture; the test of a failing ingredient count
    // sets it. The cashier gets nothing beyond "inventory.read", and the counts are finished
    // through the manager's approval.
    void startTill(bool functionsDown = false, const char* language = "en")
    {
        startCashierTill({QStringLiteral("inventory.read")}, functionsDown, language,
                         {.size = {900, 760}, .languageDirection = true});
    }

    // The inventory home with the count on top of it, as the stocktake bar leaves them.
    void open()
    {
        // The inventory goes under the count so that there is a screen to come back to: after Done
        // exactly this one must be left on the navigator.
        m_navigator->push(new InventoryScreen(container(), watchInventoryProducts(container())));
        m_screen = new StocktakeScreen(container(), watchInventoryProducts(container()));
        m_navigator->push(m_screen);
        test::settle();
    }
    CountScaffold* tab(bool ingredients) const
    {
        return ingredients ? m_screen->ingredientsTab() : m_screen->productsTab();
    }
    // Rows arrive some time after the screen is opened, so this polls until there are at least
    // `atLeast` of them and returns false if they do not come. Callers assert on it, since typing
    // needs the rows.
    bool listed(bool ingredients, int atLeast)
    {
        return test::waitUntil(
            [this, ingredients, atLeast] { return tab(ingredients)->model().rowCount() >= atLeast; });
    }
    // The row is the position in the list as it is filtered now, so it must be looked up again
    // after a search or a reload. An item that is unknown, inactive or hidden by the search gives
    // -1.
    int rowOf(bool ingredients, const char* id) const
    {
        const std::vector<CountItem>& items = tab(ingredients)->model().items();
        for (std::size_t row = 0; row < items.size(); ++row) {
            if (items[row].id == QLatin1String(id)) {
                return static_cast<int>(row);
            }
        }
        return -1;
    }
    // Types `text` into the count field of `id`, through the row's editor as the counter does.
    void typeCount(bool ingredients, const char* id, const QString& text)
    {
        const int row = rowOf(ingredients, id);
        // A failed ASSERT leaves only this helper; the calling test goes on, and its later checks
        // then fail as well.
        ASSERT_GE(row, 0) << id;
        QTableView* list = tab(ingredients)->list();
        const QModelIndex index = tab(ingredients)->model().index(row, CountListModel::countColumn);
        list->setCurrentIndex(index);
        list->edit(index);
        // Once editing has begun, the view returns the open editor as the widget of that index; it
        // is null when the cell did not open.
        auto* field = qobject_cast<QLineEdit*>(list->indexWidget(index));
        ASSERT_NE(field, nullptr);
        // The old text is removed first, so the new count replaces it: "4" typed after "." gives
        // "4", not ".4". Real key presses are used because setText() would go round the filtering
        // of typed characters that the tests check.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        test::settle();
    }
    QPushButton* finish(bool ingredients = false) const { return tab(ingredients)->finishButton(); }
    // Searched for afresh on each call and null while no approval is open, so tests can poll it
    // both for the dialog appearing and for it going away.
    ManagerOverrideModal* approval() const { return m_window.findChild<ManagerOverrideModal*>(); }
    void approve()
    {
        // The dialog does not have to be there as soon as the finish button is clicked, so it is
        // awaited before its fields are used.
        ASSERT_TRUE(test::waitUntil([this] { return approval() != nullptr; }));
        // The reason is filled in before the PIN because nothing is pressed after the sixth digit:
        // the approval goes ahead from there.
        approval()->findChild<QPlainTextEdit*>(QStringLiteral("reasonField"))->setPlainText(QStringLiteral("monthly"));
        for (const QChar digit : QStringLiteral("111111")) {
            approval()->findChild<QPushButton*>(QStringLiteral("key") + digit)->click();
        }
    }
    // Null while another screen is on top, which is what tests wait on after approve().
    // resultCell() uses it unchecked, so that wait has to come first.
    StocktakeResultScreen* result() const { return qobject_cast<StocktakeResultScreen*>(m_navigator->top()); }
    // The columns are name, counted, system and variance, from 0 to 3. The value comes back as
    // text; a colour is read from the model directly instead.
    QString resultCell(int row, int column, int role = Qt::DisplayRole) const
    {
        return result()
            ->findChild<QTableView*>(QStringLiteral("resultTable"))
            ->model()
            ->index(row, column)
            .data(role)
            .toString();
    }
    // Empty when no bar is shown, so a test can wait for a message by waiting for text.
    QString snackBar() const
    {
        auto* bar = m_window.findChild<QLabel*>(QStringLiteral("snackBar"));
        return bar ? bar->text() : QString();
    }

    // Set by open(), or by the test that pushes the screen itself; null before that.
    StocktakeScreen* m_screen = nullptr;
};

TEST_F(StocktakeScreenTest, TheFinishCountsEveryNumberTypedHiddenRowsIncluded)
{
    startTill();
    storeProducts({test::stockedProduct("p_tea", "Tea", "شاي", 123.45),
                   test::stockedProduct("p_cola", "Cola", "كولا", 123.45),
                   test::stockedProduct("p_fries", "Fries", "بطاطس", 123.45)});
    open();
    ASSERT_TRUE(listed(false, 3));
    EXPECT_EQ(finish()->text(), QStringLiteral("Finish stocktake (0)"));
    EXPECT_FALSE(finish()->isEnabled());
    struct Step {
        const char* id;
        const char* typed;
        const char* shown;  // what the field holds: it refuses all but digits and "."
        int entered;
    };
    // The steps build on each other, so their order matters. "." alone is no number (0); "4"
    // replaces it (1); "-2" loses its minus and counts as 2 (2); "1.2.3" stays in the field but is
    // no number (still 2); "1.5" makes it the third count (3).
    const Step steps[] = {
        {"p_tea", ".", ".", 0},           {"p_tea", "4", "4", 1},       {"p_cola", "-2", "2", 2},
        {"p_fries", "1.2.3", "1.2.3", 2}, {"p_fries", "1.5", "1.5", 3},
    };
    for (const Step& step : steps) {
        typeCount(false, step.id, QString::fromLatin1(step.typed));
        EXPECT_EQ(m_screen->productCounts().text(QString::fromLatin1(step.id)), QString::fromLatin1(step.shown));
        EXPECT_EQ(finish()->text(), QStringLiteral("Finish stocktake (%1)").arg(step.entered)) << step.typed;
        // The button follows the number of valid counts, not whether something was typed: after
        // "." the field is not empty, yet the button stays disabled.
        EXPECT_EQ(finish()->isEnabled(), step.entered != 0) << step.typed;
    }
    // A search hides two of the counted rows; they still count.
    tab(false)->search()->setText(QStringLiteral("tea"));
    // Of Tea, Cola and Fries only Tea matches, so the 3 in the button's text must come from the
    // counts kept and not from the rows shown.
    EXPECT_EQ(tab(false)->model().rowCount(), 1);
    EXPECT_EQ(finish()->text(), QStringLiteral("Finish stocktake (3)"));
    // Counts typed on the ingredients tab and back stay where they were.
    m_screen->findChild<QTabWidget*>(QStringLiteral("stocktakeTabs"))->setCurrentIndex(1);
    m_screen->findChild<QTabWidget*>(QStringLiteral("stocktakeTabs"))->setCurrentIndex(0);
    EXPECT_EQ(finish()->text(), QStringLiteral("Finish stocktake (3)"));
    // The shown row follows its product renamed while the search shows it; the counts stay.
    storeProducts({test::stockedProduct("p_tea", "Green tea", "شاي أخضر", 123.45)});
    // The same id is stored under a new name. "Green tea" still matches the search "tea", so the
    // list must hold one row with the new label; the change reaches the list later, hence the
    // wait.
    EXPECT_TRUE(test::waitUntil([this] {
        const std::vector<CountItem>& items = tab(false)->model().items();
        return items.size() == 1 && items[0].label == QStringLiteral("Green tea");
    }));
    EXPECT_EQ(finish()->text(), QStringLiteral("Finish stocktake (3)"));

    // The counter never sees a system quantity.
    for (const QAbstractItemView* view : m_window.findChildren<QAbstractItemView*>()) {
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            for (int column = 0; column < view->model()->columnCount(); ++column) {
                // All three products were stored with a stock of 123.45, a figure that none of the
                // typed counts contains, so finding it in a cell could only mean that a system
                // quantity is shown.
                EXPECT_FALSE(view->model()->index(row, column).data().toString().contains(QStringLiteral("123.45")));
            }
        }
    }
}

TEST_F(StocktakeScreenTest, ATillWhereNobodySoldCountsTheBranchsProductsCopiedFromTheCloud)
{
    // The count opened on its own over an empty products table: it copies the branch's products itself.
    startTill();
    // No products are stored and no inventory screen is pushed first, so the rows can only come
    // through the count screen's own loading.
    m_screen = new StocktakeScreen(container(), watchInventoryProducts(container()));
    m_navigator->push(m_screen);
    ASSERT_TRUE(listed(false, 10));
    QStringList counted;
    for (const CountItem& item : tab(false)->model().items()) {
        counted << item.label;
    }
    // The whole list is compared, so an extra product, a missing one or another order fails too;
    // the wait above only asks for at least ten rows.
    EXPECT_EQ(counted, (QStringList{"Beef burger", "Chicken shawarma", "Chocolate cake", "Cola", "Espresso", "Kunafa",
                                    "Latte", "Mineral water", "Orange juice", "Tea"}));
}

TEST_F(StocktakeScreenTest, ACancelledApprovalKeepsTheCountsAndChangesNothing)
{
    startTill();
    storeProducts({test::stockedProduct("p_tea", "Tea", "شاي", 10)});
    open();
    ASSERT_TRUE(listed(false, 1));
    typeCount(false, "p_tea", QStringLiteral("12"));
    finish()->click();
    ASSERT_TRUE(test::waitUntil([this] { return approval() != nullptr; }));
    approval()->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    // The dialog may go a little after the click. The settle that follows lets pending events run,
    // so that a wrong late write or screen change would be seen by the checks below.
    ASSERT_TRUE(test::waitUntil([this] { return approval() == nullptr; }));
    test::settle();
    EXPECT_EQ(m_navigator->top(), m_screen);
    // 12 was typed, so a stock of 10 shows that the count was not applied.
    EXPECT_EQ(stockOf("p_tea"), 10);
    EXPECT_EQ(m_screen->productCounts().text(QStringLiteral("p_tea")), QStringLiteral("12"));
    EXPECT_EQ(finish()->text(), QStringLiteral("Finish stocktake (1)"));
}

TEST_F(StocktakeScreenTest, AProductCountShowsItsVariancesAndDoneReturnsToTheInventory)
{
    startTill();
    storeProducts({test::stockedProduct("p_tea", "Tea", "شاي", 10), test::stockedProduct("p_cola", "Cola", "كولا", 10),
                   test::stockedProduct("p_fries", "Fries", "بطاطس", 4)});
    open();
    ASSERT_TRUE(listed(false, 3));
    // Typed in another order than the rows are listed, so the result's order below cannot come
    // from the order of typing.
    typeCount(false, "p_tea", QStringLiteral("12"));
    typeCount(false, "p_cola", QStringLiteral("7.5"));
    typeCount(false, "p_fries", QStringLiteral("4"));
    finish()->click();
    approve();
    ASSERT_TRUE(test::waitUntil([this] { return result() != nullptr; }));
    // The stock becomes the counted figure itself: 10 turns into 12 for tea and into 7.5 for cola.
    // Fries match at 4, which leaves two variances for the banner.
    EXPECT_EQ(stockOf("p_tea"), 12);
    EXPECT_EQ(stockOf("p_cola"), 7.5);
    EXPECT_EQ(result()->findChild<QLabel*>(QStringLiteral("resultBannerText"))->text(),
              QStringLiteral("Stocktake done — 2 item(s) with a variance."));
    // In the order the rows were listed (by English name): Cola, Fries, Tea.
    struct Row {
        const char* name;
        const char* counted;
        const char* system;
        const char* variance;
        QColor colour;
    };
    // Variance is counted minus system: 7.5 - 10 = -2.50, 4 - 4 = 0, 12 - 10 = +2. Whole figures
    // are shown without decimals and others with two; zero has no sign and takes the muted colour.
    const Row rows[] = {{"Cola", "7.50", "10", "-2.50", AppTheme::danger},
                        {"Fries", "4", "4", "0", AppTheme::mutedText},
                        {"Tea", "12", "10", "+2", AppTheme::success}};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(resultCell(row, 0), QString::fromLatin1(rows[row].name));
        EXPECT_EQ(resultCell(row, 1), QString::fromLatin1(rows[row].counted));
        EXPECT_EQ(resultCell(row, 2), QString::fromLatin1(rows[row].system));
        EXPECT_EQ(resultCell(row, 3), QString::fromLatin1(rows[row].variance));
        // Read as a QColor from the foreground role, because resultCell() would turn it into text.
        EXPECT_EQ(result()
                      ->findChild<QTableView*>(QStringLiteral("resultTable"))
                      ->model()
                      ->index(row, 3)
                      .data(Qt::ForegroundRole)
                      .value<QColor>(),
                  rows[row].colour)
            << rows[row].name;
    }

    // In Arabic the rows name the products in Arabic, and a signed figure keeps its sign before the digits
    // when drawn right to left ("-2.50", not "2.50-").
    container().read(localeProvider).setLocale(QStringLiteral("ar"));
    // The language changes while the result is open, so the same screen must redraw its names
    // without being built again.
    test::settle();
    const char* arabicNames[] = {"كولا", "بطاطس", "شاي"};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(resultCell(row, 0), QString::fromUtf8(arabicNames[row]));
    }
    // Row 1 is left out because its variance is "0" and has no sign to misplace.
    for (const int row : {0, 2}) {
        EXPECT_EQ(drawnLeftToRight(resultCell(row, 3)), QString::fromLatin1(rows[row].variance)) << rows[row].name;
    }
    result()->findChild<QPushButton*>(QStringLiteral("resultDoneButton"))->click();
    test::settle();
    EXPECT_NE(qobject_cast<InventoryScreen*>(m_navigator->top()), nullptr);
    // Both the result and the count are gone, so going back from the inventory cannot lead into a
    // finished count.
    EXPECT_EQ(m_navigator->screens().size(), 1);
}

TEST_F(StocktakeScreenTest, CountingEverythingRightSaysThereAreNoDiscrepancies)
{
    startTill();
    storeProducts({test::stockedProduct("p_tea", "Tea", "شاي", 10)});
    open();
    ASSERT_TRUE(listed(false, 1));
    typeCount(false, "p_tea", QStringLiteral("10"));
    finish()->click();
    approve();
    ASSERT_TRUE(test::waitUntil([this] { return result() != nullptr; }));
    // With 10 counted against 10 the banner uses its own wording instead of "0 item(s)", and the
    // row is still listed with a variance of 0.
    EXPECT_EQ(result()->findChild<QLabel*>(QStringLiteral("resultBannerText"))->text(),
              QStringLiteral("Stocktake done — no discrepancies."));
    EXPECT_EQ(resultCell(0, 3), QStringLiteral("0"));
}

TEST_F(StocktakeScreenTest, AFailedProductCountSaysSoAndKeepsTheCounts)
{
    startTill();
    storeProducts({test::stockedProduct("p_tea", "Tea", "شاي", 10)});
    open();
    ASSERT_TRUE(listed(false, 1));
    typeCount(false, "p_tea", QStringLiteral("12"));
    // The stock cannot be written: the count fails inside its transaction.
    test::await(db().run([](Sql& sql) {
        // RAISE(ABORT) makes each later UPDATE of the table fail. It is set up after the product
        // is stored, so only the writing of the count runs into it.
        sql.execute("CREATE TRIGGER no_counts BEFORE UPDATE ON products BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }));
    finish()->click();
    approve();
    ASSERT_TRUE(test::waitUntil([this] { return !snackBar().isEmpty(); }));
    EXPECT_EQ(snackBar(), QStringLiteral("Something went wrong. Please try again."));
    EXPECT_EQ(m_navigator->top(), m_screen);
    // The failed count must release its busy state and leave the typed 12 in place, so that the
    // counter can press finish again without retyping.
    EXPECT_FALSE(m_screen->productCounts().busy());
    EXPECT_EQ(m_screen->productCounts().text(QStringLiteral("p_tea")), QStringLiteral("12"));
    EXPECT_TRUE(finish()->isEnabled());
    EXPECT_EQ(stockOf("p_tea"), 10);
}

TEST_F(StocktakeScreenTest, AnIngredientCountSendsOnlyActiveItemsAndShowsTheSystemValues)
{
    startTill();
    open();
    ASSERT_TRUE(listed(true, 4));
    EXPECT_EQ(rowOf(true, "ii_retired"), -1) << "inactive items are not listed";
    const std::vector<CountItem>& items = tab(true)->model().items();
    // Labels must not descend anywhere in the list; the first two result rows below, Coffee beans
    // before Flour, follow the same order.
    EXPECT_TRUE(std::is_sorted(items.cbegin(), items.cend(),
                               [](const CountItem& a, const CountItem& b) { return a.label < b.label; }));
    // The count list puts the unit behind the name, while the result table shows the name alone.
    // If the item were missing, -1 would become a huge index and at() would throw instead of
    // reading outside the vector.
    EXPECT_EQ(items.at(static_cast<std::size_t>(rowOf(true, "ii_coffee_beans"))).label,
              QStringLiteral("Coffee beans  ·  kg"));
    typeCount(true, "ii_coffee_beans", QStringLiteral("4"));
    // A count typed, then hidden by a search, is still sent.
    typeCount(true, "ii_flour", QStringLiteral("2"));
    tab(true)->search()->setText(QStringLiteral("coffee"));
    EXPECT_EQ(tab(true)->model().rowCount(), 1);
    // One row is shown but two counts are entered; Flour, hidden by the search, must also turn up
    // as the second result row.
    EXPECT_EQ(finish(true)->text(), QStringLiteral("Finish stocktake (2)"));
    finish(true)->click();
    approve();
    ASSERT_TRUE(test::waitUntil([this] { return result() != nullptr; }));
    EXPECT_EQ(resultCell(0, 0), QStringLiteral("Coffee beans"));
    EXPECT_EQ(resultCell(0, 2), QStringLiteral("4.50")) << "the back end's system value";
    // 4 counted minus the 4.50 known to the back end. The counter was never shown that 4.50; it
    // appears only in the result.
    EXPECT_EQ(resultCell(0, 3), QStringLiteral("-0.50"));
    EXPECT_EQ(resultCell(1, 0), QStringLiteral("Flour"));
}

TEST_F(StocktakeScreenTest, AnIngredientCountWithoutTheBackEndKeepsTheCounts)
{
    // The ingredients are still listed with the functions down; it is the finish that fails, after
    // the manager has approved.
    startTill(true);
    open();
    ASSERT_TRUE(listed(true, 4));
    typeCount(true, "ii_milk", QStringLiteral("8.5"));
    finish(true)->click();
    approve();
    ASSERT_TRUE(test::waitUntil([this] { return !snackBar().isEmpty(); }));
    EXPECT_EQ(snackBar(), QStringLiteral("Could not save the ingredient count (check connection)."));
    EXPECT_EQ(m_navigator->top(), m_screen);
    EXPECT_FALSE(m_screen->ingredientCounts().busy());
    // The count is kept as the text that was typed, "8.5", and not in the two-decimal form of the
    // result table.
    EXPECT_EQ(m_screen->ingredientCounts().text(QStringLiteral("ii_milk")), QStringLiteral("8.5"));
}

// A count just typed stays the list's current cell, which looks like the others: a light cell with its
// figure in dark ink, not a solid block of the accent colour with white digits.
TEST_F(StocktakeScreenTest, ACountJustEnteredLooksLikeTheOtherCounts)
{
    for (const char* language : {"ar", "en"}) {
        SCOPED_TRACE(language);
        startTill(false, language);
        storeProducts(
            {test::stockedProduct("p_tea", "Tea", "شاي", 10), test::stockedProduct("p_cola", "Cola", "كولا", 10)});
        open();
        ASSERT_TRUE(listed(false, 2));
        typeCount(false, "p_tea", QStringLiteral("12"));
        QTableView* list = tab(false)->list();
        const QModelIndex entered = tab(false)->model().index(rowOf(false, "p_tea"), CountListModel::countColumn);
        // Return ends the editing, so the cell is painted by the list itself and no longer covered
        // by the field.
        QTest::keyClick(list->indexWidget(entered), Qt::Key_Return);
        test::settle();
        ASSERT_EQ(list->indexWidget(entered), nullptr) << "the field closed";
        // Both asserts set the ground for the picture: the editor is closed and the cell is still
        // the current one, so a special look for the current cell would show.
        ASSERT_EQ(list->currentIndex(), entered);
        const QRect cell = list->visualRect(entered);
        // visualRect() gives viewport coordinates, so the viewport is grabbed and not the list,
        // whose header would shift the cell.
        const QImage shown = list->viewport()->grab(cell).toImage();
        // Beside the field's box, and the darkest ink in the cell: its figure.
        EXPECT_GT(QColor(shown.pixel(2, shown.height() / 2)).lightness(), 200);
        // Lightness runs from 0 (black) to 255 (white), so any darker pixel lowers this start
        // value. Dark digits bring it below 100; white digits on a solid block would already fail
        // the check of the cell's edge above.
        int darkest = 255;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                darkest = std::min(darkest, QColor(shown.pixel(x, y)).lightness());
            }
        }
        EXPECT_LT(darkest, 100);
        // The navigator goes before the till because its screens were built on the container.
        // Clearing the pointer leaves nothing pointing at the deleted object before the next
        // language starts a new till.
        delete m_navigator;
        m_navigator = nullptr;
        m_till.reset();
    }
}

TEST_F(StocktakeScreenTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("VELBAY_SCREENSHOT_DIR");
    // An ordinary run skips this test; pictures are written only when a folder is named in the
    // environment.
    if (folder.isEmpty()) {
        GTEST_SKIP() << "VELBAY_SCREENSHOT_DIR not set";
    }
    QDir().mkpath(folder);
    // Settles first so that pending repaints are in the picture. The language becomes part of the
    // file name, as in "stocktake_result_ar.png", so the two passes do not overwrite each other.
    const auto save = [&folder, this](const char* name, const char* language) {
        test::settle();
        m_window.grab().save(
            QDir(folder).filePath(QStringLiteral("%1_%2.png").arg(QLatin1String(name), QLatin1String(language))));
    };
    for (const char* language : {"ar", "en"}) {
        startTill(false, language);
        storeProducts({test::stockedProduct("p_tea", "Tea", "شاي", 10),
                       test::stockedProduct("p_cola", "Cola", "كولا", 10),
                       test::stockedProduct("p_fries", "Fries", "بطاطس", 4)});
        open();
        ASSERT_TRUE(listed(false, 3));
        typeCount(false, "p_tea", QStringLiteral("12"));
        typeCount(false, "p_cola", QStringLiteral("7.5"));
        typeCount(false, "p_fries", QStringLiteral("4"));
        save("stocktake_products", language);
        // The field of the last count is still open and has the focus, so the first picture shows
        // it being edited; Return closes it for the second one.
        QTest::keyClick(tab(false)->list()->focusWidget(), Qt::Key_Return);
        save("stocktake_products_entered", language);
        finish()->click();
        approve();
        ASSERT_TRUE(test::waitUntil([this] { return result() != nullptr; }));
        save("stocktake_result", language);
        // The same order as in the test above: navigator first, then the till, so that each
        // language starts from a fresh one.
        delete m_navigator;
        m_navigator = nullptr;
        m_till.reset();
    }
}

}  // namespace
}  // namespace velbay
