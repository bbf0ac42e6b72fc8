// The emulator checks the shape of every request kind the store sends: a deliberately malformed body
// is refused, and the store's own body of the same kind is accepted. So the store's bodies are known to
// be checked by a real server, not only by our own reading of the API.
#include "cloud_await.h"
#include "core/cloud/cloud_http.h"
#include "core/cloud/firestore_codec.h"
#include "support/cloud_fixture_support.h"

#include <gtest/gtest.h>

namespace velbay::cloud {
namespace {

// Sends hand-written JSON to the emulator with the settings and network of the store under test,
// so a test can see what the server takes and refuses without the store's codec in between.
class FirestoreContractTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_cloud = velbay::test::emulatorStore(QStringLiteral("contract"));
        // A skip in SetUp keeps the test body from running, which is why the helpers and tests use
        // m_cloud without checking it for null.
        if (!m_cloud) {
            GTEST_SKIP() << "no local cloud for this run (VELBAY_TEST_FIRESTORE)";
        }
    }

    // The method is put straight behind the documents root, so it must bring its own separator, as
    // in ":commit" or "/tenants/demo:runQuery". A refusal comes back as a status in the answer,
    // which the tests compare.
    HttpAnswer post(const QString& method, const nlohmann::json& body)
    {
        HttpRequest request;
        request.verb = "POST";
        request.url = m_cloud->settings.documentsRoot() + method;
        request.contentType = "application/json";
        request.body = QByteArray::fromStdString(body.dump());
        // The emulator takes the bearer "owner" as an administrator and skips the security rules,
        // so a refusal here speaks about the body and not about access.
        request.bearer = QStringLiteral("owner");
        return velbay::test::await(sendHttp(&m_cloud->network, request, std::chrono::seconds(20)));
    }

    HttpAnswer get(const QString& path)
    {
        HttpRequest request;
        request.url = m_cloud->settings.documentsRoot() + QLatin1Char('/') + path;
        request.bearer = QStringLiteral("owner");
        return velbay::test::await(sendHttp(&m_cloud->network, request, std::chrono::seconds(20)));
    }

    // Request bodies name a document by its full resource name, database included, not by the
    // short path used elsewhere in the tests.
    std::string name(const QString& path) const
    {
        return firestore::documentName(m_cloud->settings.databaseName(), DocumentPath::parse(path)).toStdString();
    }

    std::unique_ptr<velbay::test::EmulatorStore> m_cloud;
};

