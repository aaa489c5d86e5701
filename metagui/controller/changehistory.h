#pragma once

#include "dbserial.h"
#include "fieldinfo.h"
#include "objecthelper.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class QWidget;

// The change history as its reader sees it. A history row keeps the
// columns a change touched as {"<schema>.<table>": {"<column>": {"o": old,
// "n": new}}}; here they become the fields' titles with the old and the new
// value as the lists show values, and the record as it was after a change
// (the record as it is now with the later changes undone) opens read-only
// in the window "Версия записи" (the history window's "Просмотр", double
// click and Enter).
namespace changehistory {

struct Change
{
    QString column;  // the database column
    QString title;   // the field's title from the metadata (the column without one)
    QString oldText; // the values as the lists show them
    QString newText;
};

// Whether a data source of this object (a table, or the user data unit the
// history form opens over it) lists rows of the change history.
bool isHistory(const ObjectHelper::ObjectInfo &sourceObject);
// Whether the field is one of the change history's (also as a field of the
// user data unit the history form lists).
bool isHistoryField(const FieldInfo &field);
// Whether the fields are the change history's.
bool isHistory(const QList<FieldInfo> &fields);

// The columns of one history row's changed data (a JSON text or the map
// read from it): column → {"o", "n"}; empty for anything else.
QVariantMap changedColumns(const QVariant &changedData);

// The column of the field among the columns of a row or a change: its
// database name, or that name in lower case, as the database keeps a name
// written without quotes.
QString columnOf(const FieldInfo &field, const QVariantMap &columns);

// The changes of a history row in the order of the table's fields (columns
// the metadata does not know after them, by name; the key column left out).
QList<Change> changes(const QList<FieldInfo> &fields, const QVariantMap &columns);
// "Наименование: Чай → Чай чёрный; Цена: 10 → 12" ("—" for an empty value).
QString changesText(const QList<Change> &changes);
// The text the history list shows in its column "Измененные данные": the
// changes of the row with the titles of the table of alias tableAlias.
QString changesText(const QString &tableAlias, const QVariant &changedData);

// The record after the change number `at` of its history (rows oldest
// first, each its changed columns), from the record as it is now (empty
// when it is gone): the changes after it undone; at a deletion, the record
// as it was deleted.
QVariantMap recordAsItWas(const QVariantMap &now, const QList<QVariantMap> &history, int at);

// The fields of the table of the alias (cached), and the text of a stored
// column value of one of them as the lists show it.
// A table's fields by their view order, then by their record code.
QList<FieldInfo> inViewOrder(QList<FieldInfo> fields);
QList<FieldInfo> tableFields(const QString &tableAlias);
QString valueText(const FieldInfo &field, const QVariant &value);

// One version of a record, read from the database for a history row.
struct Version
{
    QString error;        // why it could not be read; empty when it was
    QString tableAlias;
    QString tableCaption;
    QString operation;    // "INSERT", "UPDATE", "DELETE"
    QDateTime time;
    QString user;
    QList<QPair<QString, QString>> fields; // title → value, the table's order
    QList<Change> changes;
};
Version readVersion(DBSerial historyRowId);

// The window "Версия записи" of the history row (modal, read-only).
void showVersion(QWidget *parent, DBSerial historyRowId);

} // namespace changehistory
