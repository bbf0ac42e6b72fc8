#pragma once

#include "core/cloud/document_store.h"

#include <nlohmann/json.hpp>

namespace velbay::cloud::firestore {

// The Firestore REST v1 JSON forms of values, documents, writes and queries.

// The store refuses maps and arrays nested deeper than this: a map that is a document's field is at the
// first level, a map inside it at the second, and so on.
inline constexpr int kMaxValueDepth = 20;

// Throws CloudError "invalid-argument" for a timestamp the store cannot hold (before year 1, after
// year 9999, or nanoseconds outside 0..999999999), before anything is sent.
nlohmann::json encodeValue(const Value& value);
nlohmann::json encodeFields(const Map& fields);
// A value, or a document's fields, as the store answered it. Kinds the till never uses (bytes, geo
// points, references, vectors) are kept as Opaque values. Throws CloudError "internal" for what the
// store never sends: a value nested deeper than kMaxValueDepth, a malformed value, or a real number
// out of range (NaN and the infinities arrive as the texts "NaN", "Infinity" and "-Infinity").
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
// The update time of each of the `count` writes of a commit's answer: its "writeResults[i].updateTime",
// else the "commitTime". Throws CloudError "internal" when the answer has neither.
QList<Timestamp> decodeWriteTimes(const nlohmann::json& answer, qsizetype count);

// The runQuery body for the query (its parent is sent in the address).
nlohmann::json encodeQuery(const Query& query);
// The documents of a runQuery answer, in the order sent. Throws CloudError "internal" when the body is
// not JSON, and the error an element carries when the store ended the answer with one.
QList<DocumentSnapshot> decodeQueryAnswer(const QByteArray& body);
// The same for the answer's elements, each the text of one element of its array.
QList<DocumentSnapshot> decodeQueryElements(const QList<QByteArray>& elements);

// Cuts the text of a JSON array, fed in pieces as it arrives, into the texts of its elements. Only
// objects and arrays are taken as elements (a runQuery answer has nothing else): anything else in the
// array makes the text broken.
class ArrayElementCutter {
public:
    // Appends to `elements` each element the piece completes, in order.
    void feed(QByteArrayView piece, QList<QByteArray>& elements);
    // Throws CloudError "internal" unless everything fed was one whole array.
    void finish() const;

private:
    QByteArray m_partial;  // the element begun by an earlier piece
    int m_depth = 0;       // 0 outside the array, 1 between its elements, more inside one
    bool m_inString = false;
    bool m_escaped = false;
    bool m_closed = false;
    bool m_broken = false;
};

// A failed answer's code and message: from {"error": {"status", "message"}} (also inside an array),
// else from the HTTP status.
CloudError errorFromAnswer(int httpStatus, const QByteArray& body);

}  // namespace velbay::cloud::firestore
