#include "core/cloud/firestore_codec.h"

#include <cmath>
#include <limits>

namespace velbay::cloud::firestore {
namespace {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

QString text(const nlohmann::json& json)
{
    return json.is_string() ? QString::fromStdString(json.get<std::string>()) : QString();
}

void collectLeafPaths(const Map& data, FieldPath& prefix, QStringList& out)
{
    for (const auto& [key, value] : data) {
        prefix.append(key);
        const Map* nested = value.mapValue();
        if (nested != nullptr && !nested->empty()) {
            collectLeafPaths(*nested, prefix, out);
        } else {
            out.append(encodeFieldPath(prefix));
        }
        prefix.removeLast();
    }
}

nlohmann::json encodeDouble(double number)
{
    if (std::isnan(number)) {
        return "NaN";
    }
    if (std::isinf(number)) {
        return number > 0 ? "Infinity" : "-Infinity";
    }
    return number;
}

double decodeDouble(const nlohmann::json& json)
{
    if (json.is_number()) {
        return json.get<double>();
    }
    const std::string special = json.is_string() ? json.get<std::string>() : std::string();
    if (special == "Infinity") {
        return std::numeric_limits<double>::infinity();
    }
    if (special == "-Infinity") {
        return -std::numeric_limits<double>::infinity();
    }
    return std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

nlohmann::json encodeValue(const Value& value)
{
    switch (value.kind()) {
    case ValueKind::Null:
        return {{"nullValue", nullptr}};
    case ValueKind::Bool:
        return {{"booleanValue", *value.boolValue()}};
    case ValueKind::Integer:
        return {{"integerValue", std::to_string(*value.intValue())}};
    case ValueKind::Double:
        return {{"doubleValue", encodeDouble(*value.doubleValue())}};
    case ValueKind::String:
        return {{"stringValue", utf8(*value.stringValue())}};
    case ValueKind::Timestamp:
        return {{"timestampValue", utf8(value.timestampValue()->toRfc3339())}};
    case ValueKind::Map:
        return {{"mapValue", {{"fields", encodeFields(*value.mapValue())}}}};
    case ValueKind::Array: {
        nlohmann::json values = nlohmann::json::array();
        for (const Value& element : *value.arrayValue()) {
            values.push_back(encodeValue(element));
        }
        return {{"arrayValue", {{"values", values}}}};
    }
    }
    return {{"nullValue", nullptr}};
}

nlohmann::json encodeFields(const Map& fields)
{
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : fields) {
        object[utf8(key)] = encodeValue(value);
    }
    return object;
}

Value decodeValue(const nlohmann::json& json)
{
    if (!json.is_object()) {
        return Value();
    }
    if (const auto found = json.find("booleanValue"); found != json.end() && found->is_boolean()) {
        return Value(found->get<bool>());
    }
    if (const auto found = json.find("integerValue"); found != json.end()) {
        if (found->is_number_integer()) {
            return Value(found->get<std::int64_t>());
        }
        bool ok = false;
        const qlonglong number = text(*found).toLongLong(&ok);
        return ok ? Value(number) : Value();
    }
    if (const auto found = json.find("doubleValue"); found != json.end()) {
        return Value(decodeDouble(*found));
    }
    if (const auto found = json.find("stringValue"); found != json.end()) {
        return Value(text(*found));
    }
    if (const auto found = json.find("timestampValue"); found != json.end()) {
        const auto timestamp = Timestamp::parseRfc3339(text(*found));
        return timestamp ? Value(*timestamp) : Value();
    }
    if (const auto found = json.find("mapValue"); found != json.end() && found->is_object()) {
        return Value(decodeFields(found->value("fields", nlohmann::json::object())));
    }
    if (const auto found = json.find("arrayValue"); found != json.end() && found->is_object()) {
        Array array;
        for (const auto& element : found->value("values", nlohmann::json::array())) {
            array.push_back(decodeValue(element));
        }
        return Value(std::move(array));
    }
    return Value();
}

Map decodeFields(const nlohmann::json& fields)
{
    Map map;
    if (!fields.is_object()) {
        return map;
    }
    for (const auto& [key, value] : fields.items()) {
        map.emplace(QString::fromStdString(key), decodeValue(value));
    }
    return map;
}

QString documentName(const QString& databaseName, const DocumentPath& path)
{
    return databaseName + QStringLiteral("/documents/") + path.toString();
}

DocumentPath pathFromName(const QString& name)
{
    static const QString marker = QStringLiteral("/documents/");
    const qsizetype at = name.indexOf(marker);
    if (at < 0) {
        throw CloudError(codes::Internal, QStringLiteral("The cloud service answered an unexpected document name."));
    }
    return DocumentPath::parse(name.mid(at + marker.size()));
}

DocumentSnapshot decodeDocument(const nlohmann::json& document)
{
    DocumentSnapshot snapshot;
    snapshot.path = pathFromName(text(document.value("name", nlohmann::json())));
    snapshot.exists = true;
    snapshot.data = decodeFields(document.value("fields", nlohmann::json::object()));
    if (const auto time = Timestamp::parseRfc3339(text(document.value("updateTime", nlohmann::json())))) {
        snapshot.updateTime = *time;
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
    if (write.mode == Write::Mode::Merge) {
        nlohmann::json mask = nlohmann::json::array();
        for (const QString& path : mergeFieldPaths(write.data)) {
            mask.push_back(utf8(path));
        }
        json["updateMask"] = {{"fieldPaths", mask}};
    }
    if (!write.increments.isEmpty()) {
        nlohmann::json transforms = nlohmann::json::array();
        for (const FieldIncrement& increment : write.increments) {
            transforms.push_back({{"fieldPath", utf8(encodeFieldPath(increment.field))},
                                  {"increment", encodeValue(increment.by)}});
        }
        json["updateTransforms"] = transforms;
    }
    if (write.mustExist || write.mustHaveUpdateTime) {
        nlohmann::json precondition = nlohmann::json::object();
        if (write.mustExist) {
            precondition["exists"] = *write.mustExist;
        }
        if (write.mustHaveUpdateTime) {
            precondition["updateTime"] = utf8(write.mustHaveUpdateTime->toRfc3339());
        }
        json["currentDocument"] = precondition;
    }
    return json;
}

nlohmann::json encodeQuery(const Query& query)
{
    nlohmann::json structured;
    structured["from"] = nlohmann::json::array({{{"collectionId", utf8(query.collection.id())}}});
    nlohmann::json filters = nlohmann::json::array();
    for (const Query::Equals& condition : query.equals) {
        const nlohmann::json field = {{"fieldPath", utf8(encodeFieldPath({condition.field}))}};
        if (condition.value.isNull()) {
            filters.push_back({{"unaryFilter", {{"op", "IS_NULL"}, {"field", field}}}});
        } else {
            filters.push_back({{"fieldFilter", {{"field", field}, {"op", "EQUAL"}, {"value", encodeValue(condition.value)}}}});
        }
    }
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

CloudError errorFromAnswer(int httpStatus, const QByteArray& body)
{
    nlohmann::json json = nlohmann::json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (json.is_array() && !json.empty()) {
        json = json.front();
    }
    if (json.is_object() && json.contains("error") && json["error"].is_object()) {
        const nlohmann::json& error = json["error"];
        const QString status = text(error.value("status", nlohmann::json()));
        const QString code = status.isEmpty() ? codeFromHttpStatus(httpStatus) : codeFromRestStatus(status);
        QString message = redactSecrets(text(error.value("message", nlohmann::json())));
        if (message.isEmpty()) {
            message = QStringLiteral("The cloud service refused the request (HTTP %1).").arg(httpStatus);
        }
        return CloudError(code, message);
    }
    return CloudError(codeFromHttpStatus(httpStatus),
                      QStringLiteral("The cloud service refused the request (HTTP %1).").arg(httpStatus));
}

}  // namespace velbay::cloud::firestore
