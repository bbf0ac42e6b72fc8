/*
 * Translates between the till's documents, writes and queries and the JSON that Firestore's REST
 * interface speaks. Requests are built by encodeWrite and encodeQuery on top of encodeValue and
 * encodeFields, which call each other for nested maps. Answers run the other way: decodeDocument
 * hands its fields to decodeFieldsAt and decodeValueAt, which recurse into each other with a depth
 * that ends the descent. The functions keep no state between calls; ArrayElementCutter does, so
 * its pieces must be fed in order and finish() called after the last, while the elements it cuts
 * go to decodeQueryElements.
 */
#include "core/cloud/firestore_codec.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace velbay::cloud::firestore {
namespace {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// A value that is not a string gives a null QString, where get_ref alone would throw the JSON
// library's own exception. Callers therefore see a wrong type and an empty text alike and decide
// themselves: pathFromName refuses it, errorFrom falls back to the HTTP status.
QString text(const nlohmann::json& json)
{
    return json.is_string() ? textFromUtf8(json.get_ref<const std::string&>()) : QString();
}

// The first second of year 1 and the last of year 9999: the range of the store's timestamps.
constexpr std::int64_t kMinTimestampSeconds = -62'135'596'800;
constexpr std::int64_t kMaxTimestampSeconds = 253'402'300'799;

CloudError notJson()
{
    return CloudError(codes::Internal, QStringLiteral("The cloud service answered with a body that is not JSON."));
}

// Returned and not thrown, so that the throw stands at the call site and visibly ends the path
// there, as at the end of decodeDouble.
CloudError undecodable(const QString& why)
{
    return CloudError(codes::Internal,
                      QStringLiteral("The cloud service answered a value that cannot be read: %1.").arg(why));
}

// Walks the map depth first with one shared prefix. For {"a": {"b": 1, "c": {}}, "d": [1]} the
// prefix stands at [a, b], [a, c] and [d] when a path is written out.
void collectLeafPaths(const Map& data, FieldPath& prefix, QStringList& out)
{
    for (const auto& [key, value] : data) {
        prefix.append(key);
        const Map* nested = value.mapValue();
        // An empty map must count as a leaf: descending into it would add no path, and a merge
        // leaves alone whatever its mask does not name.
        if (nested != nullptr && !nested->empty()) {
            collectLeafPaths(*nested, prefix, out);
        } else {
            out.append(encodeFieldPath(prefix));
        }
        // Undoes the append above, so that the next key and the caller find the prefix as it was.
        prefix.removeLast();
    }
}

nlohmann::json encodeDouble(double number)
{
    // The JSON library writes NaN and the infinities as null when dumping, so they travel as the
    // texts that decodeDouble turns back.
    if (std::isnan(number)) {
        return "NaN";
    }
    if (std::isinf(number)) {
        return number > 0 ? "Infinity" : "-Infinity";
    }
    return number;
}

nlohmann::json encodeTimestamp(const Timestamp& timestamp)
{
    // Out of range, the text would name another instant, or one the store refuses after the write was
    // counted as sent.
    if (timestamp.nanos < 0 || timestamp.nanos > 999'999'999 || timestamp.seconds < kMinTimestampSeconds ||
        timestamp.seconds > kMaxTimestampSeconds) {
        throw CloudError(codes::InvalidArgument,
                         QStringLiteral("A timestamp must lie between the years 1 and 9999 with at most 999999999 "
                                        "nanoseconds; this one has %1 s and %2 ns.")
                             .arg(timestamp.seconds)
                             .arg(timestamp.nanos));
    }
    return utf8(timestamp.toRfc3339());
}

// The store sends the reals JSON cannot hold as texts; everything else must be a finite number.
double decodeDouble(const nlohmann::json& json)
{
    if (json.is_number()) {
        const double number = json.get<double>();
        if (!std::isfinite(number)) {
            throw undecodable(QStringLiteral("a real number out of range"));
        }
        return number;
    }
    if (json.is_string()) {
        const auto& special = json.get_ref<const std::string&>();
        if (special == "NaN") {
            return std::numeric_limits<double>::quiet_NaN();
        }
        if (special == "Infinity") {
            return std::numeric_limits<double>::infinity();
        }
        if (special == "-Infinity") {
            return -std::numeric_limits<double>::infinity();
        }
    }
    throw undecodable(QStringLiteral("\"doubleValue\" is not a number"));
}

std::int64_t decodeInteger(const nlohmann::json& json)
{
    // True for signed and unsigned numbers alike. The library holds a parsed non-negative integer
    // as unsigned, so the upper bound is checked before the conversion: 9223372036854775808 would
    // otherwise come out negative.
    if (json.is_number_integer()) {
        if (json.is_number_unsigned() &&
            json.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            throw undecodable(QStringLiteral("an integer out of range"));
        }
        return json.get<std::int64_t>();
    }
    // The usual form: the store sends 64-bit integers as decimal text. Text that is empty, not a
    // number or beyond 64 bits leaves ok false.
    bool ok = false;
    const qlonglong number = text(json).toLongLong(&ok);
    if (!json.is_string() || !ok) {
        throw undecodable(QStringLiteral("\"integerValue\" is not a whole number"));
    }
    return number;
}

// Nesting of a JSON value the till keeps without reading (an Opaque value), counted without recursion.
bool nestedWithin(const nlohmann::json& json, int levels)
{
    // An explicit stack of pointers into `json`, each with the number of maps and arrays around
    // it; the value itself starts at 0. Nothing is copied, so `json` must outlive the loop.
    std::vector<std::pair<const nlohmann::json*, int>> pending{{&json, 0}};
    while (!pending.empty()) {
        const auto [current, depth] = pending.back();
        pending.pop_back();
        if (!current->is_structured()) {
            continue;
        }
        // Only objects and arrays count as levels. With levels = 1, {"latitude": 1} passes, since
        // the object stands at 0 and its number is skipped above; {"a": {}} fails, since the inner
        // object stands at 1. With levels = 0 only a scalar passes.
        if (depth >= levels) {
            return false;
        }
        for (const auto& element : *current) {
            pending.emplace_back(&element, depth + 1);
        }
    }
    return true;
}

// Declared ahead because decodeValueAt and decodeFieldsAt call each other.
Map decodeFieldsAt(const nlohmann::json& fields, int depth);

CloudError tooDeep()
{
    return undecodable(QStringLiteral("maps or arrays nested deeper than %1 levels").arg(kMaxValueDepth));
}

// `depth` is the level of the value: 1 for a document's own fields, one more inside each map or array.
// A map or an array may stand at level kMaxValueDepth at most, as in the store.
Value decodeValueAt(const nlohmann::json& json, int depth)
{
    if (!json.is_object() || json.empty()) {
        throw undecodable(QStringLiteral("a value is not an object of one kind"));
    }
    // The key of the entry names the kind and its value holds the content, as in {"integerValue":
    // "5"}.
    const auto first = json.begin();
    const std::string& kind = first.key();
    const nlohmann::json& content = first.value();
    if (kind == "nullValue") {
        return Value();
    }
    if (kind == "booleanValue") {
        if (!content.is_boolean()) {
            throw undecodable(QStringLiteral("\"booleanValue\" is not true or false"));
        }
        return Value(content.get<bool>());
    }
    if (kind == "integerValue") {
        return Value(decodeInteger(content));
    }
    if (kind == "doubleValue") {
        return Value(decodeDouble(content));
    }
    if (kind == "stringValue") {
        if (!content.is_string()) {
            throw undecodable(QStringLiteral("\"stringValue\" is not text"));
        }
        return Value(text(content));
    }
    if (kind == "timestampValue") {
        const auto timestamp = Timestamp::parseRfc3339(text(content));
        if (!timestamp) {
            throw undecodable(QStringLiteral("\"timestampValue\" is not an RFC 3339 time"));
        }
        return Value(*timestamp);
    }
    if (kind == "mapValue") {
        // Checked before descending, which bounds the recursion however deep the answer goes: a
        // map at level 20 is read and its scalars stand at 21, but a map or an array at 21 is
        // refused.
        if (depth > kMaxValueDepth) {
            throw tooDeep();
        }
        if (!content.is_object()) {
            throw undecodable(QStringLiteral("\"mapValue\" is not an object"));
        }
        const auto fields = content.find("fields");
        // The store leaves "fields" out of an empty map, so its absence is no error.
        Map map = fields == content.end() ? Map() : decodeFieldsAt(*fields, depth + 1);
        // A vector arrives as a map marked by this key. It is kept in the form sent, so that
        // encodeValue returns it unchanged and not as an ordinary map.
        const auto type = map.find(QStringLiteral("__type__"));
        if (type != map.end() && type->second.stringValue() == QStringLiteral("__vector__")) {
            return Value(Opaque{json});
        }
        return Value(std::move(map));
    }
    if (kind == "arrayValue") {
        if (depth > kMaxValueDepth) {
            throw tooDeep();
        }
        if (!content.is_object()) {
            throw undecodable(QStringLiteral("\"arrayValue\" is not an object"));
        }
        Array array;
        // As with a map's "fields", a missing "values" stands for an empty array.
        if (const auto values = content.find("values"); values != content.end()) {
            if (!values->is_array()) {
                throw undecodable(QStringLiteral("\"values\" of an array is not a list"));
            }
            array.reserve(values->size());
            for (const auto& element : *values) {
                array.push_back(decodeValueAt(element, depth + 1));
            }
        }
        return Value(std::move(array));
    }
    // Bytes, geo points, references and kinds yet to come: kept as sent, within the same nesting limit.
    if (!nestedWithin(content, kMaxValueDepth - depth + 1)) {
        throw tooDeep();
    }
    return Value(Opaque{json});
}

// `depth` is the level of the values inside, not of the map holding them, which is why a
// "mapValue" passes its own level plus one.
Map decodeFieldsAt(const nlohmann::json& fields, int depth)
{
    if (!fields.is_object()) {
        throw undecodable(QStringLiteral("\"fields\" is not an object"));
    }
    Map map;
    for (const auto& [key, value] : fields.items()) {
        map.emplace(textFromUtf8(key), decodeValueAt(value, depth));
    }
    return map;
}

CloudError errorFrom(int httpStatus, const nlohmann::json& json)
{
    // Looked at in place: a copy of a deeply nested answer would recurse as deep as it goes.
    const nlohmann::json* answer = &json;
    // Streaming calls such as runQuery wrap their error in an array; the first element is the one
    // examined.
    if (answer->is_array() && !answer->empty()) {
        answer = &answer->front();
    }
    const auto error = answer->is_object() ? answer->find("error") : answer->end();
    if (answer->is_object() && error != answer->end() && error->is_object()) {
        const auto status = error->find("status");
        const auto message = error->find("message");
        const QString statusText = status == error->end() ? QString() : text(*status);
        // The status text in the body is preferred because it is finer than the HTTP status:
        // ABORTED and ALREADY_EXISTS both come with 409.
        const QString code = statusText.isEmpty() ? codeFromHttpStatus(httpStatus) : codeFromRestStatus(statusText);
        // The server's message goes through redactSecrets before it enters the error. A message
        // that is missing, not text or left empty is replaced by the general sentence below.
        QString shown = message == error->end() ? QString() : redactSecrets(text(*message));
        if (shown.isEmpty()) {
            shown = QStringLiteral("The cloud service refused the request (HTTP %1).").arg(httpStatus);
        }
        return CloudError(code, shown);
    }
    return CloudError(codeFromHttpStatus(httpStatus),
                      QStringLiteral("The cloud service refused the request (HTTP %1).").arg(httpStatus));
}

// Adds the document a runQuery answer's element carries; an element that carries an error ends the
// answer with it (the store reports a failure met midway through a long answer so).
void takeQueryElement(const nlohmann::json& element, QList<DocumentSnapshot>& documents)
{
    // Elements without a document or an error add nothing either: a query that matches nothing is
    // answered with one that holds only a read time.
    if (!element.is_object()) {
        return;
    }
    if (const auto document = element.find("document"); document != element.end()) {
        documents.append(decodeDocument(*document));
    } else if (element.contains("error")) {
        // The HTTP status was already sent as a success when the failure arose, so 500 stands in
        // for it. It decides the code only if the error has no status text.
        throw errorFrom(500, element);
    }
}

}  // namespace

