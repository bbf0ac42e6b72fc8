// The customer picker on a real database file: what it lists for each phone text, that only the newest
// load counts, creating a customer and its refusals, the order counts in both languages, and its pictures.
#include "features/customers/customer_picker.h"

#include "core/cloud/cloud_await.h"
#include "core/db/app_database_provider.h"
#include "core/db/daos/customers_dao.h"
#include "core/repositories/customers_repository.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/owned_wait.h"
#include "features/customers/ui/customer_picker_sheet.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/l10n/texts.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/modal.h"
#include "support/emulator_container.h"
#include "support/event_loop.h"
#include "support/test_container.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

namespace velbay {
namespace {

// Drives the customer picker at two levels: the picker object alone, read through its value(), and
// the whole sheet opened over a window and worked with clicks and keys. Both use the container of
// the fixture, where SetUp puts a tenant, a cashier, a branch and the English language before a
// picker exists. Work runs asynchronously, so a test starts something, drains the database and the
// event loop, and only then looks at the result. Sheets report through an optional that stays
// empty until they are answered.
class CustomerPickerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { AppTheme::applyLight(*qApp); }

    void SetUp() override
    {
        PosSessionNotifier& session = container().read(posSessionProvider);
        session.setTenant(QStringLiteral("t1"));
        session.setCashier({.branchIds = {},
                            .cashierId = QStringLiteral("u_cashier"),
                            .cashierName = QStringLiteral("Cashier"),
                            .permissions = {},
                            .roleId = QStringLiteral("cashier"),
                            .tenantId = QStringLiteral("t1")});
        session.selectBranch(QStringLiteral("br1"), QStringLiteral("Downtown"));
        // The tests compare error messages word for word in English, so the language is fixed
        // here.
        container().read(localeProvider).setLocale(QStringLiteral("en"));
    }
    // Lets pending events run while the container still exists; it is destroyed with the fixture,
    // after this.
    void TearDown() override { test::settle(); }

