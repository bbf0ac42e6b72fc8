// The kitchen stations list and the station editor offscreen, with the branch's stations, printers and the
// tenant's catalogue in the emulator and the branch's products in the local database: how each card reads,
// what the editor offers and answers, and where a saved or deleted station lands.
#include "features/kitchen/ui/kitchen_stations_screen.h"

#include "core/cloud/cloud_await.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/products_dao.h"
#include "core/models/menu.h"
#include "core/repositories/menu_products.h"
#include "core/session/pos_session_notifier.h"
#include "features/kitchen/kitchen_stations_notifier.h"
#include "features/kitchen/ui/kitchen_station_editor_screen.h"
#include "features/printer/printer_routing_data.h"
#include "features/printer/printer_settings_notifier.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/navigator.h"
#include "support/emulator_test.h"
#include "support/event_loop.h"
#include "support/screen_window.h"
#include "support/stand_in_screen.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace velbay {
namespace {

using cloud::Array;
using cloud::Map;
using cloud::Value;

const QString kStationsPath = QStringLiteral("tenants/t1/config/kitchen_stations/branches/br1");

Array textArray(QStringList values)
{
    Array array;
    for (const QString& value : values) {
        array.emplace_back(value);
    }
    return array;
}

// The categories, products and modifiers are neighbouring arguments of one type, so a swapped pair
// still compiles. The keys written here are the ones the app reads back from the stored station.
Value screenStation(const char* id, const char* name, QStringList categories, QStringList products,
                    QStringList modifiers, bool showOnKds, QStringList printers)
{
    return Value(Map{{"id", Value(id)},
                     {"name", Value(name)},
                     {"categoryIds", Value(textArray(std::move(categories)))},
                     {"productIds", Value(textArray(std::move(products)))},
                     {"modifierIds", Value(textArray(std::move(modifiers)))},
                     {"showOnKds", Value(showOnKds)},
                     {"printerIds", Value(textArray(std::move(printers)))}});
}

// Ids and names go through Latin-1, so Arabic text cannot be passed here. The role and the enabled
// flag are what the tests vary.
PrinterDevice device(const char* id, const char* name, PrinterRole role, bool enabled = true)
{
    PrinterDevice made;
    made.id = QString::fromLatin1(id);
    made.name = QString::fromLatin1(name);
    made.role = role;
    made.host = QStringLiteral("127.0.0.1");
    made.enabled = enabled;
    return made;
}

// A local product of the branch whose one modifier group offers `options` (id, English, Arabic).
ProductRow productWith(const char* id, QList<ModifierOption> options)
{
    ProductRow row;
    row.id = QString::fromLatin1(id);
    row.tenantId = QStringLiteral("t1");
    row.branchId = QStringLiteral("br1");
    row.nameEn = row.id;
    row.nameAr = row.id;
    ModifierGroup group;
    // The group id follows the product, so p_burger gets g-p_burger. Two products therefore never
    // share a group, while their options may still share an id.
    group.id = QStringLiteral("g-") + row.id;
    group.nameEn = QStringLiteral("Extras");
    group.options = std::move(options);
    row.modifierGroupsJson = encodeModifierGroups({group});
    return row;
}

class KitchenStationsScreenTest : public test::EmulatorTest {
protected:
    // Runs once before the first test of the suite, since the theme belongs to the application and
    // not to a window.
    static void SetUpTestSuite() { AppTheme::applyLight(*qApp); }

    void SetUp() override
    {
        test::EmulatorTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be asked for
        // here. Without this return the next line would use a container that was never made.
        if (IsSkipped()) {
            return;
        }
        // Set before the window opens, because the expected texts are English unless a test
        // switches the language.
        container().read(localeProvider).setLocale(QStringLiteral("en"));
        m_navigator = m_window.open(container(), {.size = {1024, 768}});
    }

    void TearDown() override
    {
        // Deletes the navigator while the window and the container still exist, as members and
        // base are destroyed only after TearDown. After a skipped SetUp there is no cloud
        // container and nothing was opened.
        if (m_cloud) {
            delete m_navigator;
        }
    }