nlohmann::json encodeValue(const Value& value)
{
    // Each accessor is dereferenced only under its own kind. With no default branch, a compiler
    // that warns of unhandled enumerators points here when a kind is added.
    switch (value.kind()) {
    case ValueKind::Null:
        return {{"nullValue", nullptr}};
    case ValueKind::Bool:
        return {{"booleanValue", *value.boolValue()}};
    case ValueKind::Integer:
        // Sent as text because many JSON readers hold numbers as doubles, which lose integers past
        // 2^53: 9007199254740993 would become 9007199254740992.
        return {{"integerValue", std::to_string(*value.intValue())}};
    case ValueKind::Double:
        return {{"doubleValue", encodeDouble(*value.doubleValue())}};
    case ValueKind::String:
        return {{"stringValue", utf8(*value.stringValue())}};
    case ValueKind::Timestamp:
        return {{"timestampValue", encodeTimestamp(*value.timestampValue())}};
    case ValueKind::Map:
        return {{"mapValue", {{"fields", encodeFields(*value.mapValue())}}}};
    case ValueKind::Array: {
        // Made an array from the start, so that an empty one is sent as [] and not as null.
        nlohmann::json values = nlohmann::json::array();
        for (const Value& element : *value.arrayValue()) {
            values.push_back(encodeValue(element));
        }
        return {{"arrayValue", {{"values", values}}}};
    }
    case ValueKind::Opaque:
        // The whole object as received, its kind key included, so it needs no wrapping here.
        return value.opaqueValue()->rest;
    }
    return {{"nullValue", nullptr}};
}

