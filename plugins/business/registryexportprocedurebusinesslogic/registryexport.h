#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QTextCodec;

namespace QDbf {
class QDbfTable;
class QDbfRecord;
} // namespace QDbf

// The export of Form 1 records into the outside registry: the DBF tables
// FORMA1.DBF, OIS.DBF and Authors.DBF with their FoxPro memo files. One
// record of FORMA1.DBF per result, one of OIS.DBF per object of legal
// protection and one of Authors.DBF per author, tied by one ROWID.
//
// The rows come from a source (the dictionaries of the application in the
// program, plain rows in the tests); the export itself only knows the
// registry's columns.
namespace zvregistry {

// One field of a source row: its stored value and its display text.
struct SourceField
{
    QVariant value;
    QString view;
};

// A row of a source dictionary, its fields by alias; a field the row does
// not have reads as an invalid value and an empty text.
struct SourceRow
{
    QHash<QString, SourceField> fields;

    // The name of the row's field called name, or of one whose name differs
    // from it only in letter case ("ИНН" for "Инн"); empty when it has none.
    QString fieldName(const QString &name) const;
    QVariant value(const QString &name) const { return fields.value(name).value; }
    QString view(const QString &name) const { return fields.value(name).view; }
    // The stored value as text.
    QString text(const QString &name) const { return value(name).toString(); }
    void set(const QString &name, const QVariant &value, const QString &view = QString())
    {
        fields.insert(name, SourceField{value, view.isNull() ? value.toString() : view});
    }
};

// Where the rows of one export come from. A false answer means the
// dictionary (or its data) cannot be had; an empty list that it has no rows.
class Source
{
public:
    virtual ~Source() = default;
    // The dictionary "Форма1" and its data.
    virtual bool available() = 0;
    // The Form 1 row with that id; false when there is none.
    virtual bool form1Row(quint64 id, SourceRow *row) = 0;
    // The rows of a list dictionary (alias) that belong to the Form 1 row id.
    virtual bool listRows(const QString &alias, quint64 id, QList<SourceRow> *rows) = 0;
    // The objects of legal protection of the result ("СведенияОбОис").
    virtual bool objectRows(quint64 id, QList<SourceRow> *rows) = 0;
    // The authors of one object ("СведенияОбАвторах"), by the object's code.
    virtual bool authorRows(quint64 objectCode, QList<SourceRow> *rows) = 0;
    // Whether the person an author row names exists ("ФизическиеЛица").
    virtual bool personExists(const QVariant &person) = 0;
    // The author's employer ("Организации"); false when there is none.
    virtual bool organisation(const QVariant &employer, SourceRow *row) = 0;
};

// The three tables of a registry whose FORMA1.DBF the option names. The
// other two lie in the same directory; an existing file is found whatever
// the letter case of its name, so that a path written in lower case never
// makes the object or author rows land in FORMA1.DBF.
struct RegistryPaths
{
    QString forma1;
    QString ois;
    QString authors;
};
RegistryPaths registryPaths(const QString &forma1Path);

// The kind code of an object: 1 to 6 by the kind's name or the registry
// code, 7 for anything else.
int objectKindCode(const QString &kindName, const QString &registryCode);

struct Outcome
{
    enum Result {
        Written,    // the record and its objects and authors are in the registry
        Declined,   // the user answered "Нет"; nothing written
        Duplicate,  // the result's name stands in FORMA1.DBF already
        NoSource,   // the dictionary "Форма1" cannot be had
        NoRecord,   // no Form 1 row with that id
        NoRegistry, // FORMA1.DBF does not open
        Failed      // a table missing or a record refused; the files are as before
    };
    Result result = NoSource;
    QString name;     // the result's name, once the row has been read
    QString reason;   // for Failed: what went wrong, for the user
    int rowId = 0;    // for Written: the ROWID given
    // For Written: what the registry got less than it asks, for the user
    // (the employer's fields the organisations lack, their columns left
    // empty); empty when nothing is missing.
    QString note;
    int registrySize = 0;
};

class Exporter
{
public:
    // forma1Path: the option's path of FORMA1.DBF; fallbackCodec: the code
    // page of tables that declare none (windows-1251 when null).
    Exporter(Source &source, const QString &forma1Path, QTextCodec *fallbackCodec = nullptr);

    // Called with the record count of FORMA1.DBF before anything is written;
    // false declines the export. Without one nothing is asked.
    std::function<bool(int)> confirm;
    // Progress texts for a wait dialog.
    std::function<void(const QString &)> progress;

    Outcome exportRecord(quint64 id);

    // The memo texts of the four lists, as written into NCF, NAME_NCG, NCH
    // and NDF (exposed for the tests of their form).
    static QString listEntry(const QString &listColumn, const SourceRow &row);

private:
    struct Tables;
    // notes gets what of the record was not written (a number column's
    // text that is no number).
    bool fillForma1(Tables &tables, QDbf::QDbfRecord &record, const SourceRow &row, quint64 id, int rowId,
                    QString *reason, QStringList *notes);
    // missingEmployerFields gets the employer fields the organisations
    // lack, employerNotes what else of an employer was not written.
    bool writeObjects(Tables &tables, quint64 id, int rowId, QString *reason, QStringList *missingEmployerFields,
                      QStringList *employerNotes);

    Source &source;
    QString forma1Path;
    QTextCodec *fallbackCodec;
};

} // namespace zvregistry
