// The order request screens offscreen against the emulator: the list, the new-request dialog and the
// builder, read-only and editable, and what a failed or a good save leaves on screen and in the cloud.
// With VELBAY_SCREENSHOT_DIR set, also writes their pictures in both languages there.
#include "features/supply/ui/order_request_screen.h"

#include "features/supply/ui/new_order_request_dialog.h"
#include "features/supply/ui/order_line_list.h"
#include "features/supply/ui/order_request_builder_screen.h"
#include "features/supply/ui/order_suggestion_controls.h"

#include "features/inventory/quantity_format.h"
#include "features/supply/order_request_form.h"
#include "features/supply/order_requests.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/state_page.h"
#include "support/branch_session.h"
#include "support/emulator_test.h"
#include "support/event_loop.h"
#include "support/screen_window.h"
#include "support/stand_in_screen.h"
#include "support/text_ink.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace velbay {
namespace {

const QStringList kOrderReadOnly{QStringLiteral("inventory.read")};
const QStringList kOrderAdjust{QStringLiteral("inventory.read"), QStringLiteral("inventory.adjust")};

OrderRequestLineModel builderLine(const char* name, double recipe, double actual, double onHand,
                                  ItemSource source = ItemSource::purchase)
{
    OrderRequestLineModel line;
    line.itemId = QStringLiteral("ii_") + QString::fromLatin1(name);
    line.itemName = QString::fromLatin1(name);
    line.unit = QStringLiteral("kg");
    line.source = source;
    line.onHand = onHand;
    line.recipeCons = recipe;
    line.actualCons = actual;
    line.variance = actual - recipe;
    line.accepted = source == ItemSource::purchase;
    return line;
}

OrderRequestModel builderRequest(OrderRequestStatus status)
{
    return {.id = QStringLiteral("or_screen"),
            .tenantId = QStringLiteral("t1"),
            .branchId = QStringLiteral("br1"),
            .createdBy = QStringLiteral("u1"),
            .status = status,
            .bufferPct = 20,
            .suggestionBasis = SuggestionBasis::higher,
            .lines = {builderLine("Milk", 4, 6, 1), builderLine("Bread", 10, 8, 2, ItemSource::manufactured),
                      builderLine("Oil", 3, 3, 5)}};
}

// A request that was sent shows the quantities it asks for; a reopened draft shows today's suggestions,
// except for a line saved with a quantity whose suggestion is nothing now (Oil), which keeps it.
TEST(OrderRequestFormTest, ASentRequestShowsWhatItHoldsAndADraftKeepsTheLinesItAsksFor)
{
    struct Case {
        OrderRequestStatus status;
        bool mayEdit;
        bool suggested;  // whether Milk and Bread show today's suggestions rather than what was saved
    };
    const Case cases[] = {
        {OrderRequestStatus::submitted, true, false},  {OrderRequestStatus::reviewed, false, false},
        {OrderRequestStatus::dispatched, true, false}, {OrderRequestStatus::draft, true, true},
        {OrderRequestStatus::draft, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        OrderRequestModel request = builderRequest(c.status);
        request.lines[0].managerQty = 2;   // Milk: 6 suggested today
        request.lines[1].managerQty = 0;   // Bread: skipped
        request.lines[2].managerQty = 20;  // Oil: nothing suggested today
        const OrderRequestForm form(request, c.mayEdit);
        ASSERT_GT(form.suggestedFor(request.lines[1]), 0);
        ASSERT_EQ(form.suggestedFor(request.lines[2]), 0);
        EXPECT_EQ(form.quantityText(0), c.suggested ? QStringLiteral("6") : QStringLiteral("2"));
        EXPECT_EQ(form.quantityText(1),
                  c.suggested ? formatStockQuantity(form.suggestedFor(request.lines[1])) : QStringLiteral("0"));
        EXPECT_EQ(form.quantityText(2), QStringLiteral("20"));
        // What a save of the draft, untouched, would send keeps the line asked for.
        if (form.editable()) {
            EXPECT_EQ(form.linesToSave()[2].managerQty, 20);
        }
    }
}

TEST(OrderRequestFormTest, ATypedQuantityThatIsNoPositiveNumberSavesAsZero)
{
    const std::pair<const char*, double> cases[] = {{"2.5", 2.5}, {" 7 ", 7}, {".5", 0.5}, {"3.", 3},  {"1.2.3", 0},
                                                    {"", 0},      {".", 0},   {"-3", 0},   {"1e3", 0}, {"abc", 0}};
    for (const auto& [typed, saved] : cases) {
        SCOPED_TRACE(typed);
        EXPECT_DOUBLE_EQ(parseOrderQuantity(QString::fromLatin1(typed)), saved);
    }
    // Too many digits for a double is no quantity either.
    EXPECT_EQ(parseOrderQuantity(QString(400, QLatin1Char('9'))), 0);

    OrderRequestForm form(builderRequest(OrderRequestStatus::draft), true);
    form.setQuantityText(0, QStringLiteral("1.2.3"));
    form.setAccepted(2, false);
    const QList<OrderRequestLineModel> lines = form.linesToSave();
    EXPECT_EQ(lines[0].managerQty, 0);
    EXPECT_DOUBLE_EQ(lines[0].suggestedQty, 6);
    EXPECT_FALSE(lines[2].accepted);
    EXPECT_EQ(lines[1].itemName, QStringLiteral("Bread"));
    const OrderRequestForm::Counts counts = form.counts();
    EXPECT_EQ(counts.accepted, 1);
    EXPECT_EQ(counts.skipped, 2);
    EXPECT_EQ(counts.factory, 1);
}

class OrderRequestScreenTest : public test::EmulatorTest {
protected:
    static void SetUpTestSuite() { AppTheme::applyLight(*qApp); }

    void SetUp() override
    {
        test::EmulatorTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        container().read(localeProvider).setLocale(QStringLiteral("en"));
        m_navigator = m_window.open(container(),
                                    {.size = {1024, 700}, .appFlow = true, .below = QStringLiteral("InventoryScreen")});
    }

    Container& container() { return m_cloud->container(); }
    void signIn(const QStringList& permissions)
    {
        test::signInAtBranch(container(), QStringLiteral("t1"), QStringLiteral("br1"), permissions);
    }
    void putCatalogue()
    {
        const auto item = [](const char* name, const char* source) {
            return cloud::Map{{QStringLiteral("name"), QString::fromLatin1(name)},
                              {QStringLiteral("unit"), QStringLiteral("kg")},
                              {QStringLiteral("active"), true},
                              {QStringLiteral("source"), QString::fromLatin1(source)}};
        };
        m_cloud->put(QStringLiteral("tenants/t1/inventory_items/ii_milk"), item("Milk", "purchase"));
        m_cloud->put(QStringLiteral("tenants/t1/inventory_items/ii_bread"), item("Bread", "manufactured"));
        m_cloud->put(QStringLiteral("tenants/t1/inventory_items/ii_sauce"), item("Sauce", "manufactured"));
        m_cloud->put(QStringLiteral("tenants/t1/stock_movements/mv1"),
                     {{QStringLiteral("branchId"), QStringLiteral("br1")},
                      {QStringLiteral("itemId"), QStringLiteral("ii_milk")},
                      {QStringLiteral("delta"), -4.0},
                      {QStringLiteral("reason"), QStringLiteral("sale")},
                      {QStringLiteral("createdAt"), m_cloud->clock().nowMs() - 3'600'000}});
    }
    OrderRequestBuilderScreen* builder() const { return qobject_cast<OrderRequestBuilderScreen*>(m_navigator->top()); }
    OrderRequestBuilderScreen* openBuilder(OrderRequestStatus status, bool mayEdit)
    {
        auto* screen = new OrderRequestBuilderScreen(container(), builderRequest(status), mayEdit);
        m_navigator->push(screen);
        return screen;
    }
    // The quantity of line `row` as the builder holds it, and its Accepted/Skip chip's text.
    static QString quantityOf(OrderRequestBuilderScreen* screen, int row)
    {
        return screen->lineModel().index(row).data(Qt::EditRole).toString();
    }
    static QString chipOf(OrderRequestBuilderScreen* screen, int row)
    {
        return screen->lineModel().index(row).data(OrderLineListModel::ChipRole).toString();
    }
    // Taps the quantity field or the chip of line `row` where the card draws it.
    static void tapLine(OrderRequestBuilderScreen* screen, int row, bool chip)
    {
        QListView* list = screen->lineList();
        const QModelIndex index = screen->lineModel().index(row);
        list->scrollTo(index);
        const QRect card = list->visualRect(index);
        const QRect place = chip ? OrderLineDelegate::chipRect(card, list->layoutDirection())
                                 : OrderLineDelegate::fieldRect(card, list->layoutDirection());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
        test::settle();
    }
    // The quantity field of line `row`, opened by a tap on it; null when the line cannot be edited.
    static QLineEdit* openQuantity(OrderRequestBuilderScreen* screen, int row)
    {
        tapLine(screen, row, false);
        return qobject_cast<QLineEdit*>(screen->lineList()->indexWidget(screen->lineModel().index(row)));
    }
    NewOrderRequestDialog* dialog() const { return m_window.findChild<NewOrderRequestDialog*>(); }
    QString snackBar() const
    {
        for (const QLabel* bar : m_window.findChildren<QLabel*>(QStringLiteral("snackBar"))) {
            if (bar->isVisible()) {
                return bar->text();
            }
        }
        return {};
    }
    // Pushes the list of the session's branch.
    OrderRequestScreen* openList()
    {
        auto* list = new OrderRequestScreen(container());
        m_navigator->push(list);
        return list;
    }
    void generate(OrderRequestScreen* list)
    {
        list->openNew(QStringLiteral("br1"));
        ASSERT_TRUE(test::waitUntil([this] { return dialog() != nullptr; }));
        dialog()->findChild<QPushButton*>(QStringLiteral("generateButton"))->click();
        ASSERT_TRUE(test::waitUntil([this] { return builder() != nullptr; }));
    }
    void shoot(const QString& name)
    {
        // Only where a run asks for pictures: a plain run leaves the checkout as it found it.
        const QString folder = qEnvironmentVariable("VELBAY_SCREENSHOT_DIR");
        if (folder.isEmpty()) {
            return;
        }
        QDir().mkpath(folder);
        // The last language's notice is not part of this picture.
        for (QLabel* bar : m_window.findChildren<QLabel*>(QStringLiteral("snackBar"))) {
            bar->hide();
        }
        test::settle();
        QTest::qWait(100);
        EXPECT_TRUE(m_window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png"))));
    }

    test::ScreenWindow m_window;
    Navigator* m_navigator = nullptr;
};

TEST_F(OrderRequestScreenTest, ReadOnlyWithoutAdjustOrForARequestPastDraft)
{
    struct Case {
        const char* what;
        OrderRequestStatus status;
        bool mayEdit;
        bool editable;
    };
    const Case cases[] = {
        {"a draft, may adjust", OrderRequestStatus::draft, true, true},
        {"a draft, may only read", OrderRequestStatus::draft, false, false},
        {"submitted", OrderRequestStatus::submitted, true, false},
        {"reviewed", OrderRequestStatus::reviewed, true, false},
        {"dispatched", OrderRequestStatus::dispatched, true, false},
    };
    signIn(kOrderAdjust);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OrderRequestBuilderScreen* screen = openBuilder(c.status, c.mayEdit);
        EXPECT_EQ(screen->suggestion() != nullptr, c.editable);
        EXPECT_EQ(screen->findChild<QPushButton*>(QStringLiteral("submitButton")) != nullptr, c.editable);
        EXPECT_EQ(screen->findChild<QPushButton*>(QStringLiteral("saveDraftButton")) != nullptr, c.editable);
        screen->resize(m_window.size());
        test::settle();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(screen->lineModel().flags(screen->lineModel().index(i)).testFlag(Qt::ItemIsEditable), c.editable);
        }
        // A read-only field does not open; an inert chip keeps its mark.
        EXPECT_EQ(openQuantity(screen, 2) != nullptr, c.editable);
        tapLine(screen, 0, true);
        EXPECT_EQ(screen->form().accepted(0), !c.editable);
        m_navigator->pop();
    }

    // Without "inventory.adjust" the list offers no new request.
    signIn(kOrderReadOnly);
    OrderRequestScreen* list = openList();
    EXPECT_TRUE(list->addButton()->isHidden());
    ASSERT_TRUE(test::waitUntil([list] { return list->page()->state() == StatePage::State::empty; }));
    m_navigator->pop();

    // Without "inventory.read" only the failure message.
    signIn({});
    list = openList();
    EXPECT_EQ(list->page()->state(), StatePage::State::error);
    EXPECT_TRUE(list->addButton()->isHidden());
}

TEST_F(OrderRequestScreenTest, BasisAndBufferOverwriteEveryQuantity)
{
    signIn(kOrderAdjust);
    OrderRequestBuilderScreen* screen = openBuilder(OrderRequestStatus::draft, true);
    screen->resize(m_window.size());
    test::settle();
    EXPECT_EQ(quantityOf(screen, 0), QStringLiteral("6"));
    const auto variance = [screen](int row) {
        return screen->lineModel().index(row).data(OrderLineListModel::VarianceRole).toString();
    };
    EXPECT_EQ(variance(2), QStringLiteral("Variance: —"));
    EXPECT_EQ(variance(1), QStringLiteral("Variance: -2"));
    screen->suggestion()->chooseBasis(SuggestionBasis::recipe);
    EXPECT_EQ(quantityOf(screen, 0), QStringLiteral("3.60"));

    // Typed quantities, of a skipped line too, give way to the next suggestion, in an open field too.
    ASSERT_FALSE(screen->form().accepted(1));
    QLineEdit* bread = openQuantity(screen, 1);
    ASSERT_NE(bread, nullptr);
    bread->selectAll();
    QTest::keyClick(bread, Qt::Key_Backspace);
    QTest::keyClicks(bread, QStringLiteral("9x9"));  // only digits and points get in
    EXPECT_EQ(quantityOf(screen, 1), QStringLiteral("99"));
    QLineEdit* milk = openQuantity(screen, 0);
    ASSERT_NE(milk, nullptr);
    QTest::keyClicks(milk, QStringLiteral("1"));  // a field opens with its text selected
    EXPECT_EQ(quantityOf(screen, 0), QStringLiteral("1"));
    screen->suggestion()->slider()->setValue(0);
    EXPECT_EQ(quantityOf(screen, 0), QStringLiteral("3"));
    EXPECT_EQ(milk->text(), QStringLiteral("3"));
    EXPECT_EQ(quantityOf(screen, 1), QStringLiteral("8"));
    EXPECT_EQ(screen->form().buffer(), 0);

    // A tap on a chip switches it and the footer counts follow.
    EXPECT_EQ(chipOf(screen, 1), QStringLiteral("Skip"));
    const int accepted = screen->form().counts().accepted;
    tapLine(screen, 1, true);
    EXPECT_TRUE(screen->form().accepted(1));
    EXPECT_EQ(chipOf(screen, 1), QStringLiteral("Accepted"));
    EXPECT_TRUE(screen->findChild<QLabel*>(QStringLiteral("builderCounts"))
                    ->text()
                    .startsWith(QString::number(accepted + 1) + QStringLiteral(" Accepted")));
}

// Nothing moves under the finger: a tap on the chip of a card switches it where it is, whether the card is
// only partly in view, the last of the list or has its field open, so that the next tap lands where the
// cashier sees the field.
TEST_F(OrderRequestScreenTest, ATapOnAChipSwitchesItAndMovesNoCard)
{
    signIn(kOrderAdjust);
    m_window.resize(1024, 600);
    OrderRequestModel request = builderRequest(OrderRequestStatus::draft);
    for (const char* name : {"Sugar", "Rice", "Flour", "Salt"}) {
        request.lines.append(builderLine(name, 2, 2, 1));
    }
    auto* screen = new OrderRequestBuilderScreen(container(), request, true);
    m_navigator->push(screen);
    test::settle();
    QListView* list = screen->lineList();
    const auto cardInWindow = [&](int row) {
        const QRect card = list->visualRect(screen->lineModel().index(row));
        return QRect(list->viewport()->mapTo(&m_window, card.topLeft()), card.size());
    };
    const struct {
        bool atBottom;
        bool fieldOpen;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    int tapped = 0;
    for (const auto& c : cases) {
        for (int row = 0; row < screen->lineModel().rowCount(); ++row) {
            SCOPED_TRACE(QStringLiteral("row %1%2%3")
                             .arg(row)
                             .arg(c.atBottom ? " at the bottom" : "")
                             .arg(c.fieldOpen ? " with its field open" : "")
                             .toStdString());
            list->verticalScrollBar()->setValue(c.atBottom ? list->verticalScrollBar()->maximum() : 0);
            test::settle();
            const QRect card = list->visualRect(screen->lineModel().index(row));
            const QRect chip = OrderLineDelegate::chipRect(card, list->layoutDirection());
            const QRect field = OrderLineDelegate::fieldRect(card, list->layoutDirection());
            const QRect shown = list->viewport()->rect();
            if (!shown.contains(chip) || (c.fieldOpen && !shown.contains(field))) {
                continue;  // not in sight: no finger taps it
            }
            const QRect before = cardInWindow(row);
            if (c.fieldOpen) {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, field.center());
                test::settle();
            }
            const bool was = screen->form().accepted(row);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, chip.center());
            test::settle();
            // A list view scrolls a pressed card into sight once the double-click time is over.
            QTest::qWait(QApplication::doubleClickInterval() + 150);
            EXPECT_NE(screen->form().accepted(row), was);
            EXPECT_EQ(cardInWindow(row), before);
            ++tapped;
        }
    }
    EXPECT_GE(tapped, 6);
}

