#include "loadrun.h"

#include "csvdataimporter.h"
#include "exchangedata.h"
#include "exchangejournal.h"
#include "exchangepackage.h"
#include "queryexecutor.h"
#include "systemutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QScopedPointer>
#include <QTextStream>
#include <QUuid>
#include <QXmlStreamReader>

namespace {

using Rules = ExchangeData::RulesExchange;

const QString cancelledText = QStringLiteral("Обработка прервана пользователем");

// A load script that throws fails its file with the error's text instead
// of ending quietly as if it had loaded everything: the protocol's script
// runs inside a guard that hands the error to the exchange as an abort.
void guardLoadScript(Rules *rules)
{
    if (!rules || rules->scriptDownloadData.trimmed().isEmpty())
        return;
    rules->scriptDownloadData =
        QStringLiteral("try {\n%1\n} catch (loadScriptError) {\n"
                       "    objectParameters.abort = true;\n"
                       "    objectParameters.textInfo = String(loadScriptError);\n}")
            .arg(rules->scriptDownloadData);
}

} // namespace

bool LoadRun::fail(const QString &text)
{
    resultMessage = text;
    return false;
}

bool LoadRun::failAsError(const QString &text)
{
    asError = true;
    return fail(text);
}

// The wait dialog asked, with the events processed: false once the user
// pressed its "Отмена" (and from then on).
bool LoadRun::cancelledByUser()
{
    return systemUtils && !systemUtils->refreshWaitDialog(-1, true);
}

bool LoadRun::failCancelled()
{
    cancelled = true;
    return fail(QStringLiteral("Загрузка прервана пользователем!"));
}

bool LoadRun::run(QList<LoadFileManifestInfo> &files, const ImportOptions &options)
{
    resultMessage.clear();
    failedIndex = -1;
    journaled = false;
    cancelled = false;
    asError = false;
    createExchangeData();
    if (files.isEmpty())
        return fail(QStringLiteral("Не выбран файл загрузки"));
    // Each file is imported once: a list that holds one twice is refused
    // before anything is read.
    QSet<QString> paths;
    for (const LoadFileManifestInfo &file : qAsConst(files)) {
        if (file.filePath.isEmpty())
            continue;
        const QString key = QFileInfo(file.filePath).absoluteFilePath();
        if (paths.contains(key))
            return fail(QStringLiteral("Файл %1 указан в списке загрузки дважды.").arg(file.file.isEmpty() ? file.name : file.file));
        paths.insert(key);
    }
    for (int i = 0; i < files.size(); ++i) {
        if (cancelledByUser()) {
            failedIndex = i;
            cancelled = true;
            fail(QStringLiteral("Опрерация отменена пользователем"));
            journaled = ExchangeJournal::writeImportRow(files, options.chosenFile, false, resultMessage, nullptr);
            return false;
        }
        // Taken after the window's call, which may write the list.
        if (beforeFile)
            beforeFile(i);
        LoadFileManifestInfo &file = files[i];
        if (file.filePath.isEmpty() && file.file.isEmpty()) {
            failedIndex = i;
            return fail(QStringLiteral("Не выбран файл загрузки"));
        }
        if (!loadObject(file, options)) {
            failedIndex = i;
            journaled = ExchangeJournal::writeImportRow(files, options.chosenFile, false, resultMessage, nullptr);
            return false;
        }
        if (options.logToFile)
            appendLog(file);
    }
    resultMessage = QStringLiteral("Загрузка выполнена успешно!");
    journaled = ExchangeJournal::writeImportRow(files, options.chosenFile, true, QString(), nullptr);
    return true;
}

void LoadRun::appendLog(const LoadFileManifestInfo &file)
{
    if (file.logFile.isEmpty())
        return;
    QFile log(file.logFile);
    if (!log.open(QIODevice::Append | QIODevice::Text))
        return;
    QTextStream out(&log);
    out.setCodec("UTF-8");
    out << QStringLiteral("Загрузка объекта: ") << file.name << "\n"
        << QStringLiteral("Кол-во добавленных записей: ") << file.countInserted << "\n"
        << QStringLiteral("Кол-во обновленных записей: ") << file.countUpdated << "\n";
    if (file.countSkipped > 0)
        out << QStringLiteral("Кол-во пропущенных записей: ") << file.countSkipped << "\n";
}

bool LoadRun::loadObject(LoadFileManifestInfo &file, const ImportOptions &options)
{
    // A manifest entry the package lacks, or a prepared file gone since:
    // the run says which one instead of "Не выбран файл загрузки".
    if (file.filePath.isEmpty() && !file.file.isEmpty())
        return fail(QStringLiteral("В пакете нет файла %1, указанного в его описании (manifest.xml).").arg(file.file));
    if (file.filePath.isEmpty())
        return fail(QStringLiteral("Не выбран файл загрузки"));
    if (!QFileInfo(file.filePath).isFile())
        return fail(QStringLiteral("Не найден файл %1.").arg(file.filePath));
    if (file.isCsv())
        return loadCsv(file, options);
    if (file.isXml())
        return loadXml(file, options);
    return loadCustom(file, options);
}

