// ReportPrint: page life, report data, queries, work files and the files a
// page writes for the user.
#include "reportprint.h"

#include "reportexecutorwidget.h"
#include "reportfilechunk.h"
#include "reportjson.h"
#include "reportofficetemplate.h"

#include "log.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "queryexecutor.h"
#include "systemutils.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTime>
#include <QWebEnginePage>

ReportPrint::ReportPrint(QObject *parent, ReportExecutorWidget *widget)
    : QObject(parent), reportWidget(widget)
{
    registerPageTypes();
}

ReportPrint::~ReportPrint()
{
    if (workFile.isOpen())
        workFile.close();
    delete ownRunDir;
}

// ---- the run directory ---------------------------------------------------------------------------

void ReportPrint::setRunDirectory(const QString &path)
{
    runDir = QDir::cleanPath(path);
}

QString ReportPrint::runDirectory()
{
    if (runDir.isEmpty() && reportWidget)
        runDir = reportWidget->workDirectory();
    if (runDir.isEmpty()) {
        if (!ownRunDir) {
            const QString base = systemUtils ? systemUtils->generateTmpPath(QStringLiteral("workDataFilesReportsTmpDir"), true)
                                             : QDir::tempPath();
            QDir().mkpath(base);
            ownRunDir = new QTemporaryDir(base + QStringLiteral("/run-XXXXXX"));
        }
        if (ownRunDir->isValid())
            runDir = QDir::cleanPath(ownRunDir->path());
    }
    return runDir;
}

QString ReportPrint::insideRunDirectory(const QString &name)
{
    const QString dir = runDirectory();
    if (dir.isEmpty())
        return QString();
    return QDir(dir).filePath(name);
}

QString ReportPrint::issuedPath(const QString &path) const
{
    // Only a path this object gave out, compared after cleaning: "../" and
    // any other spelling of a path elsewhere find nothing.
    const QString clean = QDir::cleanPath(path);
    return issuedFiles.contains(clean) ? clean : QString();
}

void ReportPrint::runScript(const QString &script)
{
    if (webPage)
        webPage->runJavaScript(script);
}

// ---- small answers -------------------------------------------------------------------------------

QString ReportPrint::disableQTButtons_()
{
    emit disableQTButtons();
    return QStringLiteral("ok");
}

QString ReportPrint::enableQTButtons_()
{
    emit enableQTButtons();
    return QStringLiteral("ok");
}

QString ReportPrint::isQTMode()
{
    return QStringLiteral("1");
}

QString ReportPrint::isLinux()
{
    // The stored pages know the answer "0" only; the program does every
    // path and file action itself.
    return QStringLiteral("0");
}

QString ReportPrint::getReloadedLoaderIndicatorFullPath()
{
    return systemUtils ? systemUtils->getGifImage(QStringLiteral("circul")) : QString();
}

int ReportPrint::onlyConditionNeeded()
{
    return 0;
}

QString ReportPrint::getTemplateText()
{
    return templateText;
}

QString ReportPrint::getDataSources()
{
    return dataSources;
}

QVariantMap ReportPrint::getMultiExcelData()
{
    return multiExcelData;
}

QVariantMap ReportPrint::getDefaultParams()
{
    return defaultParams;
}

QVariantMap ReportPrint::getTypesData()
{
    return typesData;
}

QVariantMap ReportPrint::getReportData()
{
    return QVariantMap{{QStringLiteral("template_text"), templateText},
                       {QStringLiteral("defaultParams"), replaceDefaultParamsValues()}};
}

QVariantMap ReportPrint::getRequests()
{
    QVariantMap result;
    for (auto it = requests.cbegin(); it != requests.cend(); ++it)
        result.insert(it.key(), it.value());
    return result;
}

// ---- page life -----------------------------------------------------------------------------------

