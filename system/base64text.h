#pragma once

#include "zvsystem_global.h"

#include <QByteArray>
#include <QString>

// Reading Base64 that comes from outside the program: a value of an exchange
// file, a peer's message, a document. QByteArray::fromBase64 passes over
// whatever it cannot read, so a value of another alphabet (base64url's "-"
// and "_"), a stray character or a value cut short decoded to other bytes
// without a word ("0KHQsNGF0LDRgD4_fg==" gave "Сахар>", the "?~" lost).
// Here the text is the standard alphabet, padded with "=" to a multiple of
// four characters, as every writer of the program writes it; line breaks,
// tabs and blanks anywhere in it are passed over (a peer may wrap long
// values in lines). Anything else is refused, not guessed at.
namespace Base64Text {

// True with the decoded bytes in out; false, out empty, for text that is not
// whole Base64 of the standard alphabet.
ZVSYSTEM_EXPORT bool decode(const QByteArray &text, QByteArray *out);
ZVSYSTEM_EXPORT bool decode(const QString &text, QByteArray *out);

// True with the text in out when the decoded bytes are also whole UTF-8
// (a value cut inside a letter is refused, not stored with U+FFFD); a byte
// order mark at the head is passed over. False, out empty, otherwise.
ZVSYSTEM_EXPORT bool decodeUtf8(const QString &text, QString *out);

} // namespace Base64Text
