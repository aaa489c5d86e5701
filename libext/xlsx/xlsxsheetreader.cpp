#include "xlsxsheetreader.h"

#include "outsidexml.h"
#include "unzipentry.h"
#include "xlsxcellrange.h"
#include "xlsxxml_p.h"

#include <QDateTime>
#include <QXmlStreamReader>

namespace QXlsx {

namespace {

constexpr int kMaxRow = 1048576;
constexpr int kMaxColumn = 16384;

QStringRef localName(const QXmlStreamReader &r)
{
    const QStringRef name = r.name();
    const int colon = name.indexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.mid(colon + 1);
}

UnZip::Limits packageLimits()
{
    UnZip::Limits limits;
    limits.maxTotalSize = xml::kMaxPackageSize;
    return limits;
}

// A small part read whole; empty when missing, refused or with a DTD.
QByteArray readPart(const QString &path, const QString &part)
{
    UnZipEntryDevice device(path, part, packageLimits());
    if (!device.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray data = device.readAll();
    if (device.failed() || OutsideXml::declaresDtd(data, false))
        return QByteArray();
    return data;
}

} // namespace

struct SheetReader::Private
{
    QString error;
    QStringList names;
    QVector<QString> strings;
    std::unique_ptr<UnZipEntryDevice> device;
    QXmlStreamReader reader;
    bool inData = false;
    bool done = false;
    int lastRow = 0;

    bool fail(const QString &message)
    {
        error = message;
        done = true;
        return false;
    }
    bool readStrings(const QString &path, const QString &part);
    bool start(const QString &path, const QString &part);
};

bool SheetReader::Private::readStrings(const QString &path, const QString &part)
{
    UnZipEntryDevice stringsDevice(path, part, packageLimits());
    if (!stringsDevice.open(QIODevice::ReadOnly))
        return true;  // a workbook without shared strings
    QXmlStreamReader r(&stringsDevice);
    if (!OutsideXml::enterRoot(r, false))
        return fail(r.errorString());
    while (r.readNextStartElement()) {
        if (localName(r) != QLatin1String("si")) {
            r.skipCurrentElement();
            continue;
        }
        QString text;
        int phonetic = 0;
        int depth = 1;
        while (depth > 0 && !r.atEnd()) {
            r.readNext();
            if (r.isStartElement()) {
                const QStringRef n = localName(r);
                if (n == QLatin1String("rPh"))
                    ++phonetic;
                if (n == QLatin1String("t") && !phonetic)
                    text += r.readElementText();
                else
                    ++depth;
            } else if (r.isEndElement()) {
                --depth;
                if (localName(r) == QLatin1String("rPh"))
                    --phonetic;
            }
        }
        strings.append(xml::decodeCellText(text));
    }
    if (r.hasError() || stringsDevice.failed())
        return fail(QStringLiteral("shared strings: %1").arg(r.errorString()));
    return true;
}

bool SheetReader::Private::start(const QString &path, const QString &part)
{
    device.reset(new UnZipEntryDevice(path, part, packageLimits()));
    if (!device->open(QIODevice::ReadOnly))
        return fail(device->errorString());
    reader.setDevice(device.get());
    if (!OutsideXml::enterRoot(reader, false))
        return fail(reader.errorString());
    return true;
}

SheetReader::SheetReader(const QString &xlsxName, const QString &sheetName) : d(new Private)
{
    QString workbookPart;
    for (const xml::Relationship &rel : xml::readRelationships(readPart(xlsxName, QStringLiteral("_rels/.rels")))) {
        if (rel.type == QLatin1String(xml::kRelTypeOfficeDocument) && !rel.external)
            workbookPart = xml::resolveTarget(QString(), rel.target);
    }
    const QByteArray workbook = workbookPart.isEmpty() ? QByteArray() : readPart(xlsxName, workbookPart);
    if (workbook.isEmpty()) {
        d->fail(QStringLiteral("no workbook"));
        return;
    }
    QMap<QString, QString> partById;
    QString stringsPart;
    for (const xml::Relationship &rel :
         xml::readRelationships(readPart(xlsxName, xml::relationshipsPart(workbookPart)))) {
        const QString target = xml::resolveTarget(workbookPart, rel.target);
        partById.insert(rel.id, target);
        if (rel.type == QLatin1String(xml::kRelTypeSharedStrings))
            stringsPart = target;
    }
    QString sheetPart;
    QXmlStreamReader r(workbook);
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement() || localName(r) != QLatin1String("sheet"))
            continue;
        QString relId;
        for (const QXmlStreamAttribute &a : r.attributes()) {
            if (a.name() == QLatin1String("id") && a.namespaceUri().endsWith(QLatin1String("/relationships")))
                relId = a.value().toString();
        }
        const QString name = r.attributes().value(QLatin1String("name")).toString();
        d->names.append(name);
        if (sheetPart.isEmpty() && (sheetName.isEmpty() || name == sheetName))
            sheetPart = partById.value(relId);
    }
    if (sheetPart.isEmpty()) {
        d->fail(QStringLiteral("no sheet %1").arg(sheetName));
        return;
    }
    if (!stringsPart.isEmpty() && !d->readStrings(xlsxName, stringsPart))
        return;
    d->start(xlsxName, sheetPart);
}