QString ReportPrint::paramsStructureScript() const
{
    if (parameterObjects.isEmpty())
        return QString();
    QJsonArray necessary;
    for (auto it = parameterObjects.cbegin(); it != parameterObjects.cend(); ++it) {
        // The page's own convention for display texts: no quotes or
        // backslashes reach its parameter panel.
        QString value = it.value().viewObject;
        value.replace(QStringLiteral("\"\""), QStringLiteral("``"));
        value.replace(QLatin1Char('\\'), QLatin1Char('|'));
        value.replace(QLatin1Char('"'), QLatin1Char('`'));
        value.replace(QLatin1Char('\''), QLatin1Char('`'));
        necessary.append(QJsonObject{
            {QStringLiteral("title"), it.key()},
            {QStringLiteral("value"), value},
            {QStringLiteral("value_code"), it.value().idObject ? QString::number(it.value().idObject) : QString()},
            {QStringLiteral("uuid"), it.value().uuidObject}});
    }
    const QJsonObject structure{{QStringLiteral("necessary_params"), necessary},
                                {QStringLiteral("unnecessary_params"), QJsonArray()}};
    const QString json = QString::fromUtf8(QJsonDocument(structure).toJson(QJsonDocument::Compact));
    // The structure reaches JSON.parse as one JavaScript string literal
    // written by the JSON encoder: a quote or a backslash in a title or
    // uuid stays text and cannot end the literal.
    QString literal = QString::fromUtf8(QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact));
    literal = literal.mid(1, literal.size() - 2);
    literal.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    literal.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return QStringLiteral("try{ applyParamsStructure(JSON.parse(%1)); } catch(e){alert('Ошибка передачи параметров в отчет');}")
        .arg(literal);
}

void ReportPrint::pageIsReady()
{
    const QString script = paramsStructureScript();
    if (!script.isEmpty())
        runScript(script);
    runScript(QStringLiteral("goRunReport();"));
}

void ReportPrint::pageIsRendered()
{
    if (pageRendered)
        return;
    pageRendered = true;
    emit pageIsRendered_();
}

QString ReportPrint::signalError(QString errorText)
{
    if (systemUtils)
        systemUtils->showErrorMessage(QStringLiteral("Ошибка при обработке данных отчета \"%1\"").arg(caption()),
                                      QStringLiteral("Вкладка = %1, ID очтета = %2").arg(reportIndex).arg(reportId),
                                      errorText, QStringLiteral("Внимание"), 30, 3);
    if (reportWidget)
        emit reportWidget->webOperationConnectionEnded();
    return QStringLiteral("0");
}

// ---- queries -------------------------------------------------------------------------------------

QVariantMap ReportPrint::runRows(const QString &text, const QueryBindValueList &binds, bool *ok, QString *error)
{
    *ok = false;
    if (!queryExecutor)
        return QVariantMap();
    const QueryExecutor::QueryResult result = queryExecutor->execQuery(
        text, QueryExecutor::QueryParams(5), false, binds, QueryBindValueList(), true, false,
        DBUtils::defaultConnectionName);
    if (!result.result) {
        if (error)
            *error = QStringLiteral("Ошибка при выполнении запроса: %1 %2\nТекст запроса: %3")
                         .arg(result.errorStr, result.errorDetailStr, text);
        return QVariantMap();
    }
    *ok = true;
    QVariantList rows;
    const QStringList aliases = result.getFieldMetaAliases();
    for (const QVariant &record : result.records) {
        QVariantMap row;
        // A NULL is no value at all: kept with its column's type, the web
        // channel made 0 of a NULL price and false of a NULL flag, and an
        // office template wrote "0".
        for (const QString &alias : aliases) {
            const QVariant value = result.getRecordValue(alias, record);
            row.insert(alias, value.isNull() ? QVariant() : value);
        }
        rows.append(row);
    }
    return QVariantMap{{QStringLiteral("rows"), rows}};
}

