/*
 * Builds collection and document paths from checked segments and writes field paths in their wire
 * form. Segments alternate between collection and document ids, so an odd count names a collection
 * and an even count a document; both parsers enforce this. Going down a level checks just the
 * added segment, since the ones before it were checked when their path was built.
 */
#include "core/cloud/document_path.h"

#include "core/cloud/cloud_error.h"

#include <QRegularExpression>

namespace velbay::cloud {
namespace {

constexpr int kMaxSegmentBytes = 1500;

// Keeps error messages short: text beyond 40 UTF-16 units is cut and marked with an ellipsis.
QString shown(const QString& segment)
{
    return segment.size() > 40 ? segment.left(40) + QStringLiteral("…") : segment;
}

QStringList checkedSegments(const QString& slashPath)
{
    // split() keeps empty parts, so "a//b", a leading or trailing "/" and an empty string each
    // yield an empty segment, which the check below refuses.
    const QStringList segments = slashPath.split(QLatin1Char('/'));
    for (const QString& segment : segments) {
        checkPathSegment(segment);
    }
    return segments;
}

}  // namespace

void checkPathSegment(const QString& segment)
{
    if (segment.isEmpty()) {
        throw CloudError(codes::InvalidArgument, QStringLiteral("A document path segment is empty."));
    }
    if (segment.contains(QLatin1Char('/'))) {
        throw CloudError(codes::InvalidArgument,
                         QStringLiteral("A document path segment contains \"/\": \"%1\".").arg(shown(segment)));
    }
    if (segment == QLatin1String(".") || segment == QLatin1String("..")) {
        throw CloudError(codes::InvalidArgument,
                         QStringLiteral("\"%1\" is not a valid document path segment.").arg(segment));
    }
    // The length test keeps the two underscore pairs from overlapping: "___" both starts and ends
    // with "__" yet is allowed, while "____" is refused.
    if (segment.size() >= 4 && segment.startsWith(QLatin1String("__")) && segment.endsWith(QLatin1String("__"))) {
        throw CloudError(codes::InvalidArgument,
                         QStringLiteral("\"%1\" is a reserved document path segment.").arg(shown(segment)));
    }
    // Measured in UTF-8 bytes, not characters: 750 two-byte letters just fit, 751 do not.
    if (segment.toUtf8().size() > kMaxSegmentBytes) {
        throw CloudError(codes::InvalidArgument, QStringLiteral("A document path segment is longer than 1500 bytes."));
    }
}

CollectionPath CollectionPath::root(const QString& collectionId)
{
    checkPathSegment(collectionId);
    CollectionPath path;
    path.m_segments = {collectionId};
    return path;
}

CollectionPath CollectionPath::parse(const QString& slashPath)
{
    CollectionPath path;
    path.m_segments = checkedSegments(slashPath);
    if (path.m_segments.size() % 2 != 1) {
        throw CloudError(codes::InvalidArgument,
                         QStringLiteral("\"%1\" names a document, not a collection.").arg(shown(slashPath)));
    }
    return path;
}

DocumentPath CollectionPath::document(const QString& documentId) const
{
    checkPathSegment(documentId);
    DocumentPath path;
    path.m_segments = m_segments;
    path.m_segments.append(documentId);
    return path;
}

DocumentPath DocumentPath::parse(const QString& slashPath)
{
    DocumentPath path;
    path.m_segments = checkedSegments(slashPath);
    if (path.m_segments.size() % 2 != 0) {
        throw CloudError(codes::InvalidArgument,
                         QStringLiteral("\"%1\" names a collection, not a document.").arg(shown(slashPath)));
    }
    return path;
}

CollectionPath DocumentPath::collection(const QString& collectionId) const
{
    checkPathSegment(collectionId);
    CollectionPath path;
    path.m_segments = m_segments;
    path.m_segments.append(collectionId);
    return path;
}

CollectionPath DocumentPath::parent() const
{
    CollectionPath path;
    // "tenants/demo/users/u1" gives "tenants/demo/users". On an empty path the length is -1, which
    // mid() takes as "the rest", so the result is empty too.
    path.m_segments = m_segments.mid(0, m_segments.size() - 1);
    return path;
}

// Keys are joined with "."; quoting keeps a dot inside a key apart from the separator, so {"a.b",
// "c"} becomes `a.b`.c. An empty key is written as two back-quotes.
QString encodeFieldPath(const FieldPath& path)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z_0-9]*$"));
    QStringList encoded;
    encoded.reserve(path.size());
    for (const QString& key : path) {
        if (plain.match(key).hasMatch()) {
            encoded.append(key);
        } else {
            QString quoted = key;
            // Backslashes are doubled first. In the other order, the backslash put before a
            // back-quote would itself be doubled and the back-quote would no longer be escaped.
            quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
            quoted.replace(QLatin1Char('`'), QStringLiteral("\\`"));
            encoded.append(QLatin1Char('`') + quoted + QLatin1Char('`'));
        }
    }
    return encoded.join(QLatin1Char('.'));
}

}  // namespace velbay::cloud
