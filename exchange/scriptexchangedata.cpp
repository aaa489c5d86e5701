/*
 * Lets scripts run data exchange: script values are turned into plain types, the shared exchange
 * object does the export or import, and the outcome goes back as text, a number or a map. Exports
 * build XML from queries or a protocol and return it packed as Base64 or write it to a file;
 * imports read the XML twice, first for the rules it carries and then for the data under those
 * rules. The exchange object, helpers and dialogs are global pointers that may be null, so they
 * are tested before use here. Failures are reported in the returned value, and several methods use
 * an empty text for success, so a caller has to know which form each method answers in.
 */
#include "scriptexchangedata.h"
#include "packedbytes.h"
#include "base64text.h"

#include "dbutils.h"
#include "exchangedata.h"
#include "filewriter.h"
#include "log.h"
#include "metaexchangescript.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "objectproperty.h"
#include "scripthelper.h"
#include "systemutils.h"
#include "translator.h"
#include "xsdvalidatorwrapper.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScriptEngine>
#include <QTemporaryFile>
#include <QTextStream>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// Why a file's or message's rules read as none: the reader's refusal (a
// script that is not whole Base64, a document type declaration) or its
// error, added to the text that says no rules were found.
QString withRulesReason(const QString &text, const QMap<QString, QVariant> &info)
{
    // The key is spelled "xmlParsingEror" in the map, and saveToBDForScript tests for the same
    // spelling; correcting it in one place alone would lose the reason without any error. A map
    // without the key gives an empty reason and the text comes back unchanged.
    const QString reason = info.value(QStringLiteral("xmlParsingEror")).toString();
    return reason.isEmpty() ? text : QStringLiteral("%1 Правила обмена не прочитаны: %2").arg(text, reason);
}

// The 32-character text that stands in the root's "hash2" while the hash of
// an exchange file is computed.
const QString hash2Placeholder = QStringLiteral("############################hash");

// The script object is read as a map of its properties and the property object fills itself from
// that map. A value that is no object (undefined, a number) becomes an empty map, so nothing is
// set from it.
ObjectHelper::ObjectInfo objectInfoOf(const QScriptValue &value)
{
    ObjectInfoProperty property;
    property.fromVariant(value.toVariant().toMap());
    return property.objectInfo;
}

// qCompress puts a four-byte length before the zlib data, so whoever unpacks the text has to
// decode the Base64 and then expect that prefix, as qUncompress does. Base64 is plain ASCII, so
// fromLatin1 loses nothing.
QString compressed(const QByteArray &xml)
{
    return QString::fromLatin1(qCompress(xml).toBase64());
}

// The exchange file's integrity hash put in place of its placeholder, as
// the file's hash of that text gives it; the length does not change.
QByteArray withHash(QByteArray xml)
{
    // The hash is taken while the placeholder still stands in the text, so this has to come before
    // the replacement. A reader must compute it over the same text with the placeholder in place,
    // which is why checkFileHashSum is handed hash2Placeholder on import.
    const QString hash = ExchangeData::getFileHashSum(xml);
    const int at = xml.indexOf(hash2Placeholder.toLatin1());
    // The text is returned as it came when it has no placeholder or when the hash is not exactly
    // 32 characters long; a hash of another length would shift the bytes after it. Only the first
    // occurrence is replaced. The array is a parameter by value, so the caller's copy keeps the
    // placeholder.
    if (at >= 0 && hash.size() == hash2Placeholder.size())
        xml.replace(at, hash.size(), hash.toLatin1());
    return xml;
}

// The file written whole beside its name and put in its place, or the
// answer for the script: "Ошибка открытия файла <name>!" for a name that
// cannot be written, the system's reason for bytes it refused (a file
// there stays as it was).
QString writeExchangeFile(const QString &fileName, const QByteArray &xml)
{
    FileWriter file(fileName);
    if (!file.open())
        return QStringLiteral("Ошибка открытия файла %1!").arg(fileName);
    // The order matters: commit() is not reached after a failed write, so a partly written text is
    // not put in place of the existing file.
    if (!file.write(xml) || !file.commit())
        return file.errorString();
    // An empty text means the file was written; the caller tests for exactly that.
    return QString();
}

} // namespace

ExchangeDataScriptHelperModule::ExchangeDataScriptHelperModule(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("ExchangeDataScriptHelperModule"));
}

// Without an engine only the variant's text form is left. A map has no text form, so a map result
// such as that of readFileByProtocol would then come back as an empty string.
QScriptValue ExchangeDataScriptHelperModule::toScript(const QVariant &value)
{
    QScriptEngine *scriptEngine = engine();
    return scriptEngine ? scriptEngine->toScriptValue(value) : QScriptValue(value.toString());
}

// Sets a global variable of the running script and replaces one of the same name. Without an
// engine nothing happens and nothing is reported.
void ExchangeDataScriptHelperModule::publish(const QString &name, const QVariant &value)
{
    if (QScriptEngine *scriptEngine = engine())
        scriptEngine->globalObject().setProperty(name, scriptEngine->toScriptValue(value));
}

// ---- export ----------------------------------------------------------------------------