TEST_F(FirestoreContractTest, EveryRequestKindIsCheckedByTheServer)
{
    const DocumentPath order = DocumentPath::parse(QStringLiteral("tenants/demo/orders/o1"));
    // One write that needs a map leaf in the mask, a key starting with a digit, a real number and
    // an increment, so the accepted commit covers each of them at once.
    Write merge =
        Write::merge(order, {{QStringLiteral("relayPrinted"), Value(Map{{QStringLiteral("01J9Z"), Value(true)}})},
                             {QStringLiteral("total"), Value(5.0)}});
    merge.increment({QStringLiteral("count")}, Value(1));
    const nlohmann::json goodCommit = {{"writes", {firestore::encodeWrite(m_cloud->settings.databaseName(), merge)}}};
    const Query query = Query{CollectionPath::parse(QStringLiteral("tenants/demo/orders")), {}, {}}
                            .where(QStringLiteral("branchId"), Value("b"))
                            .where(QStringLiteral("billPrintRequested"), Value(true))
                            .limitedTo(1);
    // A query runs on the parent of its collection: for tenants/demo/orders that is tenants/demo,
    // and "orders" goes into the body.
    const QString ordersParent = QStringLiteral("/tenants/demo:runQuery");
    // The rollback case needs a transaction the server really opened. Its bad body is sent first
    // and refused, so the transaction is still open when the good body ends it.
    const HttpAnswer begun =
        post(QStringLiteral(":beginTransaction"), {{"options", {{"readWrite", nlohmann::json::object()}}}});
    const auto transaction = nlohmann::json::parse(begun.body.toStdString()).value("transaction", std::string());

    struct Case {
        const char* what;
        QString method;
        nlohmann::json good;
        nlohmann::json bad;
    };
    // Braces decide the JSON shape: nlohmann reads a list of pairs that each start with a string
    // as an object, and another list as an array. So {{{"collectionId", "orders"}}} is an array
    // holding one object, and one pair of braces less would make it a plain object.
    const std::vector<Case> cases = {
        {"commit: a value of an unknown kind",
         QStringLiteral(":commit"),
         goodCommit,
         {{"writes",
           {{{"update",
              {{"name", name(QStringLiteral("tenants/demo/orders/o2"))},
               {"fields", {{"x", {{"intValue", "5"}}}}}}}}}}}},
        {"commit: a digit-first key not back-quoted in the mask",
         QStringLiteral(":commit"),
         goodCommit,
         {{"writes",
           {{{"update",
              {{"name", name(QStringLiteral("tenants/demo/orders/o2"))},
               {"fields", {{"relayPrinted", {{"mapValue", {{"fields", {{"01J9Z", {{"booleanValue", true}}}}}}}}}}}}},
             {"updateMask", {{"fieldPaths", {"relayPrinted.01J9Z"}}}}}}}}},
        {"commit: an increment by text",
         QStringLiteral(":commit"),
         goodCommit,
         {{"writes",
           {{{"update",
              {{"name", name(QStringLiteral("tenants/demo/orders/o2"))}, {"fields", nlohmann::json::object()}}},
             {"updateTransforms", {{{"fieldPath", "n"}, {"increment", {{"integerValue", "x1"}}}}}}}}}}},
        {"runQuery: an unknown operator",
         ordersParent,
         firestore::encodeQuery(query),
         {{"structuredQuery",
           {{"from", {{{"collectionId", "orders"}}}},
            {"where",
             {{"fieldFilter",
               {{"field", {{"fieldPath", "branchId"}}}, {"op", "EQUALS"}, {"value", {{"stringValue", "b"}}}}}}}}}}},
        {"beginTransaction: a retried transaction that is not one",
         QStringLiteral(":beginTransaction"),
         {{"options", {{"readWrite", nlohmann::json::object()}}}},
         {{"options", {{"readWrite", {{"retryTransaction", "not base64!"}}}}}}},
        {"batchGet: a document that is not a resource name",
         QStringLiteral(":batchGet"),
         {{"documents", {name(order.toString())}}},
         {{"documents", {"tenants/demo/orders/o1"}}}},
        {"rollback: an unknown member",
         QStringLiteral(":rollback"),
         {{"transaction", transaction}},
         {{"transactionId", transaction}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HttpAnswer refused = post(c.method, c.bad);
        EXPECT_EQ(refused.status, 400) << refused.body.toStdString();
        // Also checks the store's reading of a refusal: the server's status and body must map to
        // InvalidArgument.
        EXPECT_EQ(firestore::errorFromAnswer(refused.status, refused.body).code(), codes::InvalidArgument);
        if (!c.good.is_null()) {
            const HttpAnswer accepted = post(c.method, c.good);
            EXPECT_EQ(accepted.status, 200) << accepted.body.toStdString();
        }
    }
}

// Another writer's values (Google's own clients write bytes, geo points, references and vectors, and keep
// a text's byte-order mark) come back unchanged after the till reads the document and writes it back.
TEST_F(FirestoreContractTest, ValuesOfOtherWritersSurviveAReadAndAWriteBack)
{
    const QString path = QStringLiteral("tenants/demo/foreign/f1");
    // A merge names the path of every leaf, and the store takes paths of at most 20 names.
    const auto nested = [](int levels) {
        // Wraps a whole number in maps: nested(2) is the value of {"a": {"a": 1}}.
        nlohmann::json value = {{"integerValue", "1"}};
        for (int level = 0; level < levels; ++level) {
            value = {{"mapValue", {{"fields", {{"a", value}}}}}};
        }
        return value;
    };
    // "NaN" is text because JSON has no such number. In the byte-order mark literals the letter
    // after \xBF must not be a hex digit, or the compiler would read it as part of the escape; "k"
    // and "v" are not. The field "deep" is itself one name, so its leaf has a path of
    // kMaxValueDepth names.
    const nlohmann::json fields = {
        {"bytes", {{"bytesValue", "AAE="}}},
        {"place", {{"geoPointValue", {{"latitude", 30.1}, {"longitude", 31.2}}}}},
        {"link", {{"referenceValue", name(QStringLiteral("tenants/demo/orders/o1"))}}},
        {"embedding",
         {{"mapValue",
           {{"fields",
             {{"__type__", {{"stringValue", "__vector__"}}},
              {"value", {{"arrayValue", {{"values", {{{"doubleValue", 1.5}}, {{"doubleValue", 2.0}}}}}}}}}}}}}},
        {"\xEF\xBB\xBFkey", {{"stringValue", "\xEF\xBB\xBFvalue"}}},
        {"notANumber", {{"doubleValue", "NaN"}}},
        {"deep", nested(firestore::kMaxValueDepth - 1)},
    };
    ASSERT_EQ(post(QStringLiteral(":commit"), {{"writes", {{{"update", {{"name", name(path)}, {"fields", fields}}}}}}})
                  .status,
              200);
    const auto stored = [&] { return nlohmann::json::parse(get(path).body.toStdString())["fields"]; };
    // The baseline is the server's own rendering, not the JSON sent, so a number it writes in
    // another form is not taken for a change by the store.
    const nlohmann::json original = stored();
    ASSERT_EQ(original.size(), fields.size());

    const DocumentSnapshot read = velbay::test::await(m_cloud->store.get(DocumentPath::parse(path)));
    EXPECT_EQ(read.field(QStringLiteral("bytes"))->kind(), ValueKind::Opaque);
    // On the wire the vector is a mapValue, yet it must read as Opaque and not as a map with two
    // fields.
    EXPECT_EQ(read.field(QStringLiteral("embedding"))->kind(), ValueKind::Opaque);
    EXPECT_NE(read.field(QString(QChar(0xFEFF)) + QStringLiteral("key")), nullptr);

    // merge names each leaf in a mask while set replaces the whole document, so both ways of
    // writing are checked against the same baseline.
    velbay::test::await(m_cloud->store.merge(DocumentPath::parse(path), read.data));
    EXPECT_EQ(stored(), original);
    velbay::test::await(m_cloud->store.set(DocumentPath::parse(path), read.data));
    EXPECT_EQ(stored(), original);

    // The store's own limit of nesting is the decoder's: the deepest it takes is read, one more it refuses.
    const auto write = [&](const QString& at, int levels) {
        // Goes past the store's encoder, so the refusal one level deeper is the server's own
        // limit.
        return post(QStringLiteral(":commit"),
                    {{"writes", {{{"update", {{"name", name(at)}, {"fields", {{"f", nested(levels)}}}}}}}}})
            .status;
    };
    ASSERT_EQ(write(QStringLiteral("tenants/demo/foreign/deepest"), firestore::kMaxValueDepth), 200);
    EXPECT_NO_THROW(
        velbay::test::await(m_cloud->store.get(DocumentPath::parse(QStringLiteral("tenants/demo/foreign/deepest")))));
    EXPECT_EQ(write(QStringLiteral("tenants/demo/foreign/deeper"), firestore::kMaxValueDepth + 1), 400);
}

}  // namespace
}  // namespace velbay::cloud
