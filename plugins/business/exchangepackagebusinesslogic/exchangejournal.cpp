// The rows the exchange procedure writes into the exchange journal.
#include "exchangejournal.h"
#include "outsidexml.h"

#include "exchangepackage.h"
#include "dbtable.h"
#include "projectsettings.h"
#include "queryexecutor.h"
#include "translator.h"

#include <QDateTime>
#include <QDomDocument>
#include <QSet>
#include <QXmlStreamWriter>

namespace ExchangeJournal {

// Turns the outcome of an exchange run into one journal row and reads such rows back. Data goes
// from writeExportRow or writeImportRow through the XML builders into insertRow, which picks the
// statement and the columns and runs it; parseServiceInfo and parseImportServiceInfo go the other
// way, from the stored text to fields. Writers and parsers are tied together by nothing but the
// element and attribute names, so a name changed on one side has to change on the other, and rows
// already stored keep the old one. The database and the table's structure are reached through
// global objects, which are checked for null before use.
QString exportResultText(bool success, const QString &message)
{
    return success ? QStringLiteral("Выгрузка выполнена успешно!") : QStringLiteral("Ошибка при выгрузке! %1").arg(message);
}

// An absent translator or table counts as an absent field. insertRow relies on this to leave a
// column out of its statement instead of naming one the table lacks.
bool hasField(const QString &fieldAlias)
{
    if (!objectTranslator)
        return false;
    const DBTablePointer table = objectTranslator->getDBTable(QStringLiteral("ОбменДанными"));
    return table && !table->getFieldOnAlias(fieldAlias).isNull();
}

namespace {

// Entries come out sorted by name, since QVariantMap orders its keys, and an empty map still gives
// an empty "parameters" element. Values pass through toString(), which is empty for a
// QVariantList, so a caller with lists has to turn them into texts first, as shownTexts does.
void writeParameters(QXmlStreamWriter &writer, const QVariantMap &parameters)
{
    writer.writeStartElement(QStringLiteral("parameters"));
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        writer.writeStartElement(QStringLiteral("parameter"));
        writer.writeAttribute(QStringLiteral("name"), it.key());
        writer.writeCharacters(it.value().toString());
        writer.writeEndElement();
    }
    writer.writeEndElement();
}

// Values as the journal shows them when no table of the file gives their
// texts: a list as its elements joined by ", " (as its cell shows it).
QVariantMap shownTexts(const QVariantMap &values)
{
    QVariantMap texts;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.value().type() == QVariant::List) {
            // The elements are joined by hand because toString() on the whole list would lose
            // them: 1, 2 and 3 become "1, 2, 3", and an empty list becomes an empty text.
            QStringList elements;
            for (const QVariant &element : it.value().toList())
                elements << element.toString();
            texts.insert(it.key(), elements.join(QStringLiteral(", ")));
        } else {
            texts.insert(it.key(), it.value().toString());
        }
    }
    return texts;
}

// "exchangeProtocol": the id as attribute, the shown name as text.
void writeProtocol(QXmlStreamWriter &writer, quint64 protocolId, const QString &protocolView)
{
    writer.writeStartElement(QStringLiteral("exchangeProtocol"));
    // Id 0 stands for "no protocol" and is written as "0", the same value the parsers assume when
    // the attribute is missing.
    writer.writeAttribute(QStringLiteral("id"), QString::number(protocolId));
    writer.writeCharacters(protocolView);
    writer.writeEndElement();
}

// Reverses writeParameters, but the values come back as plain strings, whatever type they had.
// Without a "parameters" element the loop does not start and the map is empty; when a name occurs
// twice, the later value replaces the earlier one.
QVariantMap readParameters(const QDomElement &parent)
{
    QVariantMap parameters;
    const QDomElement list = parent.firstChildElement(QStringLiteral("parameters"));
    for (QDomElement p = list.firstChildElement(QStringLiteral("parameter")); !p.isNull(); p = p.nextSiblingElement())
        parameters.insert(p.attribute(QStringLiteral("name")), p.text());
    return parameters;
}