QScriptValue ExchangeDataScriptHelperModule::uploadOnQueriesObjectsForScript(QScriptValue aliasObjectPropertyValue)
{
    const QString alias = aliasObjectPropertyValue.toString();
    ZV_LOG(Log::Messages) << "uploadOnQueriesObjectsForScript for object(aliasObject):" << alias;
    const DBTablePointer table = objectTranslator ? objectTranslator->getDBTable(alias) : DBTablePointer();
    if (!table || !objectExchangeData) {
        ZV_LOG(Log::ErrorMessages) << "ExchangeDataScriptHelperModule::uploadOnQueriesObjectsForScript error upload to "
                                      "string: not found alias object";
        // An empty text is the failure answer here, for an unknown alias as for a failed export
        // below; the reason is found in the log only.
        return QScriptValue(QString());
    }
    // The field list is joined with ",ttable." and the first field gets its prefix from the
    // pattern, so each column is qualified. Fields A and B give "SELECT ttable.A,ttable.B FROM
    // ...". An empty list would leave "ttable." without a column.
    const QString query = QStringLiteral("SELECT ttable.%1 FROM %2.%3 AS ttable")
                              .arg(table->getListFields().join(QStringLiteral(",ttable.")), table->getTypeNameFull(),
                                   table->getAlias());
    // The rule of the query is named by the alias itself. No protocol takes part, and autoGenerate
    // is set here as in the branch without a protocol in uploadOnQueriesForScript; the exports by
    // protocol do not set it.
    const QVariantList queries{QVariantMap{{QStringLiteral("rule"), alias}, {QStringLiteral("query"), query}}};
    const QVariantMap params{{QStringLiteral("autoGenerate"), true}, {QStringLiteral("versionRules"), QStringLiteral("2.0")}};
    QString xml;
    const int code = objectExchangeData->uploadDataOnQueriesToString(queries, params, xml, nullptr);
    if (code != 0) {
        ZV_LOG(Log::ErrorMessages) << "ExchangeDataScriptHelperModule::uploadOnQueriesObjectsForScript error upload to "
                                      "string:"
                                   << code;
        return QScriptValue(QString());
    }
    // The text is packed as exported: withHash is applied only where uploadOnQueriesForScript
    // writes a file.
    return QScriptValue(compressed(xml.toUtf8()));
}

