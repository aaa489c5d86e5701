// The export run of the export window.
#include "exportrun.h"

#include "basebusinesslogic.h"
#include "businesslogichelper.h"
#include "csvdataexporter.h"
#include "exchangedata.h"
#include "exchangejournal.h"
#include "exchangepackage.h"
#include "exchangeprotocol.h"
#include "filewriter.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "objectproperty.h"
#include "systemutils.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamWriter>

namespace {

QString workFileError(const QString &path, const QString &reason)
{
    return QStringLiteral("Ошибка записи данных во временный файл <b>%1</b>: %2")
        .arg(path.toHtmlEscaped(), reason.toHtmlEscaped());
}

// A copy through the checked writer, its failure told with the file it was
// to write and the system's reason (a full work directory is no failure of
// the target the user chose).
bool copyChecked(const QString &from, const QString &to, FileWriter::Options options, QString *error)
{
    QString reason;
    bool sourceFailed = false;
    if (FileWriter::copyFile(from, to, options | FileWriter::MakePath, &reason, &sourceFailed))
        return true;
    *error = sourceFailed ? QStringLiteral("Ошибка чтения файла <b>%1</b>: %2").arg(from.toHtmlEscaped(), reason.toHtmlEscaped())
                          : QStringLiteral("Ошибка записи данных во файл <b>%1</b>: %2")
                                .arg(to.toHtmlEscaped(), reason.toHtmlEscaped());
    return false;
}

} // namespace

ExportRun::ExportRun(QObject *parent) : QObject(parent)
{
}

QString ExportRun::protocolXsd(quint64 protocolId)
{
    ExchangeProtocol protocol;
    protocol.loadProtocol(protocolId, false);
    if (!protocol.value().xsdSchema.trimmed().isEmpty() || protocolId == 0)
        return protocol.value().xsdSchema;
    // The protocol has no schema yet: the conversion-schema procedure makes
    // one and stores it in the protocol, when it is installed.
    const QString key = QStringLiteral("Процедура.GenerateConvertationXsd");
    if (!businessLogicHelper || !businessLogicHelper->findCreator(key) || !objectHelper) {
        qInfo().noquote() << "Exchange export: the protocol" << protocolId
                          << "has no XSD and no schema generator is installed; the XSD is left out";
        return QString();
    }
    const ObjectHelper::ObjectInfo procedure =
        objectHelper->getObjectByAlias(QStringLiteral("GenerateConvertationXsd"),
                                       ObjectHelper::ObjectInfo(QStringLiteral("procedure")),
                                       ObjectHelper::ObjectInfo(QStringLiteral("procedures")));
    if (procedure.objectId == 0) {
        qInfo().noquote() << "Exchange export: the procedure GenerateConvertationXsd is not in the metabase; the XSD is left out";
        return QString();
    }
    ObjectPropertyList properties{
        ObjectPropertyPointer(new ObjectInfoProperty(
            QStringLiteral("objectInfo"), ObjectHelper::ObjectInfo(QStringLiteral("dict_item"), protocolId))),
        ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("generateOperationType"), QStringLiteral("generateXsd")))};
    BaseBusinessLogic::executeOperation(procedure, ObjectHelper::ObjectInfo(QStringLiteral("procedures")),
                                        QStringLiteral("GET"), properties);
    protocol.loadProtocol(protocolId, false);
    return protocol.value().xsdSchema;
}

void ExportRun::critical(const QString &text)
{
    if (systemUtils) {
        systemUtils->hideWaitDialog();
        systemUtils->showErrorMessage(text, QString(), QString(), QString(), 0, 3);
    }
}

void ExportRun::journal(const ExportRequest &request, const QVariantMap &parameters, const QString &fileName,
                        bool success, const QString &message)
{
    ExchangeJournal::ExportRow row;
    row.success = success;
    row.message = message;
    row.fileName = fileName;
    row.comment = request.comment;
    row.csv = request.csv;
    row.archive = request.archive;
    row.protocolId = request.protocolId;
    row.protocolView = request.protocolView;
    // The texts of this export's values: a list split into single values
    // records the one value it ran with.
    row.parameterTexts = request.parameterTexts;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        if (request.values.value(it.key()).type() == QVariant::List && it.value().type() != QVariant::List)
            row.parameterTexts.insert(it.key(), it.value().toString());
    QString error;
    if (ExchangeJournal::writeExportRow(row, &error))
        ++journalRowsWritten;
    else if (systemUtils)
        systemUtils->showErrorMessage(error, QString(), QString(), QString(), 0, 3);
}