bool ReportPrint::appendJsonRows(QString &out, const QString &text, const QueryBindValueList &binds, QString *error)
{
    if (!queryExecutor)
        return false;
    // Each row written as it arrives from its compact cells: the fields by
    // alias, the keys laid out once for the query.
    reportjson::RowWriter writer;
    int stride = 1;
    bool first = true;
    out.append(QLatin1Char('['));
    const QueryExecutor::QueryResult result = queryExecutor->execQueryRows(
        [&](const QueryExecutor::QueryResult &answer, QueryExecutor::QueryResult::CompactRow &row) {
            if (first) {
                writer = reportjson::RowWriter(answer.queryParams.fieldNames);
                stride = answer.compactStride();
            } else {
                out.append(QLatin1Char(','));
            }
            first = false;
            writer.append(out, row.constData(), stride);
        },
        text, QueryExecutor::QueryParams(5), false, binds, QueryBindValueList(), true, false,
        DBUtils::defaultConnectionName);
    if (!result.result) {
        if (error)
            *error = QStringLiteral("Ошибка при выполнении запроса: %1 %2\nТекст запроса: %3")
                         .arg(result.errorStr, result.errorDetailStr, text);
        return false;
    }
    out.append(QLatin1Char(']'));
    return true;
}

QVariantMap ReportPrint::executeQuery(QString query, QString paramsValuesJSON)
{
    Q_UNUSED(paramsValuesJSON)
    bool ok = false;
    const QVariantMap rows = runRows(query, issuedBinds.value(query), &ok, nullptr);
    if (!ok)
        return QVariantMap{{QStringLiteral("status"), QStringLiteral("Error")}};
    const QVariant list = rows.value(QStringLiteral("rows"));
    return QVariantMap{{QStringLiteral("status"), QStringLiteral("OK")},
                       {QStringLiteral("views"), list},
                       {QStringLiteral("data"), list},
                       {QStringLiteral("types"), list}};
}

QVariantMap ReportPrint::getDataQuery(QString queryName, QString queryText)
{
    bool ok = false;
    QString error;
    const QVariantMap rows = runRows(queryText, issuedBinds.value(queryText), &ok, &error);
    if (!ok)
        return QVariantMap{{QStringLiteral("Ошибка"), error}};
    return QVariantMap{{queryName, QVariantMap{{QStringLiteral("views"), rows.value(QStringLiteral("rows"))}}}};
}

QString ReportPrint::getDataQueries(QString pPrams)
{
    const QVariantMap texts = replaceParamsValues(getRequests(), pPrams);
    if (reportFileId != 0 && !reportFileName.isEmpty()) {
        // The report fills its office template with the first row of each
        // query (the output side shows its own failures); the page learns
        // what came of it: "written", "cancelled" (the save dialog closed)
        // or "failed".
        QMap<QString, QString> finals;
        for (auto it = texts.cbegin(); it != texts.cend(); ++it)
            finals.insert(it.key(), it.value().toString());
        bool cancelled = false;
        const bool written = ReportOfficeTemplate::exportReport(
            reportFileName, reportFileId, finals,
            [this](const QString &path) { return objectDataHelper && objectDataHelper->loadFileFromDBById(reportFileId, path); },
            [this](const QString &name, const QString &text) { return getDataQuery(name, text); }, QString(),
            &cancelled);
        return QStringLiteral("{\"hasReportFile\":true,\"result\":\"%1\"}")
            .arg(written ? QLatin1String("written") : cancelled ? QLatin1String("cancelled") : QLatin1String("failed"));
    }
    // The answer is the JSON text of the queries' rows, written once into
    // one string as they arrive; the web channel carries it as it is, and the
    // page parses it:
    //   {"<query>": {"dataQuery": {"views": [{"<alias>": value, ...}, ...]} or null,
    //               "textQuery": "<the final text>"}, ...}
    // (the keys sorted, as a JSON object of the row maps had them).
    QString out;
    out.append(QLatin1Char('{'));
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        if (it != texts.cbegin())
            out.append(QLatin1Char(','));
        const QString text = it.value().toString();
        reportjson::appendString(out, it.key());
        out.append(QLatin1String(":{\"dataQuery\":"));
        const int rowsAt = out.size();
        out.append(QLatin1String("{\"views\":"));
        if (appendJsonRows(out, text, issuedBinds.value(text), nullptr)) {
            out.append(QLatin1Char('}'));
        } else {
            out.truncate(rowsAt);
            out.append(QLatin1String("null"));
        }
        out.append(QLatin1String(",\"textQuery\":"));
        reportjson::appendString(out, text);
        out.append(QLatin1Char('}'));
    }
    out.append(QLatin1Char('}'));
    return out;
}

