#pragma once

// What the spreadsheet tests share: the globals, an answering machine for
// the questions the exports ask, the parts of a written workbook, and the
// independent readers (Python's openpyxl and zipfile, LibreOffice) that
// check the files from outside.

#include "fulldisk.h"

#include <QByteArray>
#include <QDomDocument>
#include <QMap>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

class ObjectDataUnit;
class FieldInfo;

namespace exceltest {

// A field of the in-memory test table "excel_unit".
FieldInfo field(const QString &alias, const QString &editType, const QString &title = QString(), int width = 70);
// A prefilled unit over "excel_unit" with the fields and the rows (values
// by field; a text value is also its view). Record ids count from 1.
ObjectDataUnit *memoryUnit(const QList<FieldInfo> &fields, const QList<QVariantList> &rows);

// Log capture, the core globals and a data helper; the platform storage is
// the build's.
void initGlobals();

// Answers every question of systemUtils from a queue (the last answer
// repeats) and records the questions asked.
class Answers : public QObject
{
    Q_OBJECT
public:
    explicit Answers(const QList<int> &answers);
    ~Answers() override;
    QStringList questions;
    QList<int> answers;
public slots:
    void answer(QString text, int *result, QString informativeText, QString detailedText, QString title,
                QStringList buttonTexts, int autoCloseTime, int messageType, bool oldButtonIndex);
};

// Unpacks the workbook into a fresh directory under the temporary
// directory and returns a part of it (empty document when missing).
QDomDocument workbookPart(const QString &workbook, const QString &part);
// The entry names in archive order and the archive comment, read by
// Python's zipfile.
bool zipEntries(const QString &workbook, QStringList *names, QString *comment);

// Runs a Python program with arguments; false (and the output in error)
// on failure. The output is the program's standard output.
bool runPython(const QString &program, const QStringList &arguments, QString *output, QString *error = nullptr);
bool haveOpenpyxl();
bool haveSoffice();
// Converts the workbook to CSV with LibreOffice; the lines of the file.
bool sofficeCsv(const QString &workbook, QStringList *lines, QString *error);

// The cells of a worksheet part: reference -> element.
QMap<QString, QDomElement> cellsOf(const QDomDocument &sheet);
QStringList sharedStringsOf(const QDomDocument &strings);
QStringList attributeList(const QDomDocument &document, const QString &tag, const QString &attribute);

// The process's temporary directory, where the exports write the parts of
// a workbook, moved onto a small filesystem of the test's own and filled
// so that only leaveFree bytes stay free; the settings it had come back at
// the end. isValid() false (with reason()) where no filesystem can be made.
class FullTemporaryDirectory
{
public:
    FullTemporaryDirectory();
    ~FullTemporaryDirectory();
    FullTemporaryDirectory(const FullTemporaryDirectory &) = delete;
    FullTemporaryDirectory &operator=(const FullTemporaryDirectory &) = delete;
    bool isValid() const { return m_disk.isValid(); }
    QString reason() const { return m_disk.reason(); }
    // The temporary directory made on the filesystem, then the filling.
    bool fill(qint64 leaveFree);

private:
    FullDisk m_disk;
    QString m_dir;
    bool m_default = true;
    QString m_sub;
};

// A workbook of yesterday at path, for an export that is to replace it and
// fail: written() says the file was put there, contents() what it holds now
// (empty when it cannot be read).
class OldWorkbook
{
public:
    explicit OldWorkbook(const QString &path);
    bool written() const { return m_written; }
    QByteArray bytes() const { return m_bytes; }
    QByteArray contents() const;

private:
    QString m_path;
    QByteArray m_bytes = "the workbook of yesterday";
    bool m_written = false;
};

} // namespace exceltest