bool ExportRun::run(const ExportRequest &request)
{
    resultMessage.clear();
    writtenFiles.clear();
    journalRowsWritten = 0;
    // The work files go into the work directory and nowhere else.
    if (request.workDir.isEmpty() || !QFileInfo(request.workDir).isDir()) {
        resultMessage = QStringLiteral("Ошибка записи данных во временный файл <b>%1</b>.").arg(request.workDir);
        return false;
    }
    QStringList merged;
    if (!request.freeChoice && request.protocolId != 0) {
        ExchangeProtocol protocol;
        protocol.loadProtocol(request.protocolId, false);
        for (const ExchangeProtocol::ProtocolParameter &parameter : protocol.value().protocolParameters)
            if (parameter.mergeValues)
                merged << parameter.name;
    }
    QVariantMap parameters, lists;
    ExchangePackage::splitListParameters(request.values, merged, &parameters, &lists);
    const QList<QVariantMap> combinations = ExchangePackage::exportCombinations(parameters, lists);
    if (combinations.isEmpty()) {
        resultMessage = QStringLiteral("Выгрузка выполнена успешно!");
        return true;
    }
    ExchangeProtocol protocol;
    if (!request.freeChoice)
        protocol.loadProtocol(request.protocolId, false);
    bool success = true;
    for (const QVariantMap &one : combinations) {
        // Asked before every value of a list, the only one too: a user who
        // cancelled while the run started gets nothing written.
        if (systemUtils && !lists.isEmpty() && !systemUtils->refreshWaitDialog(-1, true)) {
            resultMessage = QStringLiteral("Обработка прервана пользователем");
            return false;
        }
        QString fileName = request.fileName.trimmed();
        // The name the user chose is kept for a single export; several
        // exports need a file each, named by the protocol's template.
        const bool keepChosen = request.fileNameChosen && combinations.size() == 1;
        if (!request.freeChoice && !fileName.isEmpty() && !keepChosen)
            fileName = ExchangePackage::exportFileName(fileName, protocol.generateFileName(one, fileName));
        if (!exportOne(request, one, fileName)) {
            success = false;
            break;
        }
    }
    if (success && request.fileNameChosen && combinations.size() > 1 && !request.freeChoice) {
        QStringList names;
        for (const QString &file : qAsConst(writtenFiles))
            names << QFileInfo(file).fileName();
        resultMessage += QStringLiteral("\nВыгрузок несколько: файлы названы по шаблону протокола (%1).")
                             .arg(names.join(QStringLiteral(", ")));
    }
    return success;
}

