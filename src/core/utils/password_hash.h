#pragma once

#include <QString>

namespace velbay {

// Whether a stored value is a bcrypt hash by its prefix ("$2a$", "$2b$" or "$2y$"); it says nothing
// about whether the rest is well formed.
bool looksLikeBcrypt(const QString& stored);

// A new "$2b$" bcrypt hash of `secret` with a fresh random salt and the given cost (4 to 31). Takes tens
// of milliseconds at cost 10: call it off the UI thread. Throws std::runtime_error when the library
// cannot hash.
QString bcryptHash(const QString& secret, int cost = 10);

// The highest bcrypt cost a stored hash may have to be checked at all (about a second's work here).
inline constexpr int kMaxBcryptCost = 14;

// True when `hash` is a bcrypt hash ("$2a$", "$2b$" or "$2y$") of `secret`. A malformed hash, a hash
// whose cost is above kMaxBcryptCost (logged), or any failure of the hashing library never matches.
bool bcryptMatches(const QString& secret, const QString& hash);

// A stored PIN is a bcrypt hash, or, in older staff records, the PIN itself as plain digits. A bcrypt
// hash is checked with bcrypt; anything else matches only the identical text.
bool pinMatches(const QString& pin, const QString& stored);

}  // namespace velbay