    Container& container() { return m_cloud->container(); }

    // The branch's stations are one array in a single document. Its order is the order of the
    // cards, which is why tests can address a station as cards()[1].
    void putStations(Array stations) { m_cloud->put(kStationsPath, Map{{"stations", Value(std::move(stations))}}); }
    void putPrinters(const PrinterSettings& settings)
    {
        // The settings pass through the app's own toJson, so the stored document keeps the app's
        // format without the test spelling out its fields.
        m_cloud->put(QStringLiteral("tenants/t1/config/printers/branches/br1"),
                     cloud::mapFromJson(nlohmann::json(settings.toJson())));
    }
    // One product in each of two categories. The editor's category and product chips come from
    // these cloud documents, while the modifier chips come from the local rows of storeProducts().
    void putCatalogue()
    {
        m_cloud->put(QStringLiteral("tenants/t1/categories/cat_hot"),
                     Map{{"name_en", Value("Hot drinks")}, {"name_ar", Value("مشروبات ساخنة")}});
        m_cloud->put(QStringLiteral("tenants/t1/categories/cat_grill"),
                     Map{{"name_en", Value("Grill")}, {"name_ar", Value("مشويات")}});
        m_cloud->put(QStringLiteral("tenants/t1/products/p_kofta"),
                     Map{{"name_en", Value("Kofta")}, {"name_ar", Value("كفتة")}, {"categoryId", Value("cat_grill")}});
        m_cloud->put(QStringLiteral("tenants/t1/products/p_tea"),
                     Map{{"name_en", Value("Tea")}, {"name_ar", Value("شاي")}, {"categoryId", Value("cat_hot")}});
    }
    void storeProducts(std::vector<ProductRow> rows)
    {
        // The callback holds its own copy of the rows. Waiting for the result means the products
        // are in the database before the test goes on to open a screen.
        test::await(container().read(appDatabaseProvider).run([rows](Sql& sql) {
            ProductsDao products(sql);
            for (const ProductRow& row : rows) {
                products.upsertMirror(row);
            }
        }));
    }

    // Call it after the data is stored. It can run again within a test once the navigator has been
    // cleared, as the screenshots do for each language.
    KitchenStationsScreen* open()
    {
        PosSessionNotifier& session = container().read(posSessionProvider);
        session.setTenant(QStringLiteral("t1"));
        session.setCashier({.branchIds = {},
                            .cashierId = QStringLiteral("u1"),
                            .cashierName = QStringLiteral("Mona"),
                            .permissions = {},
                            .roleId = QStringLiteral("manager"),
                            .tenantId = QStringLiteral("t1")});
        session.selectBranch(QStringLiteral("br1"), QStringLiteral("Downtown"));
        m_navigator->push(new test::StandInScreen(container(), QStringLiteral("Hub")));
        auto* screen = new KitchenStationsScreen(container());
        m_navigator->push(screen);
        // EXPECT and not ASSERT, since a fatal assertion can only stand in a function returning
        // void. A timeout is thus reported, but the test goes on.
        EXPECT_TRUE(test::waitUntil([this] { return stationsHolder().value().isReady(); }));
        // Waits for the end of loading and not for ready, so another settled outcome also ends the
        // wait.
        EXPECT_TRUE(test::waitUntil([this] { return !container().read(printerSettingsProvider).value().isLoading(); }));
        test::settle();
        return screen;
    }

    KitchenStationsNotifier& stationsHolder() { return container().read(kitchenStationsProvider); }
    // Answers a copy, and an empty list while there is no data, so a polling condition can call it
    // at any moment.
    QList<KitchenStation> stations() { return stationsHolder().value().data.value_or(QList<KitchenStation>{}); }