// A row's text is a field of the journal's table, so whatever wrote it, it
// is read as text from outside.
bool readDocument(const QString &text, QDomDocument *document)
{
    QString flat = text;
    // The writer's auto-formatting puts line feeds between the elements; they carry no data and
    // are taken out before parsing.
    flat.remove(QLatin1Char('\n'));
    // An empty text, as a row without service information has, is reported as unreadable without
    // calling the parser.
    return !flat.isEmpty() && OutsideXml::readDocument(document, flat, false);
}

// The one statement of every journal row. "Наименование" holds 150
// characters; the whole result is in "Результат".
bool insertRow(const QString &operation, const QString &result, const QString &fileName, quint64 protocolId,
               const QByteArray &serviceInfo, QString *error, bool alwaysFull = false)
{
    // The same text serves a missing executor and a refused statement, so the caller learns that
    // the row was not written but not the cause.
    const QString failure = QStringLiteral("Ошибка добавления записи в журнал.");
    if (!queryExecutor) {
        if (error)
            *error = failure;
        return false;
    }
    // alwaysFull is tested first, so such a row keeps its result column even while the option is
    // true.
    const bool shortForm =
        !alwaysFull && ExchangePackage::optionForbids(ExchangePackage::protocolExchangeForbiddenOption());
    // Each optional column is decided once here, and the same flag then controls its name, its
    // placeholder and its bound value. These three have to stay in step, or the statement and its
    // binds no longer match.
    const bool withServiceInfo = hasField(QStringLiteral("СлужебнаяИнформация"));
    const bool withProtocol = hasField(QStringLiteral("Протокол"));
    // Every row names who ran it: the record of the project's user
    // dictionary the login gave (no user, as in batch runs without a login,
    // leaves the field empty).
    const quint64 userId = globalProjectSettings.getUser().id;
    // Unlike the protocol and the service information, the user column belongs to both forms of
    // the statement.
    const bool withUser = hasField(QStringLiteral("Пользователь"));
    const QString userField = withUser ? QStringLiteral(", Пользователь") : QString();
    const QString userValue = withUser ? QStringLiteral(", :user") : QString();
    QString statement;
    QueryBindValueList binds;
    if (shortForm) {
        // The short form has no result, protocol or service information, so the shortened text in
        // "Наименование" is all that remains of the result.
        statement = QStringLiteral("INSERT INTO Спр.ОбменДанными (Наименование, ИмяФайла, Операция, ДатаОперации%1) "
                                   "VALUES (:name, :fileName, :operation, :dateOp%2)")
                        .arg(userField, userValue);
    } else {
        // The odd-numbered markers take column names and the even-numbered ones the matching
        // placeholders. With only the protocol field present, %3 becomes ", Протокол" and %4 ",
        // :protocol", while the other four become empty. Each fragment brings its own leading
        // comma, so leaving one out needs no other change.
        statement = QStringLiteral("INSERT INTO Спр.ОбменДанными (Наименование, ИмяФайла, Операция %3, Результат %1, "
                                   "ДатаОперации%5) VALUES (:name, :fileName, :operation %4, :result %2, :dateOp%6)")
                        .arg(withServiceInfo ? QStringLiteral(", СлужебнаяИнформация") : QString(),
                             withServiceInfo ? QStringLiteral(", :serviceInfo") : QString(),
                             withProtocol ? QStringLiteral(", Протокол") : QString(),
                             withProtocol ? QStringLiteral(", :protocol") : QString(), userField, userValue);
        // A protocol id of 0 is bound as a typed null, so the row refers to no protocol instead of
        // to a record with code 0.
        if (withProtocol)
            binds << QueryBindValue(QStringLiteral("protocol"), protocolId != 0 ? QVariant::fromValue<qulonglong>(protocolId)
                                                                                : QVariant(QVariant::ULongLong));
        binds << QueryBindValue(QStringLiteral("result"), result);
        if (withServiceInfo)
            binds << QueryBindValue(QStringLiteral("serviceInfo"), QString::fromUtf8(serviceInfo));
    }
    // A result of exactly 150 characters stays whole; one of 200 is cut to 149 plus the ellipsis,
    // which makes 150 again.
    const QString name = result.size() > 150 ? result.left(149) + QChar(0x2026) : result;
    // These four values are named in both statements and are therefore bound outside the branches.
    // The date is the moment the row is written, not the start of the run.
    binds << QueryBindValue(QStringLiteral("name"), name) << QueryBindValue(QStringLiteral("fileName"), fileName)
          << QueryBindValue(QStringLiteral("operation"), operation)
          << QueryBindValue(QStringLiteral("dateOp"), QDateTime::currentDateTime());
    if (withUser)
        binds << QueryBindValue(QStringLiteral("user"), userId != 0 ? QVariant::fromValue<qulonglong>(userId)
                                                                    : QVariant(QVariant::ULongLong));
    // The journal is the platform's: every run leaves its row, whoever ran
    // it (a user who may only read the journal, as the demo's storekeeper,
    // left none, and got the refused statement's parse error box). The
    // statement is the platform's own, every value bound, so it runs in
    // privilege mode; what the user exported or imported was judged by his
    // rights on the way.
    const QueryExecutor::QueryResult answer =
        queryExecutor->execQuery(statement, QueryExecutor::QueryParams(), true, binds, QueryBindValueList(), true,
                                 false, DBUtils::defaultConnectionName);
    if (!answer.result) {
        if (error)
            *error = failure;
        return false;
    }
    return true;
}

