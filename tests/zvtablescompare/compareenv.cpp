/*
 * Sets up process-wide state for the table comparison tests and converts between models, files and
 * plain text. A test lays out the columns with setFields, fills the rows itself or from rowsOfCsv,
 * and after a comparison reads the visible result through viewLines as strings that are easy to
 * compare. runPython blocks until the child process ends, and haveOpenpyxl uses it as a probe,
 * judging by success alone.
 */
#include "compareenv.h"

#include "modeltablecompare.h"

#include "platformtestenv.h"
#include "projectsettings.h"
#include "testdatabase.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

namespace comparetest {

void initGlobals()
{
    zvtest::installLogCapture();
    zvtest::initCoreGlobals(0x00FFFFFF);
    // The workbook template parts come from the build's platform storage.
    globalProjectSettings.setDataDir(0, zvtest::platformStorageDir());
    // Created once and then kept, so a repeated call does not replace a helper already in use.
    if (!styleHelper)
        styleHelper = new StyleHelper(nullptr);
}

void setFields(ModelTableCompare *model, int justified, const QStringList &extraData)
{
    model->fields.clear();
    CompareField key;
    key.name = QStringLiteral("Ключ");
    key.columnAlias = QStringLiteral("k");
    key.type = FieldKey;
    key.justified = justified;
    key.toResult = true;
    model->fields.append(key);
    CompareField value;
    value.name = QStringLiteral("Значение");
    value.columnAlias = QStringLiteral("v");
    value.type = FieldData;
    value.toResult = true;
    model->fields.append(value);
    // The name doubles as the alias, and toResult keeps the default of CompareField, unlike in the
    // two fields above.
    for (const QString &name : extraData) {
        CompareField extra;
        extra.name = name;
        extra.columnAlias = name;
        extra.type = FieldData;
        model->fields.append(extra);
    }
}

QVector<QVector<QString>> rowsOfCsv(const QString &path)
{
    QVector<QVector<QString>> rows;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return rows;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.isEmpty())
            continue;
        // There is no quoting, so a cell cannot hold a semicolon; empty cells are kept, and "a;;b"
        // gives three.
        rows.append(line.split(QLatin1Char(';')).toVector());
    }
    return rows;
}

bool runPython(const QString &program, const QStringList &arguments, QString *output, QString *error)
{
    // The system's interpreter, which has the Debian python3 packages
    // (openpyxl); another python3 on the PATH may lack them.
    QString python = QStringLiteral("/usr/bin/python3");
    if (!QFile::exists(python))
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        if (error)
            *error = QStringLiteral("python3 not found");
        return false;
    }
    QProcess process;
    // Python puts what follows the -c program into sys.argv from index 1 on.
    process.start(python, QStringList{QStringLiteral("-c"), program} + arguments);
    // A failed start, a run over two minutes, a crash and a nonzero exit code all count as
    // failure.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(process.readAllStandardError());
        return false;
    }
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return true;
}

bool haveOpenpyxl()
{
    return runPython(QStringLiteral("import openpyxl"), {}, nullptr, nullptr);
}

QStringList viewLines(const ModelTableCompare *model)
{
    QStringList lines;
    for (int row = 0; row < model->rowCount(); ++row) {
        // The state leads each line, so an empty row of state 3 with two columns reads "3||".
        QStringList cells{model->data(model->index(row, 0), Qt::UserRole + 1).toString()};
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->data(model->index(row, column)).toString();
        lines << cells.join(QLatin1Char('|'));
    }
    return lines;
}

} // namespace comparetest
