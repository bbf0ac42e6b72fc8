#pragma once

#include "core/cloud/document_store.h"

#include <nlohmann/json.hpp>

namespace velbay::cloud::firestore {

// The Firestore REST v1 JSON forms of values, documents, writes and queries.

nlohmann::json encodeValue(const Value& value);
nlohmann::json encodeFields(const Map& fields);
// Kinds the till never uses (bytes, geo points, references) read as Null.
Value decodeValue(const nlohmann::json& json);
Map decodeFields(const nlohmann::json& fields);

// "projects/{p}/databases/(default)/documents/a/b"
QString documentName(const QString& databaseName, const DocumentPath& path);
DocumentPath pathFromName(const QString& name);
// A "document" object of an answer.
DocumentSnapshot decodeDocument(const nlohmann::json& document);

// The update mask of a merge: the path of every leaf, a nested map descended, an empty map, an array,
// a null or a scalar counted as a leaf; keys that are not plain identifiers back-quoted.
QStringList mergeFieldPaths(const Map& data);

nlohmann::json encodeWrite(const QString& databaseName, const Write& write);

// The runQuery body for the query (its parent is sent in the address).
nlohmann::json encodeQuery(const Query& query);

// A failed answer's code and message: from {"error": {"status", "message"}} (also inside an array),
// else from the HTTP status.
CloudError errorFromAnswer(int httpStatus, const QByteArray& body);

}  // namespace velbay::cloud::firestore