QString ReportPrint::getDataQueriesReload(QString pPrams)
{
    parameterObjects.clear();
    return getDataQueries(pPrams);
}

// ---- work files ----------------------------------------------------------------------------------

bool ReportPrint::createEmptyWorkFile(QString workFileNameNew)
{
    if (!workFile.fileName().isEmpty()) {
        if (workFile.isOpen())
            workFile.close();
        QFile::remove(workFile.fileName());
        if (QFileInfo::exists(workFile.fileName()))
            return false;
    }
    QString name;
    if (!workFileNameNew.isEmpty()) {
        // A page may name its work file, but only a plain file name inside
        // the run directory: a path, "..", or a name already used by a file
        // this object did not make is refused, and nothing is removed.
        const QString plain = QFileInfo(workFileNameNew).fileName();
        if (plain != workFileNameNew || plain == QLatin1String(".") || plain == QLatin1String(".."))
            return false;
        name = insideRunDirectory(plain);
        if (name.isEmpty() || (QFileInfo::exists(name) && !issuedFiles.contains(QDir::cleanPath(name))))
            return false;
    } else {
        name = insideRunDirectory(QStringLiteral("workDataFileReport_%1_%2.tmp").arg(reportIndex).arg(reportId));
        if (name.isEmpty())
            return false;
    }
    if (QFileInfo::exists(name)) {
        QFile::remove(name);
        if (QFileInfo::exists(name))
            return false;
    }
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    file.close();
    if (workStream.device())
        workStream.setDevice(nullptr);
    workFile.setFileName(name);
    issuedFiles.insert(QDir::cleanPath(name));
    maxRightEdge = 1.0;
    layout.maxRightEdge = 1.0;
    layout.reportName = caption();
    layout.setWorkFilePath(name);
    return true;
}

QString ReportPrint::setPartPrintData(QVariantMap printData, int currentRowNumber, int allRowCount)
{
    if (systemUtils) {
        if (currentRowNumber == 1)
            systemUtils->setupWaitDialogDetailedProgress(QStringLiteral("Обработка данных отчета \"%1\"").arg(caption()),
                                                         allRowCount);
        if (!systemUtils->refreshDetailedWaitDialog(currentRowNumber, allRowCount != 0)) {
            if (workFile.isOpen())
                workFile.close();
            return QStringLiteral("breakUser");
        }
    }
    QVariantList cells = printData.value(QStringLiteral("cells")).toList();
    if (!addDataPortionFromWorkFile(cells, currentRowNumber, allRowCount)) {
        // A row the work file did not take (a full disk) would print the
        // report short: the file goes, later rows find none (they would
        // make a new file of the rest), and the run ends with the reason.
        if (workFile.fileName().isEmpty())
            return QStringLiteral("false");
        const QString reason = QStringLiteral("Рабочий файл отчета \"%1\" не записан: %2")
                                   .arg(caption(), workFile.errorString());
        ZV_LOG(Log::ErrorMessages) << "ReportPrint::setPartPrintData:" << workFile.fileName() << workFile.errorString();
        if (workFile.isOpen())
            workFile.close();
        QFile::remove(workFile.fileName());
        workFile.setFileName(QString());
        if (reportWidget)
            reportWidget->printWorkFileFailed(reason);
        else if (systemUtils)
            systemUtils->showErrorMessage(QStringLiteral("Ошибка подготовки отчета к печати"), QString(), reason,
                                          QStringLiteral("Внимание"), 0, 3);
        return QStringLiteral("false");
    }
    return allRowCount == currentRowNumber + 1 ? QStringLiteral("end") : QStringLiteral("true");
}

