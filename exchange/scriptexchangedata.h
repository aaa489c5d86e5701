#pragma once

#include "zvexchange_global.h"

#include <QObject>
#include <QScriptValue>
#include <QScriptable>
#include <QVariantMap>

// The script module "exchangeData": the exchange of the global exchange
// object for project scripts. Exports by protocol or by queries into a file,
// a compressed text (qCompress of the UTF-8 XML, in Base64) or a map; loads
// exchange files and compressed messages into the database, journalled;
// checks protocols and validates XML against XSD schemas. Failures come
// back as results (texts, codes, an "error" key), never as script
// exceptions. Registered by createExchangeData.
class ZVEXCHANGE_EXPORT ExchangeDataScriptHelperModule : public QObject, protected QScriptable
{
    Q_OBJECT

public:
    explicit ExchangeDataScriptHelperModule(QObject *parent = nullptr);

public slots:
    // The slots in the order scripts and the method indexes see them.

    // ---- export ------------------------------------------------------------------------
    // A whole table with generated rules (version 2.0) as compressed text;
    // empty when the table is unknown or the export fails.
    QScriptValue uploadOnQueriesObjectsForScript(QScriptValue aliasObjectPropertyValue);
    // One object, or the records of "idsList" (digits, blanks and commas
    // only), by protocol ("protocolId") or with generated rules: "OK" after
    // a file was written, else the compressed text; an error text when the
    // file cannot be written or the id list is malformed.
    QScriptValue uploadOnQueriesForScript(QScriptValue objectInfoPropertyValue,
                                          QScriptValue parentObjectInfoPropertyValue,
                                          QVariantMap scriptAddParams = QVariantMap());
    // {"textXml", "error"} or {"error"}.
    QVariantMap writeStringXMLByProtocol(QScriptValue objectInfoPropertyValue, QScriptValue parentObjectInfoPropertyValue,
                                         QScriptValue protocol, QVariantMap scriptAddParams = QVariantMap(),
                                         bool isCompressed = true);
    // Empty on success, else an error text.
    QScriptValue uploadDataToFile(QScriptValue nameFile, QScriptValue protocol = QScriptValue(),
                                  QScriptValue parametersExchange = QScriptValue());

    // ---- import ------------------------------------------------------------------------
    // A compressed exchange message into the database: empty, or the error.
    QScriptValue saveToBDForScript(QScriptValue messageContentXML);
    // A copy of an ".xml" file by a protocol (0: the rules the file
    // carries): the file's package information with "resultDownload".
    QScriptValue readFileByProtocol(QScriptValue nameFile, QScriptValue protocol = QScriptValue(),
                                    QScriptValue parametersExchange = QScriptValue());
    // The file's own rules first, then the protocol the file names, then the
    // given one; "checkHashSum" checks a copy, "makeTmpFile" false loads the
    // file itself (removed after a successful load only). Empty, or the
    // error.
    QScriptValue readFileByProtocolPreferFileProptocols(QScriptValue nameFile, QScriptValue protocol = QScriptValue(),
                                                        QScriptValue parametersExchange = QScriptValue());
    QScriptValue checkProtocol(QScriptValue protocol = QScriptValue());

    // ---- validation --------------------------------------------------------------------
    // {"result", "error"}.
    QVariant validateFileXML(QScriptValue _xmlFile, QScriptValue _xsdFile);
    QVariant validateFileXMLByOptionXSD(QScriptValue _xmlFile, QScriptValue _optionName);
    QScriptValue getErrorsValidateXML();
    QScriptValue schemaXSDIsValid(QScriptValue schemaXSD);

    // ---- metadata comparison -----------------------------------------------------------
    // The SQL that brings the database in line with another metabase:
    // {"allChanges", "prepareScript", "sqlScripts", "changesList",
    // "changesLogList"}; invalid when the argument has no engine.
    QScriptValue createMakeDBScript(QScriptValue scriptParams);
    // The records of the object's table that differ between two meta
    // schemas: {"insertUuids", "updateUuids", "deleteUuids"}.
    QScriptValue generateChangesMap(QScriptValue objectInfoPropertyValue, QVariantMap scriptParams);

    // ---- protocol scripts --------------------------------------------------------------
    // Run the import or the export script of the protocol of that
    // abbreviation; false without "protocolAbrv", -1 without such a
    // protocol, else its code.
    QScriptValue downloadDataByProtocolAbrv(QScriptValue _optionsScript);
    QScriptValue uploadDataByProtocolAbrv(QScriptValue _optionsScript);

    // ---- metadata ----------------------------------------------------------------------
    // The metadata exchange for scripts (namespace metaexchange does the
    // work). objectsData: meta-schema table -> ids (an array or one value).
    // Empty, or the error.
    QString exportMetaData(QVariantMap objectsData, QString fileName);
    // params: "packageNameForReplace", "needDeleteObjectsBeforeImport",
    // "needWriteToSystemLog". Empty, or the error.
    QString importMetaData(QString fileName, QVariantMap params = QVariantMap());

private:
    // A temporary copy of an ".xml" file; empty with the reason in error.
    static QString getNameXMLFileForLoad(const QString &fileName, QString &error);
    QScriptValue toScript(const QVariant &value);
    // The export or import script of the protocol named by "protocolAbrv";
    // its output goes to the calling script's "exchangeOutputData".
    QScriptValue runProtocolScript(const QScriptValue &optionsScript, bool download);
    void publish(const QString &name, const QVariant &value);
};

// Registers "exchangeData" with the script helper (once, by
// createExchangeData).
ZVEXCHANGE_EXPORT void registerExchangeDataScriptModule();