    // The order is that of the widget tree. Only the top screen is searched, so an open editor
    // hides the list from this lookup. Call it again after a change, as the cards may have been
    // rebuilt.
    QList<QFrame*> cards() const
    {
        QList<QFrame*> shown;
        for (QFrame* card : m_navigator->top()->findChildren<QFrame*>(QStringLiteral("stationCard"))) {
            // findChildren also returns widgets that were explicitly hidden, which would spoil the
            // counts and the indexes.
            if (!card->isHidden()) {
                shown.append(card);
            }
        }
        return shown;
    }
    // Searches all levels below the widget and answers null when no child has both the type and
    // the name. The check for an absent warning label relies on that null.
    template <class W>
    static W* part(QWidget* in, const char* name)
    {
        return in->findChild<W*>(QString::fromLatin1(name));
    }
    // Null when another screen is on top, so this also tells whether the editor is open or has
    // closed.
    KitchenStationEditorScreen* editor() const { return qobject_cast<KitchenStationEditorScreen*>(m_navigator->top()); }
    // The chips of an editor section: their texts, and the ids of those selected.
    QStringList chipTexts(const char* holder) const
    {
        QStringList labels;
        for (QPushButton* chip : part<QWidget>(editor(), holder)->findChildren<QPushButton*>()) {
            labels.append(chip->text());
        }
        return labels;
    }
    // Matches the id kept in the button's property and not its text, so a choice is found in
    // either language. Answers null for an id without a chip.
    QPushButton* chip(const char* holder, const QString& id) const
    {
        for (QPushButton* button : part<QWidget>(editor(), holder)->findChildren<QPushButton*>()) {
            if (button->property("optionId").toString() == id) {
                return button;
            }
        }
        return nullptr;
    }
    // Settling lets the editor close or stay, but the saved station may arrive later, so callers
    // wait for it in stations().
    void clickSave()
    {
        part<QPushButton>(editor(), "saveStationButton")->click();
        test::settle();
    }