TEST_F(OrderRequestScreenTest, ANewRequestOpensItsBuilderAndAFailedSaveKeepsIt)
{
    putCatalogue();
    signIn(kOrderAdjust);
    OrderRequestScreen* list = openList();
    ASSERT_TRUE(test::waitUntil([list] { return list->page()->state() == StatePage::State::empty; }));
    generate(list);
    OrderRequestBuilderScreen* screen = builder();
    ASSERT_EQ(screen->form().lines().size(), 3);
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("builderCounts"))->text(),
              QStringLiteral("1 Accepted · 2 Skip · 2 Factory"));
    EXPECT_EQ(chipOf(screen, 0), QStringLiteral("Skip"));      // Bread, manufactured
    EXPECT_EQ(quantityOf(screen, 1), QStringLiteral("4.80"));  // Milk: 4 used, 20% more

    // Another till submitted the request meanwhile: the save is refused and nothing typed is lost.
    const QString path = QStringLiteral("tenants/t1/order_requests/") + screen->form().request().id;
    m_cloud->merge(path, {{QStringLiteral("status"), QStringLiteral("submitted")}});
    QLineEdit* milk = openQuantity(screen, 1);
    ASSERT_NE(milk, nullptr);
    milk->selectAll();
    QTest::keyClick(milk, Qt::Key_Backspace);
    QTest::keyClicks(milk, QStringLiteral("7.5"));
    screen->findChild<QPushButton*>(QStringLiteral("submitButton"))->click();
    ASSERT_TRUE(test::waitUntil([this] { return !snackBar().isEmpty(); }));
    EXPECT_EQ(snackBar(), QStringLiteral("Something went wrong. Please try again."));
    EXPECT_EQ(builder(), screen);
    EXPECT_FALSE(screen->isSaving());
    EXPECT_TRUE(screen->findChild<QPushButton*>(QStringLiteral("submitButton"))->isEnabled());
    EXPECT_EQ(quantityOf(screen, 1), QStringLiteral("7.5"));

    // Back to draft (by the back office): the save goes through and the builder closes.
    m_cloud->merge(path, {{QStringLiteral("status"), QStringLiteral("draft")}});
    screen->findChild<QPushButton*>(QStringLiteral("saveDraftButton"))->click();
    ASSERT_TRUE(test::waitUntil([this] { return builder() == nullptr; }));
    EXPECT_EQ(snackBar(), QStringLiteral("Draft saved."));
    const OrderRequestModel stored = OrderRequestModel::fromFirestore(QStringLiteral("x"), m_cloud->get(path).data);
    EXPECT_EQ(stored.lines[1].managerQty, 7.5);
    ASSERT_TRUE(test::pollUntil(m_cloud->clock(), 10'000, [this] {
        return m_navigator->top()->findChildren<QFrame*>(QStringLiteral("requestTile")).size() == 1;
    }));
    EXPECT_EQ(m_navigator->top()->findChild<QLabel*>(QStringLiteral("requestSummary"))->text(),
              QStringLiteral("3 · Draft"));
}