    Container& container() { return m_test.container(); }
    AppDatabase& db() { return container().read(appDatabaseProvider); }
    CustomerRow store(const QString& name, const QString& phone)
    {
        // The clock moves on before each save, so no two customers share a time and the order of
        // the recent list is certain.
        m_test.clock().advance(1'000);
        return test::await(container().read(customersRepositoryProvider).upsert(name, phone, QStringLiteral("t1")));
    }
    void drain()
    {
        // An empty job is awaited on the database first, then the event loop runs, so the answers
        // to the picker's earlier queries are in place when a test reads them.
        test::await(db().run([](Sql&) {}));
        test::settle();
    }
    QStringList names(const CustomerPicker& picker)
    {
        // Keeps the order of the list, so comparing two results also compares their order.
        QStringList listed;
        for (const CustomerRow& row : picker.value().customers) {
            listed.append(row.name);
        }
        return listed;
    }
    // Opens the sheet over `window`; what it answers lands in `answer`.
    QCoro::Task<void> pick(QWidget* window, std::optional<std::optional<QString>>& answer)
    {
        // The outer optional says whether the sheet has been answered, the inner one whether a
        // customer was picked. Callers don't await this task, so `window` and `answer` must
        // outlive the sheet.
        auto picking = showCustomerPickerSheet(window, container(), CustomerPicker::Parts::of(container()));
        answer = co_await std::move(picking);
    }
    std::int64_t count(const char* table)
    {
        // A table name can't be a bound parameter in SQL, so it is put into the text; the callers
        // pass literals.
        const std::string statement = std::string("SELECT count(*) FROM \"") + table + "\"";
        return test::await(db().run([statement](Sql& sql) { return sql.scalar<std::int64_t>(statement, 0); }));
    }

    // Googletest makes a new fixture object for each test, so every test begins with its own
    // container.
    test::TestContainer m_test;
};

TEST_F(CustomerPickerTest, TheListFollowsThePhoneText)
{
    // The numbers run from 012000000 to 012000029. Guest 10 has 012000010, which ends in 010 but
    // does not begin with it.
    for (int i = 0; i < 30; ++i) {
        store(QStringLiteral("Guest %1").arg(i), QStringLiteral("0120000%1").arg(i, 2, 10, QLatin1Char('0')));
    }
    // Saved last, so she must come first among the recent ones; with her there are 31 customers
    // for 25 places.
    store(QStringLiteral("Huda"), QStringLiteral("0109998877"));
    CustomerPicker picker(CustomerPicker::Parts::of(container()));
    drain();
    ASSERT_EQ(picker.value().customers.size(), 25U) << "the 25 most recent";
    EXPECT_EQ(picker.value().customers.front().name, QStringLiteral("Huda"));
    EXPECT_FALSE(picker.value().loading);

    const QStringList recent = names(picker);
    for (const char* typed : {"0", "01"}) {
        picker.phoneChanged(QString::fromLatin1(typed));
        drain();
        EXPECT_EQ(names(picker), recent) << typed << ": one or two digits change nothing";
    }
    // The third digit starts the search, which matches the beginning of a phone: Guest 10's number
    // contains 010 too, yet only Huda is listed.
    picker.phoneChanged(QStringLiteral("010"));
    drain();
    EXPECT_EQ(names(picker), QStringList{QStringLiteral("Huda")});
    picker.phoneChanged(QStringLiteral("0777"));
    drain();
    EXPECT_TRUE(picker.value().customers.empty()) << "no match: the create form";
    picker.phoneChanged(QString());
    drain();
    EXPECT_EQ(names(picker), recent) << "cleared: the recent customers again";
}

// An answer waits until the test releases it, so the order in which they land is the test's.
class HeldAnswers {
public:
    // The phone is taken by value so that the coroutine keeps its own copy across the wait. It
    // comes back as the customer's name, which shows in the list which request was answered.
    QCoro::Task<std::vector<CustomerRow>> answer(QString phone)
    {
        // The wait lives in the coroutine's frame and the deque holds just a pointer to it, so the
        // pointer is good only until this answer is finished.
        OwnedWait wait(m_owner);
        m_waiting.push_back(&wait);
        co_await wait.untilOver();
        CustomerRow row;
        row.name = phone;
        co_return std::vector<CustomerRow>{row};
    }
    // Entries are not removed, so an index stays the number of the request, counted from 0.
    // Release each index once: afterwards its wait is gone.
    void release(std::size_t index) { m_waiting.at(index)->wake(); }
    std::size_t count() const { return m_waiting.size(); }

private:
    Lifetime m_owner;
    std::deque<OwnedWait*> m_waiting;
};

TEST_F(CustomerPickerTest, AnOlderAnswerThatLandsLateIsDropped)
{
    // Declared before the picker because the lookups hold a reference to it; the picker is then
    // destroyed first.
    HeldAnswers answers;
    CustomerPicker picker(CustomerPicker::Parts::of(container()),
                          CustomerLookups{
                              .recent = [&answers] { return answers.answer(QString()); },
                              .search = [&answers](QString phone) { return answers.answer(phone); },
                          });
    picker.phoneChanged(QStringLiteral("010"));
    picker.phoneChanged(QStringLiteral("0101"));
    // Request 0 is the recent list loaded on construction, 1 is for "010" and 2 for "0101".
    ASSERT_EQ(answers.count(), 3U);
    // The newest request is answered first, which already ends the loading state although two
    // others are still open.
    answers.release(2);
    test::settle();
    EXPECT_EQ(names(picker), QStringList{QStringLiteral("0101")});
    EXPECT_FALSE(picker.value().loading);
    // The older two land now, in reverse order, and must leave the list as it is.
    answers.release(1);
    answers.release(0);
    test::settle();
    EXPECT_EQ(names(picker), QStringList{QStringLiteral("0101")}) << "the answers for \"\" and \"010\" came too late";
}

TEST_F(CustomerPickerTest, CreatingACustomer)
{
    CustomerPicker picker(CustomerPicker::Parts::of(container()));
    drain();
    EXPECT_FALSE(picker.canCreate()) << "no phone typed";
    // create() checks the phone itself and does not rely on the caller having asked canCreate().
    EXPECT_EQ(test::await(picker.create(QStringLiteral("Ali"))), std::nullopt);
    EXPECT_EQ(picker.value().error, QStringLiteral("Name and phone are required."));

    picker.phoneChanged(QStringLiteral("010"));
    drain();
    EXPECT_TRUE(picker.canCreate());
    // A name of spaces counts as empty. canCreate() was true just before, so it looks at the phone
    // and not at the name.
    EXPECT_EQ(test::await(picker.create(QStringLiteral("   "))), std::nullopt);
    EXPECT_EQ(picker.value().error, QStringLiteral("Name and phone are required."));
    // A refused customer leaves neither a row nor an entry in the sync queue.
    EXPECT_EQ(count("customers"), 0);
    EXPECT_EQ(count("sync_queue"), 0);

    // A save that fails says why and may be tried again.
    test::await(db().run([](Sql& sql) {
        // The trigger aborts each insert into the table, which makes the save fail inside the
        // database with a known message.
        sql.execute(
            "CREATE TRIGGER customers_stuck BEFORE INSERT ON customers BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    }));
    EXPECT_EQ(test::await(picker.create(QStringLiteral("Ali"))), std::nullopt);
    ASSERT_TRUE(picker.value().error);
    EXPECT_TRUE(picker.value().error->contains(QStringLiteral("disk full")));
    EXPECT_TRUE(picker.canCreate());
    test::await(db().run([](Sql& sql) { sql.execute("DROP TRIGGER customers_stuck"); }));

    // The same picker succeeds once the trigger is gone, and the spaces around the name are
    // trimmed before it is stored.
    const std::optional<QString> id = test::await(picker.create(QStringLiteral(" Ali ")));
    ASSERT_TRUE(id);
    const std::optional<CustomerRow> stored = test::await(db().run(&CustomersDao::findById, *id));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, QStringLiteral("Ali"));
    EXPECT_EQ(stored->phone, QStringLiteral("010"));
    const auto rows = test::await(db().run([](Sql& sql) { return sql.select<SyncQueueRow>("ORDER BY rowid"); }));
    // Exactly one entry, so the failed attempt before it left nothing in the queue.
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].operation, QStringLiteral("customer.upsert"));
    // The phone is still filled in here; it is the finished creation that blocks another.
    EXPECT_FALSE(picker.canCreate()) << "one customer per sheet";
}

TEST_F(CustomerPickerTest, OrderCounts)
{
    // Arabic has six plural forms, and the cases touch each one: 0, 1, 2, few (5), many (11) and
    // other (100). For 1 and 2 the word alone carries the number, so no digit is shown.
    const struct {
        AppLanguage language;
        std::int64_t count;
        const char* expected;
    } cases[] = {
        {AppLanguage::English, 1, "1 order"},  {AppLanguage::English, 2, "2 orders"},
        {AppLanguage::English, 0, "0 orders"}, {AppLanguage::Arabic, 0, "0 طلب"},
        {AppLanguage::Arabic, 1, "طلب"},       {AppLanguage::Arabic, 2, "طلبان"},
        {AppLanguage::Arabic, 5, "5 طلبات"},   {AppLanguage::Arabic, 11, "11 طلبًا"},
        {AppLanguage::Arabic, 100, "100 طلب"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppLocalizations::of(c.language)(texts::pickerOrderCount, c.count), QString::fromUtf8(c.expected))
            << c.count;
    }
}

TEST_F(CustomerPickerTest, TheSheetAnswersThePickedCustomer)
{
    const CustomerRow huda = store(QStringLiteral("Huda"), QStringLiteral("0109998877"));
    QWidget window;
    window.resize(1024, 600);
    window.show();
    std::optional<std::optional<QString>> answer;
    const auto run = [&] { pick(&window, answer); };
    // Returns as soon as the sheet waits for its answer, so the test can go on and click in it.
    run();
    drain();
    QWidget* tile = nullptr;
    // The tile appears only after the customers have loaded, so it is looked up again until it is
    // there and visible.
    ASSERT_TRUE(test::waitUntil([&] {
        tile = window.findChild<QWidget*>(QStringLiteral("customerTile"));
        return tile != nullptr && tile->isVisible();
    }));
    QTest::mouseClick(tile, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, huda.id);

    // Without the reset the wait below would pass at once on the first sheet's answer.
    answer.reset();
    run();
    drain();
    auto* close = window.findChild<QPushButton*>(QStringLiteral("closeButton"));
    ASSERT_NE(close, nullptr);
    close->click();
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
    // The sheet did answer, but with no customer: the outer optional is set and the inner one
    // empty.
    EXPECT_EQ(*answer, std::nullopt);
}

// A cashier on an Arabic or Persian keyboard types the phone in its digits: the field takes them as 0-9,
// searches by them and stores them.
TEST_F(CustomerPickerTest, ThePhoneFieldTakesArabicAndPersianDigits)
{
    store(QStringLiteral("Huda"), QStringLiteral("0109998877"));
    store(QStringLiteral("Omar"), QStringLiteral("0122223333"));
    QWidget window;
    window.resize(1024, 600);
    window.show();
    std::optional<std::optional<QString>> answer;
    const auto run = [&] { pick(&window, answer); };
    const auto type = [](QWidget* field, const QString& keys) {
        for (const QChar key : keys) {
            // One key event per character, carrying its text, so the input passes through the
            // field's own handling as typing does; setting the text directly would not show which
            // keys are refused.
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(key), Qt::NoModifier);
        }
    };
    // One window serves several sheets in this test, so a name alone could match a widget of an
    // earlier one; only the visible one counts.
    const auto visibleField = [&](const char* name) -> QLineEdit* {
        for (QLineEdit* field : window.findChildren<QLineEdit*>(QString::fromLatin1(name))) {
            if (field->isVisible()) {
                return field;
            }
        }
        return nullptr;
    };
    const auto visibleTiles = [&] {
        int visible = 0;
        for (const QWidget* tile : window.findChildren<QWidget*>(QStringLiteral("customerTile"))) {
            visible += tile->isVisible() ? 1 : 0;
        }
        return visible;
    };
    const struct {
        const char* typed;
        const char* shown;
        int tiles;
    } cases[] = {
        {"٠١٠٩", "0109", 1},  // Arabic-Indic: Huda only
        {"۰۱۲۲", "0122", 1},  // Persian: Omar only
        {"٠1۲", "012", 1},    // mixed scripts in one number
        {"٠١a٠-", "010", 1},  // letters and dashes are still refused
    };
    for (const auto& c : cases) {
        answer.reset();
        run();
        drain();
        QLineEdit* phone = visibleField("phoneField");
        ASSERT_NE(phone, nullptr);
        // Both customers are on screen before typing starts, so the count of 1 afterwards shows
        // that the search narrowed the list.
        ASSERT_TRUE(test::waitUntil([&] { return visibleTiles() == 2; })) << c.typed << ": the recent customers";
        type(phone, QString::fromUtf8(c.typed));
        EXPECT_EQ(phone->text(), QString::fromUtf8(c.shown)) << c.typed;
        drain();
        EXPECT_TRUE(test::waitUntil([&] { return visibleTiles() == c.tiles; })) << c.typed;
        for (QPushButton* close : window.findChildren<QPushButton*>(QStringLiteral("closeButton"))) {
            if (close->isVisible()) {
                close->click();
            }
        }
        ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
        // Lets the closed sheet finish before the next round opens another in the same window.
        test::settle();
    }

    // A new customer typed in Persian digits is stored with the digits every other lookup uses.
    answer.reset();
    run();
    drain();
    QLineEdit* phone = visibleField("phoneField");
    ASSERT_NE(phone, nullptr);
    // 01555 matches neither stored customer, which brings up the form for a new one.
    type(phone, QString::fromUtf8("۰۱۵۵۵"));
    drain();
    QLineEdit* name = visibleField("nameField");
    ASSERT_NE(name, nullptr);
    QPushButton* create = nullptr;
    // The button is awaited before a name is typed, so it is enabled by the phone alone.
    ASSERT_TRUE(test::waitUntil([&] {
        for (QPushButton* button : window.findChildren<QPushButton*>(QStringLiteral("createButton"))) {
            create = button->isVisible() && button->isEnabled() ? button : create;
        }
        return create != nullptr;
    }));
    type(name, QStringLiteral("Sara"));
    create->click();
    // Both levels are checked, since a sheet closed without a customer also gives an answer.
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value() && answer->has_value(); }));
    const std::optional<CustomerRow> stored = test::await(db().run(&CustomersDao::findById, **answer));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->phone, QStringLiteral("01555"));
}

