/*
 * Loads an exchange protocol in two queries, first its record and then its parameter rows. Both
 * queries are assembled from the columns that presentFields() finds, so databases without the
 * optional columns can still be read. The presence flags gathered at the start steer both the
 * query texts and the later reading of the values, and the two uses have to stay in step.
 */
#include "exchangeprotocol.h"

#include "infostructcommon.h"

using namespace zvinfostruct;

bool ExchangeProtocol::loadProtocol(quint64 id, bool)
{
    // Starting from an empty record keeps values and parameters of a previously loaded protocol
    // from mixing with the new one. A failed first query therefore leaves the record empty.
    protocolInfo = ExchangeProtocolInfo();
    const QSet<QString> present = presentFields(
        QStringLiteral("ПротоколыОбмена"), {QStringLiteral("СкриптФормированияИмениФайла"), QStringLiteral("ШаблонИмениФайла"),
                                            QStringLiteral("Архивный"), QStringLiteral("РасчетХэшКода")});
    const bool scriptPresent = present.contains(QStringLiteral("СкриптФормированияИмениФайла"));
    const bool templatePresent = present.contains(QStringLiteral("ШаблонИмениФайла"));
    const bool archivePresent = present.contains(QStringLiteral("Архивный"));
    const bool hashPresent = present.contains(QStringLiteral("РасчетХэшКода"));
    // This column belongs to the parameter table, so it needs a lookup of its own and only affects
    // the second query.
    const bool mergePresent =
        !presentFields(QStringLiteral("ПараметрыПротоколов"), {QStringLiteral("ОбъединятьЗначения")}).isEmpty();

    // Each optional column brings its own trailing comma, and the last column is a fixed one
    // without a comma, so the list stays valid whichever of them are left out. For example,
    // without a template column %2 becomes empty and the next column follows directly. The
    // placeholders are numbered by argument and not by position: %4 and %5 are the archive and
    // hash columns, %3 is the id.
    const QString text =
        QStringLiteral(
            "SELECT ПротоколыОбмена.Код AS Код, ПротоколыОбмена.XsdСхема AS XsdСхема, %4 "
            "ПротоколыОбмена.ДобавлятьПравилаПреобразоыванияВФайлВыгрузки AS "
            "ДобавлятьПравилаПреобразоыванияВФайлВыгрузки, ПротоколыОбмена.ИнформационнаяСтруктураБД AS "
            "ИнформационнаяСтруктураБД, ПротоколыОбмена.ИнформационнаяСтруктураВнешняя AS "
            "ИнформационнаяСтруктураВнешняя, ПротоколыОбмена.Комментарий AS Комментарий, ПротоколыОбмена.Наименование "
            "AS Наименование, ПротоколыОбмена.ПередВыгрузкой AS ПередВыгрузкой, ПротоколыОбмена.ПередЗагрузкой AS "
            "ПередЗагрузкой, ПротоколыОбмена.ПослеВыгрузки AS ПослеВыгрузки, ПротоколыОбмена.ПослеЗагрузки AS "
            "ПослеЗагрузки, %1 %2 %5 ПротоколыОбмена.ПреобразовыватьТекстовыеПоляВBase64 AS "
            "ПреобразовыватьТекстовыеПоляВBase64 FROM Справочник.ПротоколыОбмена AS ПротоколыОбмена WHERE "
            "ПротоколыОбмена.Код = %3")
            .arg(scriptPresent ? QStringLiteral("ПротоколыОбмена.СкриптФормированияИмениФайла AS СкриптФормированияИмениФайла,\n")
                               : QString(),
                 templatePresent ? QStringLiteral("ПротоколыОбмена.ШаблонИмениФайла AS ШаблонИмениФайла,\n") : QString(),
                 QString::number(id),
                 archivePresent ? QStringLiteral("ПротоколыОбмена.Архивный AS Архивный,\n") : QString(),
                 hashPresent ? QStringLiteral("ПротоколыОбмена.РасчетХэшКода AS РасчетХэшКода,\n") : QString());
    const QueryExecutor::QueryResult result = runQuery(text, QueryExecutor::QueryParams(5));
    // A query that fails and an id that matches no record both end here with the same result.
    if (!result.result || result.isEmpty())
        return false;
    // Reads a column of the single record by its UTF-8 name. It refers to result, so it must not
    // outlive this method.
    auto value = [&result](const char *name) { return result.getRecordValue(QString::fromUtf8(name)); };
    protocolInfo.id = value("Код").toULongLong();
    protocolInfo.xsdSchema = value("XsdСхема").toString();
    // The flag is tested first, so a column that was not selected is not asked for and the value
    // is false.
    protocolInfo.archived = archivePresent && value("Архивный").toBool();
    protocolInfo.addConversionRulesToExportFile = value("ДобавлятьПравилаПреобразоыванияВФайлВыгрузки").toBool();
    protocolInfo.dbInformationStructureId = value("ИнформационнаяСтруктураБД").toULongLong();
    protocolInfo.externalInformationStructureId = value("ИнформационнаяСтруктураВнешняя").toULongLong();
    // Gets the same reader and the flags of the optional text and hash columns, which it needs to
    // know what the query selected.
    readProtocolTexts(protocolInfo, value, scriptPresent, templatePresent, hashPresent);
    protocolInfo.convertTextFieldsToBase64 = value("ПреобразовыватьТекстовыеПоляВBase64").toBool();

    // Takes the rows whose Ссылка is the protocol's id, with the optional merge column inserted as
    // %2 ahead of the fixed last column.
    const QString parametersText =
        QStringLiteral("SELECT ПараметрыПротоколов.Код AS Код, ПараметрыПротоколов.Наименование AS Наименование, "
                       "ПараметрыПротоколов.Обязательный AS Обязательный, ПараметрыПротоколов.Список AS Список, %2 "
                       "ПараметрыПротоколов.Тип AS Тип FROM Справочник.ПараметрыПротоколов AS ПараметрыПротоколов WHERE "
                       "ПараметрыПротоколов.Ссылка = %1")
            .arg(QString::number(id),
                 mergePresent ? QStringLiteral("ПараметрыПротоколов.ОбъединятьЗначения AS ОбъединятьЗначения, ") : QString());
    const QueryExecutor::QueryResult parameters = runQuery(parametersText, QueryExecutor::QueryParams(5));
    // By now the protocol's own fields are filled, so after a false result from here they remain
    // in the record with an empty parameter list.
    if (!parameters.result || parameters.isEmpty())
        return false;
    for (const QVariant &row : parameters.records) {
        ProtocolParameter parameter;
        parameter.id = parameters.getRecordValue(QStringLiteral("Код"), row).toULongLong();
        parameter.name = parameters.getRecordValue(QStringLiteral("Наименование"), row).toString();
        parameter.required = parameters.getRecordValue(QStringLiteral("Обязательный"), row).toBool();
        parameter.isList = parameters.getRecordValue(QStringLiteral("Список"), row).toBool();
        parameter.typeId = parameters.getRecordValue(QStringLiteral("Тип"), row).toULongLong();
        // Without the column mergeValues keeps its default, false.
        if (mergePresent)
            parameter.mergeValues = parameters.getRecordValue(QStringLiteral("ОбъединятьЗначения"), row).toBool();
        protocolInfo.protocolParameters.append(parameter);
    }
    return true;
}
