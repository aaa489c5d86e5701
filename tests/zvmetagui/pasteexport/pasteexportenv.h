#pragma once

// What the paste, multiple insert and export tests share: the start-up on
// the demo database, a recorder of the messages and questions, the GUI
// controller's part (operations to the business logic, the dictionary
// selection answered with chosen ids, the file dialog answered with a
// path), and forms with a table over a data source.
#include "formtestutil.h"

#include "datasource/basedatasource.h"
#include "table/basetable.h"

#include "testdatabase.h"

#include <QObject>
#include <QStringList>

namespace zvpastetest {

struct Message
{
    int type = 0; // 1 information, 2 warning, 3 error
    QString text;
    QString informativeText;
    QString detailedText;
    QString title;
};

class Recorder : public QObject
{
    Q_OBJECT

public:
    Recorder();
    QList<Message> messages;
    QStringList questions;
    int answer = 1;
    // The answer of the file dialog, and the paths it proposed.
    QString fileName;
    QStringList proposed;
    // Answer of a multiple selection from a dictionary.
    QList<DBSerial> chosenIds;
    // The wait dialog reports a cancel from this step on (-1 never).
    qlonglong cancelAt = -1;
    QStringList texts(int type) const;
    QObject *relay = nullptr;
};

// The demo database with the administrator, the form globals and the
// recorder (message boxes and file dialogs go to it).
bool start(zvtest::TestDatabase &db, QString *error);
Recorder *recorder();

// An order's form (the data sources "Элемент" and "Строки" and the
// controller "Контроллер") and a table over its lines, loaded.
struct LinesForm
{
    ObjectWidget *form = nullptr;
    BaseDataSource *order = nullptr;
    BaseDataSource *lines = nullptr;
    ObjectWidget *tableForm = nullptr;
    BaseTable *table = nullptr;
};
LinesForm openOrderLines(DBSerial orderId, bool itemsBuffer, const QString &lineProperties = QString());

// A table over a dictionary's data source, loaded.
struct DictionaryTable
{
    ObjectWidget *form = nullptr;
    BaseDataSource *source = nullptr;
    BaseTable *table = nullptr;
};
DictionaryTable openDictionary(const QString &alias, const QString &sourceProperties = QString());
DictionaryTable openTable(const ObjectHelper::ObjectInfo &object, const QString &sourceProperties = QString());

void release(ObjectWidget *form);
void release(const LinesForm &opened);

// start, then the fixture's SQL.
bool prepare(zvtest::TestDatabase &db, const char *fixtureSql, QString *error);
// Forgets the recorded messages, questions and proposed paths; questions
// answered "yes" again.
void clear();

// Runs python3 with the script and arguments; its standard output, or an
// empty text (and the reason in error) when it failed.
QString python(const QString &script, const QStringList &arguments, QString *error);

} // namespace zvpastetest