// Exports one object, a list of ids or everything under an alias, by a protocol or by a query
// built here. The answer has several forms: "OK" once a file is written, packed Base64 when there
// is no target file, an empty text when the export fails, and a message for a bad id list, an
// empty file choice or a refused write.
QScriptValue ExchangeDataScriptHelperModule::uploadOnQueriesForScript(QScriptValue objectInfoPropertyValue,
                                                                      QScriptValue parentObjectInfoPropertyValue,
                                                                      QVariantMap scriptAddParams)
{
    const ObjectHelper::ObjectInfo object = objectInfoOf(objectInfoPropertyValue);
    const ObjectHelper::ObjectInfo parent = objectInfoOf(parentObjectInfoPropertyValue);
    const QString alias =
        objectHelper ? objectHelper->fillObjectAlias(object, parent, false, DBUtils::defaultConnectionName) : QString();
    ZV_LOG(Log::Messages) << "uploadOnQueriesForScript for object(aliasObject):" << alias;
    if (!objectExchangeData)
        return QScriptValue(QString());

    // A missing or non-numeric protocolId reads as 0, which selects the branch without a protocol
    // below.
    const int protocolId = scriptAddParams.value(QStringLiteral("protocolId")).toInt();
    const QString numExemp = scriptAddParams.value(QStringLiteral("numExemp")).toString();
    const QString protocolUUID = scriptAddParams.value(QStringLiteral("protocolUUID")).toString();
    // The presence of the key decides, not its content: an empty receiverName still wins over a
    // filled fileName, and then no file name is built from pathFile.
    const QString name = scriptAddParams.contains(QStringLiteral("receiverName"))
                             ? scriptAddParams.value(QStringLiteral("receiverName")).toString()
                             : scriptAddParams.value(QStringLiteral("fileName")).toString();
    const QString pathFile = scriptAddParams.value(QStringLiteral("pathFile")).toString();
    const QString idsList = scriptAddParams.value(QStringLiteral("idsList")).toString();
    const bool showSaveDialog = scriptAddParams.value(QStringLiteral("showSaveDialog")).toBool();
    // The id list goes into the condition's text: numbers, blanks and
    // commas only.
    static const QRegularExpression idsPattern(QStringLiteral("^\\s*\\d+\\s*(,\\s*\\d+\\s*)*$"));
    // "12, 15,7" passes, while "12,,15", "12;15" and "12 OR 1=1" are answered with the message. An
    // empty list skips the check, since it adds nothing to the condition.
    if (!idsList.isEmpty() && !idsPattern.match(idsList).hasMatch())
        return QScriptValue(QStringLiteral("Неверный список идентификаторов: %1").arg(idsList));

    QVariantMap parameters = scriptAddParams.value(QStringLiteral("parameters")).toMap();
    // Replaces an "idsList" the script may have put in its own parameters, also with an empty
    // text, so the exported parameters agree with the condition built below.
    parameters.insert(QStringLiteral("idsList"), idsList);
    QVariantMap packageInfo;
    if (!protocolUUID.isEmpty())
        packageInfo.insert(QStringLiteral("protocolUUID"), protocolUUID);
    if (!numExemp.isEmpty())
        packageInfo.insert(QStringLiteral("numExemp"), numExemp);
    QVariantMap params{{QStringLiteral("parameters"), parameters}, {QStringLiteral("packageInfo"), packageInfo}};
    // Both parts are needed: "/data/out" and "a" give "/data/out/a.xml". If either is empty the
    // name stays empty, and without a save dialog the export is then returned as text.
    const QString fileNameXML =
        !pathFile.isEmpty() && !name.isEmpty() ? pathFile + QLatin1Char('/') + name + QStringLiteral(".xml") : QString();
    QString condition;
    // The list wins over the single object, and with neither the condition stays empty and all
    // rows are taken. The leading blank belongs to the text, because "WHERE" is put directly
    // before it: alias T with the list "5,7" gives " T.Код IN(5,7)" and so "WHERE T.Код IN(5,7)".
    if (!idsList.isEmpty())
        condition = QStringLiteral(" %1.Код IN(%2)").arg(alias, idsList);
    else if (object.objectId != 0)
        condition = QStringLiteral(" %1.Код = %2").arg(alias).arg(object.objectId);

    QByteArray xml;
    // The writer appends to xml directly, so the array holds the whole document after the export
    // and is read only once the code has been checked.
    QXmlStreamWriter writer(&xml);
    int code = 0;
    if (protocolId < 1) {
        params.insert(QStringLiteral("autoGenerate"), true);
        params.insert(QStringLiteral("versionRules"), QStringLiteral("2.1"));
        const DBTablePointer table = objectTranslator ? objectTranslator->getDBTable(alias) : DBTablePointer();
        if (!table) {
            ZV_LOG(Log::ErrorMessages) << "ExchangeDataScriptHelperModule::uploadOnQueriesForScript error upload to "
                                          "string: not found alias object";
            return QScriptValue(QString());
        }
        QStringList fields;
        // Null entries and calculated fields are left out, so the SELECT names only the remaining
        // fields by their aliases.
        for (const QSharedPointer<DBTable::DBField> &field : table->getFields())
            if (field && !field->isCalcField())
                fields.append(field->getAlias());
        // The alias serves as table name and as the name after AS, which lets the condition refer
        // to its columns as "alias.Код". With alias T, fields Код and Имя and object 5 the text is
        // "SELECT T.Код, T.Имя FROM <type>.T AS T WHERE T.Код = 5".
        const QString query = QStringLiteral("SELECT %1.%2 FROM %3.%1 AS %1 %4")
                                  .arg(alias, fields.join(QStringLiteral(", %1.").arg(alias)), table->getTypeNameFull(),
                                       condition.isEmpty() ? QString() : QStringLiteral("WHERE") + condition);
        const QVariantList queries{QVariantMap{{QStringLiteral("rule"), alias}, {QStringLiteral("query"), query}}};
        code = objectExchangeData->uploadDataOnQueriesToStream(queries, params, writer, nullptr);
    } else {
        params.insert(QStringLiteral("versionRules"), QStringLiteral("2.1"));
        // With a protocol no query is built here, so the condition travels as a parameter, without
        // the word WHERE. It is inserted even when empty and replaces nothing of the script's, as
        // params was built above.
        params.insert(QStringLiteral("whereCondition"), condition);
        code = objectExchangeData->uploadDataOnProtocolToStream(qulonglong(protocolId), params, writer);
    }
    // Any code other than 0 is a failure. Nothing has been written to disk up to here, so an
    // existing target file is not touched.
    if (code != 0) {
        ZV_LOG(Log::ErrorMessages) << "ExchangeDataScriptHelperModule::uploadOnQueriesForScript error upload to string:"
                                   << code;
        if (systemUtils) {
            systemUtils->hideWaitDialog(QString(), true);
            systemUtils->showErrorMessage(QStringLiteral("Ошибка выгрузки данных"), QString(), QString(), QString(), 0, 3);
        }
        return QScriptValue(QString());
    }
    QString target = fileNameXML;
    if (showSaveDialog) {
        // The proposed name is "<dir>/<alias>_<dd_MM_yyyy_hh_mm>.xml". It is exact to the minute,
        // so two exports of one alias within the same minute propose the same name.
        const QString proposed = QStringLiteral("%1/%2_%3.%4")
                                     .arg(systemUtils ? systemUtils->getLastDir() : QDir::homePath(), alias,
                                          QDateTime::currentDateTime().toString(QStringLiteral("dd_MM_yyyy_hh_mm")),
                                          QStringLiteral("xml"));
        // The chosen name takes the place of the one made from pathFile. The dialog comes after
        // the export, so an empty choice drops XML that is already built. Without systemUtils
        // there is no dialog, and the call ends the same way.
        target = systemUtils ? systemUtils->getFileName(QStringLiteral("Выберите путь"), proposed,
                                                        QStringLiteral("Файл XML (*.xml);;Все файлы (*.*)"), false)
                             : QString();
        if (target.isEmpty())
            return QScriptValue(QStringLiteral("ExchangeDataScriptHelperModule::uploadOnQueriesForScript fileNameXML.isEmpty()"));
        if (systemUtils)
            systemUtils->setLastFileName(target);
    }
    if (target.isEmpty())
        return QScriptValue(compressed(xml));
    // The hash has to be the last change to the bytes: anything altered after withHash would make
    // the file fail the check in readFileByProtocolPreferFileProptocols.
    const QString refused = writeExchangeFile(target, withHash(xml));
    if (!refused.isEmpty())
        return QScriptValue(refused);
    return QScriptValue(QStringLiteral("OK"));
}

