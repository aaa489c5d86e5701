/*
 * Turns a list of object descriptions into exchange XML files in a work directory, then delivers
 * them as one copied file or as a package with a manifest. The upload runs in a fixed order: check
 * the options, write a file for one object after another, then copy, or write the manifest and
 * pack. The object list is also the channel between the steps: what the writing step adds to an
 * entry is what the manifest later reads. The first failure ends the run, and its reason is
 * collected under the object's alias, or under an empty alias when it concerns the upload as a
 * whole.
 */
#include "fastexport.h"

#include "exchangedata.h"
#include "exchangepackage.h"
#include "filewriter.h"
#include "systemutils.h"
#include "translator.h"
#include "dbtable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopedPointer>
#include <QXmlStreamWriter>

namespace {

// The message is rich text with its own bold tag, so path and reason are escaped first; a name
// such as "a<b.xml" would otherwise be read as markup.
QString fileError(const QString &path, const QString &reason)
{
    return QStringLiteral("Ошибка записи данных в файл <b>%1</b>: %2").arg(path.toHtmlEscaped(), reason.toHtmlEscaped());
}

// The XML writer's own error handed to the file, then the file committed.
bool commitXml(FileWriter &file, const QXmlStreamWriter &writer)
{
    // The write calls of QXmlStreamWriter return nothing, so a failed write shows up only in this
    // flag and has to be asked for before the commit. The device's own text is preferred; the
    // general text serves when there is no device or it has nothing to say.
    if (writer.hasError())
        file.fail(file.device() && !file.device()->errorString().isEmpty() ? file.device()->errorString()
                                                                           : QStringLiteral("ошибка записи XML"));
    return file.commit();
}

} // namespace

QString ArbitraryUploader::errorText() const
{
    QStringList lines;
    // An entry ("Валюты", "текст") becomes "Валюты: текст"; an entry with the empty alias is shown
    // as its text alone.
    for (const auto &error : errors)
        lines << (error.first.isEmpty() ? error.second : QStringLiteral("%1: %2").arg(error.first, error.second));
    return lines.join(QLatin1Char('\n'));
}

// On success the caller's list comes back with the work file's path in its entries, and with the
// name inside the package when packing. After a failure, entries handled before it may already
// carry these additions.
bool ArbitraryUploader::upload(const QString &fileName, QVariantList &objects, const QVariantMap &options)
{
    const QString workDir = options.value(QStringLiteral("temporaryDir")).toString();
    if (workDir.isEmpty()) {
        addError(QString(), QStringLiteral("Отсутствует путь к временному каталогу в опциях выгрузки."));
        return false;
    }
    const bool compress = options.value(QStringLiteral("compressOutput")).toBool();
    // Without packing there is one target file, and it can hold one object's data; two objects
    // need the package.
    if (objects.size() >= 2 && !compress) {
        addError(QString(), QStringLiteral("При выгрузке двух и более объектов, необходимо включать флаг архивации данных"));
        return false;
    }
    if (objects.isEmpty()) {
        addError(QString(), QStringLiteral("Нет объектов для выгрузки."));
        return false;
    }
    QStringList files;
    for (int n = 0; n < objects.size(); ++n) {
        QVariantMap object = objects.at(n).toMap();
        // Files are numbered from 1 by their place in the list, so the same dictionary listed
        // twice still gets two different files: "exfile_1.xml" and "exfile_2.xml".
        const QString file = QStringLiteral("%1%2exfile_%3.xml").arg(workDir, QStringLiteral("/")).arg(n + 1);
        if (!uploadObject(file, object, options))
            return false;
        // The entry is a copy of the list element, hence the assignment back into the list below.
        // For the first object the packed name is "exfiles/exfile_1.xml", which the manifest
        // writes as its "file" element.
        object.insert(QStringLiteral("temporaryDataFile"), file);
        if (compress)
            object.insert(QStringLiteral("compressFileName"), QStringLiteral("exfiles/%1").arg(QFileInfo(file).fileName()));
        objects[n] = object;
        files << file;
    }
    if (!compress) {
        // The target is replaced; a copy that fails (a directory in the way,
        // a path that cannot be made) is the upload's failure.
        if (!systemUtils || !systemUtils->copyFile(files.first(), fileName, true, true) ||
            QFileInfo(fileName).size() != QFileInfo(files.first()).size()) {
            addError(QString(), QStringLiteral("Ошибка копирования файла выгрузки в %1.").arg(fileName));
            return false;
        }
        return true;
    }
    const QString manifest = QStringLiteral("%1%2manifest.xml").arg(workDir, QStringLiteral("/"));
    QString manifestError;
    // The manifest must be on disk before packing, because the package is made from its path. It
    // also has to follow the loop above, which fills in the packed names it lists.
    if (!ArbitraryUploadManifest::write(objects, manifest, &manifestError)) {
        addError(QString(), manifestError);
        return false;
    }
    QString error;
    if (!ExchangePackage::writePackage(fileName, files, manifest, &error)) {
        addError(QString(), error.isEmpty() ? QStringLiteral("Ошибка создания архива %1").arg(fileName) : error);
        return false;
    }
    return true;
}