nlohmann::json encodeFields(const Map& fields)
{
    // An explicit object for the same reason as the array above: a default-made JSON value is
    // null, and an empty map must be sent as {}.
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : fields) {
        object[utf8(key)] = encodeValue(value);
    }
    return object;
}

Value decodeValue(const nlohmann::json& json)
{
    return decodeValueAt(json, 1);
}

Map decodeFields(const nlohmann::json& fields)
{
    return decodeFieldsAt(fields, 1);
}

QString documentName(const QString& databaseName, const DocumentPath& path)
{
    return databaseName + QStringLiteral("/documents/") + path.toString();
}

DocumentPath pathFromName(const QString& name)
{
    static const QString marker = QStringLiteral("/documents/");
    // The first match is the root, since the project and database come before it. A collection
    // that is itself called "documents" survives: ".../documents/documents/x" gives "documents/x".
    const qsizetype at = name.indexOf(marker);
    if (at < 0) {
        throw CloudError(codes::Internal, QStringLiteral("The cloud service answered an unexpected document name."));
    }
    return DocumentPath::parse(name.mid(at + marker.size()));
}

DocumentSnapshot decodeDocument(const nlohmann::json& document)
{
    DocumentSnapshot snapshot;
    if (!document.is_object()) {
        throw undecodable(QStringLiteral("a document is not an object"));
    }
    const auto name = document.find("name");
    // A document without a name, or with one that is not text, yields an empty name here, which
    // pathFromName refuses.
    snapshot.path = pathFromName(name == document.end() ? QString() : text(*name));
    snapshot.exists = true;
    // A document with no fields comes without this key; its data stays empty while `exists` is
    // true.
    if (const auto fields = document.find("fields"); fields != document.end()) {
        snapshot.data = decodeFields(*fields);
    }
    if (const auto time = document.find("updateTime"); time != document.end()) {
        if (const auto parsed = Timestamp::parseRfc3339(text(*time))) {
            snapshot.updateTime = *parsed;
        }
    }
    return snapshot;
}

