#pragma once

#include "core/cloud/document_path.h"
#include "core/cloud/value.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace velbay::backend {

// The documents of the local cloud written as one JSON object, document path -> fields:
// - a JSON integer is stored as an integer, a number with a decimal point or exponent as a double
//   (so 5.0 stays a double);
// - {"$ms": "now-1d"} is epoch milliseconds and {"$ts": "now-7d"} a timestamp, both taken when the
//   documents are written ("now", or "now" plus or minus a count of s, min, h or d); an absolute
//   {"$ms": 1700000000000} or {"$ts": "2025-01-31T09:00:00Z"} is kept as written;
// - {"$rest": {"bytesValue": "AAE="}} is a value in the store's REST form, for the kinds the till never
//   writes itself (bytes, geo points, references, vectors);
// - "{{backendUrl}}" in a text becomes the back end's own address, "{{installerSha256}}" the digest
//   of the installer it serves;
// - the member "$pins" maps user document paths to their PINs, so that a seed in which two active
//   users of one tenant share a PIN is refused (hashes alone cannot be compared).
class SeedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SeedContext {
    std::int64_t nowMs = 0;
    QString backendUrl;       // "http://127.0.0.1:PORT"
    QString installerSha256;  // lower-case hex
};

struct SeedDocument {
    cloud::DocumentPath path;
    cloud::Map data;
};

class Seed {
public:
    // Throws SeedError naming what is wrong: not JSON, a bad path, a bad relative time, ...
    static Seed parse(const QByteArray& text);

    // Throws SeedError when an active user's listed PIN does not match its own hash, when the PIN of
    // an active user with a hash is not listed, or when another active user of the tenant matches it.
    // Hashing is slow on purpose, so the checks run on the thread pool.
    void checkPins() const;

    // `extra` loaded on top of `base`: its documents replace those of the same path, its PINs join.
    static Seed combined(const Seed& base, const Seed& extra);

    // The documents in file order, with times and placeholders filled in.
    QList<SeedDocument> documents(const SeedContext& context) const;

private:
    nlohmann::ordered_json m_documents;
    QHash<QString, QString> m_pins;
};

// One value in the seed notation, as stored.
cloud::Value valueFromSeed(const nlohmann::ordered_json& json, const SeedContext& context);
// A document's fields in the seed notation; throws SeedError unless `json` is an object.
cloud::Map mapFromSeed(const nlohmann::ordered_json& json, const SeedContext& context);
// A stored value back in the seed notation (timestamps as {"$ts": RFC 3339}, kinds the till does not
// use as {"$rest": REST form}).
nlohmann::ordered_json valueToSeed(const cloud::Value& value);
nlohmann::ordered_json mapToSeed(const cloud::Map& map);

// "now", "now-1d", "now+30min", ...: the epoch milliseconds it names, or nothing when malformed.
std::optional<std::int64_t> relativeTimeMs(const QString& text, std::int64_t nowMs);

}  // namespace velbay::backend
