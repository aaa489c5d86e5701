#include "outsidexml.h"

#include <QDomDocument>
#include <QXmlStreamReader>

namespace OutsideXml {

QString dtdRefusedMessage()
{
    return QStringLiteral("Объявление типа документа (DTD) в XML не допускается");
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
    QXmlStreamReader reader(xml);
    reader.setNamespaceProcessing(limits.namespaceProcessing);
    return checkReader(reader, error, limits);
}

bool check(const QString &xml, Error *error, const Limits &limits)
{
    QXmlStreamReader reader(xml);
    reader.setNamespaceProcessing(limits.namespaceProcessing);
    return checkReader(reader, error, limits);
}

bool check(QIODevice *device, Error *error, const Limits &limits)
{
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
