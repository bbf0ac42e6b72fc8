#pragma once

// Readers of the members of cloud documents written by the back office (menu, reference lists), for
// the repositories that copy or list them. Each says what it accepts; what else a member may hold is
// the caller's rule: skip the document, take a default, or fail the whole read with DocumentTypeError.
#include "core/cloud/document_store.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace velbay {

// A member whose type makes a whole read fail (not merely skip its document).
class DocumentTypeError : public std::runtime_error {
public:
    DocumentTypeError(const cloud::DocumentSnapshot& document, const QString& key, const char* expected);
};

namespace document_fields {

// The member when it is present and not null; nullptr otherwise.
const cloud::Value* present(const cloud::DocumentSnapshot& document, const QString& key);

// The member when it is a text.
std::optional<QString> text(const cloud::DocumentSnapshot& document, const QString& key);

// The member when it is a text with at least one character.
std::optional<QString> nonEmptyText(const cloud::DocumentSnapshot& document, const QString& key);

// A member that must be a text or an array when present: absent or null gives nothing, any other
// value throws DocumentTypeError.
std::optional<QString> optionalText(const cloud::DocumentSnapshot& document, const QString& key);
const cloud::Array* optionalArray(const cloud::DocumentSnapshot& document, const QString& key);

// Whether the member is the boolean true / the boolean false (any other value, absence included, is
// neither).
bool isTrue(const cloud::DocumentSnapshot& document, const QString& key);
bool isFalse(const cloud::DocumentSnapshot& document, const QString& key);

// A number (integer or real) truncated toward zero; nothing for any other value, and for a real that
// no 64-bit integer holds (NaN, infinities, beyond ±9.2e18), which would make the conversion undefined.
std::optional<std::int64_t> truncated(const cloud::Value& value);

// The name of a record in the interface language: the Arabic one when asked for and not empty.
inline const QString& localizedName(const QString& name, const QString& nameAr, bool isAr)
{
    return isAr && !nameAr.isEmpty() ? nameAr : name;
}

// Whether a reference list leaves out the documents switched off with "active" false.
enum class SwitchedOff { Listed, Skipped };

// The records of a reference list (channels, payment methods, ...) in document order: every document
// with a text "name" read by `read(document, name)`.
template <class Record, class Read>
QList<Record> namedRecords(const QList<cloud::DocumentSnapshot>& documents, SwitchedOff switchedOff, const Read& read)
{
    QList<Record> records;
    for (const cloud::DocumentSnapshot& document : documents) {
        const auto name = text(document, QStringLiteral("name"));
        if (name && !(switchedOff == SwitchedOff::Skipped && isFalse(document, QStringLiteral("active")))) {
            records.append(read(document, *name));
        }
    }
    return records;
}

// Ascending by name in code-unit order, so "Zebra" comes before "apple".
template <class Record>
void sortByName(QList<Record>& records)
{
    std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.name < b.name; });
}

}  // namespace document_fields
}  // namespace velbay