namespace {

bool emptyCell(const QVariantMap &cell)
{
    return cell.value(QStringLiteral("letters")).toList().isEmpty()
           && cell.value(QStringLiteral("backColor")).toString().isEmpty()
           && cell.value(QStringLiteral("image")).toString().isEmpty()
           && cell.value(QStringLiteral("topBorder")).toInt() != 1
           && cell.value(QStringLiteral("leftBorder")).toInt() != 1
           && !cell.value(QStringLiteral("newPage")).toBool();
}

} // namespace

bool ReportPrint::addDataPortionFromWorkFile(QVariantList &cells, int currentRowNumber, int allRowCount)
{
    if (!cells.isEmpty()) {
        if (workFile.fileName().isEmpty())
            return false;
        if (!workFile.isOpen()) {
            if (!workFile.open(QIODevice::WriteOnly | QIODevice::Append)) {
                return false;
            }
        }
        if (workStream.device() != &workFile) {
            workStream.setDevice(&workFile);
            workStream.setCodec("UTF-8");
        }
        for (int i = 0; i < cells.size();) {
            const QVariantMap cell = cells.at(i).toMap();
            if (emptyCell(cell)) {
                cells.removeAt(i);
                continue;
            }
            recalculateCompressionWidthByCell(cell);
            ++i;
        }
        workStream << QString::fromUtf8(QJsonDocument::fromVariant(cells).toJson(QJsonDocument::Compact)) << "\n";
        workStream.flush();
        // The file's own buffer too: a row left in it is lost without a
        // word when the close cannot write it.
        if (workStream.status() != QTextStream::Ok || !workFile.flush() || workFile.error() != QFileDevice::NoError) {
            workStream.setDevice(nullptr);
            workFile.close();
            return false;
        }
    }
    if (allRowCount == currentRowNumber && workFile.isOpen()) {
        workStream.flush();
        workFile.close();
    }
    return true;
}

double ReportPrint::recalculateCompressionWidthByCell(QVariantMap cell)
{
    const double right = cell.value(QStringLiteral("left")).toDouble() + cell.value(QStringLiteral("width")).toDouble();
    if (right > maxRightEdge)
        maxRightEdge = right;
    layout.recalculateCompressionWidthByCell(cell);
    return maxRightEdge;
}

void ReportPrint::printPreviewInit(QVariantMap params, int rowCount)
{
    printParams = params;
    allRowCount = rowCount;
    layout.reportName = caption();
    // The layout may ask about a very long report first; a refusal ends
    // the preparation here.
    if (layout.printPreviewInit(params, rowCount) && reportWidget)
        reportWidget->printPreviewInitEnd();
}

void ReportPrint::startGetDocPdfArrayFromIndexMatrixEnd()
{
    if (workFile.isOpen()) {
        workStream.flush();
        workFile.close();
    }
    if (reportWidget)
        reportWidget->startGetDocPdfArrayFromIndexMatrixEnd();
}

