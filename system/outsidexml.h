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

// Checks the whole text; false with error filled on a DTD, on deeper nesting
// or a larger size than the limits allow, and on malformed XML.
ZVSYSTEM_EXPORT bool check(const QByteArray &xml, Error *error = nullptr,
                           const Limits &limits = Limits());
ZVSYSTEM_EXPORT bool check(const QString &xml, Error *error = nullptr,
                           const Limits &limits = Limits());
// Reads the device from where it stands to its end.
ZVSYSTEM_EXPORT bool check(QIODevice *device, Error *error = nullptr,
                           const Limits &limits = Limits());

// check, then QDomDocument::setContent on the same text.
ZVSYSTEM_EXPORT bool readDocument(QDomDocument *document, const QByteArray &xml,
                                  bool namespaceProcessing, Error *error = nullptr,
                                  const Limits &limits = Limits());
ZVSYSTEM_EXPORT bool readDocument(QDomDocument *document, const QString &xml,
                                  bool namespaceProcessing, Error *error = nullptr,
                                  const Limits &limits = Limits());

// For stream readers: reads up to the root element, raising an error on the
// reader at a DTD that declares anything. True when the reader stands on the
// root start element.
ZVSYSTEM_EXPORT bool enterRoot(QXmlStreamReader &reader);

// True when the text declares a DTD (other than a bare name) before its
// root element (read no further than that).
ZVSYSTEM_EXPORT bool declaresDtd(const QByteArray &xml);

// For readers that meet the DTD token themselves: true when the reader
// stands on a bare "<!DOCTYPE name>".
ZVSYSTEM_EXPORT bool isBareDoctype(const QXmlStreamReader &reader);

// The messages of the refusals, for readers that report them their own way.
ZVSYSTEM_EXPORT QString dtdRefusedMessage();
ZVSYSTEM_EXPORT QString depthMessage(int maxDepth);

} // namespace OutsideXml
