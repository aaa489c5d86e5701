#pragma once

#include "zvnet_global.h"

#include <QString>

namespace zvnet {

// The stored form of a password: PBKDF2 with SHA-256 over a random salt,
// "pbkdf2-sha256$<rounds>$<salt>$<key>" (salt and key in Base64). The
// record form's password editor writes it, the login check reads it.
ZVNET_EXPORT QString passwordDigest(const QString &password);
// Whether the text is a digest of that form (by its scheme's name).
ZVNET_EXPORT bool isPasswordDigest(const QString &stored);
// Whether the password is the one the digest was made of, compared in a
// time that does not depend on where the keys differ. A malformed digest,
// or one asking more than 1,000,000 rounds or a key longer than 64 bytes
// (a stored value that would hold the login for minutes), matches none.
ZVNET_EXPORT bool matchesPasswordDigest(const QString &password, const QString &digest);

} // namespace zvnet