    test::ScreenWindow m_window;
    Navigator* m_navigator = nullptr;
};

TEST_F(KitchenStationsScreenTest, EachCardSumsUpItsStation)
{
    // No catalogue is stored, so the counts come from the ids in each station. Grill has two
    // category ids, three product ids and one printer, which gives "2 categories · 3 products  ·
    // KDS  ·  1 printers". Empty has no rule of any kind, and neither its display switch nor its
    // two printers spare it the warning.
    putStations({screenStation("a", "Hot", {"c1", "c2"}, {}, {}, false, {}),
                 screenStation("b", "Grill", {"c1", "c2"}, {"p1", "p2", "p3"}, {}, true, {"k1"}),
                 screenStation("c", "Cheese", {}, {}, {"mo_cheese"}, false, {}),
                 screenStation("d", "Empty", {}, {}, {}, true, {"k1", "r1"})});
    open();
    const struct {
        const char* name;
        const char* subtitle;
        bool warning;
    } expected[] = {
        {"Hot", "2 categories", false},
        {"Grill", "2 categories · 3 products  ·  KDS  ·  1 printers", false},
        {"Cheese", "no rules", false},  // modifier rules are not counted, but they are rules
        {"Empty", "no rules  ·  KDS  ·  2 printers", true},
    };
    const QList<QFrame*> shown = cards();
    // Fatal, because the loop indexes four cards.
    ASSERT_EQ(shown.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(part<QLabel>(shown[i], "stationName")->text(), QLatin1String(expected[i].name));
        // The separator dot is outside ASCII, so the subtitle is decoded as UTF-8, while the names
        // can be compared as Latin-1.
        EXPECT_EQ(part<QLabel>(shown[i], "stationSubtitle")->text(), QString::fromUtf8(expected[i].subtitle))
            << expected[i].name;
        EXPECT_EQ(part<QLabel>(shown[i], "stationWarning") != nullptr, expected[i].warning) << expected[i].name;
    }

    // The same words in Arabic, the plural word also for one.
    container().read(localeProvider).setLocale(QStringLiteral("ar"));
    test::settle();
    // A right-to-left mark, U+200F, precedes each wide separator. It is invisible but part of the
    // compared text.
    EXPECT_EQ(part<QLabel>(cards()[1], "stationSubtitle")->text(),
              QStringLiteral("2 تصنيف · 3 صنف\u200F  ·  KDS\u200F  ·  1 طابعة"));
}

TEST_F(KitchenStationsScreenTest, ABranchWithoutStationsSaysHowToStart)
{
    // No stations document exists here, and open() still expects a ready state, so a missing
    // document must read as an empty list and not as endless loading.
    open();
    EXPECT_TRUE(cards().isEmpty());
    QLabel* empty = part<QLabel>(m_navigator->top(), "stationsEmpty");
    EXPECT_TRUE(empty->isVisible());
    EXPECT_TRUE(empty->text().startsWith(QStringLiteral("No stations yet.\nAdd one")));
}

TEST_F(KitchenStationsScreenTest, ANewStationNeedsANameAndIsAppended)
{
    putStations({screenStation("a", "Hot", {"c1"}, {}, {}, true, {})});
    open();
    part<QPushButton>(m_navigator->top(), "addStationButton")->click();
    test::settle();
    ASSERT_TRUE(editor());
    EXPECT_TRUE(part<QCheckBox>(editor(), "showOnKdsSwitch")->isChecked()) << "a new station shows on the display";

    // The same field is used after the refused save, which works because the editor was never
    // closed.
    QLineEdit* name = part<QLineEdit>(editor(), "stationNameField");
    QTest::keyClicks(name, QStringLiteral("   "));
    clickSave();
    ASSERT_TRUE(editor()) << "a blank name keeps the editor open";

    name->clear();
    QTest::keyClicks(name, QStringLiteral("  Grill  "));
    clickSave();
    EXPECT_FALSE(editor()) << "saved: back on the list";
    // One station was stored, so two means that the save arrived. The new one is then read from
    // the end of the list.
    ASSERT_TRUE(test::waitUntil([this] { return stations().size() == 2; }));
    const KitchenStation added = stations().back();
    EXPECT_EQ(added.name, QStringLiteral("Grill"));
    EXPECT_TRUE(added.showOnKds);
    EXPECT_FALSE(added.id.isEmpty());
    EXPECT_NE(added.id, QStringLiteral("a"));
    EXPECT_EQ(cards().size(), 2);
}

TEST_F(KitchenStationsScreenTest, EditingKeepsTheIdAndThePlaceAndTheChosenOrder)
{
    putCatalogue();
    // The middle station is the one edited, so a change of place would show. Its id "gone" is not
    // in the catalogue, and it must survive the editing all the same.
    putStations({screenStation("a", "Hot", {"cat_hot"}, {}, {}, true, {}),
                 screenStation("b", "Grill", {"gone", "cat_grill", "gone"}, {}, {}, true, {}),
                 screenStation("c", "Sweets", {}, {"p1"}, {}, false, {})});
    open();
    // The chips need the catalogue. If the editor opened earlier, chip() could answer null and the
    // calls on it would crash.
    ASSERT_TRUE(test::waitUntil([this] { return container().read(printerRoutingDataProvider).value().isReady(); }));
    part<QToolButton>(cards()[1], "editStationButton")->click();
    test::settle();
    ASSERT_TRUE(editor());
    EXPECT_EQ(editor()->form().categoryIds, QStringList({"gone", "cat_grill"})) << "a repeated id counts once";
    EXPECT_TRUE(chip("categoryChips", QStringLiteral("cat_grill"))->isChecked());

    // Cleared and chosen again: it goes to the end, after an id chosen now.
    chip("categoryChips", QStringLiteral("cat_grill"))->click();
    // The list goes from gone, cat_grill to gone, then gone, cat_hot, and with the next click
    // gone, cat_hot, cat_grill.
    chip("categoryChips", QStringLiteral("cat_hot"))->click();
    chip("categoryChips", QStringLiteral("cat_grill"))->click();
    chip("productChips", QStringLiteral("p_kofta"))->click();
    part<QCheckBox>(editor(), "showOnKdsSwitch")->click();
    QLineEdit* name = part<QLineEdit>(editor(), "stationNameField");
    // Selecting the old name makes the typed text replace it instead of adding to it.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Charcoal"));
    clickSave();

    // value(1) answers a default station when the index is out of range, so polling is harmless
    // even on a short list.
    ASSERT_TRUE(test::waitUntil([this] { return stations().value(1).name == QStringLiteral("Charcoal"); }));
    const KitchenStation edited = stations()[1];
    EXPECT_EQ(edited.id, QStringLiteral("b"));
    EXPECT_EQ(edited.categoryIds, QStringList({"gone", "cat_hot", "cat_grill"}));
    EXPECT_EQ(edited.productIds, QStringList({"p_kofta"}));
    EXPECT_FALSE(edited.showOnKds);
    EXPECT_EQ(stations().size(), 3);

    // Back from an editor answers nothing.
    part<QToolButton>(cards()[0], "editStationButton")->click();
    test::settle();
    // The typed text is never saved, so the first station must still be called Hot after going
    // back.
    QTest::keyClicks(part<QLineEdit>(editor(), "stationNameField"), QStringLiteral(" changed"));
    ASSERT_TRUE(editor()->goBack());
    test::settle();
    EXPECT_EQ(stations()[0].name, QStringLiteral("Hot"));
}

TEST_F(KitchenStationsScreenTest, TheEditorOffersKitchenAndReceiptPrintersAndEachModifierOnce)
{
    // One printer of each role, with the kitchen one disabled, so the result shows that the role
    // decides what is offered and the enabled flag does not.
    putPrinters(
        {PrinterSettings::kDefaultBridgeBaseUrl,
         {device("front", "Front receipt", PrinterRole::Receipt), device("labels", "Labels", PrinterRole::Label),
          device("grill", "Grill", PrinterRole::Kitchen, false)}});
    // The initializers give the id, the Arabic name, then the English one. The second product
    // offers mo_cheese again as Cheddar, and the first naming, Cheese, has to win.
    const ModifierOption cheese{QStringLiteral("mo_cheese"), QStringLiteral("جبن"), QStringLiteral("Cheese"), 0};
    storeProducts(
        {productWith("p_burger", {cheese, {QStringLiteral("mo_pickles"), QString(), QStringLiteral("Pickles"), 0}}),
         productWith("p_kofta", {{QStringLiteral("mo_cheese"), QStringLiteral("جبنة"), QStringLiteral("Cheddar"), 0},
                                 {QStringLiteral("mo_bread"), QStringLiteral("عيش"), QStringLiteral("Bread"), 0}})});
    open();
    auto& products = container().read(menuProductsProvider);
    // These products come from the local database, which open() does not wait for. The modifier
    // chips depend on them.
    ASSERT_TRUE(test::waitUntil([&products] { return products.value().isReady(); }));
    part<QPushButton>(m_navigator->top(), "addStationButton")->click();
    test::settle();
    ASSERT_TRUE(editor());
    EXPECT_EQ(chipTexts("printerChips"), QStringList({"Front receipt", "Grill"}))
        << "no label printer; a disabled kitchen printer is offered";
    EXPECT_FALSE(part<QLabel>(editor(), "noStationPrinters")->isVisible());
    EXPECT_EQ(chipTexts("modifierChips"), QStringList({"Bread", "Cheese", "Pickles"}))
        << "the first occurrence of an option, by English name";

    chip("printerChips", QStringLiteral("grill"))->click();
    chip("modifierChips", QStringLiteral("mo_pickles"))->click();
    EXPECT_EQ(editor()->form().printerIds, QStringList({"grill"}));
    EXPECT_EQ(editor()->form().modifierIds, QStringList({"mo_pickles"}));

    // In Arabic, an option without an Arabic name keeps its English one; the choices stay chosen.
    container().read(localeProvider).setLocale(QStringLiteral("ar"));
    test::settle();
    // The chips keep the places they had in English, so the order still follows the English names
    // although Arabic ones are shown.
    EXPECT_EQ(chipTexts("modifierChips"), QStringList({"عيش", "جبن", "Pickles"}));
    EXPECT_TRUE(chip("modifierChips", QStringLiteral("mo_pickles"))->isChecked());
    EXPECT_TRUE(chipTexts("categoryChips").isEmpty()) << "no catalogue: no category chips";
    EXPECT_TRUE(part<QLabel>(part<QWidget>(editor(), "categoryChips"), "noChoices"));
}

TEST_F(KitchenStationsScreenTest, ADeleteIsConfirmedFirst)
{
    putStations(
        {screenStation("a", "Hot", {"c1"}, {}, {}, true, {}), screenStation("b", "Grill", {"c2"}, {}, {}, true, {})});
    open();
    part<QToolButton>(cards()[0], "deleteStationButton")->click();
    test::settle();
    // The confirmation is looked up in the whole window, not on the list screen.
    m_window.findChild<QPushButton*>(QStringLiteral("refuseButton"))->click();
    test::settle();
    EXPECT_EQ(stations().size(), 2);

    // The card is fetched again, since the refused dialog may have led to a new rendering.
    part<QToolButton>(cards()[0], "deleteStationButton")->click();
    test::settle();
    QPushButton* confirm = m_window.findChild<QPushButton*>(QStringLiteral("confirmButton"));
    EXPECT_EQ(confirm->text(), QStringLiteral("Delete"));
    EXPECT_EQ(confirm->property("role").toString(), QStringLiteral("danger"));
    confirm->click();
    ASSERT_TRUE(test::waitUntil([this] { return stations().size() == 1; }));
    EXPECT_EQ(stations()[0].id, QStringLiteral("b"));
    // The notifier's list shrinks first, and the screen needs a turn of the event loop before its
    // cards can be counted.
    test::settle();
    EXPECT_EQ(cards().size(), 1);
}

// Not a check: with VELBAY_SCREENSHOT_DIR set, writes the list and the editor in both languages there, at
// the till's smallest screen.
TEST_F(KitchenStationsScreenTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("VELBAY_SCREENSHOT_DIR");
    // An unset variable and an empty one both read as an empty string, so either skips the test.
    if (folder.isEmpty()) {
        GTEST_SKIP() << "VELBAY_SCREENSHOT_DIR not set";
    }
    QDir().mkpath(folder);
    putCatalogue();
    putPrinters({PrinterSettings::kDefaultBridgeBaseUrl,
                 {device("front", "Front receipt", PrinterRole::Receipt),
                  device("grill", "Grill", PrinterRole::Kitchen), device("bar", "Bar", PrinterRole::Kitchen)}});
    storeProducts({productWith(
        "p_burger", {{QStringLiteral("mo_cheese"), QStringLiteral("جبن"), QStringLiteral("Cheese"), 0},
                     {QStringLiteral("mo_bacon"), QStringLiteral("لحم مقدد"), QStringLiteral("Bacon"), 0}})});
    putStations({screenStation("st_bar", "Bar", {"cat_hot"}, {}, {}, true, {"bar"}),
                 screenStation("st_grill", "Grill", {"cat_grill"}, {"p_kofta"}, {"mo_cheese"}, true, {"grill"}),
                 screenStation("st_new", "Desserts", {}, {}, {}, false, {})});
    m_window.resize(1024, 600);
    // Waits a further 150 ms after settling before the window is grabbed. A name such as
    // kitchen_stations_list with en gives kitchen_stations_list_en.png.
    const auto capture = [&](const char* name, const QString& language) {
        test::settle();
        QTest::qWait(150);
        m_window.grab().save(QDir(folder).filePath(QStringLiteral("%1_%2.png").arg(QLatin1String(name), language)));
    };
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("ar")}) {
        container().read(localeProvider).setLocale(language);
        // The window's direction is set by hand here, as the language alone is only written to the
        // provider.
        m_window.setLayoutDirection(container().read(localeProvider).localizations().direction());
        open();
        ASSERT_TRUE(test::waitUntil([this] { return container().read(printerRoutingDataProvider).value().isReady(); }));
        auto& products = container().read(menuProductsProvider);
        ASSERT_TRUE(test::waitUntil([&products] { return products.value().isReady(); }));
        capture("kitchen_stations_list", language);
        part<QToolButton>(cards()[1], "editStationButton")->click();
        capture("kitchen_stations_editor", language);
        // Drops the editor and the list, so the next language starts from freshly built screens.
        m_navigator->clearTo(new test::StandInScreen(container(), QStringLiteral("Hub")));
        test::settle();
    }
}

}  // namespace
}  // namespace velbay