bool ExportRun::exportOne(const ExportRequest &request, const QVariantMap &parameters, const QString &fileName)
{
    if (fileName.isEmpty()) {
        critical(QStringLiteral("Укажите имя файла!"));
        resultMessage = QStringLiteral("Укажите имя файла!");
        journal(request, parameters, fileName, false, resultMessage);
        return false;
    }
    if (QFileInfo::exists(fileName)) {
        if (systemUtils)
            systemUtils->hideWaitDialog();
        const int answer = systemUtils ? systemUtils->showQuestionMessage(
                                             QStringLiteral("Вы хотите перезаписать файл?"), QString(), QString(), QString(),
                                             {QStringLiteral("Да#default"), QStringLiteral("Отмена#escape")}, 0, 4)
                                       : 1;
        if (answer != 0) {
            resultMessage = QStringLiteral("Выгрузка отменена.");
            return false;
        }
        if (systemUtils)
            systemUtils->showWaitDialog(false, false);
    }
    const bool zip = fileName.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
    const QString workFile = request.workDir + QStringLiteral("/exfile");
    QStringList files;
    QVariantMap manifestData;
    QString separator;
    int code = 0;
    QVariantMap exchange{{QStringLiteral("parameters"), parameters}};
    createExchangeData();
    if (!request.freeChoice) {
        if (request.protocolId == 0) {
            if (systemUtils) {
                systemUtils->hideWaitDialog();
                systemUtils->showInformationMessage(QStringLiteral("Не выбран протокол!"));
            }
            resultMessage = QStringLiteral("Не выбран протокол!");
            return false;
        }
        ExchangeData::RulesExchange *rules = objectExchangeData->getRulesExchangeOnProtocols(request.protocolId);
        if (!rules) {
            resultMessage = QStringLiteral("Ошибка чтения протокола обмена из БД (Код %1).").arg(request.protocolId);
            journal(request, parameters, fileName, false, resultMessage);
            return false;
        }
        exchange.insert(QStringLiteral("autoGenerate"), false);
        if (request.csv) {
            delete rules;
            separator = request.csvSeparator.trimmed();
            if (separator.isEmpty())
                separator = QStringLiteral(";");
            const QString directory = zip ? request.workDir : QFileInfo(fileName).absolutePath();
            QStringList written;
            QString error;
            if (!CsvDataExporter::exportDataToDir(separator, directory, request.protocolId, written, error,
                                                  request.actualDataOnly, parameters)) {
                critical(error);
                resultMessage = error;
                journal(request, parameters, fileName, false, error);
                return false;
            }
            files << written;
            manifestData = {{QStringLiteral("comment"), request.comment},
                            {QStringLiteral("dateUpload"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss"))},
                            {QStringLiteral("typeRules"), QStringLiteral("data")},
                            {QStringLiteral("versionRules"), QStringLiteral("2.1")}};
            if (objectDataHelper) {
                manifestData.insert(QStringLiteral("versionMetadata"),
                                    objectDataHelper->getProjectSetting(QStringLiteral("ВерсияМетаданных")).toString());
                manifestData.insert(QStringLiteral("versionPlatform"),
                                    objectDataHelper->getProjectSetting(QStringLiteral("ВерсияПлатформы")).toString());
            }
        } else {
            exchange.insert(QStringLiteral("packageInfo"), QVariantMap{{QStringLiteral("Примечание"), request.comment}});
            exchange.insert(QStringLiteral("nameXMLFileForUpload"), workFile);
            connect(objectExchangeData, &ExchangeData::refreshInfoUpload, this, &ExportRun::progress);
            objectExchangeData->setSchemaLocation(
                request.xsd ? (zip ? QStringLiteral("exchange.xsd") : QFileInfo(fileName).completeBaseName() + QStringLiteral(".xsd"))
                            : QString());
            objectExchangeData->setUnloadActualDataOnly(request.actualDataOnly);
            // The work file is written here unless the protocol's script
            // writes it; a write the disk refuses stops the export.
            const bool ownWrite = rules->scriptUploadData.trimmed().isEmpty();
            QFile unopened(workFile);
            FileWriter work(workFile, FileWriter::Private);
            if (ownWrite && !work.open()) {
                delete rules;
                disconnect(objectExchangeData, &ExchangeData::refreshInfoUpload, this, &ExportRun::progress);
                return finish(request, parameters, fileName, -1000, workFileError(workFile, work.reason()));
            }
            QXmlStreamWriter writer(ownWrite ? work.device() : &unopened);
            code = objectExchangeData->uploadDataOnProtocolToStream(rules, exchange, writer, true);
            objectExchangeData->setSchemaLocation(QString());
            disconnect(objectExchangeData, &ExchangeData::refreshInfoUpload, this, &ExportRun::progress);
            manifestData = objectExchangeData->getManifestData();
            manifestData.insert(QStringLiteral("comment"), request.comment);
            if (code != 0) {
                resultMessage = objectExchangeData->getAllErrorsExchange();
                journal(request, parameters, fileName, false, resultMessage);
                return false;
            }
            if (ownWrite && writer.hasError())
                work.fail(work.device() && work.device()->errorString().size() ? work.device()->errorString()
                                                                               : QStringLiteral("ошибка записи XML"));
            if (ownWrite && !work.commit())
                return finish(request, parameters, fileName, -1000, workFileError(workFile, work.reason()));
            if (ExchangeData::calcHashProtocol(request.protocolId) && !ExchangePackage::writeHashOverPlaceholder(workFile))
                qWarning().noquote() << "Exchange export: no hash placeholder in" << workFile;
        }
    } else {
        if (request.freeChoiceRules.isEmpty()) {
            critical(QStringLiteral("Нет объектов для выгрузки!"));
            resultMessage = QStringLiteral("Нет объектов для выгрузки!");
            journal(request, parameters, fileName, false, resultMessage);
            return false;
        }
        if (!runCaseCasualUpload(request, code, exchange, manifestData))
            return finish(request, parameters, fileName, code, resultMessage);
        if (code != 0)
            return finish(request, parameters, fileName, code, objectExchangeData->getAllErrorsExchange());
    }

    // The package step: the work file under its name in the package, and the
    // protocol's schema beside it.
    const QString exchangeXml = request.workDir + QStringLiteral("/exchange.xml");
    const QString exchangeXsd = request.workDir + QStringLiteral("/exchange.xsd");
    if (!request.csv) {
        QString error;
        if (!copyChecked(workFile, exchangeXml, FileWriter::Private, &error))
            return finish(request, parameters, fileName, -1000, error);
        files << exchangeXml;
        QFile::remove(exchangeXsd);
        if (request.xsd && request.protocolId != 0) {
            const QString xsd = protocolXsd(request.protocolId);
            if (!xsd.isEmpty()) {
                QString error;
                if (!FileWriter::writeFile(exchangeXsd, xsd.toUtf8(), &error, FileWriter::Private))
                    return finish(request, parameters, fileName, -1000, error);
                files << exchangeXsd;
            }
        }
    }
    if (zip) {
        // The manifest lists the data files; the schema travels beside them
        // in the package but is no file to import.
        QStringList entries;
        for (const QString &file : files)
            if (file != exchangeXsd)
                entries << ExchangePackage::entryName(file);
        QString error;
        const QString manifest =
            ExchangePackage::writeManifest(request.workDir, manifestData, ExchangePackage::protocolUuid(request.protocolId),
                                           request.csv ? QStringLiteral("csv") : QStringLiteral("xml"), entries,
                                           request.csv ? separator : QString(), &error);
        if (manifest.isEmpty() || !ExchangePackage::writePackage(fileName, files, manifest, &error)) {
            critical(error);
            resultMessage = error;
            journal(request, parameters, fileName, false, error);
            return false;
        }
        for (const QString &file : files)
            QFile::remove(file);
        if (!manifest.isEmpty())
            QFile::remove(manifest);
    } else if (!request.csv) {
        QString error;
        if (!copyChecked(workFile, fileName, FileWriter::NoOption, &error))
            return finish(request, parameters, fileName, -1000, error);
        if (QFileInfo::exists(exchangeXsd)) {
            const QFileInfo target(fileName);
            const QString schema = target.absolutePath() + QLatin1Char('/') + target.completeBaseName() + QStringLiteral(".xsd");
            if (!copyChecked(exchangeXsd, schema, FileWriter::NoOption, &error))
                return finish(request, parameters, fileName, -1000, error);
        }
    }
    return finish(request, parameters, fileName, code, QString());
}

bool ExportRun::runCaseCasualUpload(const ExportRequest &request, int &code, QVariantMap &exchange,
                                    QVariantMap &manifestData)
{
    createExchangeData();
    const QString workFile = request.workDir + QStringLiteral("/exfile");
    exchange.insert(QStringLiteral("autoGenerate"), true);
    exchange.insert(QStringLiteral("packageInfo"), QVariantMap{{QStringLiteral("Примечание"), request.comment}});
    exchange.insert(QStringLiteral("addRulesInFile"), true);
    exchange.insert(QStringLiteral("versionRules"), QStringLiteral("2.0"));
    FileWriter work(workFile, FileWriter::Private);
    if (!work.open()) {
        code = -1000;
        resultMessage = workFileError(workFile, work.reason());
        return false;
    }
    connect(objectExchangeData, &ExchangeData::refreshInfoUpload, this, &ExportRun::progress);
    QXmlStreamWriter writer(work.device());
    code = objectExchangeData->uploadDataOnQueriesToStream(request.freeChoiceRules, exchange, writer, nullptr);
    disconnect(objectExchangeData, &ExchangeData::refreshInfoUpload, this, &ExportRun::progress);
    manifestData = objectExchangeData->getManifestData();
    manifestData.insert(QStringLiteral("comment"), request.comment);
    if (code != 0)
        return true;
    if (writer.hasError())
        work.fail(work.device()->errorString().isEmpty() ? QStringLiteral("ошибка записи XML")
                                                         : work.device()->errorString());
    if (!work.commit()) {
        code = -1000;
        resultMessage = workFileError(workFile, work.reason());
        return false;
    }
    return true;
}

bool ExportRun::finish(const ExportRequest &request, const QVariantMap &parameters, const QString &fileName, int code,
                       const QString &reason)
{
    emit progress(QStringLiteral("Выгрузка завершена: %1")
                      .arg(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))));
    if (code == 0) {
        resultMessage = QStringLiteral("Выгрузка выполнена успешно!");
        writtenFiles << fileName;
    } else {
        resultMessage = QStringLiteral("Ошибка при выгрузке! Выгрузка не выполнена!\n(%1)%2")
                            .arg(code)
                            .arg(reason.isEmpty() ? QString() : QStringLiteral("\n") + reason);
    }
    journal(request, parameters, fileName, code == 0, code == 0 ? QString() : reason);
    return code == 0;
}
