#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// The exchange journal, the function table "ОбменДанными": one row per
// export, with the result, the file, the protocol and the service
// information (an XML text "serviceInfo") from which the row opens its
// window again.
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

// Appends the row: the short statement when the option
// "ЗапретОбменаДаннымиПоПротоколу" is true, else the full one with the
// protocol, the result and (when the journal has it) the service
// information. Every value is bound. False with the reason in error.
bool writeExportRow(const ExportRow &row, QString *error);

} // namespace ExchangeJournal
