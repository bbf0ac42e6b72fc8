#pragma once

#include <QString>

namespace velbay {

// True when `hash` is a bcrypt hash ("$2a$", "$2b$" or "$2y$") of `secret`. A malformed hash, or any
// failure of the hashing library, never matches.
bool bcryptMatches(const QString& secret, const QString& hash);

// A stored PIN is a bcrypt hash, or, in older staff records, the PIN itself as plain digits. A bcrypt
// hash is checked with bcrypt; anything else matches only the identical text.
bool pinMatches(const QString& pin, const QString& stored);

}  // namespace velbay