// The quantity field opens whole over the box its card draws, its figure at the row's start as the card shows
// it, in both languages: it kept the height and padding of a full-size field and showed a cut strip.
TEST_F(OrderRequestScreenTest, TheQuantityFieldOpensWholeOverItsBox)
{
    signIn(kOrderAdjust);
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("ar")}) {
        SCOPED_TRACE(language.toStdString());
        container().read(localeProvider).setLocale(language);
        m_window.setLayoutDirection(container().read(localeProvider).localizations().direction());
        OrderRequestBuilderScreen* screen = openBuilder(OrderRequestStatus::draft, true);
        screen->resize(m_window.size());
        test::settle();
        QLineEdit* field = openQuantity(screen, 1);
        ASSERT_NE(field, nullptr);
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("4.8"));
        QListView* list = screen->lineList();
        const QRect card = list->visualRect(screen->lineModel().index(1));
        EXPECT_EQ(field->geometry(), OrderLineDelegate::fieldRect(card, list->layoutDirection()));
        EXPECT_GE(field->height(), field->minimumSizeHint().height()) << "squeezed";
        const QImage shown = field->grab().toImage();
        // Inside its border, which is drawn in the accent colour.
        const auto [left, right] = test::inkColumns(shown, shown.rect().adjusted(6, 6, -6, -6));
        ASSERT_GE(left, 0);
        if (language == QLatin1String("ar")) {
            EXPECT_GT(left, shown.width() / 2);
        } else {
            EXPECT_LT(right, shown.width() / 2);
        }
        m_navigator->pop();
    }
}

