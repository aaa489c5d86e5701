#pragma once

// What the tables-compare tests share: the globals, two compared tables
// built from rows of cells, an independent reference (a Python program)
// and a reader of workbooks (openpyxl).

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

class ModelTableCompare;

namespace comparetest {

// Log capture, the core globals and a style helper; the platform storage
// is the build's.
void initGlobals();

// Fields "k" (key, justified), "v" (data) and further data fields named
// by extraData, on both models.
void setFields(ModelTableCompare *model, int justified = 0, const QStringList &extraData = QStringList());

// Rows from CSV text: one row per line, cells by ';'.
QVector<QVector<QString>> rowsOfCsv(const QString &path);

// Runs a Python program with arguments; false (and the reason in error)
// on failure. The output is the program's standard output.
bool runPython(const QString &program, const QStringList &arguments, QString *output, QString *error);
bool haveOpenpyxl();

// The view of a model as text, row by row: the state (role 257) then the
// cells of the view columns joined by '|'.
QStringList viewLines(const ModelTableCompare *model);

} // namespace comparetest
