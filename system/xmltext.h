#pragma once

#include "zvsystem_global.h"

#include <QString>

// The characters an XML 1.0 document can hold: TAB, LF, CR, U+0020-U+D7FF,
// U+E000-U+FFFD and every character above U+FFFF (in a QString a high
// surrogate followed by a low one; a surrogate on its own is no character).
// Every XML writer of the program checks its texts here, so that a
// character outside the Basic Multilingual Plane (an emoji, a mathematical
// letter) is kept whole and only what no XML document can carry is left out.
namespace XmlText {

// True for a code point XML 1.0 allows.
ZVSYSTEM_EXPORT bool isXmlChar(uint codePoint);

// The length of the character at index (1, or 2 for a surrogate pair) when
// XML allows it, 0 when it does not (a control character, U+FFFE, U+FFFF,
// a surrogate without its partner).
ZVSYSTEM_EXPORT int xmlCharLength(const QString &text, int index);

// The index of the first code unit that is not part of an XML character,
// or -1 when the whole text can stand in XML.
ZVSYSTEM_EXPORT int firstNonXml(const QString &text);

// The text without the code units XML cannot hold; the same text (shared,
// not copied) when there are none.
ZVSYSTEM_EXPORT QString withoutNonXml(const QString &text);

// The text of a document's cell or paragraph: a line break pasted from
// Word (U+000B) and a page break (U+000C) become a line feed, the rest XML
// cannot hold is left out (left out too, the two lines ran together).
ZVSYSTEM_EXPORT QString withBreaksForXml(const QString &text);

} // namespace XmlText
