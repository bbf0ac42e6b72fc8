#pragma once

#include <QString>
#include <QStringList>

namespace velbay::cloud {

class DocumentPath;

// Paths are built one checked segment at a time, so an id taken from outside can only ever name one
// document: a segment is non-empty, has no "/", is not "." or "..", is not of the reserved form
// "__…__" and takes at most 1500 bytes of UTF-8. A bad segment throws CloudError "invalid-argument".
void checkPathSegment(const QString& segment);

class CollectionPath {
public:
    CollectionPath() = default;
    // A top-level collection ("tenants", "app_config").
    static CollectionPath root(const QString& collectionId);
    // "tenants/demo/config/roles/items": split on "/", every segment checked, odd count.
    static CollectionPath parse(const QString& slashPath);

    DocumentPath document(const QString& documentId) const;
    QString id() const { return m_segments.isEmpty() ? QString() : m_segments.last(); }
    const QStringList& segments() const { return m_segments; }
    QString toString() const { return m_segments.join(QLatin1Char('/')); }
    bool isEmpty() const { return m_segments.isEmpty(); }

    bool operator==(const CollectionPath&) const = default;

private:
    friend class DocumentPath;
    QStringList m_segments;
};

class DocumentPath {
public:
    DocumentPath() = default;
    // "tenants/demo/users/u1": split on "/", every segment checked, even count.
    static DocumentPath parse(const QString& slashPath);

    CollectionPath collection(const QString& collectionId) const;
    CollectionPath parent() const;
    QString id() const { return m_segments.isEmpty() ? QString() : m_segments.last(); }
    const QStringList& segments() const { return m_segments; }
    QString toString() const { return m_segments.join(QLatin1Char('/')); }
    bool isEmpty() const { return m_segments.isEmpty(); }

    bool operator==(const DocumentPath&) const = default;
    bool operator<(const DocumentPath& other) const { return m_segments < other.m_segments; }

private:
    friend class CollectionPath;
    QStringList m_segments;
};

// A field inside a document, as its list of keys ({"relayPrinted", "01J9Z…"}). Written on the wire
// with back-quotes around every key that is not a plain identifier.
using FieldPath = QStringList;
QString encodeFieldPath(const FieldPath& path);

}  // namespace velbay::cloud