// Exports by protocol into a map. "error" is in every answer and empty on success; "textXml" is
// there only on success, as plain XML or as packed Base64 depending on isCompressed.
QVariantMap ExchangeDataScriptHelperModule::writeStringXMLByProtocol(QScriptValue objectInfoPropertyValue,
                                                                     QScriptValue parentObjectInfoPropertyValue,
                                                                     QScriptValue protocol, QVariantMap scriptAddParams,
                                                                     bool isCompressed)
{
    // The script conversion turns undefined, NaN and non-numeric text into 0, which is refused,
    // and cuts 7.9 to 7. A negative number wraps round: -1 becomes 4294967295 and passes this
    // test.
    const quint32 protocolId = protocol.toUInt32();
    if (protocolId == 0)
        return {{QStringLiteral("error"), QStringLiteral("Не найден протокол обмена!")}};
    const ObjectHelper::ObjectInfo object = objectInfoOf(objectInfoPropertyValue);
    const ObjectHelper::ObjectInfo parent = objectInfoOf(parentObjectInfoPropertyValue);
    const QString alias =
        objectHelper ? objectHelper->fillObjectAlias(object, parent, false, DBUtils::defaultConnectionName) : QString();
    ZV_LOG(Log::Messages) << "writeStringXMLByProtocol for object(aliasObject):" << alias;
    if (!objectExchangeData)
        return {{QStringLiteral("error"), QStringLiteral("Не найден протокол обмена!")}};
    // The script's parameters are passed on, but versionRules is always replaced. whereCondition
    // is replaced only for an object with an id; with id 0 a condition given by the script stays
    // in force.
    QVariantMap params = scriptAddParams;
    params.insert(QStringLiteral("versionRules"), QStringLiteral("2.1"));
    if (object.objectId != 0)
        params.insert(QStringLiteral("whereCondition"), QStringLiteral("%1.Код=%2").arg(alias).arg(object.objectId));
    // The returned name identifies this dialog when it is hidden at the end. No return may be put
    // between here and that call, or the dialog would stay open; this is why a failure is stored
    // in result and not returned at once.
    const QString waitDialog = systemUtils ? systemUtils->showWaitDialog(true, false) : QString();
    QString xml;
    const int code = objectExchangeData->uploadDataOnProtocolToString(protocolId, params, xml);
    QVariantMap result;
    if (code != 0) {
        ZV_LOG(Log::ErrorMessages) << "ExchangeDataScriptHelperModule::writeStringXMLByProtocol error upload to string:"
                                   << code;
        result.insert(QStringLiteral("error"), objectExchangeData->getAllErrorsExchange());
    } else {
        result.insert(QStringLiteral("textXml"), isCompressed ? compressed(xml.toUtf8()) : xml);
        result.insert(QStringLiteral("error"), QString());
    }
    if (systemUtils)
        systemUtils->hideWaitDialog(waitDialog, true);
    return result;
}

// Writes an export by protocol straight to a file. An empty answer means success; any other text
// is the reason for failure.
QScriptValue ExchangeDataScriptHelperModule::uploadDataToFile(QScriptValue nameFile, QScriptValue protocol,
                                                              QScriptValue parametersExchange)
{
    const QString fileName = nameFile.toString();
    const quint32 protocolId = protocol.toUInt32();
    const QVariantMap params = parametersExchange.toVariant().toMap();
    if (fileName.isEmpty())
        return QScriptValue(QStringLiteral("Имя файла пустое"));
    // Written beside the name and put in its place once whole: a refused
    // or failed export leaves a file there as it was (and none new).
    FileWriter file(fileName);
    // Text mode translates line ends on Windows, unlike writeExchangeFile, which opens the file
    // without it and writes the bytes as they are.
    if (!file.open(QIODevice::Text))
        return QScriptValue(QStringLiteral("Ошибка открытия файла %1!").arg(fileName));
    if (protocolId == 0 || !objectExchangeData)
        return QScriptValue(QStringLiteral("Id протокола пустое"));
    // The XML goes to the file's device as it is produced, so a large export is not held in memory
    // whole as it is in uploadOnQueriesForScript.
    QXmlStreamWriter writer(file.device());
    const int code = objectExchangeData->uploadDataOnProtocolToStream(protocolId, params, writer);
    if (code != 0)
        return QScriptValue(objectExchangeData->getLastError());
    // The stream writer remembers that a write to its device failed, whatever code the export
    // returned. The failure is passed to the file before commit() so that an incomplete text is
    // not taken for a good one.
    if (writer.hasError())
        file.fail(file.device()->errorString());
    return QScriptValue(file.commit() ? QString() : file.errorString());
}

QScriptValue ExchangeDataScriptHelperModule::uploadDataByProtocolAbrv(QScriptValue _optionsScript)
{
    return runProtocolScript(_optionsScript, false);
}

// ---- import ----------------------------------------------------------------------------

QString ExchangeDataScriptHelperModule::getNameXMLFileForLoad(const QString &fileName, QString &error)
{
    // On failure the answer is an empty name and error holds the reason; on success error is left
    // as it was. The caller gets the path of a temporary copy and is the one to remove it.
    if (fileName.isEmpty()) {
        error = QStringLiteral("Не указано имя файла!");
        return QString();
    }
    // The comparison is case-sensitive, so "data.xml" is accepted and "data.XML" is refused.
    if (!fileName.endsWith(QLatin1String(".xml"))) {
        error = QStringLiteral("Неизвестный формат файла!");
        return QString();
    }
    const QString copy = ExchangeData::getTmpFileForExchange();
    // QFile::copy does not overwrite an existing file and does not create directories, so a
    // leftover of the same name is removed and the path is made first.
    QFile::remove(copy);
    QDir().mkpath(QFileInfo(copy).absolutePath());
    if (QFile::copy(fileName, copy) && QFile::exists(copy))
        return copy;
    error = QStringLiteral("Ошибка при копировании файла!");
    return QString();
}