QString LoadRun::prepareXmlFile(const QString &path, const QString &tmpDir, QString *error)
{
    if (path.isEmpty()) {
        *error = QStringLiteral("Не указано имя файла!");
        return QString();
    }
    const QString ending = path.right(4).toLower();
    if (ending == QLatin1String(".xml")) {
        const QString target = QDir(tmpDir).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
        QFile::remove(target);
        if (!QFile::copy(path, target) || !QFileInfo::exists(target)) {
            *error = QStringLiteral("Ошибка при копировании файла!");
            return QString();
        }
        return target;
    }
    if (ending == QLatin1String(".zip")) {
        const LoadPackage::PreparedFiles prepared = LoadPackage::prepareFiles(path, tmpDir);
        for (const QString &candidate : prepared.paths) {
            if (candidate.endsWith(QLatin1String(".xml")))
                return candidate;
        }
        *error = prepared.error.isEmpty() ? QStringLiteral("Ошибка разархивирования файла!") : prepared.error;
        return QString();
    }
    *error = QStringLiteral("Неизвестный формат файла!");
    return QString();
}

bool LoadRun::loadXml(LoadFileManifestInfo &file, const ImportOptions &options)
{
    QString error;
    const QString xmlPath = prepareXmlFile(file.filePath, options.tmpDir, &error);
    if (!error.isEmpty())
        return failAsError(error);
    struct Remove
    {
        QString path;
        ~Remove() { QFile::remove(path); }
    } removeCopy{xmlPath};

    // The checks a changed file fails: its integrity hash and the schema of
    // its protocol. Either refuses the file before anything is read into
    // the database.
    if (cancelledByUser())
        return failCancelled();
    const LoadPackage::XmlFileInfo info = LoadPackage::xmlFileInformation(xmlPath);
    if (!info.opened)
        return fail(QStringLiteral("Ошибка открытия файла %1!").arg(file.filePath));
    if (info.hashMismatch)
        return failAsError(QStringLiteral("Не совпадает хеш сумма файла %1! Файл изменен после выгрузки, загрузка отменена.")
                        .arg(file.name));
    LoadFileManifestInfo copy = file;
    copy.filePath = xmlPath;
    QString validationErrors;
    LoadPackage::validateEntry(copy, &validationErrors);
    file.xmlValidation = copy.xmlValidation;
    file.xsdSchema = copy.xsdSchema;
    if (copy.xmlValidation == 0)
        return failAsError(QStringLiteral("XML файл %1 НЕ прошел валидацию по XSD схеме протокола обмена!\n%2")
                        .arg(file.name, validationErrors.trimmed()));

    QFile xml(xmlPath);
    if (!xml.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(QStringLiteral("Ошибка открытия файла %1!").arg(file.filePath));
    QScopedPointer<Rules> rules;
    // Why the rules the file carries were not read (a script that is not
    // whole Base64, a document type declaration): a set refused reads as no
    // rules, and "no protocol chosen" alone does not say what to mend.
    QString rulesError;
    if (file.protocolId != 0) {
        rules.reset(objectExchangeData->getRulesExchangeOnProtocols(file.protocolId, QStringList()));
    } else {
        QXmlStreamReader reader(&xml);
        QMap<QString, QVariant> header;
        rules.reset(ExchangeData::getRulesExchangeOnXML(reader, header));
        rulesError = header.value(QStringLiteral("xmlParsingEror")).toString();
    }
    xml.close();
    if (!rules)
        return fail(QStringLiteral("Протокол обмена не загружен!"));
    if (rules->rules.isEmpty() && !rulesError.isEmpty())
        return fail(QStringLiteral("Не выбран протокол обмена! Правила обмена файла %1 не прочитаны: %2")
                        .arg(file.name, rulesError));
    if (rules->rules.isEmpty())
        return fail(QStringLiteral("Не выбран протокол обмена!"));
    if (cancelledByUser())
        return failCancelled();
    if (!file.requiredParametersFilled)
        return fail(QStringLiteral("Введите значения всех обязательных параметров."));

    QVariantMap params{{QStringLiteral("stopExchangeOnException"), !options.continueOnError},
                       {QStringLiteral("nameXMLFileForLoad"), xmlPath},
                       {QStringLiteral("parameters"), file.parameters}};
    if (options.logToFile)
        params.insert(QStringLiteral("logFile"), file.logFile);
    // The whole-import script reads the file itself, but only under rules
    // newer than 2.0: under older ones it does not run and the import reads
    // the file (without it, a sound file failed as "Premature end of
    // document").
    bool parsed = false;
    const bool script = !rules->scriptDownloadData.trimmed().isEmpty() &&
                        ExchangeData::greaterThanVersion(rules->versionRules, QStringLiteral("2.0"), parsed);
    QXmlStreamReader reader;
    if (!script) {
        if (!xml.open(QIODevice::ReadOnly | QIODevice::Text))
            return fail(QStringLiteral("Ошибка открытия файла %1!").arg(file.filePath));
        reader.setDevice(&xml);
    }
    objectExchangeData->setArchiveOldItems(file.archiveOldItems);
    objectExchangeData->setTrimValuesBegin(options.trimValuesBegin);
    objectExchangeData->setTrimValuesEnd(options.trimValuesEnd);
    guardLoadScript(rules.data());
    const int result = objectExchangeData->downloadXMLDataOnRules2(reader, rules.data(), params);
    xml.close();
    const QString errors = objectExchangeData->getAllErrorsExchange();
    if (errors.contains(cancelledText))
        return failCancelled();
    if (result != 0)
        return fail(QStringLiteral("Загрузка не выполнена!\nОшибка: %1").arg(errors));
    file.countInserted = objectExchangeData->getCountInsertedItems();
    file.countUpdated = objectExchangeData->getCountUpdatedItems();
    return true;
}

bool LoadRun::loadCustom(LoadFileManifestInfo &file, const ImportOptions &options)
{
    if (cancelledByUser())
        return failCancelled();
    QFile test(file.filePath);
    if (!test.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Ошибка открытия файла %1!").arg(file.filePath));
    test.close();
    if (file.protocolId == 0)
        return fail(QStringLiteral("Не выбран протокол обмена!"));
    QScopedPointer<Rules> rules(objectExchangeData->getRulesExchangeOnProtocols(file.protocolId, QStringList()));
    if (!rules)
        return fail(QStringLiteral("Протокол обмена не загружен!"));
    if (rules->scriptDownloadData.trimmed().isEmpty())
        return fail(QStringLiteral("Для загрузки данных в формате %1,\nнеобходимо определить скрипт загрузки в протоколе обмена!")
                        .arg(file.fileType));
    if (cancelledByUser())
        return failCancelled();
    if (!file.requiredParametersFilled)
        return fail(QStringLiteral("Введите значения всех обязательных параметров."));
    QVariantMap params{{QStringLiteral("stopExchangeOnException"), !options.continueOnError},
                       {QStringLiteral("nameXMLFileForLoad"), file.filePath},
                       {QStringLiteral("parameters"), file.parameters}};
    if (options.logToFile)
        params.insert(QStringLiteral("logFile"), file.logFile);
    objectExchangeData->setArchiveOldItems(file.archiveOldItems);
    objectExchangeData->setTrimValuesBegin(options.trimValuesBegin);
    objectExchangeData->setTrimValuesEnd(options.trimValuesEnd);
    guardLoadScript(rules.data());
    const int result = objectExchangeData->downloadDataByScript(rules.data(), params);
    QFile::remove(file.filePath);
    const QString errors = objectExchangeData->getAllErrorsExchange();
    if (errors.contains(cancelledText))
        return failCancelled();
    if (result != 0)
        return fail(QStringLiteral("Загрузка не выполнена!\nОшибка: %1").arg(errors));
    file.countInserted = objectExchangeData->getCountInsertedItems();
    file.countUpdated = objectExchangeData->getCountUpdatedItems();
    return true;
}

bool LoadRun::loadCsv(LoadFileManifestInfo &file, const ImportOptions &options)
{
    if (file.protocolId == 0)
        return fail(QStringLiteral("Не выбран протокол обмена."));
    const QString separator = file.csvSeparator.trimmed();
    if (separator.isEmpty()) {
        // Told here, by the CSV step, and again by its caller as the
        // outcome of the file.
        const QString text = QStringLiteral("Разделитель не может быть пустым.");
        if (systemUtils)
            systemUtils->showInformationMessage(text);
        return fail(text);
    }
    CsvDataImporter importer;
    importer.setTextSeparator(file.textSeparator.trimmed());
    importer.setArchiveOldItems(file.archiveOldItems);
    importer.setClearBeforeLoad(file.clearBeforeLoad);
    importer.setTrimValuesBegin(options.trimValuesBegin);
    importer.setTrimValuesEnd(options.trimValuesEnd);
    importer.setSeparator(separator);
    // The file is imported under the run's wait dialog, whose "Отмена" it
    // honours: the file's transaction is rolled back and the run stops as
    // it stops inside any other file (a cancel ignored here was told as a
    // success with the whole file written).
    importer.setStopOnCancel(true);
    importer.importEntityByProtocol(file.protocolId, QFileInfo(file.filePath).baseName(), file.filePath);
    if (importer.getError() && importer.getLastErrorText() == CsvDataImporter::cancelledText())
        return failCancelled();
    if (importer.getError())
        return fail(importer.getLastErrorText());
    file.countInserted = importer.getCountInsertesItems();
    file.countUpdated = importer.getCountUpdatedItems();
    file.countSkipped = importer.getCountSkippedItems();
    return true;
}