QStringList mergeFieldPaths(const Map& data)
{
    QStringList paths;
    FieldPath prefix;
    collectLeafPaths(data, prefix, paths);
    return paths;
}

nlohmann::json encodeWrite(const QString& databaseName, const Write& write)
{
    nlohmann::json json;
    json["update"] = {{"name", utf8(documentName(databaseName, write.path))}, {"fields", encodeFields(write.data)}};
    // The mask is what makes this a merge: without one the store replaces the whole document by
    // the fields sent.
    if (write.mode == Write::Mode::Merge) {
        nlohmann::json mask = nlohmann::json::array();
        for (const QString& path : mergeFieldPaths(write.data)) {
            mask.push_back(utf8(path));
        }
        json["updateMask"] = {{"fieldPaths", mask}};
    }
    // Increments travel apart from the fields; the store applies them after the update, in the
    // same atomic write.
    if (!write.increments.isEmpty()) {
        nlohmann::json transforms = nlohmann::json::array();
        for (const FieldIncrement& increment : write.increments) {
            transforms.push_back(
                {{"fieldPath", utf8(encodeFieldPath(increment.field))}, {"increment", encodeValue(increment.by)}});
        }
        json["updateTransforms"] = transforms;
    }
    if (write.mustExist || write.mustHaveUpdateTime) {
        nlohmann::json precondition = nlohmann::json::object();
        // Asks whether a condition is set, not what it says: a condition set to false must go out
        // as "exists": false, which demands that the document is not there yet.
        if (write.mustExist) {
            precondition["exists"] = *write.mustExist;
        }
        if (write.mustHaveUpdateTime) {
            precondition["updateTime"] = encodeTimestamp(*write.mustHaveUpdateTime);
        }
        json["currentDocument"] = precondition;
    }
    return json;
}

