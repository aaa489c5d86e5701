/*
 * Carries out metadata export, import and comparison by preparing the input of the exchange,
 * comparator and object helpers and turning their outcome into plain values. Export and import
 * answer with a text that is empty on success and otherwise ready to be shown. Export builds the
 * whole XML in memory before it touches the target file, and import parses the whole file before
 * it hands the document on. createMakeDBScript reads two schemas, lets objectHelper work out the
 * difference and returns the steps both as maps and as SQL texts.
 */
#include "metaexchangescript.h"
#include "outsidexml.h"

#include "exchangedata1.h"
#include "filewriter.h"
#include "log.h"
#include "objectcomparator.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "securityhelper.h"
#include "systemutils.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QScopedPointer>
#include <QTextStream>

namespace metaexchange {

QString exportMetaData(const QVariantMap &objectsData, const QString &fileName)
{
    if (objectsData.isEmpty() || fileName.isEmpty())
        return QStringLiteral("Ошибка экспорта метаданных. Не указаны необходимые параметры для экспорта метаданных.");
    // The code below goes through objectExchangeData1 directly, so this call has to come before
    // its first use.
    createExchangeData1();
    ExchangeData1::SettingExchange settings;
    settings.comment = QStringLiteral("ExchangeDataScriptHelperModule::exportMetaData in %1").arg(fileName);
    QScopedPointer<ExchangeData1::RulesExchange> rules(objectExchangeData1->GetRulesExchangeMeta());
    // No rules: the structure of the metabase could not be read, and the
    // file would hold none of the objects asked for.
    if (!rules || rules->rules.isEmpty())
        return QStringLiteral("Ошибка экспорта метаданных. Ошибка получения мета схемы.");
    QMap<QString, QStringList> objects;
    for (auto it = objectsData.constBegin(); it != objectsData.constEnd(); ++it) {
        QStringList ids;
        // A list gives one id per item and any other value gives a single id: 5 becomes the list
        // "5", while the list 5, 7 becomes "5", "7". An empty list keeps its table in the map with
        // no ids.
        if (it.value().type() == QVariant::List || it.value().type() == QVariant::StringList) {
            for (const QVariant &id : it.value().toList())
                ids.append(id.toString());
        } else {
            ids.append(it.value().toString());
        }
        objects.insert(it.key(), ids);
    }
    QString xml;
    if (!objectExchangeData1->UploadObjectsMeta(objects, *rules, xml, settings))
        return QStringLiteral("Ошибка экспорта метаданных. Ошибка выполнения ExchangeDataScriptHelperModule::exportMetaData.");
    // Written beside the name and put in its place once whole: a disk that
    // refuses it is told with the system's reason, and leaves a file there
    // as it was.
    FileWriter file(QFileInfo(fileName).absoluteFilePath());
    if (!file.open(QIODevice::Text))
        return QStringLiteral("Ошибка экспорта метаданных. Невозможно открыть файл для записи.");
    // commit is tried only after a complete write, and either failure is reported from the same
    // writer's errorString.
    if (!file.write(xml.toUtf8()) || !file.commit())
        return QStringLiteral("Ошибка экспорта метаданных. %1").arg(file.errorString());
    return QString();
}

QString importMetaData(const QString &fileName, const QVariantMap &params)
{
    if (fileName.isEmpty())
        return QStringLiteral("Ошибка импорта метаданных. Не указаны необходимые параметры для импорта метаданных.");
    // The metabase is the program itself (tables, scripts, subscriptions):
    // only an administrator changes it.
    if (!SecurityHelper::currentUserIsAdministrator())
        return ExchangeData1::metaImportRefused();
    QByteArray data;
    // Without systemUtils the file is read right here. A file that does not open leaves data
    // empty, so it is the parse step below that decides the result.
    if (systemUtils) {
        data = systemUtils->readDataFromFile(fileName);
    } else {
        QFile file(fileName);
        if (file.open(QIODevice::ReadOnly))
            data = file.readAll();
    }
    QDomDocument document;
    OutsideXml::Error parseError;
    if (!OutsideXml::readDocument(&document, data, false, &parseError))
        return QStringLiteral("Ошибка импорта метаданных.\n%1").arg(parseError.message);
    createExchangeData1();
    // The rules are taken from the document being imported, not from this metabase as in the
    // export. The scoped pointer owns them and frees them on each return.
    QScopedPointer<ExchangeData1::RulesExchange> rules(ExchangeData1::GetRulesExchangeOnXML(document));
    const QVariantMap options{{QStringLiteral("needWriteToSystemLog"),
                               params.value(QStringLiteral("needWriteToSystemLog"), true)}};
    QString errors;
    // Existing objects are deleted first only when the caller asks for it, since an absent
    // "needDeleteObjectsBeforeImport" counts as false. An absent "needWriteToSystemLog" counts as
    // true.
    if (!objectExchangeData1->DownloadXMLOnRulesExchange(
            document, rules.data(), errors, params.value(QStringLiteral("packageNameForReplace")).toString(),
            params.value(QStringLiteral("needDeleteObjectsBeforeImport"), false).toBool(), true, options))
        return QStringLiteral("Ошибка импорта метаданных.\n%1").arg(errors);
    return QString();
}

QVariantMap generateChangesMap(const QVariantMap &objectInfo, const QVariantMap &params)
{
    // The explicit ObjectInfo selects the other overload; passing the map itself would make this
    // function call itself without end.
    return generateChangesMap(ObjectHelper::ObjectInfo(objectInfo), params);
}

QVariantMap generateChangesMap(ObjectHelper::ObjectInfo objectInfo, const QVariantMap &params)
{
    return ObjectComparator::generateChangesMap(objectInfo, params);
}

// Both schemas are read first, then compared, and only the texts and maps of the result leave the
// function. Without objectHelper the map is empty, so a caller can tell that case by the missing
// keys.
QVariantMap createMakeDBScript(const QVariantMap &params)
{
    if (!objectHelper)
        return {};
    // The default applies only when the key is absent. A key that is present with an empty text is
    // used as it stands, for the old schema and for the current one.
    const QString oldSchema = params.contains(QStringLiteral("oldMetaSchemaName"))
                                  ? params.value(QStringLiteral("oldMetaSchemaName")).toString()
                                  : QStringLiteral("s_content_meta");
    const QString currentSchema = params.contains(QStringLiteral("currentMetaSchemaName"))
                                      ? params.value(QStringLiteral("currentMetaSchemaName")).toString()
                                      : objectHelper->getCurrentMetaSchema();
    // One list gathers the messages of both schema reads and of the comparison below, so its
    // entries are not tied to one schema.
    QList<ObjectHelper::MetaBaseChange> messages;
    const ObjectHelper::MetaBaseSchema oldBase =
        objectHelper->getMetaBaseSchema(oldSchema, messages, params.value(QStringLiteral("old")).toMap());
    const ObjectHelper::MetaBaseSchema currentBase =
        objectHelper->getMetaBaseSchema(currentSchema, messages, params.value(QStringLiteral("current")).toMap());
    QString ftsConfiguration;
    QString version;
    if (objectDataHelper) {
        ftsConfiguration = objectDataHelper->getProjectSetting(QStringLiteral("КонфигурацияПолнотекстовогоПоиска")).toString();
        version = objectDataHelper->getProjectSetting(QStringLiteral("ВерсияМетаданных")).toString();
    }
    QList<ObjectHelper::MetaBaseChange> differences;
    QList<ObjectHelper::MetaBaseLogEntry> changesLog;
    QList<ObjectHelper::MetaBaseChange> first;
    QList<ObjectHelper::MetaBaseChange> second;
    QList<ObjectHelper::MetaBaseChange> third;
    // The current schema goes before the old one here, the reverse of the order in which they were
    // read. Swapping the two would turn the direction of the comparison around.
    objectHelper->prepareUpdateMetaBaseScripts(currentBase, oldBase, ftsConfiguration, differences, changesLog,
                                               messages, first, second, third);
    // This must follow the comparison, because it receives the first and second lists that the
    // comparison filled; the third is not passed to it.
    objectHelper->prepareMetaBaseScripts(version, first, second);
    QStringList differenceTexts;
    for (const ObjectHelper::MetaBaseChange &change : qAsConst(differences))
        differenceTexts.append(change.text);
    QStringList messageTexts;
    for (const ObjectHelper::MetaBaseChange &change : qAsConst(messages))
        messageTexts.append(change.text);
    ZV_LOG(Log::Messages) << "ExchangeDataScriptHelperModule::Changes in metabase:" << differenceTexts.join(QLatin1Char('\n'));
    ZV_LOG(Log::Messages) << "ExchangeDataScriptHelperModule::Unreal changes in metabase:"
                          << messageTexts.join(QLatin1Char('\n'));
    // The encoding statement is returned twice, as "prepareScript" and as the first entry of
    // "sqlScripts". A caller that runs the whole of "sqlScripts" has therefore run it already.
    const QString prepare = QStringLiteral("SET client_encoding = 'UTF8';");
    QVariantList allChanges;
    QStringList sqlScripts{prepare};
    // The three lists are joined in this fixed order. Because of the leading encoding statement,
    // step i of "allChanges" is entry i + 1 of "sqlScripts": two steps in first and one in third
    // give three changes and four scripts.
    for (const QList<ObjectHelper::MetaBaseChange> *steps : {&first, &second, &third}) {
        for (const ObjectHelper::MetaBaseChange &step : *steps) {
            allChanges.append(step.toMap());
            sqlScripts.append(step.text);
        }
    }
    QVariantList logList;
    for (const ObjectHelper::MetaBaseLogEntry &entry : qAsConst(changesLog))
        logList.append(entry.toMap());
    // Only the differences are returned as "changesList"; the gathered messages go to the log and
    // are not part of the result.
    return QVariantMap{{QStringLiteral("allChanges"), allChanges},
                       {QStringLiteral("prepareScript"), prepare},
                       {QStringLiteral("sqlScripts"), sqlScripts},
                       {QStringLiteral("changesList"), differenceTexts},
                       {QStringLiteral("changesLogList"), logList}};
}

} // namespace metaexchange
