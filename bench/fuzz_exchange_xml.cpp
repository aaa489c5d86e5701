// libFuzzer target: any text read as an exchange file's rules, as a module
// metadata file and through the guard of outside XML, without crashing,
// aborting or allocating for sizes the text only declares.
#include "exchangedata.h"
#include "modulemetadata.h"
#include "outsidexml.h"

#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>

namespace {

const QTemporaryDir &work()
{
    static QTemporaryDir *dir = new QTemporaryDir;
    return *dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    const QByteArray text(reinterpret_cast<const char *>(data), int(size));

    QDomDocument document;
    OutsideXml::readDocument(&document, text, false);

    QXmlStreamReader rulesReader(text);
    QMap<QString, QVariant> info;
    delete ExchangeData::getRulesExchangeOnXML(rulesReader, info);

    const QString path = work().filePath(QStringLiteral("module.xml"));
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        out.write(text);
    }
    QFile in(path);
    if (in.open(QIODevice::ReadOnly)) {
        QSharedPointer<metadata::MetadataModel> model;
        metadata::MetadataSerializer::deserialize(model, in);
    }
    return 0;
}
