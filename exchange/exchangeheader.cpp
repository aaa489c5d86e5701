/*
 * Reads the descriptive header at the start of an exchange file from a forward-only XML stream
 * into a map of named values, without loading the records. Both public overloads pass to one
 * helper, and differ only in where the root element's hash goes. The helper first scans for the
 * element that opens the header, then collects its children until that element closes. The stream
 * is not rewound, so the reader must stand before the root element on entry and stays wherever
 * reading stopped.
 */
#include "exchangedata.h"
#include "outsidexml.h"
#include "base64text.h"

namespace {

// Counts everything in the map, including root hashes and entries the caller put there.
const int maxHeaderEntries = 1000;

// Entries are added to info, which is not cleared first. A false result comes with a message under
// "error"; true does not prove that a header was found, since input that ends without one also
// gives true.
bool readHeader(QXmlStreamReader &reader, QVariantMap &info, QString *hash)
{
    bool inPackage = false;
    while (!inPackage) {
        if (reader.atEnd())
            return true;
        // The header of a file with a DTD is not read: its entities could
        // expand the attributes read here without bound.
        if (reader.readNext() == QXmlStreamReader::DTD && OutsideXml::declaresSomething(reader))
            reader.raiseError(OutsideXml::dtdRefusedMessage());
        if (reader.isStartElement()) {
            const QXmlStreamAttributes attributes = reader.attributes();
            if (reader.name() == QLatin1String("root")) {
                // With a hash pointer a missing attribute gives an empty string and "hash2" is not
                // reported; without one, a key appears in info only if its attribute exists.
                if (hash) {
                    *hash = attributes.value(QStringLiteral("hash")).toString();
                } else {
                    if (attributes.hasAttribute(QStringLiteral("hash")))
                        info.insert(QStringLiteral("hash"), attributes.value(QStringLiteral("hash")).toString());
                    if (attributes.hasAttribute(QStringLiteral("hash2")))
                        info.insert(QStringLiteral("hash2"), attributes.value(QStringLiteral("hash2")).toString());
                }
            } else if (reader.name() == QLatin1String("packageInfo")) {
                inPackage = true;
            } else if (reader.name() == QLatin1String("FileExchange")) {
                // This format keeps its header in attributes, so reading ends here; an absent
                // attribute is stored as an empty string.
                info.insert(QStringLiteral("versionMetadata"), attributes.value(QStringLiteral("VersionMetadata")).toString());
                info.insert(QStringLiteral("dateUpload"), attributes.value(QStringLiteral("DateUpload")).toString());
                info.insert(QStringLiteral("versionPlatform"), attributes.value(QStringLiteral("VersionPlatform")).toString());
                info.insert(QStringLiteral("versionRules"), QStringLiteral("1.1"));
                info.insert(QStringLiteral("typeRules"), QStringLiteral("data"));
                info.insert(QStringLiteral("Комментарий"), attributes.value(QStringLiteral("Comment")).toString());
                return true;
            }
        }
        // Malformed XML and the refused DTD above both end here.
        if (reader.hasError()) {
            info.insert(QStringLiteral("error"), reader.errorString());
            return false;
        }
    }
    static const QStringList named{QStringLiteral("versionMetadata"), QStringLiteral("versionPlatform"),
                                   QStringLiteral("dateUpload"), QStringLiteral("versionRules"),
                                   QStringLiteral("typeRules")};
    while (!reader.atEnd() && !reader.hasError()) {
        reader.readNext();
        if (reader.isEndElement() && reader.name() == QLatin1String("packageInfo"))
            break;
        if (!reader.isStartElement())
            continue;
        const QString name = reader.name().toString();
        // These five are stored as written, even if a "base64" attribute is present.
        if (named.contains(name)) {
            info.insert(name, reader.readElementText());
            continue;
        }
        const bool base64 = reader.attributes().hasAttribute(QStringLiteral("base64"));
        QString text = reader.readElementText();
        // A value that is not whole Base64 is no value of the file's sender.
        if (base64 && !Base64Text::decodeUtf8(QString(text), &text)) {
            info.insert(QStringLiteral("error"),
                        QStringLiteral("Ошибка разбора файла xml: значение %1 не читается как Base64").arg(name));
            return false;
        }
        info.insert(name, text);
        // A repeated name replaces its value and does not grow the map; the 1001st distinct entry
        // fails.
        if (info.size() > maxHeaderEntries) {
            info.insert(QStringLiteral("error"), QStringLiteral("Ошибка разбора файла xml"));
            return false;
        }
    }
    return true;
}

} // namespace

bool ExchangeData::readInfoFileExchange(QXmlStreamReader &reader, QVariantMap &info)
{
    return readHeader(reader, info, nullptr);
}

bool ExchangeData::readInfoFileExchange(QXmlStreamReader &reader, QVariantMap &info, QString &hash)
{
    return readHeader(reader, info, &hash);
}
