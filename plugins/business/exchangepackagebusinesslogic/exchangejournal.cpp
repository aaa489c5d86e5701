// The rows the exchange procedure writes into the exchange journal.
#include "exchangejournal.h"

#include "exchangepackage.h"
#include "dbtable.h"
#include "projectsettings.h"
#include "queryexecutor.h"
#include "translator.h"

#include <QDateTime>
#include <QDomDocument>
#include <QXmlStreamWriter>

namespace ExchangeJournal {

QString exportResultText(bool success, const QString &message)
{
    return success ? QStringLiteral("Выгрузка выполнена успешно!") : QStringLiteral("Ошибка при выгрузке! %1").arg(message);
}

bool hasField(const QString &fieldAlias)
{
    if (!objectTranslator)
        return false;
    const DBTablePointer table = objectTranslator->getDBTable(QStringLiteral("ОбменДанными"));
    return table && !table->getFieldOnAlias(fieldAlias).isNull();
}

QByteArray exportServiceInfo(const ExportRow &row)
{
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.setCodec("UTF-8");
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("serviceInfo"));
    writer.writeTextElement(QStringLiteral("file"), row.fileName);
    writer.writeTextElement(QStringLiteral("comment"), row.comment);
    writer.writeTextElement(QStringLiteral("fileType"), row.csv ? QStringLiteral("csv") : QStringLiteral("xml"));
    writer.writeTextElement(QStringLiteral("archive"), row.archive ? QStringLiteral("true") : QStringLiteral("false"));
    writer.writeTextElement(QStringLiteral("logFile"), QString());
    writer.writeStartElement(QStringLiteral("parameters"));
    for (auto it = row.parameterTexts.cbegin(); it != row.parameterTexts.cend(); ++it) {
        writer.writeStartElement(QStringLiteral("parameter"));
        writer.writeAttribute(QStringLiteral("name"), it.key());
        writer.writeCharacters(it.value().toString());
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeStartElement(QStringLiteral("exchangeProtocol"));
    writer.writeAttribute(QStringLiteral("id"), QString::number(row.protocolId));
    writer.writeCharacters(row.protocolView);
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndDocument();
    return bytes;
}

ServiceInfo parseServiceInfo(const QString &text)
{
    ServiceInfo info;
    QString flat = text;
    flat.remove(QLatin1Char('\n'));
    QDomDocument document;
    if (flat.isEmpty() || !document.setContent(flat))
        return info;
    const QDomElement root = document.documentElement();
    info.parsed = true;
    info.file = root.firstChildElement(QStringLiteral("file")).text();
    info.comment = root.firstChildElement(QStringLiteral("comment")).text();
    info.fileType = root.firstChildElement(QStringLiteral("fileType")).text();
    info.archive = root.firstChildElement(QStringLiteral("archive")).text().toUpper() == QLatin1String("TRUE");
    const QDomElement parameters = root.firstChildElement(QStringLiteral("parameters"));
    for (QDomElement p = parameters.firstChildElement(QStringLiteral("parameter")); !p.isNull();
         p = p.nextSiblingElement())
        info.parameters.insert(p.attribute(QStringLiteral("name")), p.text());
    const QDomElement protocol = root.firstChildElement(QStringLiteral("exchangeProtocol"));
    info.protocolId = protocol.attribute(QStringLiteral("id"), QStringLiteral("0")).toULongLong();
    info.protocolView = protocol.text();
    return info;
}

bool writeExportRow(const ExportRow &row, QString *error)
{
    if (!queryExecutor) {
        if (error)
            *error = QStringLiteral("Ошибка добавления записи в журнал.");
        return false;
    }
    const QString result = exportResultText(row.success, row.message);
    const bool shortForm = ExchangePackage::optionForbids(ExchangePackage::protocolExchangeForbiddenOption());
    const bool serviceInfo = hasField(QStringLiteral("СлужебнаяИнформация"));
    QString statement;
    QueryBindValueList binds;
    if (shortForm) {
        statement = QStringLiteral("INSERT INTO Спр.ОбменДанными (Наименование, ИмяФайла, Операция, ДатаОперации) "
                                   "VALUES (:name, :fileName, :operation, :dateOp)");
    } else {
        statement = QStringLiteral("INSERT INTO Спр.ОбменДанными (Наименование, ИмяФайла, Операция, Протокол, Результат %1, "
                                   "ДатаОперации) VALUES (:name, :fileName, :operation, :protocol, :result %2, :dateOp)")
                        .arg(serviceInfo ? QStringLiteral(", СлужебнаяИнформация") : QString(),
                             serviceInfo ? QStringLiteral(", :serviceInfo") : QString());
        binds << QueryBindValue(QStringLiteral("protocol"), row.protocolId != 0
                                                               ? QVariant::fromValue<qulonglong>(row.protocolId)
                                                               : QVariant(QVariant::ULongLong))
              << QueryBindValue(QStringLiteral("result"), result);
        if (serviceInfo)
            binds << QueryBindValue(QStringLiteral("serviceInfo"), QString::fromUtf8(exportServiceInfo(row)));
    }
    binds << QueryBindValue(QStringLiteral("name"), result) << QueryBindValue(QStringLiteral("fileName"), row.fileName)
          << QueryBindValue(QStringLiteral("operation"), ExchangePackage::exportOperation())
          << QueryBindValue(QStringLiteral("dateOp"), QDateTime::currentDateTime());
    const QueryExecutor::QueryResult answer =
        queryExecutor->execQuery(statement, QueryExecutor::QueryParams(), false, binds, QueryBindValueList(), true,
                                 false, DBUtils::defaultConnectionName);
    if (!answer.result) {
        if (error)
            *error = QStringLiteral("Ошибка добавления записи в журнал.");
        return false;
    }
    return true;
}

} // namespace ExchangeJournal
