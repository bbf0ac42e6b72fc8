// Values, paths, field paths and the REST forms that the server never sees directly.
#include "cloud_await.h"
#include "core/cloud/cloud_error.h"
#include "core/cloud/document_path.h"
#include "core/cloud/firestore_codec.h"
#include "core/cloud/value.h"

#include <gtest/gtest.h>

namespace velbay::cloud {
namespace {

TEST(DocumentPathTest, BadSegmentsAreRefusedWithInvalidArgument)
{
    const QString tooLong = QString(1501, QLatin1Char('a'));
    const QString tooLongInBytes = QString(751, QChar(0x00E9));  // 1502 bytes of UTF-8
    for (const QString& bad : {QString(), QStringLiteral("a/b"), QStringLiteral("/"), QStringLiteral("."),
                               QStringLiteral(".."), QStringLiteral("__id__"), QStringLiteral("____"), tooLong,
                               tooLongInBytes}) {
        try {
            CollectionPath::root(QStringLiteral("tenants")).document(bad);
            ADD_FAILURE() << "accepted " << bad.left(20).toStdString();
        } catch (const CloudError& error) {
            EXPECT_EQ(error.code(), codes::InvalidArgument);
        }
    }
    for (const QString& good : {QStringLiteral("_default"), QStringLiteral("br_mall__p_tea"), QStringLiteral("__"),
                                QStringLiteral("___"), QStringLiteral("__x"), QStringLiteral("..."),
                                QStringLiteral("01J9ZABCDE"), QStringLiteral("a b?c#d%e"), QString(1500, QLatin1Char('a'))}) {
        EXPECT_EQ(CollectionPath::root(QStringLiteral("tenants")).document(good).id(), good);
    }
}

TEST(DocumentPathTest, ParsedPathsMustNameTheRightKind)
{
    EXPECT_EQ(DocumentPath::parse(QStringLiteral("tenants/demo/config/receipt")).parent().toString(),
              QStringLiteral("tenants/demo/config"));
    EXPECT_EQ(CollectionPath::parse(QStringLiteral("tenants/demo/config/roles/items")).id(), QStringLiteral("items"));
    EXPECT_THROW(DocumentPath::parse(QStringLiteral("tenants/demo/users")), CloudError);
    EXPECT_THROW(CollectionPath::parse(QStringLiteral("tenants/demo")), CloudError);
    EXPECT_THROW(DocumentPath::parse(QStringLiteral("tenants//users/u1")), CloudError);
    EXPECT_THROW(DocumentPath::parse(QStringLiteral("tenants/demo/../other")), CloudError);
}

TEST(FieldPathTest, KeysThatAreNotPlainIdentifiersAreBackQuoted)
{
    EXPECT_EQ(encodeFieldPath({QStringLiteral("relayPrinted"), QStringLiteral("01J9Z")}),
              QStringLiteral("relayPrinted.`01J9Z`"));
    EXPECT_EQ(encodeFieldPath({QStringLiteral("_a9")}), QStringLiteral("_a9"));
    EXPECT_EQ(encodeFieldPath({QStringLiteral("a-b"), QStringLiteral("c.d")}), QStringLiteral("`a-b`.`c.d`"));
    EXPECT_EQ(encodeFieldPath({QStringLiteral("it`s\\")}), QStringLiteral("`it\\`s\\\\`"));
}

TEST(FieldPathTest, MergeMaskNamesEveryLeaf)
{
    const Map data = {
        {QStringLiteral("status"), Value("ready")},
        {QStringLiteral("relayPrinted"), Value(Map{{QStringLiteral("01A"), Value(true)},
                                                   {QStringLiteral("deep"), Value(Map{{QStringLiteral("x"), Value(1)}})}})},
        {QStringLiteral("empty"), Value(Map{})},
        {QStringLiteral("items"), Value(Array{Value(Map{{QStringLiteral("a"), Value(1)}})})},
        {QStringLiteral("notes"), Value(Null{})},
    };
    EXPECT_EQ(firestore::mergeFieldPaths(data),
              (QStringList{QStringLiteral("empty"), QStringLiteral("items"), QStringLiteral("notes"),
                           QStringLiteral("relayPrinted.`01A`"), QStringLiteral("relayPrinted.deep.x"),
                           QStringLiteral("status")}));
}

TEST(ValueCodecTest, WholeNumbersAndRealsStayApartOnTheWire)
{
    EXPECT_EQ(firestore::encodeValue(Value(5)).dump(), R"({"integerValue":"5"})");
    EXPECT_EQ(firestore::encodeValue(Value(5.0)).dump(), R"({"doubleValue":5.0})");
    EXPECT_EQ(firestore::encodeValue(Value(std::int64_t{-9'007'199'254'740'993})).dump(),
              R"({"integerValue":"-9007199254740993"})");
    EXPECT_EQ(firestore::decodeValue(nlohmann::json::parse(R"({"integerValue":"12"})")), Value(12));
    EXPECT_EQ(firestore::decodeValue(nlohmann::json::parse(R"({"doubleValue":12})")), Value(12.0));
    EXPECT_EQ(firestore::decodeValue(nlohmann::json::parse(R"({"doubleValue":"Infinity"})")),
              Value(std::numeric_limits<double>::infinity()));
    // The JSON of the sync queue keeps the difference too.
    EXPECT_EQ(valueFromJson(nlohmann::json::parse("5")), Value(5));
    EXPECT_EQ(valueFromJson(nlohmann::json::parse("5.0")), Value(5.0));
    EXPECT_EQ(valueFromJson(nlohmann::json::parse("5e0")), Value(5.0));
    EXPECT_EQ(valueToJson(Value(5.0)).dump(), "5.0");
    EXPECT_NE(Value(1), Value(1.0));
}

TEST(ValueCodecTest, TimestampsKeepTheirPrecision)
{
    struct Case {
        const char* text;
        Timestamp expected;
        const char* canonical;
    };
    for (const Case& c : {
             Case{"2025-01-31T09:00:00.123Z", {1'738'314'000, 123'000'000}, "2025-01-31T09:00:00.123Z"},
             Case{"2025-01-31T09:00:00Z", {1'738'314'000, 0}, "2025-01-31T09:00:00Z"},
             Case{"2025-01-31T09:00:00.123456789Z", {1'738'314'000, 123'456'789}, "2025-01-31T09:00:00.123456789Z"},
             Case{"2025-01-31T11:30:00.5+02:30", {1'738'314'000, 500'000'000}, "2025-01-31T09:00:00.5Z"},
             Case{"1969-12-31T23:59:59.999Z", {-1, 999'000'000}, "1969-12-31T23:59:59.999Z"},
         }) {
        const auto parsed = Timestamp::parseRfc3339(QString::fromLatin1(c.text));
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, c.expected) << c.text;
        EXPECT_EQ(parsed->toRfc3339(), QString::fromLatin1(c.canonical));
    }
    EXPECT_EQ(Timestamp::fromMs(-1), (Timestamp{-1, 999'000'000}));
    EXPECT_EQ(Timestamp::fromMs(1'738'314'000'123).toMs(), 1'738'314'000'123);
    EXPECT_FALSE(Timestamp::parseRfc3339(QStringLiteral("2025-01-31 09:00:00")).has_value());
}

TEST(CloudErrorTest, RestStatusesBecomeLowerCaseCodes)
{
    EXPECT_EQ(codeFromRestStatus(QStringLiteral("PERMISSION_DENIED")), codes::PermissionDenied);
    EXPECT_EQ(codeFromRestStatus(QStringLiteral("FAILED_PRECONDITION")), codes::FailedPrecondition);
    EXPECT_EQ(codeFromRestStatus(QStringLiteral("DATA_LOSS")), codes::Unknown);
    const CloudError error = firestore::errorFromAnswer(
        409, R"({"error":{"code":409,"message":"Document already exists: x","status":"ALREADY_EXISTS"}})");
    EXPECT_EQ(error.code(), codes::AlreadyExists);
    EXPECT_EQ(firestore::errorFromAnswer(503, "<html>busy</html>").code(), codes::Unavailable);
}

TEST(CloudErrorTest, SecretsNeverReachAMessage)
{
    const QString text = redactSecrets(
        QStringLiteral("failed https://x.test/v1/token?key=AIzaSECRET&x=1 with Bearer abc.def.ghi and "
                       "eyJhbGciOiJub25lIn0.eyJzdWIiOiJ1In0. refresh R-TOKEN-1"),
        {QStringLiteral("R-TOKEN-1")});
    EXPECT_FALSE(text.contains(QStringLiteral("AIzaSECRET"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("abc.def.ghi"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("eyJ"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("R-TOKEN-1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("https://x.test/v1/token"))) << text.toStdString();
}

}  // namespace
}  // namespace velbay::cloud
