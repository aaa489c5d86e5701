/*
 * Builds the data that the spreadsheet tests export and reads finished workbooks back for
 * checking. initGlobals has to run before memoryUnit, which dereferences the global data helper
 * and looks up the unit registered there. An Answers object replies to questions for as long as it
 * lives. Afterwards workbookPart yields one XML part, which cellsOf, sharedStringsOf and
 * attributeList turn into plain containers, while the Python and soffice helpers read the same
 * workbook in a separate process. FullTemporaryDirectory and OldWorkbook prepare the runs that are
 * meant to fail.
 */
#include "excelenv.h"

#include "datahelper.h"
#include "fieldinfo.h"
#include "objectdataunit.h"
#include "platformtestenv.h"
#include "projectsettings.h"
#include "scripthelper.h"
#include "systemutils.h"
#include "testdatabase.h"
#include "unzip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

namespace exceltest {

// May be called before each test: the script library is initialised once per process, an existing
// data helper is kept, and the unit is added only while its lookup comes back without a
// dataPurpose.
void initGlobals()
{
    zvtest::installLogCapture();
    zvtest::initCoreGlobals(0x00FFFFFF);
    static bool scriptsReady = false;
    if (!scriptsReady) {
        // Number display texts come from the script library.
        scriptHelper->init();
        scriptsReady = true;
    }
    if (!dataHelper)
        dataHelper = new DataHelper();
    globalProjectSettings.setDataDir(0, zvtest::platformStorageDir());
    if (dataHelper->findDataUnit(QStringLiteral("excel_unit")).dataPurpose.isEmpty()) {
        DataHelper::DataUnit unit(QStringLiteral("excel_unit"));
        unit.tableIdMetaAlias = QStringLiteral("Код");
        unit.tableUuidMetaAlias = QStringLiteral("УУИД");
        unit.tableViewMetaAlias = QStringLiteral("Наименование");
        unit.tableMetaAlias = QStringLiteral("Т");
        unit.titleForOneCaption = QStringLiteral("Товары на складе");
        dataHelper->addDataUnit(unit);
    }
}

FieldInfo field(const QString &alias, const QString &editType, const QString &title, int width)
{
    FieldInfo info(alias);
    info.fieldMetaAlias = alias;
    info.tableMetaAlias = QStringLiteral("Т");
    info.fieldType = FieldType(editType);
    // An empty title falls back to the alias, so the comment is empty only if both are.
    info.comment = title.isEmpty() ? alias : title;
    info.fieldWidth = width;
    return info;
}

// The unit is allocated here and handed over as a bare pointer, with nothing in this function
// keeping or deleting it.
ObjectDataUnit *memoryUnit(const QList<FieldInfo> &fields, const QList<QVariantList> &rows)
{
    auto *unit = new ObjectDataUnit(ObjectHelper::ObjectInfo(QStringLiteral("dict_table"), 5));
    unit->dataObjectInfo = ObjectHelper::ObjectInfo(QStringLiteral("excel_unit"));
    unit->dataUnit = dataHelper->findDataUnit(QStringLiteral("excel_unit"));
    unit->setObjectFields(fields);
    unit->fillDataFieldsIndex();
    unit->setPrefilled(true);
    for (int row = 0; row < rows.size(); ++row) {
        // Rows count from 0 but ids from 1: row 0 gets id 1 and "uuid-1".
        unit->setObjectFieldValue(QStringLiteral("Код"), row + 1, row, true);
        unit->setObjectFieldValue(QStringLiteral("УУИД"), QStringLiteral("uuid-%1").arg(row + 1), row, true);
        // The shorter of the two lists sets the limit, so a row with two values for three fields
        // leaves the third field unset, and surplus values are ignored.
        for (int column = 0; column < fields.size() && column < rows.at(row).size(); ++column) {
            const QVariant value = rows.at(row).at(column);
            unit->setObjectFieldValue(fields.at(column).fieldMetaAlias, value, row, true);
            // Only strings get a view here; a number or date is stored as a value alone.
            if (value.userType() == QMetaType::QString)
                unit->setObjectFieldView(fields.at(column).fieldMetaAlias, value.toString(), row, true);
        }
    }
    return unit;
}

Answers::Answers(const QList<int> &_answers) : answers(_answers)
{
    // A direct connection runs the slot inside the emit, so the result is already written through
    // the pointer when the asking code goes on.
    connect(systemUtils, &SystemUtils::showQuestionMessageInGui, this, &Answers::answer, Qt::DirectConnection);
}

Answers::~Answers() = default;

void Answers::answer(QString text, int *result, QString, QString, QString, QStringList, int, int, bool)
{
    questions << text;
    // With answers 1, 0 the replies are 1, 0, 0 and so on, because the last one is never removed.
    // An empty list leaves the caller's result as it was.
    if (!answers.isEmpty())
        *result = answers.size() > 1 ? answers.takeFirst() : answers.first();
}

QDomDocument workbookPart(const QString &workbook, const QString &part)
{
    // The random suffix keeps parts of an earlier or parallel unpacking out of this one.
    const QString dir = systemUtils->getTmpDir(true) + QStringLiteral("/unpacked-")
                        + QUuid::createUuid().toString(QUuid::Id128).left(8);
    QDomDocument document;
    if (!UnZip::zipDecompress(workbook, dir))
        return document;
    QFile file(dir + QLatin1Char('/') + part);
    if (file.open(QIODevice::ReadOnly))
        document.setContent(&file);
    // The part has been parsed into memory by now, so the document outlives the directory.
    QDir(dir).removeRecursively();
    return document;
}

bool runPython(const QString &program, const QStringList &arguments, QString *output, QString *error)
{
    QProcess process;
    process.start(QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3"),
                  QStringList{QStringLiteral("-c"), program} + arguments);
    // waitForFinished is false both when the program cannot start and when two minutes pass. The
    // exit status is tested before the exit code, which means nothing after a crash.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(process.readAllStandardError()) + process.errorString();
        return false;
    }
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return true;
}

