#pragma once

#include "zvnet_global.h"

#include <QByteArray>
#include <QString>

// Log texts without secrets, and bounded expansion of compressed answers.
namespace zvnet {

// A field name that holds a secret: it contains "pass", "pwd", "парол",
// "secret", "token", "credential" or "auth" (any case).
ZVNET_EXPORT bool isSecretName(const QString &name);

// The text with the values of secret fields replaced by "***": command
// parameters (name="..." val="..."), form and query fields (name=value),
// JSON members ("name": "value" or a number) and debug-printed maps
// ("name", QVariant(QString, "value")). Form and query field names count
// as the application reads them ("%70assword" is "password").
ZVNET_EXPORT QString maskSecrets(const QString &text);

// maskSecrets of the text, cut after maxChars characters with the full
// length noted; the masking looks only a little beyond the cut.
ZVNET_EXPORT QString logExcerpt(const QString &text, int maxChars);

// Expands qCompress data (a four-byte big-endian length, then a zlib
// stream) but never beyond maxSize bytes: a stated or actual size above it,
// or broken data, gives an empty array and *ok false.
ZVNET_EXPORT QByteArray boundedUncompress(const QByteArray &data, qint64 maxSize, bool *ok = nullptr);

} // namespace zvnet