// The service information's document, opened at its root element.
void startServiceInfo(QXmlStreamWriter &writer)
{
    // The codec is set before the document starts because the XML declaration names the encoding.
    // insertRow later decodes the bytes as UTF-8, so the two must agree. The root element stays
    // open for the caller to fill and close.
    writer.setCodec("UTF-8");
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("serviceInfo"));
}

} // namespace

// Everything is stored as text, including the flags, in a form that parseServiceInfo can read back
// by element name. The order of the elements does not matter to it.
QByteArray exportServiceInfo(const ExportRow &row)
{
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    startServiceInfo(writer);
    writer.writeTextElement(QStringLiteral("file"), row.fileName);
    writer.writeTextElement(QStringLiteral("comment"), row.comment);
    writer.writeTextElement(QStringLiteral("fileType"), row.csv ? QStringLiteral("csv") : QStringLiteral("xml"));
    writer.writeTextElement(QStringLiteral("archive"), row.archive ? QStringLiteral("true") : QStringLiteral("false"));
    writer.writeTextElement(QStringLiteral("logFile"), QString());
    writeParameters(writer, row.parameterTexts);
    writeProtocol(writer, row.protocolId, row.protocolView);
    writer.writeEndElement();
    writer.writeEndDocument();
    return bytes;
}

// Missing elements are no error: they leave empty texts, a false archive flag and protocol id 0.
// Only a text that cannot be read as XML leaves parsed false, so callers can tell an unreadable
// row from one with empty fields.
ServiceInfo parseServiceInfo(const QString &text)
{
    ServiceInfo info;
    QDomDocument document;
    if (!readDocument(text, &document))
        return info;
    const QDomElement root = document.documentElement();
    info.parsed = true;
    info.file = root.firstChildElement(QStringLiteral("file")).text();
    info.comment = root.firstChildElement(QStringLiteral("comment")).text();
    info.fileType = root.firstChildElement(QStringLiteral("fileType")).text();
    // The comparison ignores case; any other text, or no element, means no archive.
    info.archive = root.firstChildElement(QStringLiteral("archive")).text().toUpper() == QLatin1String("TRUE");
    info.parameters = readParameters(root);
    const QDomElement protocol = root.firstChildElement(QStringLiteral("exchangeProtocol"));
    // An id that is not a number also becomes 0, since toULongLong() returns 0 when the conversion
    // fails.
    info.protocolId = protocol.attribute(QStringLiteral("id"), QStringLiteral("0")).toULongLong();
    info.protocolView = protocol.text();
    return info;
}