QScriptValue ExchangeDataScriptHelperModule::saveToBDForScript(QScriptValue messageContentXML)
{
    // A message that is not whole Base64 (decoded leniently, a stray letter
    // was passed over), that does not unpack, or would unpack past the
    // limits (a deflate bomb from the peer), is refused before it takes the
    // memory.
    QByteArray packed;
    QByteArray xml;
    QString unpackError;
    const bool decoded = Base64Text::decode(messageContentXML.toString(), &packed);
    if (!decoded || !PackedBytes::unpack(packed, &xml, &unpackError)) {
        const QString error = decoded ? QStringLiteral("Сообщение обмена не распаковывается: %1").arg(unpackError)
                                      : QStringLiteral("Сообщение обмена не читается как Base64");
        ExchangeData::addInfoExchangeToLogExchange(QStringLiteral("Загрузка данных"),
                                                   QStringLiteral("Загрузка сообщения обмена"), QString(), QString(),
                                                   QVariantMap(), QStringLiteral("Загрузка не выполнена. %1.").arg(error));
        return QScriptValue(error);
    }
    // The trace of the exchange: a file of its own name, readable by this
    // account only, removed when the import is done.
    QTemporaryFile trace(QDir::temp().filePath(QStringLiteral("text_msg-XXXXXX.xml")));
    // The trace is a side product: if it cannot be opened the import still runs, since both
    // readers below work on the bytes in memory.
    if (trace.open()) {
        trace.write(xml);
        trace.flush();
    }
    if (!objectExchangeData)
        return QScriptValue(QString());
    QMap<QString, QVariant> info;
    // A stream reader only moves forward, so reading the rules uses this one up. The data are read
    // by a second reader that starts again at the beginning of the same bytes.
    QXmlStreamReader rulesReader(xml);
    QScopedPointer<ExchangeData::RulesExchange> rules(ExchangeData::getRulesExchangeOnXML(rulesReader, info));
    // Rules the message carries that were refused: nothing is read under
    // none, and the reason is the answer.
    const bool refused = rules->rules.isEmpty() && info.contains(QStringLiteral("xmlParsingEror"));
    QXmlStreamReader reader(xml);
    // Refused rules skip the download altogether. The code put in its place is above 0, so the
    // tests below take the failure branch and the journal records it as a failed load.
    const int code = refused ? 18 : objectExchangeData->downloadXMLDataOnRules2(reader, rules.data(), QVariantMap());
    const QString error = refused ? withRulesReason(QStringLiteral("Не найдены правила обмена!"), info)
                          : code > 0 ? objectExchangeData->getLastError() : QString();
    // A message is journalled as a file is.
    ExchangeData::addInfoExchangeToLogExchange(QStringLiteral("Загрузка данных"),
                                               QStringLiteral("Загрузка сообщения обмена"), QString(), QString(),
                                               QVariantMap(),
                                               code > 0 ? QStringLiteral("Загрузка не выполнена. %1.").arg(error)
                                                        : QStringLiteral("Загрузка выполнена успешно!"));
    // The answer is the error text alone, so empty stands for a load with a code of 0 or below.
    return QScriptValue(error);
}

QScriptValue ExchangeDataScriptHelperModule::readFileByProtocol(QScriptValue nameFile, QScriptValue protocol,
                                                                QScriptValue parametersExchange)
{
    const QString fileName = nameFile.toString();
    // Puts the text under "resultDownload", the key that the finished load also uses, so the
    // script finds the reason in one place.
    auto failed = [this](const QString &text) {
        return toScript(QVariantMap{{QStringLiteral("resultDownload"), text}});
    };
    if (fileName.isEmpty())
        return failed(QStringLiteral("Имя файла пустое"));
    if (!objectExchangeData)
        return failed(QStringLiteral("Не найдены правила обмена!"));
    ZV_LOG(Log::AppMessages) << "Prepare download";
    QString error;
    const QString copy = getNameXMLFileForLoad(fileName, error);
    if (copy.isEmpty())
        return failed(error);
    const QString logFile = ExchangeData::getTmpFileForExchange();
    const quint32 protocolId = protocol.toUInt32();
    const QVariantMap fields{{QStringLiteral("Протокол"), protocolId}};
    QScopedPointer<ExchangeData::RulesExchange> rules;
    QString caption;
    QMap<QString, QVariant> info;
    // Protocol 0 means the file's own rules. With a protocol id the rules come from that protocol
    // and info stays empty, so withRulesReason adds nothing to the message then.
    if (protocolId == 0) {
        QFile file(copy);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return failed(QStringLiteral("Ошибка открытия файла %1!").arg(copy));
        ZV_LOG(Log::AppMessages) << "Read rules exchange from file";
        QXmlStreamReader reader(&file);
        rules.reset(ExchangeData::getRulesExchangeOnXML(reader, info));
        file.close();
        caption = QStringLiteral("Загрузка данных из файла");
    } else {
        rules.reset(objectExchangeData->getRulesExchangeOnProtocols(protocolId, QStringList()));
        caption = QStringLiteral("Загрузка данных по протоколу");
    }
    const QString operation = QStringLiteral("Загрузка данных");
    if (!rules || rules->rules.isEmpty()) {
        const QString message = withRulesReason(QStringLiteral("Не найдены правила обмена!"), info);
        ExchangeData::addInfoExchangeToLogExchange(operation, caption, fileName, logFile, fields, message);
        return QScriptValue(message);
    }
    // The script's own settings win; the defaults fill in only keys that are absent. A
    // stopExchangeOnException given as false therefore stays false.
    QVariantMap params = parametersExchange.toVariant().toMap();
    if (!params.contains(QStringLiteral("stopExchangeOnException")))
        params.insert(QStringLiteral("stopExchangeOnException"), true);
    if (!params.contains(QStringLiteral("logFile")))
        params.insert(QStringLiteral("logFile"), logFile);
    // The file is opened anew because the pass for the rules, when there was one, read from the
    // first opening; the data pass has to start at the beginning of the document.
    QFile file(copy);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return failed(QStringLiteral("Ошибка открытия файла %1!").arg(copy));
    QXmlStreamReader reader(&file);
    const int code = objectExchangeData->downloadXMLDataOnRules2(reader, rules.data(), params);
    const QString lastError = objectExchangeData->getLastError();
    file.close();
    if (protocolId == 0)
        QFile::remove(copy);
    // The answer starts from the package information the exchange gathered while reading, and
    // "resultDownload" is added to it, replacing an entry of that name. An empty "resultDownload"
    // means success.
    QVariantMap result =
        objectExchangeData->getExchangeInformations().value(QStringLiteral("packageInfo")).toMap();
    const QString message = code == 0 ? QStringLiteral("Загрузка выполнена успешно!")
                                      : QStringLiteral("Загрузка не выполнена. %1.").arg(lastError);
    ExchangeData::addInfoExchangeToLogExchange(operation, caption, fileName, logFile, fields, message);
    result.insert(QStringLiteral("resultDownload"), code == 0 ? QString() : lastError);
    return toScript(result);
}

