// The import run of the exchange procedure.
#include "importrun.h"

#include "exchangedata.h"
#include "exchangejournal.h"
#include "exchangepackage.h"
#include "queryexecutor.h"
#include "systemutils.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

// Imports the prepared files one after another and records the run as a single journal row. run
// resets the counters, hands each entry to importOne, stops at the first failure and calls journal
// on every outcome, even for an empty list. importOne picks the exchange rules and loads the file
// through objectExchangeData, which createExchangeData has to prepare first. The counters and
// resultMessage describe the latest run.
ImportRun::ImportRun(QObject *parent) : QObject(parent)
{
}

QString ImportRun::resultText(bool success, const QString &message)
{
    return success ? QStringLiteral("Загрузка выполнена успешно!") : QStringLiteral("Ошибка при загрузке! %1").arg(message);
}

bool ImportRun::importOne(const ImportPackage::FileEntry &file, QString *error)
{
    // An empty filePath is how entriesOf leaves a manifest entry without an unpacked file, so the
    // message prefers the name given in the package.
    if (file.filePath.isEmpty() || !QFileInfo(file.filePath).isFile()) {
        *error = QStringLiteral("Не найден файл <b>%1</b> пакета.").arg(file.file.isEmpty() ? file.filePath : file.file);
        return false;
    }
    // The type may come from a manifest or from an extension as typed, hence the lowercasing.
    // prepareFiles also collects ".csv" files, and they stop here.
    if (file.fileType.toLower() != QLatin1String("xml")) {
        *error = QStringLiteral("Загрузка файлов типа <b>%1</b> не поддерживается.").arg(file.fileType);
        return false;
    }
    createExchangeData();
    ExchangeData::RulesExchange *rules = nullptr;
    // A known protocol supplies the rules; with 0 they are read from the exchange file's own XML.
    // If that file cannot be opened, rules stays null and the check below reports it.
    if (file.protocolId != 0) {
        rules = objectExchangeData->getRulesExchangeOnProtocols(file.protocolId);
    } else {
        QFile source(file.filePath);
        if (source.open(QIODevice::ReadOnly)) {
            QXmlStreamReader reader(&source);
            QMap<QString, QVariant> info;
            rules = ExchangeData::getRulesExchangeOnXML(reader, info);
        }
    }
    if (!rules) {
        *error = QStringLiteral("Не найдены правила обмена для файла <b>%1</b>.").arg(QFileInfo(file.filePath).fileName());
        return false;
    }
    const QVariantMap params{{QStringLiteral("stopExchangeOnException"), true},
                             {QStringLiteral("nameXMLFileForLoad"), file.filePath}};
    const int code = objectExchangeData->downloadXMLFileOnRules2(file.filePath, rules, params);
    // The rules belong to this method whichever way they were obtained. Deleting them before the
    // code is examined covers the failing return too.
    delete rules;
    // Added before the code is examined, so whatever the exchange counted for a failed file is
    // part of the totals as well.
    insertedItems += objectExchangeData->getCountInsertedItems();
    updatedItems += objectExchangeData->getCountUpdatedItems();
    if (code != 0) {
        *error = objectExchangeData->getAllErrorsExchange();
        // Keeps the reason from being blank: code 5 without any error text gives "Код ошибки 5".
        if (error->isEmpty())
            *error = QStringLiteral("Код ошибки %1").arg(code);
        return false;
    }
    return true;
}

bool ImportRun::run(const QList<ImportPackage::FileEntry> &files, const QString &chosenFile)
{
    resultMessage.clear();
    // The same object can run again, so the totals start from zero each time.
    importedFiles = insertedItems = updatedItems = 0;
    if (files.isEmpty()) {
        resultMessage = QStringLiteral("Не выбран файл загрузки");
        // The journal adds the failure prefix to this text itself, while resultMessage keeps it
        // bare.
        journal(files, chosenFile, false, resultMessage);
        return false;
    }
    // With three files and a failure in the second, importedFiles is 1, the third is not tried,
    // and nothing here undoes the first.
    for (const ImportPackage::FileEntry &file : files) {
        QString error;
        if (!importOne(file, &error)) {
            resultMessage = resultText(false, error);
            // Passes the bare error, not resultMessage: journal calls resultText again, and the
            // prefix would otherwise appear twice.
            journal(files, chosenFile, false, error);
            return false;
        }
        ++importedFiles;
    }
    resultMessage = resultText(true, QString());
    journal(files, chosenFile, true, QString());
    return true;
}