QList<Timestamp> decodeWriteTimes(const nlohmann::json& answer, qsizetype count)
{
    // Gives nothing for a holder that is not an object, a missing key or a time that does not
    // parse, so each of these leads to the fallback below.
    const auto timeIn = [](const nlohmann::json& object, const char* key) -> std::optional<Timestamp> {
        if (!object.is_object()) {
            return std::nullopt;
        }
        const auto found = object.find(key);
        return found == object.end() ? std::nullopt : Timestamp::parseRfc3339(text(*found));
    };
    const std::optional<Timestamp> commitTime = timeIn(answer, "commitTime");
    const auto results = answer.is_object() ? answer.find("writeResults") : answer.end();
    QList<Timestamp> times;
    times.reserve(count);
    // Yields exactly `count` times however many results came. With three writes, two results and a
    // time only in the first, the list is that time and then the commit time twice.
    for (qsizetype i = 0; i < count; ++i) {
        std::optional<Timestamp> time;
        if (results != answer.end() && results->is_array() && static_cast<std::size_t>(i) < results->size()) {
            time = timeIn((*results)[static_cast<std::size_t>(i)], "updateTime");
        }
        if (!time) {
            time = commitTime;
        }
        // Reached only when a write needs the commit time and there is none; an answer without it
        // still passes if each write has its own.
        if (!time) {
            throw undecodable(QStringLiteral("a commit answered no update time"));
        }
        times.append(*time);
    }
    return times;
}

nlohmann::json encodeQuery(const Query& query)
{
    nlohmann::json structured;
    // array() is spelled out because the library turns a bare brace list into an object whenever
    // its entries look like key and value pairs.
    structured["from"] = nlohmann::json::array({{{"collectionId", utf8(query.collection.id())}}});
    nlohmann::json filters = nlohmann::json::array();
    for (const Query::Equals& condition : query.equals) {
        const nlohmann::json field = {{"fieldPath", utf8(encodeFieldPath({condition.field}))}};
        // The store's query form has a separate operator for null, which takes no value.
        if (condition.value.isNull()) {
            filters.push_back({{"unaryFilter", {{"op", "IS_NULL"}, {"field", field}}}});
        } else {
            filters.push_back(
                {{"fieldFilter", {{"field", field}, {"op", "EQUAL"}, {"value", encodeValue(condition.value)}}}});
        }
    }
    // A single condition stands alone, two or more are joined by AND, and with none "where" is
    // left out.
    if (filters.size() == 1) {
        structured["where"] = filters.front();
    } else if (filters.size() > 1) {
        structured["where"] = {{"compositeFilter", {{"op", "AND"}, {"filters", filters}}}};
    }
    if (query.limit) {
        structured["limit"] = *query.limit;
    }
    return {{"structuredQuery", structured}};
}