// Loads a file under the first rules found in this order: those in the file, those of the protocol
// whose UUID the file names, those of the protocol passed in. An empty answer means success. The
// steps depend on each other: reading the rules also yields the hash and the UUID, so the hash
// check and the search for a protocol come after it.
QScriptValue ExchangeDataScriptHelperModule::readFileByProtocolPreferFileProptocols(QScriptValue nameFile,
                                                                                    QScriptValue protocol,
                                                                                    QScriptValue parametersExchange)
{
    const QString fileName = nameFile.toString();
    QVariantMap params = parametersExchange.toVariant().toMap();
    // Without these options the hash is not checked and the work is done on a temporary copy.
    const bool checkHash = params.value(QStringLiteral("checkHashSum"), false).toBool();
    const bool makeTmpFile = params.value(QStringLiteral("makeTmpFile"), true).toBool();
    const QString operation = QStringLiteral("Загрузка данных");
    QString caption = QStringLiteral("Загрузка данных из файла");
    QVariantMap fields;
    // Captures by reference, so a record shows caption and fields as they are when it is written:
    // a failure before a protocol is chosen is noted as a load from a file, a later one as a load
    // by protocol with its id.
    auto journal = [&](const QString &message, const QString &logFile = QString()) {
        ExchangeData::addInfoExchangeToLogExchange(operation, caption, fileName, logFile, fields, message);
        return QScriptValue(message);
    };
    if (fileName.isEmpty())
        return journal(QStringLiteral("Имя файла пустое!"));
    if (!objectExchangeData)
        return journal(QStringLiteral("Ошибка.Не найдены правила обмена!"));
    ZV_LOG(Log::AppMessages) << "Prepare download";
    QString error;
    // Without a copy the checks of getNameXMLFileForLoad, the ".xml" ending among them, are not
    // applied, and the caller's file itself is read.
    const QString working = makeTmpFile ? getNameXMLFileForLoad(fileName, error) : fileName;
    if (working.isEmpty())
        return journal(error);
    // Only a copy of our own is ever removed; the caller's file stays
    // whatever happens, until a successful load (as documented).
    auto dropCopy = [&]() {
        if (makeTmpFile)
            QFile::remove(working);
    };
    QFile file(working);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        dropCopy();
        return journal(QStringLiteral("Ошибка при открытии временного файла!"));
    }
    ZV_LOG(Log::AppMessages) << "Begin read rules from file";
    QMap<QString, QVariant> info;
    QScopedPointer<ExchangeData::RulesExchange> rules;
    // The file's rules (or its header) refused by the reader (a script that
    // is not whole Base64, a document type declaration): the file carries
    // rules that do not read, so no protocol stands in for them.
    bool refused = false;
    {
        QXmlStreamReader reader(&file);
        rules.reset(ExchangeData::getRulesExchangeOnXML(reader, info));
        // CustomError is what a reader reports after raiseError, that is, a deliberate refusal.
        // XML that is merely malformed gives another error, leaves this false and still lets a
        // protocol supply the rules. It has to be read here, before the reader goes out of scope.
        refused = reader.error() == QXmlStreamReader::CustomError;
    }
    file.close();
    ZV_LOG(Log::AppMessages) << "End read rules from file";

    if (checkHash) {
        QString message;
        const QString hash2 = info.value(QStringLiteral("hash2")).toString();
        if (hash2.isEmpty()) {
            message = QStringLiteral("В файле %1 не найдена хеш-сумма!").arg(fileName);
        } else {
            // Checked where it stands, the file left as it is (it was
            // copied whole for a check that writes the placeholder).
            QFile checked(working);
            // Opened without the Text flag, unlike the openings for parsing, so the hash is
            // computed over the bytes as stored, with no translation of line ends.
            if (!checked.open(QIODevice::ReadOnly)) {
                dropCopy();
                return journal(QStringLiteral("Ошибка при открытии временного файла!"));
            }
            if (!ExchangeData::checkFileHashSum(checked, hash2, hash2Placeholder))
                message = QStringLiteral("В файле %1 указана не верная хеш-сумма!").arg(fileName);
            checked.close();
        }
        if (!message.isEmpty()) {
            // Answer 1 is the second button, the cancel one, and any other answer goes on with the
            // load despite the failed check. Without systemUtils nobody can be asked, and 1 is
            // assumed, so the file is not loaded.
            const int answer = systemUtils ? systemUtils->showQuestionMessage(
                                                 QStringLiteral("%1\nВы действительно хотите загрузить информацию из этого файла?")
                                                     .arg(message),
                                                 QString(), QString(), QString(),
                                                 {QStringLiteral("Да#default"), QStringLiteral("Отмена#escape")}, 0)
                                           : 1;
            if (answer == 1) {
                dropCopy();
                return journal(message);
            }
        }
    }

    if (!refused && (!rules || rules->rules.isEmpty())) {
        quint32 protocolId = 0;
        const QString protocolUUID = info.value(QStringLiteral("protocolUUID")).toString();
        if (!protocolUUID.isEmpty() && objectDataHelper) {
            if (ObjectDataUnit *unit = objectDataHelper->getContentDataUnitOnMetaAlias(
                    QStringLiteral("Справочник.ПротоколыОбмена"), true)) {
                // The UUID comes from the file being loaded, so it is bound as a value and does
                // not become part of the condition's text.
                unit->refresh({QStringLiteral("ПротоколыОбмена.УУИД = :protocolUUID")},
                              {QueryBindValue(QStringLiteral("protocolUUID"), protocolUUID)}, QStringList(),
                              QStringList(), QStringList(), true);
                if (unit->getDataItemsCount() > 0)
                    protocolId = unit->getObjectFieldValue(QStringLiteral("Код"), 0).toUInt();
            }
        }
        // The protocol passed by the script is used only when the file names none or its UUID is
        // not found. If it is 0 as well, the rules stay empty and the load ends below.
        if (protocolId == 0)
            protocolId = protocol.toUInt32();
        if (protocolId != 0) {
            // reset() frees the empty rule set read from the file before the protocol's set takes
            // its place.
            rules.reset(objectExchangeData->getRulesExchangeOnProtocols(protocolId));
            caption = QStringLiteral("Загрузка данных по протоколу");
            fields.insert(QStringLiteral("Протокол"), protocolId);
        }
    }
    // A refused file with no rules also ends here, since no protocol was tried for it; the message
    // then carries the reader's reason.
    if (!rules || rules->rules.isEmpty()) {
        dropCopy();
        return journal(withRulesReason(QStringLiteral("Ошибка.Не найдены правила обмена!"), info));
    }
    // Opening the same object again puts the position back at the start, so the data pass sees the
    // whole document and not what was left after the rules.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        dropCopy();
        return journal(QStringLiteral("Ошибка при открытии временного файла!"));
    }
    const QString logFile = ExchangeData::getTmpFileForExchange();
    if (!params.contains(QStringLiteral("stopExchangeOnException")))
        params.insert(QStringLiteral("stopExchangeOnException"), true);
    if (!params.contains(QStringLiteral("logFile")))
        params.insert(QStringLiteral("logFile"), logFile);
    int code = 0;
    {
        QXmlStreamReader reader(&file);
        code = objectExchangeData->downloadXMLDataOnRules2(reader, rules.data(), params);
    }
    // Closed before the removal below, because Windows does not delete a file that is still open.
    file.close();
    rules.reset();
    // The working file goes after a successful load (the caller's own file
    // too when no copy was made); after a failure only a copy goes.
    if (code < 1)
        QFile::remove(working);
    else
        dropCopy();
    // A code below 1 counts as success in this method, for the removal above, for this text and
    // for the journal record alike.
    const QString errorText = code < 1 ? QString() : objectExchangeData->getLastError();
    ExchangeData::addInfoExchangeToLogExchange(operation, caption, fileName, logFile, fields,
                                               code < 1 ? QStringLiteral("Чтение из файла выполнено успешно!")
                                                        : QStringLiteral("Чтение из файла не выполнено! %1. ").arg(errorText));
    return QScriptValue(errorText);
}

