// The finance repository against the local back end (its four functions, the emulator's rules for tips
// and lists) and against a stub for the answers a healthy back end never gives.
#include "features/finance/finance_repository.h"

#include "core/cloud/cloud_await.h"
#include "core/cloud/cloud_error.h"
#include "core/cloud/firestore_store.h"
#include "features/finance/money_targets.h"
#include "support/cloud_clients.h"
#include "support/emulator_container.h"
#include "support/fake_clock.h"
#include "support/fault_proxy.h"
#include "support/http_stub.h"
#include "support/local_backend_fixture.h"

#include <QSet>
#include <QTest>
#include <QUrl>

#include <algorithm>

#include <gtest/gtest.h>

namespace velbay {
namespace {

using namespace std::chrono_literals;
using test::await;

// The status and message a call failed with; ("", "") when it succeeded.
std::pair<QString, QString> failureOf(QCoro::Task<void>&& call)
{
    // The failure surfaces where the task is awaited, not where it was created. An exception of
    // another type is not caught, so it fails the test instead of passing as a finance failure.
    try {
        await(std::move(call));
    } catch (const FinanceException& error) {
        return {error.status(), error.message()};
    }
    return {};
}

// The demo cashier signed in to the local cloud, with repositories whose calls go to the back end or
// to a stub.
class FinanceRepositoryTest : public test::LocalBackendTest {
protected:
    // Groups the functions client with the repository that uses it, so both live equally long. The
    // network, auth, store and clock are borrowed and have to outlive the Till.
    struct Till {
        Till(const cloud::CloudSettings& settings, QNetworkAccessManager& network, cloud::AuthClient& auth,
             cloud::DocumentStore& store, Clock& clock, std::chrono::milliseconds limit)
            : functions(settings, &network, &auth), finance(auth, functions, store, clock, 50ms, limit)
        {
        }
        // Has to stay declared before finance: members are constructed in declaration order, and
        // finance is handed this client in its constructor.
        cloud::FunctionsClient functions;
        FinanceRepository finance;
    };

    void SetUp() override
    {
        LocalBackendTest::SetUp();
        // A skip in the base SetUp ends that function but not this one, so without this check the
        // sign-in would still run against a back end that is not there.
        if (IsSkipped()) {
            return;
        }
        m_cashier = signIn(QStringLiteral("demo"), QStringLiteral("222222"));
    }

    // The auth argument replaces only the user behind the function calls, and null means the
    // cashier. The document store stays the cashier's either way, so tips and lists do not follow
    // a different auth.
    std::unique_ptr<Till> till(const cloud::CloudSettings& functionsAt,
                               std::chrono::milliseconds limit = FinanceRepository::kCallLimit,
                               cloud::AuthClient* auth = nullptr)
    {
        return std::make_unique<Till>(functionsAt, network(), auth ? *auth : *m_cashier.auth, *m_cashier.store, m_clock,
                                      limit);
    }
    std::unique_ptr<Till> backendTill() { return till(settings()); }

    // Redirects just the functions and leaves the other addresses as they are. The "/p/r" prefix
    // shows up again in the request paths the tests expect, which proves that the base's path is
    // kept.
    cloud::CloudSettings stubbed(const test::HttpStub& stub) const
    {
        cloud::CloudSettings at = settings();
        at.functionsBase = stub.origin() + QStringLiteral("/p/r");
        return at;
    }

    // Takes a path below tenants/demo, which may itself lead into a subcollection such as
    // shifts/s_tips/tips. It reads through the admin store, so a check does not depend on what the
    // cashier may see.
    QList<cloud::DocumentSnapshot> documents(const QString& collection)
    {
        return await(adminStore().query(
            {cloud::CollectionPath::parse(QStringLiteral("tenants/demo/") + collection), {}, std::nullopt}));
    }