void ReportPrint::returnExcelDataPortion(QString objNumber, QVariantMap excelData, int processedStringsCount,
                                         int totalStringrsCount)
{
    excelRowsTotal = totalStringrsCount;
    if (totalStringrsCount > 0 && systemUtils)
        systemUtils->refreshWaitDialog(qlonglong(processedStringsCount) * 1000 / totalStringrsCount, true);
    // The part number names a file of the run directory; anything but
    // digits names none.
    bool numeric = false;
    objNumber.toInt(&numeric);
    if (!numeric)
        return;
    const QString name = reportWidget ? reportWidget->excelWorkFilePath(objNumber.toInt())
                                      : insideRunDirectory(QStringLiteral("workData%1.wd").arg(objNumber.toInt()));
    if (name.isEmpty())
        return;
    // Every row reaches the work file or the export stops: a portion lost
    // on a full disk would leave a short file that the workbook is built
    // from without a word.
    QFile file(name);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Append);
    if (written) {
        issuedFiles.insert(QDir::cleanPath(name));
        QTextStream stream(&file);
        stream.setCodec("UTF-8");
        for (const QVariant &row : excelData.value(QStringLiteral("rows")).toList())
            stream << (row.type() == QVariant::String ? row.toString() : QString()) << "\n";
        stream.flush();
        written = stream.status() == QTextStream::Ok && file.flush() && file.error() == QFileDevice::NoError;
    }
    if (written)
        return;
    const QString reason = QStringLiteral("Рабочий файл отчета \"%1\" не записан: %2").arg(caption(), file.errorString());
    file.close();
    QFile::remove(name);
    ZV_LOG(Log::ErrorMessages) << "ReportPrint::returnExcelDataPortion:" << name << file.errorString();
    if (reportWidget)
        reportWidget->excelWorkFileFailed(reason);
    else if (systemUtils)
        systemUtils->showErrorMessage(QStringLiteral("Ошибка выгрузки отчета в Excel"), QString(), reason,
                                      QStringLiteral("Внимание"), 0, 3);
}

void ReportPrint::returnExcelData(QString objNumber, QVariantMap excelData)
{
    emit excelStep(objNumber.toInt() + 1, excelData, excelRowsTotal);
}

void ReportPrint::returnExcelDataEnd(QString objNumber)
{
    emit excelStep(objNumber.toInt() + 1, QVariantMap(), excelRowsTotal);
}

// ---- files for the user --------------------------------------------------------------------------

QString ReportPrint::fileToUser(QString fileText, QString bs, QString doCreate, QString doAppend, QString doShow,
                                QString tmpPathInWork)
{
    Q_UNUSED(fileText)
    QString path;
    if (tmpPathInWork == QLatin1String("-")) {
        const QTime now = QTime::currentTime();
        path = insideRunDirectory(QStringLiteral("report %1-%2-%3-%4.xlsx")
                                      .arg(now.hour())
                                      .arg(now.minute())
                                      .arg(now.second())
                                      .arg(now.msec()));
        if (!path.isEmpty())
            issuedFiles.insert(QDir::cleanPath(path));
    } else {
        // Only a path this object gave out; any other is refused whole.
        path = issuedPath(tmpPathInWork);
        if (path.isEmpty()) {
            ZV_LOG(Log::ErrorMessages) << "ReportPrint::fileToUser: refused path" << tmpPathInWork;
            return QString();
        }
    }
    if (path.isEmpty())
        return QString();
    if (doCreate == QLatin1String("1")) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.close();
    } else if (doAppend == QLatin1String("1")) {
        QByteArray bytes;
        QString number;
        for (const QChar c : bs) {
            if (c == QLatin1Char(';')) {
                bool ok = false;
                const int value = number.toInt(&ok);
                if (!ok || value < 0 || value > 255) {
                    // A value that is no byte spoils the file: nothing of
                    // this piece is written.
                    ZV_LOG(Log::ErrorMessages) << "ReportPrint::fileToUser: not a byte" << number;
                    return path;
                }
                bytes.append(char(value));
                number.clear();
            } else {
                number.append(c);
            }
        }
        // A file that cannot be opened is passed over; one that takes the
        // chunk only in part (a full disk) goes and its path is withdrawn:
        // a later chunk would start a new file of the rest, and the page
        // would show it as the whole report.
        if (reportfilechunk::append(path, bytes, caption(), "ReportPrint::fileToUser:")
            == reportfilechunk::Outcome::CutShort)
            issuedFiles.remove(QDir::cleanPath(path));
    } else if (doShow == QLatin1String("1")) {
        if (!systemUtils || !systemUtils->viewFile(path)) {
            if (systemUtils)
                systemUtils->showErrorMessage(
                    QStringLiteral("Ошибка открытия созданного файла. Файл сохранен по адресу: ") + path);
        }
    }
    return path;
}

void ReportPrint::preparePrintPage(bool firstOfRun)
{
    layout.refreshPageSize(firstOfRun);
}
