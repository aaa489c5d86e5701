#include "outsidexml.h"

#include <QDomDocument>
#include <QXmlStreamReader>

namespace OutsideXml {

QString dtdRefusedMessage()
{
    return QStringLiteral("Объявление типа документа (DTD) в XML не допускается");
}

QString nulMessage()
{
    return QStringLiteral("Символ с кодом 0 в XML не допускается");
}

QString depthMessage(int maxDepth)
{
    return QStringLiteral("Вложенность элементов XML больше %1").arg(maxDepth);
}

bool declaresSomething(const QXmlStreamReader &reader)
{
    // "<!DOCTYPE FileExchange>", as QDomDocument(name) writes it, names the
    // root and declares nothing: the program's own files carry it.
    return reader.tokenType() == QXmlStreamReader::DTD
           && (!reader.entityDeclarations().isEmpty() || !reader.notationDeclarations().isEmpty()
               || !reader.dtdSystemId().isEmpty() || !reader.dtdPublicId().isEmpty()
               || reader.text().contains(QLatin1Char('[')));
}

namespace {

bool fail(Error *error, const QXmlStreamReader &reader, const QString &message)
{
    if (error) {
        error->message = message;
        error->line = int(reader.lineNumber());
        error->column = int(reader.columnNumber());
    }
    return false;
}

bool checkReader(QXmlStreamReader &reader, Error *error, const Limits &limits)
{
    // Only the predefined entities and character references are known
    // without a DTD; any other reference is an error of the reader itself.
    int depth = 0;
    qint64 size = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            if (declaresSomething(reader))
                return fail(error, reader, dtdRefusedMessage());
            break;
        case QXmlStreamReader::EntityReference:
            return fail(error, reader, dtdRefusedMessage());
        case QXmlStreamReader::StartElement:
            if (++depth > limits.maxDepth)
                return fail(error, reader, depthMessage(limits.maxDepth));
            size += reader.qualifiedName().size();
            for (const QXmlStreamAttribute &a : reader.attributes())
                size += a.qualifiedName().size() + a.value().size();
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            size += reader.text().size();
            break;
        default:
            break;
        }
        if (size > limits.maxSize)
            return fail(error, reader, QStringLiteral("Документ XML больше %1 символов").arg(limits.maxSize));
    }
    if (reader.hasError())
        return fail(error, reader, reader.errorString());
    return true;
}

// XML has no character 0, but Qt's reader lets one pass inside a tag, and
// QString::fromUtf8 of such a text ends at it: a checked text would then be
// read as another, cut one. In a text of an ASCII-compatible encoding a
// zero byte is that character; one in UTF-16 or UTF-32 (a zero among the
// first two bytes) is part of the encoding and is left to the reader.
bool asciiCompatible(const char *head, qint64 size)
{
    return size < 2 || (head[0] != 0 && head[1] != 0 && !(uchar(head[0]) == 0xFF && uchar(head[1]) == 0xFE)
                        && !(uchar(head[0]) == 0xFE && uchar(head[1]) == 0xFF));
}

bool failNul(Error *error, int line)
{
    if (error) {
        error->message = nulMessage();
        error->line = line;
        error->column = 0;
    }
    return false;
}

template<typename Text>
bool readDocumentText(QDomDocument *document, const Text &xml, bool namespaceProcessing,
                      Error *error, const Limits &limits)
{
    Limits checked = limits;
    checked.namespaceProcessing = namespaceProcessing;
    if (!check(xml, error, checked))
        return false;
    QString message;
    int line = 0;
    int column = 0;
    if (!document->setContent(xml, namespaceProcessing, &message, &line, &column)) {
        if (error) {
            error->message = message;
            error->line = line;
            error->column = column;
        }
        return false;
    }
    return true;
}

} // namespace

bool check(const QByteArray &xml, Error *error, const Limits &limits)
{
    const int nul = asciiCompatible(xml.constData(), xml.size()) ? xml.indexOf('\0') : -1;
    if (nul >= 0)
        return failNul(error, xml.left(nul).count('\n') + 1);
    QXmlStreamReader reader(xml);
    reader.setNamespaceProcessing(limits.namespaceProcessing);
    return checkReader(reader, error, limits);
}

bool check(const QString &xml, Error *error, const Limits &limits)
{
    const int nul = xml.indexOf(QChar(0));
    if (nul >= 0)
        return failNul(error, xml.leftRef(nul).count(QLatin1Char('\n')) + 1);
    QXmlStreamReader reader(xml);
    reader.setNamespaceProcessing(limits.namespaceProcessing);
    return checkReader(reader, error, limits);
}

bool check(QIODevice *device, Error *error, const Limits &limits)
{
    // A file is looked through for a zero byte first, a piece at a time,
    // and read from where it stood.
    if (!device->isSequential()) {
        const qint64 start = device->pos();
        const QByteArray head = device->peek(2);
        if (asciiCompatible(head.constData(), head.size())) {
            int lines = 1;
            for (QByteArray piece = device->read(1 << 20); !piece.isEmpty(); piece = device->read(1 << 20)) {
                const int nul = piece.indexOf('\0');
                if (nul >= 0) {
                    device->seek(start);
                    return failNul(error, lines + piece.left(nul).count('\n'));
                }
                lines += piece.count('\n');
            }
        }
        device->seek(start);
    }
    QXmlStreamReader reader(device);
    reader.setNamespaceProcessing(limits.namespaceProcessing);
    return checkReader(reader, error, limits);
}

bool checkDepth(const QByteArray &xml, Error *error, const Limits &limits)
{
    QXmlStreamReader reader(xml);
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // Before any reference is read: Qt's reader expands a declared
            // entity wherever it is used, within no bound of the document.
            if (declaresSomething(reader))
                return fail(error, reader, dtdRefusedMessage());
            break;
        case QXmlStreamReader::StartElement:
            if (++depth > limits.maxDepth)
                return fail(error, reader, depthMessage(limits.maxDepth));
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Invalid:
            // Whatever the reader cannot read, the next one reports.
            return true;
        default:
            break;
        }
    }
    return true;
}

bool readDocument(QDomDocument *document, const QByteArray &xml, bool namespaceProcessing,
                  Error *error, const Limits &limits)
{
    return readDocumentText(document, xml, namespaceProcessing, error, limits);
}

bool readDocument(QDomDocument *document, const QString &xml, bool namespaceProcessing,
                  Error *error, const Limits &limits)
{
    return readDocumentText(document, xml, namespaceProcessing, error, limits);
}

bool enterRoot(QXmlStreamReader &reader, bool bareAllowed)
{
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            if (bareAllowed && !declaresSomething(reader))
                break;
            reader.raiseError(dtdRefusedMessage());
            return false;
        case QXmlStreamReader::StartElement:
            return true;
        default:
            break;
        }
    }
    return false;
}

bool declaresDtd(const QByteArray &xml, bool bareAllowed)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return !bareAllowed || declaresSomething(reader);
        case QXmlStreamReader::StartElement:
        case QXmlStreamReader::Invalid:
            return false;
        default:
            break;
        }
    }
    return false;
}

} // namespace OutsideXml