QScriptValue ExchangeDataScriptHelperModule::downloadDataByProtocolAbrv(QScriptValue _optionsScript)
{
    return runProtocolScript(_optionsScript, true);
}

// Shared by the upload and the download by protocol name. The script gets false when
// "protocolAbrv" is missing, -1 when there is no exchange object or no such rules, and otherwise
// the code of the run.
QScriptValue ExchangeDataScriptHelperModule::runProtocolScript(const QScriptValue &optionsScript, bool download)
{
    QVariantMap options = optionsScript.toVariant().toMap();
    if (!options.contains(QStringLiteral("protocolAbrv")))
        return QScriptValue(false);
    if (!objectExchangeData)
        return QScriptValue(-1);
    QScopedPointer<ExchangeData::RulesExchange> rules(
        objectExchangeData->getRulesExchangeOnProtocolAbrv(options.value(QStringLiteral("protocolAbrv")).toString()));
    if (!rules)
        return QScriptValue(-1);
    const int code = download ? objectExchangeData->downloadDataByScript(rules.data(), options)
                              : objectExchangeData->uploadDataByScript(rules.data(), options);
    // Published whatever the code is. When options has no such key an empty value is published, so
    // the result of an earlier run does not stay visible to the script.
    publish(QStringLiteral("exchangeOutputData"), options.value(QStringLiteral("exchangeOutputData")));
    return QScriptValue(code);
}