    test::SignedInUser m_cashier;
    // Handed to each till, so a test can compare a stored time with nowMs() exactly and move time
    // on with advance().
    test::FakeClock m_clock;
};

TEST_F(FinanceRepositoryTest, EachFunctionSendsItsDataMembersInOrder)
{
    test::HttpStub stub;
    // One empty result serves the whole table, since this test looks at what is sent and ignores
    // what comes back.
    stub.answer(200, R"({"result":{}})");
    auto t = till(stubbed(stub));
    FinanceRepository& finance = t->finance;

    struct Case {
        const char* name;
        std::function<QCoro::Task<void>()> call;
        QByteArray path;
        QByteArray body;
    };
    // Drops the returned id so that this call fits the table's Task<void>. The item is taken by
    // value because a coroutine keeps its parameters in its own frame, where a reference to a
    // temporary would dangle after a suspension. The lambda itself must outlive the task too,
    // which holds as each call is awaited in the loop below.
    const auto itemCall = [&finance](FinanceRepository::NewExpenseItem item) -> QCoro::Task<void> {
        co_await finance.createExpenseItem(std::move(item));
    };
    // Bodies are compared as text, so the order of members matters as well as their values. An
    // absent note and an empty one are both left out, but an empty code is sent as "" and just an
    // absent one is omitted.
    const Case cases[] = {
        {"top-up without a note",
         [&] {
             // The struct's order (amount, branch, name, note, shift, treasury) is not the order
             // sent, so swapping two strings here would compile and show up only in the body.
             return finance.recordDrawerTopUp({5'000, "b1", "Ana", std::nullopt, "s1", "tr_main"});
         },
         "/p/r/recordDrawerTopUp",
         R"({"data":{"branchId":"b1","shiftId":"s1","treasuryId":"tr_main","amountPiastres":5000,"byName":"Ana"}})"},
        {"top-up with an empty note",
         [&] {
             return finance.recordDrawerTopUp({5'000, "b1", "Ana", QString(), "s1", "tr_main"});
         },
         "/p/r/recordDrawerTopUp",
         R"({"data":{"branchId":"b1","shiftId":"s1","treasuryId":"tr_main","amountPiastres":5000,"byName":"Ana"}})"},
        {"top-up with a note",
         [&] {
             return finance.recordDrawerTopUp({5'000, "b1", "Ana", QStringLiteral("From Main safe"), "s1", "tr_main"});
         },
         "/p/r/recordDrawerTopUp",
         R"({"data":{"branchId":"b1","shiftId":"s1","treasuryId":"tr_main","amountPiastres":5000,"note":"From Main safe","byName":"Ana"}})"},
        {"purchase of a whole quantity without a note",
         [&] {
             // A whole quantity travels as 3.0, not 3. The sourceKind "drawer" is not among the
             // arguments; the repository adds it itself.
             return finance.recordPurchase({"b1", "Ana", 9'000, "ii_milk", QString(), 3.0, "s1"});
         },
         "/p/r/recordPurchase",
         R"({"data":{"branchId":"b1","shiftId":"s1","inventoryItemId":"ii_milk","qty":3.0,"costPiastres":9000,"sourceKind":"drawer","byName":"Ana"}})"},
        {"purchase with a note",
         [&] {
             return finance.recordPurchase({"b1", "Ana", 9'000, "ii_milk", "Purchase x2.5", 2.5, "s1"});
         },
         "/p/r/recordPurchase",
         R"({"data":{"branchId":"b1","shiftId":"s1","inventoryItemId":"ii_milk","qty":2.5,"costPiastres":9000,"sourceKind":"drawer","note":"Purchase x2.5","byName":"Ana"}})"},
        {"expense item without a code",
         [&] {
             return itemCall({"Ana", "ec_supplies", std::nullopt, "Ice"});
         },
         "/p/r/createExpenseItem", R"({"data":{"categoryId":"ec_supplies","name":"Ice","byName":"Ana"}})"},
        {"expense item with an empty code",
         [&] {
             return itemCall({"Ana", "ec_supplies", QString(), "Ice"});
         },
         "/p/r/createExpenseItem", R"({"data":{"categoryId":"ec_supplies","name":"Ice","code":"","byName":"Ana"}})"},
        {"deliveries in the order added",
         [&] {
             // The custody delivery is deliberately placed before the treasury one: the list has
             // to arrive in the order given, without sorting or grouping by kind.
             return finance.recordShiftDeliveries(
                 {"b1", "Ana", {{"custody", "cu_driver", 2'000}, {"treasury", "tr_main", 15'000}}, "s1"});
         },
         "/p/r/recordShiftDeliveries",
         R"({"data":{"shiftId":"s1","branchId":"b1","deliveries":[{"kind":"custody","targetId":"cu_driver","amountPiastres":2000},{"kind":"treasury","targetId":"tr_main","amountPiastres":15000}],"byName":"Ana"}})"},
    };
    // Built from the same auth client the till uses, so the header check proves that the call is
    // made as the signed-in user.
    const QByteArray bearer = "Bearer " + await(m_cashier.auth->idToken()).toUtf8();
    // Collected across the whole table, so an id reused between two different functions is caught
    // as well as one reused by the same function.
    QSet<std::string> requestIds;
    for (const Case& c : cases) {
        await(c.call());
        ASSERT_FALSE(stub.requests().isEmpty()) << c.name;
        const auto& request = stub.requests().last();
        EXPECT_EQ(request.path, c.path) << c.name;
        // A call that moves money or creates an item ends with a request id of its own, every call a new one.
        auto body = nlohmann::ordered_json::parse(request.body.toStdString());
        // Shift deliveries are expected without a request id. If one were sent it would not be
        // erased here, and the comparison of the body below would fail.
        if (!request.path.endsWith("/recordShiftDeliveries")) {
            // The default of "" turns a missing id into a failed length check with the case's name
            // instead of an exception that ends the test.
            const std::string requestId = body["data"].value("requestId", "");
            EXPECT_EQ(requestId.size(), 26U) << c.name;
            EXPECT_FALSE(requestIds.contains(requestId)) << c.name;
            requestIds.insert(requestId);
            // The id differs on each run, so it is taken out once checked. The ordered JSON type
            // keeps the remaining members as they arrived, and dump() can then be compared with
            // the literal text.
            body["data"].erase("requestId");
        }
        EXPECT_EQ(QByteArray::fromStdString(body.dump()), c.body) << c.name;
        EXPECT_EQ(request.headers.value("authorization"), bearer) << c.name;
        EXPECT_EQ(request.headers.value("content-type"), "application/json") << c.name;
    }
    // One request per row: a call that quietly sent a second one would pass the checks on the last
    // request but not this count.
    EXPECT_EQ(stub.requests().size(), std::size(cases));
}

TEST_F(FinanceRepositoryTest, AnswersBecomeResultsOrFinanceExceptions)
{
    struct Case {
        const char* name;
        int httpStatus;
        QByteArray body;
        QString itemId;  // of a success
        QString status;  // of a failure
        QString message;
    };
    // A 200 with a JSON object counts as success even if it names no id, which then comes back
    // empty, and a result wins over an error beside it. A refusal without details gets the
    // fallback "error" and "Request failed.". A body that is not a JSON object becomes "unknown"
    // with the HTTP code in the message, even when that code is 200.
    const Case cases[] = {
        {"200 without a result", 200, "{}", "", "", ""},
        {"200 with the new id", 200, R"({"result":{"itemId":"ei_1"}})", "ei_1", "", ""},
        {"200 whose result names no id", 200, R"({"result":{"ok":true}})", "", "", ""},
        {"200 with an error beside the result", 200, R"({"result":{"itemId":"ei_2"},"error":{"status":"internal"}})",
         "ei_2", "", ""},
        {"the server's refusal", 400, R"({"error":{"status":"already-exists","message":"Item already exists."}})", "",
         "already-exists", "Item already exists."},
        {"a refusal that names nothing", 403, R"({"error":{}})", "", "error", "Request failed."},
        {"an empty 500", 500, "", "", "unknown", "Non-JSON (HTTP 500)."},
        {"an HTML page", 502, "<html>Bad gateway</html>", "", "unknown", "Non-JSON (HTTP 502)."},
        {"a JSON list", 200, "[1]", "", "unknown", "Non-JSON (HTTP 200)."},
    };
    for (const Case& c : cases) {
        // A new stub for each row keeps an answer from one case out of the next.
        test::HttpStub stub;
        stub.answer(c.httpStatus, c.body, c.body.startsWith('<') ? "text/html" : "application/json");
        auto t = till(stubbed(stub));
        try {
            const QString itemId = await(t->finance.createExpenseItem({"Ana", "ec_supplies", std::nullopt, "Ice"}));
            // Reached when the call succeeded, so a row that names a failure status fails here.
            // The other way round, a success row that throws fails in the handler, where its empty
            // status does not match the exception's.
            EXPECT_TRUE(c.status.isEmpty()) << c.name;
            EXPECT_EQ(itemId, c.itemId) << c.name;
        } catch (const FinanceException& error) {
            EXPECT_EQ(error.status(), c.status) << c.name;
            EXPECT_EQ(error.message(), c.message) << c.name;
            // The text combines both parts, for example "FinanceException(already-exists): Item
            // already exists."
            EXPECT_EQ(QString::fromUtf8(error.what()),
                      QStringLiteral("FinanceException(%1): %2").arg(c.status, c.message))
                << c.name;
        }
    }
}

TEST_F(FinanceRepositoryTest, AMessageNeverCarriesATokenOrAnAddressQuery)
{
    test::HttpStub stub;
    // The server's message itself holds the two things to be removed: a token after the word
    // Bearer, and a key in the query of an address.
    stub.answer(
        400,
        R"({"error":{"status":"internal","message":"refused Bearer eyJhbGciOiJub25lIn0.eyJzdWIiOiJ1In0. for http://10.0.0.1/p?key=AIzaSyA1234567890abcdefghijklmnopqrstu"}})");
    auto t = till(stubbed(stub));
    const auto [status, message] =
        failureOf(t->finance.recordPurchase({"b1", "Ana", 1, "ii_milk", QString(), 1.0, "s1"}));
    EXPECT_EQ(status, QStringLiteral("internal"));
    // The plain words before the token must survive, so replacing the whole message with a fixed
    // text would not pass.
    EXPECT_TRUE(message.startsWith(QStringLiteral("refused Bearer "))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("eyJ"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("AIza"))) << message.toStdString();
    // Looks for the query's start as well as the key's, so removing the value but leaving "?key"
    // behind is not enough.
    EXPECT_FALSE(message.contains(QStringLiteral("?key"))) << message.toStdString();
}

TEST_F(FinanceRepositoryTest, NoAnswerIsOfflineAndNoCloudUserSendsNothing)
{
    test::HttpStub silent;
    silent.neverAnswer();
    // The short limit replaces kCallLimit so that the timeout comes after 300 ms. The repository
    // has to end the wait itself, as the stub never will.
    auto slow = till(stubbed(silent), 300ms);
    EXPECT_EQ(failureOf(slow->finance.recordDrawerTopUp({5'000, "b1", "Ana", std::nullopt, "s1", "tr_main"})),
              std::make_pair(QStringLiteral("offline"), QStringLiteral("Request timed out.")));

    auto unreachable = till(test::withBackendDown(settings()));
    const auto [status, message] =
        failureOf(unreachable->finance.recordDrawerTopUp({5'000, "b1", "Ana", std::nullopt, "s1", "tr_main"}));
    EXPECT_EQ(status, QStringLiteral("offline"));
    // The wording for a refused connection comes from further down, so the test asks only that
    // there is some text to show. The status is the part callers can rely on, and it is the same
    // as for a timeout.
    EXPECT_FALSE(message.isEmpty());

    test::HttpStub stub;
    // This client never signs in, so there is no user to take a token from.
    cloud::AuthClient nobody(settings(), &network());
    auto signedOut = till(stubbed(stub), FinanceRepository::kCallLimit, &nobody);
    EXPECT_EQ(failureOf(signedOut->finance.recordShiftDeliveries({"b1", "Ana", {}, "s1"})),
              std::make_pair(QStringLiteral("unauthenticated"), QStringLiteral("Not signed in.")));
    // The stub was reachable and would have recorded a request, so an empty list shows that the
    // missing user was noticed before anything was sent.
    EXPECT_TRUE(stub.requests().isEmpty());
}

TEST_F(FinanceRepositoryTest, TheBackEndsAnswersReachTheScreensAsTheyNeedThem)
{
    auto t = backendTill();
    FinanceRepository& finance = t->finance;
    const QString itemId = await(finance.createExpenseItem({"Demo Cashier", "ec_supplies", std::nullopt, "Ice"}));
    EXPECT_FALSE(itemId.isEmpty());
    try {
        // Differs from the first item in case and has a code of its own, so the clash comes from
        // the name alone, compared without regard to case.
        await(finance.createExpenseItem({"Demo Cashier", "ec_supplies", QStringLiteral("X"), "ICE"}));
        // Reached when the call did not throw; without it a second successful creation would leave
        // the handler unused and the test green.
        ADD_FAILURE() << "a taken name was created again";
    } catch (const FinanceException& error) {
        EXPECT_EQ(error.status(), QStringLiteral("already-exists"));  // what the new item dialog looks for
        EXPECT_EQ(error.message(), QStringLiteral("Item already exists."));
    }
    // These three calls have no result to compare. A refusal would arrive as an exception and fail
    // the test, so getting past them is the check that the back end accepts the bodies sent.
    await(finance.recordDrawerTopUp({5'000, "br_downtown", "Demo Cashier", std::nullopt, "s1", "tr_main"}));
    await(finance.recordPurchase({"br_downtown", "Demo Cashier", 9'000, "ii_milk", QString(), 2.0, "s1"}));
    await(finance.recordShiftDeliveries({"br_downtown", "Demo Cashier", {{"treasury", "tr_main", 15'000}}, "s1"}));
    EXPECT_EQ(failureOf(finance.recordDrawerTopUp({5'000, "br_downtown", "Demo Cashier", std::nullopt, "s1", "tr_old"}))
                  .first,
              QStringLiteral("not-found"));

    auto storekeeper = signIn(QStringLiteral("demo"), QStringLiteral("555555"));
    // The calls now carry the storekeeper's token while the address and the arguments' meaning
    // stay the same, so the refusal depends on who asks. The server's own sentence must arrive
    // unchanged.
    auto refused = till(settings(), FinanceRepository::kCallLimit, storekeeper.auth.get());
    EXPECT_EQ(
        failureOf(refused->finance.recordDrawerTopUp({5'000, "br_downtown", "Store", std::nullopt, "s1", "tr_main"})),
        std::make_pair(QStringLiteral("permission-denied"),
                       QStringLiteral("No permission to withdraw from a treasury.")));
}

TEST_F(FinanceRepositoryTest, TwoTipsSumAndAFailedBatchWritesNeitherHalf)
{
    auto t = backendTill();
    await(t->finance.addTip({500, "Demo Cashier", "tip_first", "s_tips", "demo"}));
    // Moves the clock between the tips so that updatedAt can be told apart: it has to hold the
    // time of the second tip, not the first.
    m_clock.advance(1'000);
    await(t->finance.addTip({250, "Demo Cashier", "tip_second", "s_tips", "demo"}));

    const auto shift =
        await(adminStore().get(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/shifts/s_tips"))));
    // The second tip must add to the stored total: 500 + 250 = 750, whereas overwriting it would
    // leave 250.
    EXPECT_EQ(shift.field(QStringLiteral("totalTips_piastres"))->intValue(), 750);
    EXPECT_EQ(shift.field(QStringLiteral("updatedAt"))->intValue(), m_clock.nowMs());
    const auto tips = documents(QStringLiteral("shifts/s_tips/tips"));
    ASSERT_EQ(tips.size(), 2);
    std::int64_t sum = 0;
    for (const auto& tip : tips) {
        // A tip without an amount counts as 0, so it shows up as a wrong sum below.
        sum += tip.field(QStringLiteral("amountPiastres"))->intValue().value_or(0);
        EXPECT_EQ(tip.field(QStringLiteral("byName"))->stringValue(), QStringLiteral("Demo Cashier"));
        EXPECT_TRUE(tip.field(QStringLiteral("at"))->intValue().has_value());
    }
    EXPECT_EQ(sum, 750);

    // The rules refuse the total of a shift document that names another tenant; its tip, which they
    // would allow alone, must not be written either.
    admin("PUT", QStringLiteral("docs/tenants/demo/shifts/s_foreign"), {{"tenantId", "other"}, {"status", "open"}});
    // Tips are written through the document store and not through a function, so the failure is a
    // CloudError; failureOf, which catches FinanceException, would not turn it into a pair.
    EXPECT_THROW(await(t->finance.addTip({500, "Demo Cashier", "tip_foreign", "s_foreign", "demo"})),
                 cloud::CloudError);
    EXPECT_TRUE(documents(QStringLiteral("shifts/s_foreign/tips")).isEmpty());
    const auto foreign =
        await(adminStore().get(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/shifts/s_foreign"))));
    // A null field means the total was never written, which is stronger than finding a total of 0.
    EXPECT_EQ(foreign.field(QStringLiteral("totalTips_piastres")), nullptr);
}

TEST_F(FinanceRepositoryTest, ATipsCommitArrivingTwiceCountsOnceAndSucceeds)
{
    // The second copy of a tip's commit comes from the cashier's till retrying the same tip, or from Qt
    // resending the request after the proxy cut the connection before the first copy's answer.
    test::FaultProxy proxy(settings().firestoreOrigin);
    // Only the Firestore traffic goes through the proxy. The function calls of cutTill keep their
    // normal address.
    cloud::CloudSettings throughProxy = settings();
    throughProxy.firestoreOrigin = proxy.origin();
    cloud::FirestoreDocumentStore cutStore(throughProxy, &network(), m_cashier.auth.get(), &m_clock);
    Till cutTill(settings(), network(), *m_cashier.auth, cutStore, m_clock, FinanceRepository::kCallLimit);
    // Firestore takes a batch of writes at an address ending in ":commit", so reads and other
    // requests through the proxy are neither cut nor counted.
    const auto isCommit = [](const test::FaultProxy::Request& request) { return request.path.endsWith(":commit"); };
    // Armed before the direct tips are sent, but those do not pass through the proxy, so the cut
    // is still waiting when cutTill makes its commit.
    proxy.cutAfterNext(isCommit);
    auto direct = backendTill();

    // Returns 0 when there is no total yet and -1 when the field is not an integer, so a value of
    // the wrong type cannot be mistaken for an empty total.
    const auto shiftTotal = [this] {
        const auto shift =
            await(adminStore().get(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/shifts/s_twice"))));
        const cloud::Value* total = shift.field(QStringLiteral("totalTips_piastres"));
        return total ? total->intValue().value_or(-1) : 0;
    };
    // Both calls below use this same tip with the same id, which is what lets the second be
    // recognised as the first one again.
    const FinanceRepository::Tip retried{500, "Demo Cashier", "tip_retried", "s_twice", "demo"};
    await(direct->finance.addTip(retried));
    EXPECT_NO_THROW(await(direct->finance.addTip(retried))) << "a tip that has landed is no failure";
    EXPECT_EQ(shiftTotal(), 500);

    EXPECT_NO_THROW(await(cutTill.finance.addTip({250, "Demo Cashier", "tip_resent", "s_twice", "demo"})));
    EXPECT_EQ(proxy.cut(), 1);
    // Two commits for one addTip call prove that the request really was repeated. Without this
    // check the total below could be right simply because no second copy was sent.
    EXPECT_EQ(std::count_if(proxy.requests().begin(), proxy.requests().end(),
                            [&](const test::FaultProxy::Request& request) { return isCommit(request); }),
              2)
        << "the cut request was not sent again";
    // 500 from the retried tip plus 250 from the resent one. Counting either copy twice would give
    // 1250 or 1000.
    EXPECT_EQ(shiftTotal(), 750);
    EXPECT_EQ(documents(QStringLiteral("shifts/s_twice/tips")).size(), 2);
}

TEST_F(FinanceRepositoryTest, HealedTillResentCallsAreAppliedOnceAndAnsweredAlike)
{
    // The proxy cuts each call's connection once the back end has it and before its answer: Qt then sends
    // the same request again, so the back end receives every call twice.
    const QUrl functionsBase(settings().functionsBase);
    // Removing the path leaves the scheme, host and port for the proxy to forward to. The path is
    // put back behind the proxy's own origin below, so the functions are still found under their
    // usual base.
    test::FaultProxy proxy(functionsBase.adjusted(QUrl::RemovePath).toString());
    cloud::CloudSettings throughProxy = settings();
    throughProxy.functionsBase = proxy.origin() + functionsBase.path();
    auto t = till(throughProxy);
    FinanceRepository& finance = t->finance;
    // Returns a predicate for one function's path. It keeps a copy of the pointer, which stays
    // valid because the callers pass string literals.
    const auto call = [](const char* name) {
        return [name](const test::FaultProxy::Request& request) { return request.path.endsWith(name); };
    };
    const auto onHand = [this] {
        const auto level = await(
            adminStore().get(cloud::DocumentPath::parse(QStringLiteral("tenants/demo/inventory/br_downtown_ii_milk"))));
        const cloud::Value* value = level.field(QStringLiteral("onHand"));
        return value ? value->numberValue().value_or(0) : 0.0;
    };
    // The stock and the ledger are read before the first call, because the back end may already
    // hold entries; the checks below compare differences and not absolute values.
    const double milkBefore = onHand();
    const auto ledgerEntries = [this] { return documents(QStringLiteral("finance_ledger")).size(); };
    const qsizetype ledgerBefore = ledgerEntries();

    // Each cut applies to the next matching request only, so it is armed again before each of the
    // three calls.
    proxy.cutAfterNext(call("/recordDrawerTopUp"));
    EXPECT_NO_THROW(
        await(finance.recordDrawerTopUp({5'000, "br_downtown", "Demo Cashier", std::nullopt, "s1", "tr_main"})));
    proxy.cutAfterNext(call("/recordPurchase"));
    EXPECT_NO_THROW(
        await(finance.recordPurchase({"br_downtown", "Demo Cashier", 9'000, "ii_milk", QString(), 1.0, "s1"})));
    proxy.cutAfterNext(call("/createExpenseItem"));
    QString itemId;
    // The hardest of the three to repeat: by the time the second copy arrives the name exists, so
    // it would be answered already-exists unless the back end knows the request by its id.
    EXPECT_NO_THROW(itemId = await(finance.createExpenseItem({"Demo Cashier", "ec_supplies", std::nullopt, "Ice"})))
        << "a new item was answered as taken";

    EXPECT_EQ(proxy.cut(), 3);
    // Three calls, each sent once and then once more, make 6 requests.
    EXPECT_EQ(proxy.requests().size(), 6) << "a cut request was not sent again";
    // Only the top-up adds a ledger entry here, as the single extra top-up at the end confirms.
    // Applying its second copy as well would make the difference 2.
    EXPECT_EQ(ledgerEntries(), ledgerBefore + 1);
    // One unit was bought, so the stock rises by 1.0; applying both copies would raise it by 2.0.
    EXPECT_EQ(onHand(), milkBefore + 1.0);
    const auto items = await(
        adminStore().query(cloud::Query{cloud::CollectionPath::parse(QStringLiteral(
                                            "tenants/demo/config/expenseCategories/items/ec_supplies/expense_items")),
                                        {},
                                        std::nullopt}
                               .where(QStringLiteral("nameLower"), cloud::Value(QStringLiteral("ice")))));
    // Asserted rather than expected, since front() below needs an element.
    ASSERT_EQ(items.size(), 1);
    // The till saw the answer to the second copy, so this compares that answer with the one
    // document stored. A new id made up for the repeat would not match.
    EXPECT_EQ(items.front().id(), itemId);

    // A second action of the same kind is applied again: each has its own request id.
    await(finance.recordDrawerTopUp({5'000, "br_downtown", "Demo Cashier", std::nullopt, "s1", "tr_main"}));
    // The arguments are the same as in the first top-up, so nothing but the request id can mark
    // this as a new action and not a repeat.
    EXPECT_EQ(ledgerEntries(), ledgerBefore + 2);
}

TEST_F(FinanceRepositoryTest, ListsShowTheTargetsNotDeletedAndNeedATenant)
{
    // A treasury without a name, whose deletedAt is present but null: it counts as not deleted and
    // must be listed with an empty name instead of being dropped.
    admin("PUT", QStringLiteral("docs/tenants/demo/treasuries/tr_nameless"), {{"deletedAt", nullptr}});
    auto t = backendTill();
    PosSessionNotifier session;
    using Targets = AsyncValue<QList<MoneyTarget>>;

    // No tenant: one empty list at once, and no question to the cloud.
    test::HttpStub firestore;
    // Points the store at a stub that records requests, so the test can prove that no query was
    // made and not just that the list is empty.
    cloud::CloudSettings stubStore = settings();
    stubStore.firestoreOrigin = firestore.origin();
    cloud::FirestoreDocumentStore unused(stubStore, &network(), nullptr);
    cloud::FunctionsClient functions(settings(), &network(), m_cashier.auth.get());
    FinanceRepository offTenant(*m_cashier.auth, functions, unused, m_clock, 50ms);
    MoneyTargetsWatch noTenant(session, offTenant, MoneyTarget::kTreasury);
    const auto empty = noTenant.watch();
    // Read without waiting: with no tenant the value is ready from the start and does not pass
    // through loading.
    EXPECT_EQ(empty->value(), Targets::ready({}));
    // Gives a stray query time to reach the stub. Without the wait the check below would pass even
    // if one were on its way.
    QTest::qWait(200);
    EXPECT_TRUE(firestore.requests().isEmpty());

    // Has to come after the check above, because noTenant follows this same session and a tenant
    // would end the state it tests.
    session.setTenant(QStringLiteral("demo"));
    MoneyTargetsWatch treasuries(session, t->finance, MoneyTarget::kTreasury);
    MoneyTargetsWatch custodies(session, t->finance, MoneyTarget::kCustody);
    const auto treasuryList = treasuries.watch();
    const auto custodyList = custodies.watch();
    EXPECT_EQ(treasuries.watch(), treasuryList);  // one list for every holder
    EXPECT_TRUE(treasuryList->value().isLoading());
    // Waits for both lists before the data is dereferenced, and stops the test if either never
    // becomes ready.
    ASSERT_TRUE(test::waitUntil([&] { return treasuryList->value().isReady() && custodyList->value().isReady(); }));
    const QString treasury = MoneyTarget::kTreasury;
    const QString custody = MoneyTarget::kCustody;
    // The order follows the ids and not the names, since the empty name would otherwise come
    // first.
    EXPECT_EQ(*treasuryList->value().data, (QList<MoneyTarget>{{"tr_main", "Main safe", treasury},
                                                               {"tr_nameless", "", treasury},
                                                               {"tr_petty", "Petty cash", treasury}}));
    EXPECT_EQ(*custodyList->value().data, (QList<MoneyTarget>{{"cu_driver", "Driver custody", custody},
                                                              {"cu_manager", "Manager custody", custody}}));

    // Signing out of the tenant empties the list at once.
    session.setTenant(QString());
    // Checked with no wait in between, on the list object obtained earlier: holders keep the same
    // object, and its value changes within setTenant.
    EXPECT_EQ(treasuryList->value(), Targets::ready({}));
}

}  // namespace
}  // namespace velbay
