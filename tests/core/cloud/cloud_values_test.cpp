// Values, paths, field paths and the REST forms that the server never sees directly.
#include "cloud_await.h"
#include "core/cloud/cloud_error.h"
#include "core/cloud/document_path.h"
#include "core/cloud/document_store.h"
#include "core/cloud/firestore_codec.h"
#include "core/cloud/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace velbay::cloud {
namespace {

// A missing exception is recorded with ADD_FAILURE, which does not end the test, so one run
// reports each id that was wrongly accepted. An exception other than CloudError is not caught here
// and fails the test.
TEST(DocumentPathTest, BadSegmentsAreRefusedWithInvalidArgument)
{
    // One byte past the limit: the list of good ids below ends with 1500 of the same letter.
    const QString tooLong = QString(1501, QLatin1Char('a'));
    // Only 751 characters, so a check on the QString's length would let it through. The limit
    // counts UTF-8 bytes, and U+00E9 takes two.
    const QString tooLongInBytes = QString(751, QChar(0x00E9));  // 1502 bytes of UTF-8
    // Ids that start and end with a double underscore are refused, and "____" is the shortest of
    // them. An id with a slash would add a segment to the path.
    for (const QString& bad :
         {QString(), QStringLiteral("a/b"), QStringLiteral("/"), QStringLiteral("."), QStringLiteral(".."),
          QStringLiteral("__id__"), QStringLiteral("____"), tooLong, tooLongInBytes}) {
        try {
            CollectionPath::root(QStringLiteral("tenants")).document(bad);
            ADD_FAILURE() << "accepted " << bad.left(20).toStdString();
        } catch (const CloudError& error) {
            EXPECT_EQ(error.code(), codes::InvalidArgument);
        }
    }
    // Near misses of the rules above. "__" and "___" are too short to hold separate double
    // underscores at both ends, "__x" has them only at the start and "br_mall__p_tea" only in the
    // middle. "..." is neither "." nor "..", and 1500 one-byte letters are exactly the limit.
    for (const QString& good :
         {QStringLiteral("_default"), QStringLiteral("br_mall__p_tea"), QStringLiteral("__"), QStringLiteral("___"),
          QStringLiteral("__x"), QStringLiteral("..."), QStringLiteral("01J9ZABCDE"), QStringLiteral("a b?c#d%e"),
          QString(1500, QLatin1Char('a'))}) {
        // id() gives the text back as it was passed in, so any escaping of a space, "?", "#" or
        // "%" for a URL must not show here.
        EXPECT_EQ(CollectionPath::root(QStringLiteral("tenants")).document(good).id(), good);
    }
}

// Collections and documents alternate along a path, so a document path has an even number of
// segments and a collection path an odd number. "tenants/demo/users" has three and cannot be a
// document; "tenants/demo" has two and cannot be a collection.
TEST(DocumentPathTest, ParsedPathsMustNameTheRightKind)
{
    EXPECT_EQ(DocumentPath::parse(QStringLiteral("tenants/demo/config/receipt")).parent().toString(),
              QStringLiteral("tenants/demo/config"));
    EXPECT_EQ(CollectionPath::parse(QStringLiteral("tenants/demo/config/roles/items")).id(), QStringLiteral("items"));
    EXPECT_THROW(DocumentPath::parse(QStringLiteral("tenants/demo/users")), CloudError);
    EXPECT_THROW(CollectionPath::parse(QStringLiteral("tenants/demo")), CloudError);
    // Split at the slashes this has four segments, the right count for a document, so only the
    // check for an empty segment can refuse it.
    EXPECT_THROW(DocumentPath::parse(QStringLiteral("tenants//users/u1")), CloudError);
    // Four segments again: the ".." must be refused as a segment, not resolved to a parent.
    EXPECT_THROW(DocumentPath::parse(QStringLiteral("tenants/demo/../other")), CloudError);
}

TEST(FieldPathTest, KeysThatAreNotPlainIdentifiersAreBackQuoted)
{
    // "01J9Z" is quoted because it starts with a digit; letters, digits and underscores are plain
    // only when the first character is not a digit.
    EXPECT_EQ(encodeFieldPath({QStringLiteral("relayPrinted"), QStringLiteral("01J9Z")}),
              QStringLiteral("relayPrinted.`01J9Z`"));
    EXPECT_EQ(encodeFieldPath({QStringLiteral("_a9")}), QStringLiteral("_a9"));
    // The dot in "c.d" belongs to the key. Without the quotes the path would read as three
    // segments, not two.
    EXPECT_EQ(encodeFieldPath({QStringLiteral("a-b"), QStringLiteral("c.d")}), QStringLiteral("`a-b`.`c.d`"));
    EXPECT_EQ(encodeFieldPath({QStringLiteral("it`s\\")}), QStringLiteral("`it\\`s\\\\`"));
}

TEST(FieldPathTest, MergeMaskNamesEveryLeaf)
{
    // The data holds each shape the mask has to decide on: a plain value, a map with another map
    // in it, an empty map, an array of maps and a null.
    const Map data = {
        {QStringLiteral("status"), Value("ready")},
        {QStringLiteral("relayPrinted"),
         Value(Map{{QStringLiteral("01A"), Value(true)},
                   {QStringLiteral("deep"), Value(Map{{QStringLiteral("x"), Value(1)}})}})},
        {QStringLiteral("empty"), Value(Map{})},
        {QStringLiteral("items"), Value(Array{Value(Map{{QStringLiteral("a"), Value(1)}})})},
        {QStringLiteral("notes"), Value(Null{})},
    };
    // A map with entries is not named itself, only its leaves: a mask naming "relayPrinted" would
    // replace the whole map and drop keys that this write does not carry. The empty map has no
    // leaves and is named itself, or it would be lost. The array counts as one leaf although it
    // holds a map. The list is compared in order, so the paths must come out sorted by key.
    EXPECT_EQ(firestore::mergeFieldPaths(data),
              (QStringList{QStringLiteral("empty"), QStringLiteral("items"), QStringLiteral("notes"),
                           QStringLiteral("relayPrinted.`01A`"), QStringLiteral("relayPrinted.deep.x"),
                           QStringLiteral("status")}));
}

TEST(ValueCodecTest, WholeNumbersAndRealsStayApartOnTheWire)
{
    // Whole numbers travel as decimal text inside the JSON, reals as JSON numbers.
    EXPECT_EQ(firestore::encodeValue(Value(5)).dump(), R"({"integerValue":"5"})");
    EXPECT_EQ(firestore::encodeValue(Value(5.0)).dump(), R"({"doubleValue":5.0})");
    // This is -(2^53 + 1), which a double cannot hold: a detour through one would end in 992
    // instead of 993.
    EXPECT_EQ(firestore::encodeValue(Value(std::int64_t{-9'007'199'254'740'993})).dump(),
              R"({"integerValue":"-9007199254740993"})");
    EXPECT_EQ(firestore::decodeValue(nlohmann::json::parse(R"({"integerValue":"12"})")), Value(12));
    // The wrapper's key decides the kind, not the number's spelling: a bare 12 under "doubleValue"
    // is still a real.
    EXPECT_EQ(firestore::decodeValue(nlohmann::json::parse(R"({"doubleValue":12})")), Value(12.0));
    EXPECT_EQ(firestore::decodeValue(nlohmann::json::parse(R"({"doubleValue":"Infinity"})")),
              Value(std::numeric_limits<double>::infinity()));
    // The JSON of the sync queue keeps the difference too.
    EXPECT_EQ(valueFromJson(nlohmann::json::parse("5")), Value(5));
    // Plain JSON has no wrapper to name the kind, so here the spelling decides: a decimal point or
    // an exponent makes a real. Writing 5.0 back as "5" would turn it into a whole number at the
    // next read.
    EXPECT_EQ(valueFromJson(nlohmann::json::parse("5.0")), Value(5.0));
    EXPECT_EQ(valueFromJson(nlohmann::json::parse("5e0")), Value(5.0));
    EXPECT_EQ(valueToJson(Value(5.0)).dump(), "5.0");
    // Equality includes the kind. If these two compared equal, the checks above could not tell a
    // whole number from a real.
    EXPECT_NE(Value(1), Value(1.0));
}

TEST(ValueCodecTest, TimestampsKeepTheirPrecision)
{
    struct Case {
        const char* text;
        Timestamp expected;
        const char* canonical;
    };
    // Seconds are rounded down and the nanoseconds count forward from there, so 1 ms before 1970
    // is {-1, 999'000'000}: -1 s + 0.999 s. The case with an offset is turned into UTC, 11:30 less
    // 2:30 giving 09:00. In the canonical text the fraction keeps ".5" unpadded and is left out
    // when it is zero.
    for (const Case& c : {
             Case{"2025-01-31T09:00:00.123Z", {1'738'314'000, 123'000'000}, "2025-01-31T09:00:00.123Z"},
             Case{"2025-01-31T09:00:00Z", {1'738'314'000, 0}, "2025-01-31T09:00:00Z"},
             Case{"2025-01-31T09:00:00.123456789Z", {1'738'314'000, 123'456'789}, "2025-01-31T09:00:00.123456789Z"},
             Case{"2025-01-31T11:30:00.5+02:30", {1'738'314'000, 500'000'000}, "2025-01-31T09:00:00.5Z"},
             Case{"1969-12-31T23:59:59.999Z", {-1, 999'000'000}, "1969-12-31T23:59:59.999Z"},
         }) {
        const auto parsed = Timestamp::parseRfc3339(QString::fromLatin1(c.text));
        // ASSERT rather than EXPECT, because the next lines dereference the optional.
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, c.expected) << c.text;
        EXPECT_EQ(parsed->toRfc3339(), QString::fromLatin1(c.canonical));
    }
    // Plain integer division would round towards zero and give 0 s with -1'000'000 ns, which is
    // outside the allowed range.
    EXPECT_EQ(Timestamp::fromMs(-1), (Timestamp{-1, 999'000'000}));
    EXPECT_EQ(Timestamp::fromMs(1'738'314'000'123).toMs(), 1'738'314'000'123);
    // Text in another form gives an empty optional, not an exception.
    EXPECT_FALSE(Timestamp::parseRfc3339(QStringLiteral("2025-01-31 09:00:00")).has_value());
}

// Every kind of value the store has, in both directions: what the till reads is what it writes back.
TEST(ValueCodecTest, EveryKindOfValueSurvivesAReadAndAWriteBack)
{
    // U+FEFF, whose UTF-8 bytes are EF BB BF in the cases below. A decoder that takes a leading
    // mark for an encoding signature would drop it; with two in a row, one would go missing.
    const QString bom = QString(QChar(0xFEFF));
    struct Case {
        const char* rest;  // the store's own form
        Value value;
    };
    // The vector must stay the last case: the merge check further down takes the final entry of
    // this array. It arrives as a "mapValue", and only its "__type__" field tells it from an
    // ordinary map, so it must come out as Opaque and not as Map.
    const Case cases[] = {
        {R"({"nullValue":null})", Value(Null{})},
        {R"({"booleanValue":false})", Value(false)},
        {R"({"integerValue":"-9007199254740993"})", Value(std::int64_t{-9'007'199'254'740'993})},
        {R"({"doubleValue":5.0})", Value(5.0)},
        {R"({"doubleValue":-0.25})", Value(-0.25)},
        {R"({"doubleValue":"Infinity"})", Value(std::numeric_limits<double>::infinity())},
        {R"({"doubleValue":"-Infinity"})", Value(-std::numeric_limits<double>::infinity())},
        {R"({"stringValue":"شاورما"})", Value(QStringLiteral("شاورما"))},
        // A byte-order mark at the start is a character like any other, in texts and in field names.
        {"{\"stringValue\":\"\xEF\xBB\xBF"
         "value\"}",
         Value(bom + QStringLiteral("value"))},
        {"{\"stringValue\":\"\xEF\xBB\xBF\xEF\xBB\xBF\"}", Value(bom + bom)},
        {R"({"timestampValue":"2025-01-31T09:00:00.123456789Z"})", Value(Timestamp{1'738'314'000, 123'456'789})},
        {R"({"timestampValue":"0001-01-01T00:00:00Z"})", Value(Timestamp{-62'135'596'800, 0})},
        {"{\"mapValue\":{\"fields\":{\"\xEF\xBB\xBFkey\":{\"integerValue\":\"1\"}}}}",
         Value(Map{{bom + QStringLiteral("key"), Value(1)}})},
        {R"({"mapValue":{"fields":{}}})", Value(Map{})},
        {R"({"arrayValue":{"values":[{"integerValue":"1"},{"doubleValue":1.0}]}})", Value(Array{Value(1), Value(1.0)})},
        // Kinds the till has no use for are kept exactly as sent.
        {R"({"bytesValue":"AAE="})", Value(Opaque{nlohmann::json::parse(R"({"bytesValue":"AAE="})")})},
        {R"({"geoPointValue":{"latitude":30.1,"longitude":31.2}})",
         Value(Opaque{nlohmann::json::parse(R"({"geoPointValue":{"latitude":30.1,"longitude":31.2}})")})},
        {R"({"referenceValue":"projects/p/databases/(default)/documents/c/x"})",
         Value(Opaque{nlohmann::json::parse(R"({"referenceValue":"projects/p/databases/(default)/documents/c/x"})")})},
        {R"({"mapValue":{"fields":{"__type__":{"stringValue":"__vector__"},"value":{"arrayValue":{"values":[{"doubleValue":1.5}]}}}}})",
         Value(Opaque{nlohmann::json::parse(
             R"({"mapValue":{"fields":{"__type__":{"stringValue":"__vector__"},"value":{"arrayValue":{"values":[{"doubleValue":1.5}]}}}}})")})},
    };
    for (const Case& c : cases) {
        // Both sides are compared as parsed JSON, so key order and spacing do not matter. That
        // comparison also takes 5 and 5.0 as equal; the dump() checks in
        // WholeNumbersAndRealsStayApartOnTheWire are what hold the spelling.
        const auto rest = nlohmann::json::parse(c.rest);
        EXPECT_EQ(firestore::decodeValue(rest), c.value) << c.rest;
        EXPECT_EQ(firestore::encodeValue(c.value), rest) << c.rest;
    }
    // NaN is not equal to itself, so it cannot go through the table's comparisons and is checked
    // on its own, by isnan and by the text written.
    EXPECT_TRUE(std::isnan(*firestore::decodeValue(nlohmann::json::parse(R"({"doubleValue":"NaN"})")).doubleValue()));
    EXPECT_EQ(firestore::encodeValue(Value(std::numeric_limits<double>::quiet_NaN())).dump(),
              R"({"doubleValue":"NaN"})");

    // Forms the store may use that read the same.
    EXPECT_EQ(firestore::decodeValue(nlohmann::json::parse(R"({"doubleValue":12})")), Value(12.0));
    EXPECT_EQ(firestore::decodeValue(nlohmann::json::parse(R"({"integerValue":12})")), Value(12));
    // A map without "fields", like an array without "values", is an empty one and not an error.
    EXPECT_EQ(firestore::decodeValue(nlohmann::json::parse(R"({"mapValue":{}})")), Value(Map{}));
    EXPECT_EQ(firestore::decodeValue(nlohmann::json::parse(R"({"arrayValue":{}})")), Value(Array{}));

    // A kept value is one leaf of a merge, never descended into.
    const Map vector{{QStringLiteral("embedding"), cases[std::size(cases) - 1].value}};
    EXPECT_EQ(firestore::mergeFieldPaths(vector), QStringList{QStringLiteral("embedding")});

    // The sync queue's JSON keeps the mark too.
    EXPECT_EQ(valueFromJson(nlohmann::json::parse("{\"\xEF\xBB\xBFk\":\"\xEF\xBB\xBFv\"}")),
              Value(Map{{bom + QStringLiteral("k"), Value(bom + QStringLiteral("v"))}}));
}

TEST(ValueCodecTest, WhatTheStoreNeverSendsIsADecodingErrorNotAValue)
{
    // Several of these would slip through a lenient conversion. "12x" has a readable start, 1.5
    // could be cut to 1, and 18446744073709551615 fits an unsigned 64-bit number but would turn
    // into -1 in a signed one. "99999999999999999999" fits neither.
    const char* const undecodable[] = {
        R"({"doubleValue":"1e400"})",  // a text that is not one of the store's special reals
        R"({"doubleValue":true})",
        R"({"doubleValue":null})",
        R"({"integerValue":"12x"})",
        R"({"integerValue":"99999999999999999999"})",
        R"({"integerValue":18446744073709551615})",
        R"({"integerValue":1.5})",
        R"({"booleanValue":"true"})",
        R"({"stringValue":5})",
        R"({"timestampValue":"yesterday"})",
        R"({"mapValue":[]})",
        R"({"mapValue":{"fields":[]}})",
        R"({"arrayValue":{"values":{}}})",
        R"({})",
        R"(5)",
    };
    for (const char* text : undecodable) {
        try {
            const Value value = firestore::decodeValue(nlohmann::json::parse(text));
            ADD_FAILURE() << text << " was read as a value of kind " << static_cast<int>(value.kind());
        } catch (const CloudError& error) {
            // Internal, since the fault is in what was received. Values that the caller supplies
            // and that cannot be sent give InvalidArgument instead, as the timestamp tests below
            // show.
            EXPECT_EQ(error.code(), codes::Internal) << text;
        }
    }
    // A JSON number too large for a double arrives as infinity, which the store writes as "Infinity".
    EXPECT_THROW(firestore::decodeValue({{"doubleValue", std::numeric_limits<double>::infinity()}}), CloudError);
    // One unreadable field fails the whole set; it is not left out, which would look like a
    // document without that field.
    EXPECT_THROW(firestore::decodeFields(nlohmann::json::parse(R"({"a":{"doubleValue":"1e400"}})")), CloudError);
}

// Maps nested `levels` deep around a number, in the store's form (built as text: parsing is not recursive).
std::string nestedMaps(int levels)
{
    // nestedMaps(1) gives {"mapValue":{"fields":{"a":{"integerValue":"1"}}}}, and nestedMaps(0)
    // only the number.
    std::string text;
    for (int i = 0; i < levels; ++i) {
        text += R"({"mapValue":{"fields":{"a":)";
    }
    text += R"({"integerValue":"1"})";
    for (int i = 0; i < levels; ++i) {
        // Each level opened three objects: the value, its "mapValue" and the "fields".
        text += "}}}";
    }
    return text;
}

TEST(ValueCodecTest, ValuesNestedDeeperThanTheStoreAllowsAreRefusedAtOnce)
{
    // Twenty levels are the deepest accepted, and must still survive the way there and back.
    const auto twenty = nlohmann::json::parse(nestedMaps(20));
    const Value decoded = firestore::decodeValue(twenty);
    EXPECT_EQ(firestore::encodeValue(decoded), twenty);

    // 21 is the first depth over the limit. 10'000 shows that the depth is checked on the way
    // down: a recursive decoder that went to the bottom first could run out of stack before it
    // refused.
    for (const int levels : {21, 10'000}) {
        const auto deep = nlohmann::json::parse(nestedMaps(levels));
        try {
            firestore::decodeValue(deep);
            ADD_FAILURE() << levels << " levels were read";
        } catch (const CloudError& error) {
            EXPECT_EQ(error.code(), codes::Internal);
            EXPECT_TRUE(error.message().contains(QStringLiteral("nested deeper than 20 levels"))) << error.what();
        }
    }
    // A document's own fields are the first level.
    const auto document = nlohmann::json{{"name", "projects/p/databases/(default)/documents/c/d"},
                                         {"fields", {{"f", nlohmann::json::parse(nestedMaps(21))}}}};
    EXPECT_THROW(firestore::decodeDocument(document), CloudError);
    // A kept value of an unknown kind is held to the same limit.
    std::string unknown = R"({"futureValue":)" + std::string(10'000, '[') + std::string(10'000, ']') + "}";
    EXPECT_THROW(firestore::decodeValue(nlohmann::json::parse(unknown)), CloudError);
}

TEST(ValueCodecTest, TimestampsTheStoreCannotHoldAreRefusedBeforeSending)
{
    // Nanoseconds must lie in 0 to 999'999'999, and seconds between the start of year 1 and the
    // end of year 9999. The two large seconds values are each one second outside. The last case is
    // far outside, about 4.6e15 s, and shows that fromMs() does not check the range: the refusal
    // comes from encodeValue().
    for (const Timestamp bad :
         {Timestamp{0, 1'000'000'000}, Timestamp{0, -1}, Timestamp{253'402'300'800, 0}, Timestamp{-62'135'596'801, 0},
          Timestamp::fromMs(std::numeric_limits<std::int64_t>::max() / 2)}) {
        try {
            firestore::encodeValue(Value(bad));
            ADD_FAILURE() << bad.seconds << " s " << bad.nanos << " ns was encoded";
        } catch (const CloudError& error) {
            EXPECT_EQ(error.code(), codes::InvalidArgument);
        }
    }
    // The last instant that fits, one nanosecond before the refused 253'402'300'800.
    EXPECT_EQ(firestore::encodeValue(Value(Timestamp{253'402'300'799, 999'999'999})).dump(),
              R"({"timestampValue":"9999-12-31T23:59:59.999999999Z"})");
}

// A write's update-time precondition is a timestamp on the wire like any other: out of range it would name
// another instant (1,000,000,000 ns went out as 0.1 s) and let a stale write through.
TEST(ValueCodecTest, AnUpdateTimePreconditionTheStoreCannotHoldIsRefusedBeforeSending)
{
    const DocumentPath path = DocumentPath::parse(QStringLiteral("tenants/t1"));
    // The merge carries no fields, so only the precondition set in the loop can cause the refusal.
    // The same write is used again for the accepted value at the end.
    Write write = Write::merge(path, {});
    for (const Timestamp bad : {Timestamp{0, 1'000'000'000}, Timestamp{0, -1}, Timestamp{253'402'300'800, 0}}) {
        write.mustHaveUpdateTime = bad;
        try {
            firestore::encodeWrite(QStringLiteral("projects/p/databases/(default)"), write);
            ADD_FAILURE() << bad.seconds << " s " << bad.nanos << " ns was sent as a precondition";
        } catch (const CloudError& error) {
            EXPECT_EQ(error.code(), codes::InvalidArgument);
        }
    }
    // The largest nanosecond count that still fits nine digits, one below the first refused case.
    write.mustHaveUpdateTime = Timestamp{0, 999'999'999};
    EXPECT_EQ(firestore::encodeWrite(QStringLiteral("projects/p/databases/(default)"),
                                     write)["currentDocument"]["updateTime"],
              "1970-01-01T00:00:00.999999999Z");
}

// A long query answer is cut into its elements as it arrives: wherever the pieces break, the elements
// are the ones the whole text holds, and a text that is not one whole array is refused at its end.
TEST(QueryAnswerCutTest, ElementsDoNotDependOnWhereThePiecesBreak)
{
    struct Case {
        const char* text;
        // With `whole` true an empty list means a valid array without elements, as in "[]".
        std::vector<const char*> elements;  // empty with `whole` false: refused
        bool whole = true;
    };
    const std::vector<Case> cases = {
        {"[]", {}},
        {" \n[ {\"a\":1} ,\r\n\t{\"b\":[1,{\"c\":2}]} ]\n", {R"({"a":1})", R"({"b":[1,{"c":2}]})"}},
        // Brackets, braces and quotes inside strings, escaped or not, are text.
        {R"([{"s":"}]{[,"},{"t":"a\"}]"},{"u":"\\"},{"v":"\\\"]"}])",
         {R"({"s":"}]{[,"})", R"({"t":"a\"}]"})", R"({"u":"\\"})", R"({"v":"\\\"]"})"}},
        {R"([[1,2],{"d":"\u005d"}])", {"[1,2]", R"({"d":"\u005d"})"}},
        {R"([{"a":1})", {}, false},      // the answer broke off
        {R"([{"a":1}]])", {}, false},    // something after the array
        {R"({"error":{}})", {}, false},  // not an array
        {R"([{"a":1},2])", {}, false},   // not an element the store sends
        {"", {}, false},
    };
    for (const Case& c : cases) {
        const QByteArray text(c.text);
        for (const qsizetype piece : {text.size() + 1, qsizetype{1}, qsizetype{3}, qsizetype{7}}) {
            firestore::ArrayElementCutter cutter;
            QList<QByteArray> elements;
            // The last piece may be shorter: the 11 bytes of [{"a":1},2] go in as 3, 3, 3 and 2.
            // The empty text is not fed at all, and finish() must still refuse it.
            for (qsizetype at = 0; at < text.size(); at += piece) {
                cutter.feed(QByteArrayView(text).sliced(at, std::min(piece, text.size() - at)), elements);
            }
            const std::string where = std::string(c.text) + " in pieces of " + std::to_string(piece);
            if (!c.whole) {
                // feed() ran outside this check, so a bad text has to be accepted piece by piece
                // and refused only here. Elements may have been handed out by then; they count as
                // a whole answer only once finish() has returned.
                EXPECT_THROW(cutter.finish(), CloudError) << where;
                continue;
            }
            EXPECT_NO_THROW(cutter.finish()) << where;
            QStringList expected;
            for (const char* element : c.elements) {
                expected.append(QString::fromUtf8(element));
            }
            QStringList got;
            for (const QByteArray& element : elements) {
                got.append(QString::fromUtf8(element));
            }
            EXPECT_EQ(got, expected) << where;
        }
    }
}

// A long answer can end with the failure the store met midway: that is the query's failure, never a
// shorter answer.
TEST(QueryAnswerCutTest, AnErrorAmongTheElementsFailsTheQuery)
{
    const QByteArray document =
        R"({"document":{"name":"projects/p/databases/(default)/documents/a/b","fields":{"n":{"integerValue":"1"}},)"
        R"("updateTime":"2026-01-01T00:00:00Z"}})";
    const QByteArray error = R"({"error":{"code":503,"message":"The service is busy.","status":"UNAVAILABLE"}})";
    // An element with only a "readTime" carries no document and adds none: two elements, one
    // snapshot.
    EXPECT_EQ(firestore::decodeQueryElements({document, R"({"readTime":"2026-01-01T00:00:00Z"})"}).size(), 1);
    // The same failure is tried on both ways in, the whole text and the elements already cut
    // apart. In both a good document comes first, so returning what was read up to the error would
    // show as a list of one.
    for (const auto& decode : std::vector<std::function<QList<DocumentSnapshot>()>>{
             [&] { return firestore::decodeQueryAnswer("[" + document + "," + error + "]"); },
             [&] {
                 return firestore::decodeQueryElements({document, error});
             }}) {
        try {
            decode();
            ADD_FAILURE() << "an answer that ended in an error passed for whole";
        } catch (const CloudError& failure) {
            // The code comes from the error's "status" and the message is passed on as the store
            // worded it.
            EXPECT_EQ(failure.code(), codes::Unavailable);
            EXPECT_EQ(failure.message(), QStringLiteral("The service is busy."));
        }
    }
}

TEST(CloudErrorTest, RestStatusesBecomeLowerCaseCodes)
{
    EXPECT_EQ(codeFromRestStatus(QStringLiteral("PERMISSION_DENIED")), codes::PermissionDenied);
    EXPECT_EQ(codeFromRestStatus(QStringLiteral("FAILED_PRECONDITION")), codes::FailedPrecondition);
    // A status without a code of its own becomes Unknown and does not throw.
    EXPECT_EQ(codeFromRestStatus(QStringLiteral("DATA_LOSS")), codes::Unknown);
    // The body's status has to decide here: HTTP 409 alone could also stand for an aborted
    // transaction.
    const CloudError error = firestore::errorFromAnswer(
        409, R"({"error":{"code":409,"message":"Document already exists: x","status":"ALREADY_EXISTS"}})");
    EXPECT_EQ(error.code(), codes::AlreadyExists);
    // A body that is not JSON leaves only the HTTP status to go by, and the parse failure itself
    // must not come out as the error.
    EXPECT_EQ(firestore::errorFromAnswer(503, "<html>busy</html>").code(), codes::Unavailable);
}

TEST(CloudErrorTest, SecretsNeverReachAMessage)
{
    // Four secrets in different places: a "key" parameter in a URL, the text after "Bearer", a
    // bare token in dotted parts, and R-TOKEN-1. That last one has no shape to recognise, so the
    // caller has to name it in the list.
    const QString text =
        redactSecrets(QStringLiteral("failed https://x.test/v1/token?key=AIzaSECRET&x=1 with Bearer abc.def.ghi and "
                                     "eyJhbGciOiJub25lIn0.eyJzdWIiOiJ1In0. refresh R-TOKEN-1"),
                      {QStringLiteral("R-TOKEN-1")});
    EXPECT_FALSE(text.contains(QStringLiteral("AIzaSECRET"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("abc.def.ghi"))) << text.toStdString();
    // Two parts of the bare token start with this, so hiding only the first part would still fail.
    EXPECT_FALSE(text.contains(QStringLiteral("eyJ"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("R-TOKEN-1"))) << text.toStdString();
    // The address without its query stays, so the message still says which call failed.
    EXPECT_TRUE(text.contains(QStringLiteral("https://x.test/v1/token"))) << text.toStdString();
}

}  // namespace
}  // namespace velbay::cloud