// Has two routes: with a protocol the rules are read from the database, without one they are
// generated. On both routes true means the XML is finished under fileName, and false means a
// reason was added under the object's alias.
bool ArbitraryUploader::uploadObject(const QString &fileName, const QVariantMap &object, const QVariantMap &)
{
    createExchangeData();
    const QString alias = object.value(QStringLiteral("objectAlias")).toString();
    const quint64 protocolId = object.value(QStringLiteral("protocolId")).toULongLong();
    QVariantMap queryRule;
    const DBTablePointer table = objectTranslator ? objectTranslator->getDBTable(alias) : DBTablePointer();
    // When the alias leads to no table the query rule stays empty, and the protocol route then
    // leaves the protocol's own queries as they are.
    if (table && !table->getAlias().isEmpty()) {
        QStringList conditions;
        const QVariantList ids = object.value(QStringLiteral("objectIds")).toList();
        if (!ids.isEmpty()) {
            QStringList numbers;
            // The ids pass through a number conversion before they become query text, so nothing
            // but digits gets in. Ids 5 and 7 give "Код IN (5,7)"; an empty list gives no WHERE,
            // which selects the whole dictionary.
            for (const QVariant &id : ids)
                numbers << QString::number(id.toULongLong());
            conditions << QStringLiteral("Код IN (%1)").arg(numbers.join(QLatin1Char(',')));
        }
        const QString where = conditions.isEmpty() ? QString() : QStringLiteral(" WHERE %1").arg(conditions.join(QStringLiteral(" AND ")));
        queryRule.insert(QStringLiteral("rule"), alias);
        queryRule.insert(QStringLiteral("query"), QStringLiteral("SELECT %1 FROM %2 %3")
                                                      .arg(table->getListFields().join(QStringLiteral(", ")), alias, where));
    }
    const QVariantMap packageInfo{{QStringLiteral("Примечание"), QString()}};
    if (protocolId != 0) {
        ExchangeData::RulesExchange *rules = objectExchangeData->getRulesExchangeOnProtocols(protocolId, QStringList());
        if (!rules) {
            addError(alias, QStringLiteral("Ошибка чтения протокола обмена из БД (Код %1).").arg(protocolId));
            return false;
        }
        QVariantMap parameters = object.value(QStringLiteral("protocolParameters")).toMap();
        // Inserted after the object's own parameters, so it replaces a value of the same name that
        // came with them.
        parameters.insert(QStringLiteral("generateVirtualParts"), true);
        const QVariantMap exchange{{QStringLiteral("autoGenerate"), false},
                                   {QStringLiteral("parameters"), parameters},
                                   {QStringLiteral("packageInfo"), packageInfo},
                                   {QStringLiteral("nameXMLFileForUpload"), fileName}};
        // The chosen ids reach a protocol export here: the rule registered under the alias has its
        // query replaced, while the protocol's other rules keep theirs.
        if (rules->rules.contains(alias) && rules->rules.value(alias) && queryRule.contains(QStringLiteral("query")))
            rules->rules.value(alias)->queryUpload = queryRule.value(QStringLiteral("query")).toString();
        FileWriter file(fileName, FileWriter::Private);
        // A protocol with an upload script gets a writer without a device, and the file is neither
        // opened nor committed here; the export knows the target from "nameXMLFileForUpload".
        const bool script = !rules->scriptUploadData.trimmed().isEmpty();
        if (!script && !file.open()) {
            // The rules still belong to this method at this point, so this early exit deletes
            // them. After the export call below they must be neither used nor deleted here.
            delete rules;
            addError(alias, fileError(fileName, file.reason()));
            return false;
        }
        QXmlStreamWriter writer;
        if (!script)
            writer.setDevice(file.device());
        // The rule set is taken over by the export.
        const int code = objectExchangeData->uploadDataOnProtocolToStream(rules, exchange, writer, true);
        if (code != 0) {
            addError(alias, objectExchangeData->getAllErrorsExchange());
            return false;
        }
        if (!script && !commitXml(file, writer)) {
            addError(alias, fileError(fileName, file.reason()));
            return false;
        }
        // Works on the file by its path, so it has to come after the commit. Scripted exports pass
        // through here as well.
        if (ExchangeData::calcHashProtocol(protocolId))
            ExchangePackage::writeHashOverPlaceholder(fileName);
        return true;
    }
    // Without a protocol the rules are generated around the one query built above, and
    // "addRulesInFile" is set for the file. There is no script and no hash step on this route.
    QVariantMap exchange{{QStringLiteral("autoGenerate"), true},
                         {QStringLiteral("parameters"), object.value(QStringLiteral("protocolParameters")).toMap()},
                         {QStringLiteral("objectsUploadOnLinkOnly"), QStringList{alias}},
                         {QStringLiteral("packageInfo"), packageInfo},
                         {QStringLiteral("addRulesInFile"), true},
                         {QStringLiteral("versionRules"), QStringLiteral("2.1")}};
    FileWriter file(fileName, FileWriter::Private);
    if (!file.open()) {
        addError(alias, fileError(fileName, file.reason()));
        return false;
    }
    QXmlStreamWriter writer(file.device());
    const int code = objectExchangeData->uploadDataOnQueriesToStream(QVariantList{queryRule}, exchange, writer, nullptr);
    if (code != 0) {
        addError(alias, objectExchangeData->getAllErrorsExchange());
        return false;
    }
    if (!commitXml(file, writer)) {
        addError(alias, fileError(fileName, file.reason()));
        return false;
    }
    return true;
}