QScriptValue ExchangeDataScriptHelperModule::checkProtocol(QScriptValue protocol)
{
    const quint32 protocolId = protocol.toUInt32();
    if (protocolId == 0 || !objectExchangeData)
        return QScriptValue(QStringLiteral("Не найден протокол ID = %1").arg(protocolId));
    return QScriptValue(objectExchangeData->checkProtocol(protocolId));
}

// ---- validation ------------------------------------------------------------------------

QVariant ExchangeDataScriptHelperModule::validateFileXML(QScriptValue _xmlFile, QScriptValue _xsdFile)
{
    // "result" starts as false, so each early return below only has to add its "error" text.
    QVariantMap result{{QStringLiteral("result"), false}};
    const QString xmlFile = _xmlFile.toString();
    const QString xsdFile = _xsdFile.toString();
    if (xmlFile.isEmpty() || xsdFile.isEmpty()) {
        result.insert(QStringLiteral("error"), QStringLiteral("Не заполнено имя файла xml или xsd!"));
        return result;
    }
    if (!QFile::exists(xmlFile)) {
        result.insert(QStringLiteral("error"), QStringLiteral("Файл xml: %1 не существует!").arg(xmlFile));
        return result;
    }
    if (!QFile::exists(xsdFile)) {
        result.insert(QStringLiteral("error"), QStringLiteral("Файл xsd: %1 не существует!").arg(xsdFile));
        return result;
    }
    createExchangeData();
    QString error;
    const bool valid = XsdValidatorWrapper::validateXmlFile(xmlFile, xsdFile, error);
    // Text the validator may have left for a valid file is dropped, so a true "result" always
    // comes with an empty "error".
    if (valid)
        error.clear();
    result.insert(QStringLiteral("result"), valid);
    result.insert(QStringLiteral("error"), error);
    return result;
}

QVariant ExchangeDataScriptHelperModule::validateFileXMLByOptionXSD(QScriptValue _xmlFile, QScriptValue _optionName)
{
    QVariantMap result{{QStringLiteral("result"), false}};
    const QString optionName = _optionName.toString();
    const QString xsdFile = ExchangeData::getTmpFileForExchange();
    // The option holds the schema's text, while validateFileXML takes file names, so the text is
    // first written to a temporary file. A missing option and an empty one give the same message.
    const QString xsd = objectHelper ? objectHelper->getOptionValue(optionName, QVariant()).toString() : QString();
    if (xsd.isEmpty()) {
        result.insert(QStringLiteral("error"), QStringLiteral("Не найдена или не заполнена опция <%1>!").arg(optionName));
        return result;
    }
    // A schema the disk refused in part is no schema to check against.
    QString refused;
    if (!FileWriter::writeFile(xsdFile, xsd.toUtf8(), &refused, FileWriter::MakePath | FileWriter::Private)) {
        result.insert(QStringLiteral("error"), refused);
        return result;
    }
    return validateFileXML(_xmlFile, QScriptValue(xsdFile));
}

QScriptValue ExchangeDataScriptHelperModule::getErrorsValidateXML()
{
    return QScriptValue(objectExchangeData ? objectExchangeData->getErrorsValidateXML() : QString());
}

QScriptValue ExchangeDataScriptHelperModule::schemaXSDIsValid(QScriptValue schemaXSD)
{
    return QScriptValue(ExchangeData::schemaXSDIsValid(schemaXSD.toString()));
}

void registerExchangeDataScriptModule()
{
    // Nothing is created or registered while scriptHelper is null, so this has to be called after
    // the script helper exists; scripts then reach the module under the name "exchangeData".
    if (scriptHelper)
        scriptHelper->registerModule(QStringLiteral("exchangeData"), new ExchangeDataScriptHelperModule(nullptr));
}

// ---- metadata ---------------------------------------------------------------------------

QString ExchangeDataScriptHelperModule::exportMetaData(QVariantMap objectsData, QString fileName)
{
    return metaexchange::exportMetaData(objectsData, fileName);
}

QString ExchangeDataScriptHelperModule::importMetaData(QString fileName, QVariantMap params)
{
    return metaexchange::importMetaData(fileName, params);
}

QScriptValue ExchangeDataScriptHelperModule::generateChangesMap(QScriptValue objectInfoPropertyValue,
                                                                QVariantMap scriptParams)
{
    const QVariantMap changes = metaexchange::generateChangesMap(objectInfoOf(objectInfoPropertyValue), scriptParams);
    // The engine of the argument is preferred, because a script value belongs to the engine that
    // made it; the module's own engine serves when the argument has none. With neither, the
    // changes are still computed but an invalid value is returned.
    QScriptEngine *scriptEngine = objectInfoPropertyValue.engine() ? objectInfoPropertyValue.engine() : engine();
    return scriptEngine ? scriptEngine->toScriptValue(changes) : QScriptValue();
}

QScriptValue ExchangeDataScriptHelperModule::createMakeDBScript(QScriptValue scriptParams)
{
    // The engine is chosen as in generateChangesMap, but it is tested before the work: without one
    // createMakeDBScript is not called at all.
    QScriptEngine *scriptEngine = scriptParams.engine() ? scriptParams.engine() : engine();
    if (!scriptEngine)
        return QScriptValue();
    return scriptEngine->toScriptValue(metaexchange::createMakeDBScript(scriptParams.toVariant().toMap()));
}
