#pragma once

#include "zvsystem_global.h"

#include <QByteArray>
#include <QString>

class QDomDocument;
class QIODevice;
class QXmlStreamReader;

// Reading XML that comes from outside the program: files, messages, package
// parts, the clipboard. Such XML carries no document type declaration (so no
// entity of its own can expand it), nests at most maxDepth elements (deeper
// nesting breaks the recursive DOM code) and expands to at most maxSize
// characters of text and attribute values. One pass of QXmlStreamReader
// checks all three before a DOM is built; stream readers call enterRoot
// first and so never meet a declared entity. A bare "<!DOCTYPE name>" (no
// identifiers, no internal subset) declares nothing and is let through: the
// DOM writer of older exchange files puts one in front.
namespace OutsideXml {

struct Limits
{
    int maxDepth = 256;
    qint64 maxSize = qint64(512) << 20;
    // Prefixes must be declared; readDocument sets it from its argument.
    bool namespaceProcessing = true;
};

struct Error
{
    QString message;  // in Russian, as shown to the user; empty when none
    int line = 0;
    int column = 0;
};

// Checks the whole text; false with error filled on a DTD that declares
// anything, on deeper nesting or a larger size than the limits allow, on a
// character 0 (which Qt's reader lets pass inside a tag) and on malformed
// XML.
ZVSYSTEM_EXPORT bool check(const QByteArray &xml, Error *error = nullptr,
                           const Limits &limits = Limits());
ZVSYSTEM_EXPORT bool check(const QString &xml, Error *error = nullptr,
                           const Limits &limits = Limits());
// Reads the device from where it stands to its end.
ZVSYSTEM_EXPORT bool check(QIODevice *device, Error *error = nullptr,
                           const Limits &limits = Limits());

// The nesting and the DTD: false with error filled at a DTD that declares
// anything (before a single entity is expanded) and when elements nest
// deeper than limits.maxDepth. Anything else wrong with the text is left
// to the reader that comes next (a validator with messages of its own).
// For readers whose cost grows faster than the depth.
ZVSYSTEM_EXPORT bool checkDepth(const QByteArray &xml, Error *error = nullptr,
                                const Limits &limits = Limits());

// check, then QDomDocument::setContent on the same text.
ZVSYSTEM_EXPORT bool readDocument(QDomDocument *document, const QByteArray &xml,
                                  bool namespaceProcessing, Error *error = nullptr,
                                  const Limits &limits = Limits());
ZVSYSTEM_EXPORT bool readDocument(QDomDocument *document, const QString &xml,
                                  bool namespaceProcessing, Error *error = nullptr,
                                  const Limits &limits = Limits());

// For stream readers: reads up to the root element, raising an error on the
// reader at a DTD that declares something (at any DTD when bareAllowed is
// false). True when the reader stands on the root start element.
ZVSYSTEM_EXPORT bool enterRoot(QXmlStreamReader &reader, bool bareAllowed = true);

// True when the reader stands on a document type declaration that declares
// anything: entities, notations, an external subset or an internal one. A
// bare "<!DOCTYPE name>" declares nothing and is let through everywhere.
ZVSYSTEM_EXPORT bool declaresSomething(const QXmlStreamReader &reader);

// True when the text declares a DTD (one that declares something, or any at
// all when bareAllowed is false: package parts never carry one) before its
// root element (read no further than that).
ZVSYSTEM_EXPORT bool declaresDtd(const QByteArray &xml, bool bareAllowed = true);

// The messages of the refusals, for readers that report them their own way.
ZVSYSTEM_EXPORT QString dtdRefusedMessage();
ZVSYSTEM_EXPORT QString depthMessage(int maxDepth);
ZVSYSTEM_EXPORT QString nulMessage();

} // namespace OutsideXml