// Not a check: with VELBAY_SCREENSHOT_DIR set, writes the picker with a few customers in both languages.
TEST_F(CustomerPickerTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("VELBAY_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "VELBAY_SCREENSHOT_DIR not set";
    }
    QDir().mkpath(folder);
    store(QStringLiteral("Huda Mansour"), QStringLiteral("01099988776"));
    store(QStringLiteral("Omar Farouk"), QStringLiteral("01234567890"));
    const CustomerRow regular = store(QStringLiteral("منى عادل"), QStringLiteral("01122233344"));
    // Gives one of the three a recorded order, so the tiles do not all show the same count.
    test::await(container().read(customersRepositoryProvider).recordOrderAttribution(regular.id, 54'000));
    for (const char* language : {"en", "ar"}) {
        const QString lang = QString::fromLatin1(language);
        // The language comes first, because the window's layout direction is read from it.
        container().read(localeProvider).setLocale(lang);
        QWidget window;
        window.setLayoutDirection(container().read(localeProvider).localizations().direction());
        window.resize(1024, 600);
        window.show();
        // The captures live in the lambda object and not in the coroutine's frame, so `run` and
        // `window` must last until the sheet is answered.
        const auto run = [&]() -> QCoro::Task<void> {
            auto picking = showCustomerPickerSheet(&window, container(), CustomerPicker::Parts::of(container()));
            co_await std::move(picking);
        };
        run();
        drain();
        ASSERT_TRUE(test::waitUntil([&] { return window.findChild<QWidget*>(QStringLiteral("customerTile")); }));
        test::settle();
        // Gives the sheet another 100 ms of event handling before it is grabbed.
        QTest::qWait(100);
        window.grab().save(QDir(folder).filePath(QStringLiteral("customer_picker_") + lang + QStringLiteral(".png")));
        if (Modal* modal = window.findChild<Modal*>()) {
            // Answers the sheet without a customer so that its coroutine can end, with the
            // settling below, before the window goes out of scope.
            modal->answer(std::nullopt);
        }
        test::settle();
    }
}

}  // namespace
}  // namespace velbay