bool zipEntries(const QString &workbook, QStringList *names, QString *comment)
{
    QString output;
    // The path travels as sys.argv[1] instead of being pasted into the program, so quotes or
    // spaces in it need no escaping.
    if (!runPython(QStringLiteral("import sys, zipfile\n"
                                  "z = zipfile.ZipFile(sys.argv[1])\n"
                                  "print(z.comment.decode('utf-8'))\n"
                                  "for i in z.infolist(): print(i.filename)\n"),
                   {workbook}, &output))
        return false;
    QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    *comment = lines.value(0);
    *names = lines.mid(1);
    return true;
}

bool haveOpenpyxl()
{
    // Also false when Python itself cannot be started.
    return runPython(QStringLiteral("import openpyxl"), {}, nullptr);
}

bool haveSoffice()
{
    return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
}

bool sofficeCsv(const QString &workbook, QStringList *lines, QString *error)
{
    const QString dir = systemUtils->getTmpDir(true) + QStringLiteral("/soffice-")
                        + QUuid::createUuid().toString(QUuid::Id128).left(8);
    QDir().mkpath(dir);
    QProcess process;
    // A profile of its own, so that a running office does not take the job.
    process.start(QStringLiteral("soffice"),
                  {QStringLiteral("-env:UserInstallation=file://") + dir + QStringLiteral("/profile"),
                   QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                   QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"), dir,
                   workbook});
    if (!process.waitForFinished(180000) || process.exitCode() != 0) {
        *error = QString::fromUtf8(process.readAllStandardError());
        return false;
    }
    // The name follows the workbook's, minus the last suffix only: "report.v2.xlsx" is looked for
    // as "report.v2.csv".
    QFile file(dir + QLatin1Char('/') + QFileInfo(workbook).completeBaseName() + QStringLiteral(".csv"));
    // An exit code of 0 does not prove that a file was written, hence the separate failure with
    // the program's own output as the reason.
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("no CSV: ") + QString::fromUtf8(process.readAllStandardOutput());
        return false;
    }
    *lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString &line : *lines)
        line.remove(QLatin1Char('\r'));
    QDir(dir).removeRecursively();
    return true;
}

QMap<QString, QDomElement> cellsOf(const QDomDocument &sheet)
{
    QMap<QString, QDomElement> cells;
    const QDomNodeList list = sheet.elementsByTagName(QStringLiteral("c"));
    for (int i = 0; i < list.size(); ++i) {
        const QDomElement cell = list.at(i).toElement();
        // A repeated reference keeps the later cell. The map sorts keys as text, so A10 comes
        // before A2; look cells up by reference rather than rely on the order.
        cells.insert(cell.attribute(QStringLiteral("r")), cell);
    }
    return cells;
}

// Positions match the indexes that shared-string cells store. An item split into formatted runs
// gives one joined text, and an empty item still takes its place.
QStringList sharedStringsOf(const QDomDocument &strings)
{
    QStringList texts;
    const QDomNodeList list = strings.elementsByTagName(QStringLiteral("si"));
    for (int i = 0; i < list.size(); ++i)
        texts << list.at(i).toElement().text();
    return texts;
}

// An element without the attribute adds an empty string, so the list stays in step with the
// elements.
QStringList attributeList(const QDomDocument &document, const QString &tag, const QString &attribute)
{
    QStringList values;
    const QDomNodeList list = document.elementsByTagName(tag);
    for (int i = 0; i < list.size(); ++i)
        values << list.at(i).toElement().attribute(attribute);
    return values;
}

FullTemporaryDirectory::FullTemporaryDirectory()
    : m_dir(globalProjectSettings.getTemporaryDir()),
      m_default(globalProjectSettings.getUseDefaultTemporaryDir()),
      m_sub(globalProjectSettings.getTemporarySubDir())
{
}

FullTemporaryDirectory::~FullTemporaryDirectory()
{
    // Without a disk, fill returned before touching the settings, so there is nothing to restore.
    if (!m_disk.isValid())
        return;
    // This body runs before m_disk is destroyed, so the settings stop pointing at the disk while
    // it still exists.
    globalProjectSettings.setTemporaryDir(m_dir, m_default);
    globalProjectSettings.setTemporarySubDir(m_sub);
}

bool FullTemporaryDirectory::fill(qint64 leaveFree)
{
    if (!m_disk.isValid())
        return false;
    globalProjectSettings.setTemporaryDir(m_disk.path(), false);
    globalProjectSettings.setTemporarySubDir(QString());
    // Asked for before the filling, while there is still room to create the directory.
    const QString own = systemUtils->getTmpDir(true);
    // Filling goes ahead only if the directory really lies on the small disk; otherwise the result
    // is false.
    return own.startsWith(m_disk.path()) && m_disk.fill(leaveFree);
}

OldWorkbook::OldWorkbook(const QString &path) : m_path(path)
{
    QFile file(path);
    // The flush pushes buffered bytes out, so a write error shows in m_written and not unnoticed
    // at close.
    m_written = file.open(QIODevice::WriteOnly) && file.write(m_bytes) == m_bytes.size() && file.flush();
}

QByteArray OldWorkbook::contents() const
{
    QFile file(m_path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace exceltest