namespace ArbitraryUploadManifest {

// Builds the whole text in memory, so a failing disk concerns write() alone. It expects entries
// already completed by the upload; a missing "compressFileName" gives an empty "file" element.
QByteArray document(const QVariantList &objects)
{
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.setCodec("UTF-8");
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("manifest"));
    writer.writeStartElement(QStringLiteral("packageInfo"));
    QStringList aliases;
    for (const QVariant &object : objects)
        aliases << object.toMap().value(QStringLiteral("objectAlias")).toString();
    writer.writeTextElement(QStringLiteral("Объекты"), aliases.join(QStringLiteral(", ")));
    writer.writeTextElement(QStringLiteral("Дата"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss")));
    writer.writeEndElement();
    writer.writeStartElement(QStringLiteral("files"));
    for (const QVariant &value : objects) {
        const QVariantMap object = value.toMap();
        writer.writeStartElement(QStringLiteral("file"));
        const quint64 protocolId = object.value(QStringLiteral("protocolId")).toULongLong();
        // An object without a protocol gets no "protocolUuid" element at all, rather than an empty
        // one.
        if (protocolId != 0)
            writer.writeTextElement(QStringLiteral("protocolUuid"), ExchangePackage::protocolUuid(protocolId));
        writer.writeTextElement(QStringLiteral("fileType"), QStringLiteral("xml"));
        writer.writeTextElement(QStringLiteral("file"), object.value(QStringLiteral("compressFileName")).toString());
        writer.writeTextElement(QStringLiteral("objectAlias"), object.value(QStringLiteral("objectAlias")).toString());
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndDocument();
    return bytes;
}

bool write(const QVariantList &objects, const QString &path, QString *error)
{
    return FileWriter::writeFile(path, document(objects), error, FileWriter::Private);
}

} // namespace ArbitraryUploadManifest