SheetReader::~SheetReader() = default;

bool SheetReader::isOpen() const
{
    return d->device && d->error.isEmpty();
}

QStringList SheetReader::sheetNames() const
{
    return d->names;
}

QString SheetReader::errorString() const
{
    return d->error;
}

bool SheetReader::readRow(int *rowNumber, QVector<QVariant> *values)
{
    values->clear();
    if (d->done || !d->device)
        return false;
    QXmlStreamReader &r = d->reader;
    if (!d->inData) {
        while (r.readNextStartElement()) {
            if (localName(r) == QLatin1String("sheetData")) {
                d->inData = true;
                break;
            }
            r.skipCurrentElement();
        }
        if (!d->inData) {
            d->done = true;
            if (r.hasError() || d->device->failed())
                d->fail(r.errorString());
            return false;
        }
    }
    while (r.readNextStartElement()) {
        if (localName(r) != QLatin1String("row")) {
            r.skipCurrentElement();
            continue;
        }
        bool numbered = false;
        int row = r.attributes().value(QLatin1String("r")).toInt(&numbered);
        if (!numbered)
            row = d->lastRow + 1;
        if (row < 1 || row > kMaxRow)
            return d->fail(QStringLiteral("row %1 out of range").arg(row));
        d->lastRow = row;
        int column = 0;
        while (r.readNextStartElement()) {
            if (localName(r) != QLatin1String("c")) {
                r.skipCurrentElement();
                continue;
            }
            const QXmlStreamAttributes ca = r.attributes();
            if (ca.hasAttribute(QLatin1String("r")))
                column = CellReference(ca.value(QLatin1String("r")).toString()).column();
            else
                ++column;
            const QStringRef type = ca.value(QLatin1String("t"));
            QString v;
            bool hasValue = false;
            QString inlineText;
            while (r.readNextStartElement()) {
                const QStringRef n = localName(r);
                if (n == QLatin1String("v")) {
                    v = r.readElementText();
                    hasValue = true;
                } else if (n == QLatin1String("is")) {
                    while (r.readNextStartElement()) {
                        if (localName(r) == QLatin1String("t"))
                            inlineText += r.readElementText();
                        else
                            r.skipCurrentElement();
                    }
                } else {
                    r.skipCurrentElement();
                }
            }
            if (column < 1 || column > kMaxColumn)
                continue;
            QVariant value;
            if (type == QLatin1String("s")) {
                bool isIndex = false;
                const int index = v.trimmed().toInt(&isIndex);
                if (hasValue && isIndex && index >= 0 && index < d->strings.size())
                    value = d->strings.at(index);
            } else if (type == QLatin1String("inlineStr")) {
                value = xml::decodeCellText(inlineText);
            } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
                value = xml::decodeCellText(v);
            } else if (type == QLatin1String("b")) {
                if (hasValue)
                    value = v.trimmed() == QLatin1String("1") || v.trimmed() == QLatin1String("true");
            } else if (type == QLatin1String("d")) {
                value = QDateTime::fromString(v, Qt::ISODateWithMs);
            } else if (hasValue && !v.isEmpty()) {
                value = v.toDouble();
            }
            if (!value.isValid())
                continue;
            if (values->size() < column)
                values->resize(column);
            (*values)[column - 1] = value;
        }
        if (r.hasError())
            break;
        if (!values->isEmpty()) {
            *rowNumber = row;
            return true;
        }
    }
    d->done = true;
    if (r.hasError() || d->device->failed())
        return d->fail(r.errorString().isEmpty() ? d->device->errorString() : r.errorString());
    return false;
}

} // namespace QXlsx