bool writeExportRow(const ExportRow &row, QString *error)
{
    // The last argument keeps the full statement whatever the protocol option says; the id 0 ends
    // up as a null protocol.
    if (row.fastExport)
        return insertRow(ExchangePackage::exportOperation(), exportResultText(row.success, row.message), row.fileName, 0,
                         QByteArray(""), error, true);
    return insertRow(ExchangePackage::exportOperation(), exportResultText(row.success, row.message), row.fileName,
                     row.protocolId, exportServiceInfo(row), error);
}

// The message is used only for a failure; on success it is dropped.
QString importResultText(bool success, const QString &message)
{
    return success ? QStringLiteral("Загрузка выполнена успешно!") : QStringLiteral("Ошибка при загрузке! %1").arg(message);
}

// The protocol and parameters are nested in each "object", because one import may bring files of
// different protocols. Without files the "objects" element is left out, and parseImportServiceInfo
// then returns an empty list.
QByteArray importServiceInfo(const QList<LoadFileManifestInfo> &files, const QString &chosenFile)
{
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    startServiceInfo(writer);
    writer.writeTextElement(QStringLiteral("file"), chosenFile);
    if (!files.isEmpty()) {
        writer.writeStartElement(QStringLiteral("objects"));
        for (const LoadFileManifestInfo &file : files) {
            writer.writeStartElement(QStringLiteral("object"));
            writer.writeAttribute(QStringLiteral("name"), file.name);
            writer.writeTextElement(QStringLiteral("fileType"), file.fileType);
            writer.writeTextElement(QStringLiteral("logFile"), file.logFile);
            // With a parameters model the prepared texts are written; otherwise the raw values are
            // turned into texts here, lists included.
            writeParameters(writer, file.parametersModel ? file.parameterTexts : shownTexts(file.parameters));
            writeProtocol(writer, file.protocolId, file.protocolView);
            writer.writeEndElement();
        }
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    return bytes;
}

// Restores what importServiceInfo wrote for each file, in the same order. The parameters return as
// the shown texts in file.parameters; parameterTexts and parametersModel are not filled.
QList<LoadFileManifestInfo> parseImportServiceInfo(const QString &text)
{
    QList<LoadFileManifestInfo> files;
    QDomDocument document;
    if (!readDocument(text, &document))
        return files;
    const QDomElement objects = document.documentElement().firstChildElement(QStringLiteral("objects"));
    for (QDomElement o = objects.firstChildElement(QStringLiteral("object")); !o.isNull(); o = o.nextSiblingElement()) {
        LoadFileManifestInfo file;
        file.name = o.attribute(QStringLiteral("name"));
        file.fileType = o.firstChildElement(QStringLiteral("fileType")).text();
        file.logFile = o.firstChildElement(QStringLiteral("logFile")).text();
        file.parameters = readParameters(o);
        const QDomElement protocol = o.firstChildElement(QStringLiteral("exchangeProtocol"));
        file.protocolId = protocol.attribute(QStringLiteral("id"), QStringLiteral("0")).toULongLong();
        file.protocolView = protocol.text();
        files << file;
    }
    return files;
}

bool writeImportRow(const QList<LoadFileManifestInfo> &files, const QString &chosenFile, bool success,
                    const QString &message, QString *error)
{
    // The set folds repeated ids, and files without a protocol are not counted. Ids 5, 5 and 0
    // give the row protocol 5; ids 5 and 7 give it none, though each file's own id is still kept
    // in the service information.
    QSet<quint64> protocols;
    for (const LoadFileManifestInfo &file : files) {
        if (file.protocolId != 0)
            protocols.insert(file.protocolId);
    }
    return insertRow(ExchangePackage::importOperation(), importResultText(success, message), chosenFile,
                     protocols.size() == 1 ? *protocols.cbegin() : 0, importServiceInfo(files, chosenFile), error);
}

// The text goes in as the result without the success or failure wording. The short statement still
// applies when the option is true, and then only the first 150 characters at most are kept.
bool writeImportNote(const QString &text, const QString &fileName, QString *error)
{
    return insertRow(ExchangePackage::importOperation(), text, fileName, 0, QByteArray(), error);
}

} // namespace ExchangeJournal
