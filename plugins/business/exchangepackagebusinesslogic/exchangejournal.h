#pragma once

#include "packagecheck.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

// The exchange journal, the function table "ОбменДанными": one row per
// export and one per import run, with the result, the file, the protocol
// and the service information (an XML text "serviceInfo") from which the
// row opens its window again. Every row goes through one statement: the
// short one when the option "ЗапретОбменаДаннымиПоПротоколу" is true, else
// the full one with the fields the journal has; every value is bound.
namespace ExchangeJournal {

struct ExportRow
{
    bool success = false;
    QString message;  // the failure text (empty on success)
    QString fileName; // the file written
    QString comment;
    bool csv = false;
    bool archive = false;
    QVariantMap parameterTexts; // name -> shown text
    quint64 protocolId = 0;
    QString protocolView;
    // The fast export's row: always the full statement, no protocol and an
    // empty service information (it says nothing the window could show).
    bool fastExport = false;
};

// "Выгрузка выполнена успешно!" or "Ошибка при выгрузке! <message>".
QString exportResultText(bool success, const QString &message);

// Whether the journal has the field (the two optional ones may be missing).
bool hasField(const QString &fieldAlias);

// The service information of an export row: "serviceInfo" with "file",
// "comment", "fileType", "archive", "logFile" (empty), "parameters" (one
// "parameter" per entry, attribute "name") and "exchangeProtocol"
// (attribute "id", text the protocol's name).
QByteArray exportServiceInfo(const ExportRow &row);

// What a journal row's service information gives back.
struct ServiceInfo
{
    bool parsed = false;
    QString file;
    QString comment;
    QString fileType;
    bool archive = false;
    QVariantMap parameters;
    quint64 protocolId = 0;
    QString protocolView;
};
ServiceInfo parseServiceInfo(const QString &text);

// Appends the row of an export. False with the reason in error.
bool writeExportRow(const ExportRow &row, QString *error);

// "Загрузка выполнена успешно!" or "Ошибка при загрузке! <message>".
QString importResultText(bool success, const QString &message);

// The service information of an import row: "serviceInfo" with "file" (the
// chosen file) and "objects", one "object" per file (attribute "name";
// "fileType", "logFile", "parameters", "exchangeProtocol").
QByteArray importServiceInfo(const QList<LoadFileManifestInfo> &files, const QString &chosenFile);

// The files an import row's service information lists (empty when it
// cannot be read).
QList<LoadFileManifestInfo> parseImportServiceInfo(const QString &text);

// Appends the row of an import run: the chosen file, the protocol when all
// files share one, the service information of the files. False with the
// reason in error.
bool writeImportRow(const QList<LoadFileManifestInfo> &files, const QString &chosenFile, bool success,
                    const QString &message, QString *error);

// Appends an import row "Загрузка данных" with the text as its name and
// no protocol or service information.
bool writeImportNote(const QString &text, const QString &fileName, QString *error);

} // namespace ExchangeJournal