QList<DocumentSnapshot> decodeQueryAnswer(const QByteArray& body)
{
    const nlohmann::json parsed =
        nlohmann::json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (parsed.is_discarded()) {
        throw notJson();
    }
    QList<DocumentSnapshot> documents;
    if (parsed.is_array()) {
        for (const auto& element : parsed) {
            takeQueryElement(element, documents);
        }
    }
    return documents;
}

// Serves the paged path, where ArrayElementCutter has already split the answer. One bad element or
// one error throws, and the documents decoded before it in this call are dropped.
QList<DocumentSnapshot> decodeQueryElements(const QList<QByteArray>& elements)
{
    QList<DocumentSnapshot> documents;
    documents.reserve(elements.size());
    for (const QByteArray& text : elements) {
        const nlohmann::json element =
            nlohmann::json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
        if (element.is_discarded()) {
            throw notJson();
        }
        takeQueryElement(element, documents);
    }
    return documents;
}

// Follows only strings and brackets and keeps its place in the members, so a piece may end
// anywhere. Fed `[{"a":"]` and then `"},{"b":1}]`, it stores `{"a":"]`, completes it with `"}` at
// the second piece and cuts `{"b":1}` whole; the bracket inside the string is not counted.
void ArrayElementCutter::feed(QByteArrayView piece, QList<QByteArray>& elements)
{
    // Where the element being read starts in this piece; 0 when it began in an earlier one.
    qsizetype start = 0;
    for (qsizetype i = 0; i < piece.size() && !m_broken; ++i) {
        const char c = piece[i];
        if (m_depth >= 2) {
            if (m_inString) {
                // The character after a backslash is skipped whatever it is, so an escaped quote
                // does not end the string, even when a piece ends between the two.
                if (m_escaped) {
                    m_escaped = false;
                } else if (c == '\\') {
                    m_escaped = true;
                } else if (c == '"') {
                    m_inString = false;
                }
            } else if (c == '"') {
                m_inString = true;
            } else if (c == '{' || c == '[') {
                // Kinds of bracket are not matched: `{]` is cut as an element, and the parser in
                // decodeQueryElements refuses it.
                ++m_depth;
            } else if ((c == '}' || c == ']') && --m_depth == 1) {
                // The decrement in the condition runs for every closing bracket; only the one that
                // returns to 1 ends the element. For an element begun earlier `start` is 0, so its
                // rest is joined to the part kept.
                m_partial.append(piece.sliced(start, i + 1 - start));
                elements.append(std::exchange(m_partial, QByteArray()));
            }
            continue;
        }
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            continue;
        }
        if (m_depth == 0) {
            // Only one array is accepted: after its end, anything but white space breaks the text.
            m_broken = m_closed || c != '[';
            m_depth = 1;
        } else if (c == '{' || c == '[') {
            start = i;
            m_depth = 2;
        } else if (c == ']') {
            m_depth = 0;
            m_closed = true;
        } else {
            m_broken = c != ',';
        }
    }
    // Copies the unfinished element's share of this piece, since the view need not outlive the
    // call.
    if (m_depth >= 2 && !m_broken) {
        m_partial.append(piece.sliced(start));
    }
}

void ArrayElementCutter::finish() const
{
    // An answer cut off midway, or nothing fed at all, never reached the closing bracket. Without
    // this check a shortened answer would pass for a complete one.
    if (!m_closed || m_broken) {
        throw notJson();
    }
}

CloudError errorFromAnswer(int httpStatus, const QByteArray& body)
{
    // A body that is not JSON parses to a discarded value, neither array nor object, so errorFrom
    // goes by the HTTP status alone.
    return errorFrom(httpStatus,
                     nlohmann::json::parse(body.constData(), body.constData() + body.size(), nullptr, false));
}

}  // namespace velbay::cloud::firestore