void ImportRun::journal(const QList<ImportPackage::FileEntry> &files, const QString &chosenFile, bool success,
                        const QString &message)
{
    // Without a query executor no row is written, and the run's result stays as it was.
    if (!queryExecutor)
        return;
    QByteArray info;
    QXmlStreamWriter writer(&info);
    // Has to agree with the fromUtf8 that turns these bytes into the bound text.
    writer.setCodec("UTF-8");
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("serviceInfo"));
    writer.writeTextElement(QStringLiteral("file"), chosenFile);
    // Collects the distinct protocols of the run, leaving out 0, to decide below whether one
    // protocol can stand for the whole row.
    QSet<quint64> protocols;
    if (!files.isEmpty()) {
        writer.writeStartElement(QStringLiteral("objects"));
        for (const ImportPackage::FileEntry &file : files) {
            if (file.protocolId != 0)
                protocols.insert(file.protocolId);
            writer.writeStartElement(QStringLiteral("object"));
            // Only the last extension is cut: "a.b.xml" is recorded as "a.b".
            writer.writeAttribute(QStringLiteral("name"), QFileInfo(file.filePath).completeBaseName());
            writer.writeTextElement(QStringLiteral("fileType"), file.fileType);
            writer.writeTextElement(QStringLiteral("logFile"), QString());
            writer.writeEmptyElement(QStringLiteral("parameters"));
            writer.writeStartElement(QStringLiteral("exchangeProtocol"));
            writer.writeAttribute(QStringLiteral("id"), QString::number(file.protocolId));
            writer.writeEndElement();
            writer.writeEndElement();
        }
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    const QString result = resultText(success, message);
    // These two columns are optional in the journal, and an INSERT naming an absent column would
    // fail, so each is looked up first.
    const bool serviceInfo = ExchangeJournal::hasField(QStringLiteral("СлужебнаяИнформация"));
    const bool protocolField = ExchangeJournal::hasField(QStringLiteral("Протокол"));
    QString statement;
    QueryBindValueList binds;
    // The short row has no result column, but the outcome still reaches it, because the result
    // text is also bound as the name.
    if (ExchangePackage::optionForbids(ExchangePackage::protocolExchangeForbiddenOption())) {
        statement = QStringLiteral("INSERT INTO Спр.ОбменДанными (Наименование, ИмяФайла, Операция, ДатаОперации) "
                                   "VALUES (:name, :fileName, :operation, :dateOp)");
    } else {
        // The arguments fill the markers by number, not by position in the text: %1 and %2 are the
        // column and value for the service information, %3 and %4 those for the protocol. Each
        // pair is filled or blank together, which keeps columns and values equal in number.
        statement = QStringLiteral("INSERT INTO Спр.ОбменДанными (Наименование, ИмяФайла, Операция %3, Результат %1, "
                                   "ДатаОперации) VALUES (:name, :fileName, :operation %4, :result %2, :dateOp)")
                        .arg(serviceInfo ? QStringLiteral(", СлужебнаяИнформация") : QString(),
                             serviceInfo ? QStringLiteral(", :serviceInfo") : QString(),
                             protocolField ? QStringLiteral(", Протокол") : QString(),
                             protocolField ? QStringLiteral(", :protocol") : QString());
        // Filled only when the run used exactly one distinct protocol: ids 7, 7 and 0 give 7,
        // while 7 and 9 give a null of the same type.
        if (protocolField)
            binds << QueryBindValue(QStringLiteral("protocol"), protocols.size() == 1
                                                                    ? QVariant::fromValue<qulonglong>(*protocols.begin())
                                                                    : QVariant(QVariant::ULongLong));
        binds << QueryBindValue(QStringLiteral("result"), result);
        if (serviceInfo)
            binds << QueryBindValue(QStringLiteral("serviceInfo"), QString::fromUtf8(info));
    }
    // These four placeholders occur in both statements; the others are bound only where the
    // statement contains them.
    binds << QueryBindValue(QStringLiteral("name"), result) << QueryBindValue(QStringLiteral("fileName"), chosenFile)
          << QueryBindValue(QStringLiteral("operation"), ExchangePackage::importOperation())
          << QueryBindValue(QStringLiteral("dateOp"), QDateTime::currentDateTime());
    const QueryExecutor::QueryResult answer = queryExecutor->execQuery(
        statement, QueryExecutor::QueryParams(), false, binds, QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    // A failed insert is shown to the user but does not change what run returns.
    if (!answer.result && systemUtils)
        systemUtils->showErrorMessage(QStringLiteral("Ошибка добавления записи в журнал."), QString(), QString(), QString(), 0, 3);
}