// A field left open while the language changes moves to the side its card now draws it on, its figure with it.
TEST_F(OrderRequestScreenTest, AnOpenQuantityFieldFollowsTheLanguage)
{
    signIn(kOrderAdjust);
    LocaleNotifier& locale = container().read(localeProvider);
    locale.setLocale(QStringLiteral("en"));
    m_window.setLayoutDirection(locale.localizations().direction());
    OrderRequestBuilderScreen* screen = openBuilder(OrderRequestStatus::draft, true);
    screen->resize(m_window.size());
    test::settle();
    QLineEdit* field = openQuantity(screen, 1);
    ASSERT_NE(field, nullptr);

    locale.setLocale(QStringLiteral("ar"));
    m_window.setLayoutDirection(locale.localizations().direction());
    test::settle();
    QListView* list = screen->lineList();
    ASSERT_EQ(list->layoutDirection(), Qt::RightToLeft);
    const QRect card = list->visualRect(screen->lineModel().index(1));
    EXPECT_EQ(field->geometry(), OrderLineDelegate::fieldRect(card, Qt::RightToLeft));
    EXPECT_TRUE(field->alignment().testFlag(Qt::AlignRight)) << "the figure at the row's start";
}

TEST_F(OrderRequestScreenTest, Screenshots)
{
    putCatalogue();
    signIn(kOrderAdjust);
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("ar")}) {
        container().read(localeProvider).setLocale(language);
        m_window.setLayoutDirection(container().read(localeProvider).localizations().direction());
        m_navigator->clearTo(new test::StandInScreen(container(), QStringLiteral("InventoryScreen")));
        OrderRequestScreen* list = openList();
        list->openNew(QStringLiteral("br1"));
        ASSERT_TRUE(test::waitUntil([this] { return dialog() != nullptr; }));
        shoot(QStringLiteral("order_request_new_") + language);
        dialog()->findChild<QPushButton*>(QStringLiteral("generateButton"))->click();
        ASSERT_TRUE(test::waitUntil([this] { return builder() != nullptr; }));
        shoot(QStringLiteral("order_request_builder_") + language);
        builder()->findChild<QPushButton*>(QStringLiteral("submitButton"))->click();
        ASSERT_TRUE(test::waitUntil([this] { return builder() == nullptr; }));
        ASSERT_TRUE(test::pollUntil(m_cloud->clock(), 10'000, [this, language] {
            const int expected = language == QLatin1String("en") ? 1 : 2;
            return m_navigator->top()->findChildren<QFrame*>(QStringLiteral("requestTile")).size() == expected;
        }));
        shoot(QStringLiteral("order_requests_list_") + language);
        QTest::mouseClick(m_navigator->top()->findChildren<QFrame*>(QStringLiteral("requestTile")).first(),
                          Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([this] { return builder() != nullptr; }));
        EXPECT_FALSE(builder()->form().editable());
        shoot(QStringLiteral("order_request_readonly_") + language);
    }
}

}  // namespace
}  // namespace velbay
