// The change history as its reader sees it: the changes of a history row
// with the fields' titles, and the window of a record's version.
#include "controller/changehistory.h"

#include "datasource/basedatasource.h"
#include "table/basetablemodel.h"

#include "dbutils.h"
#include "sqlidentifier.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "querybindvalue.h"
#include "systemutils.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHash>
#include <QHeaderView>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace changehistory {

namespace {

// The key says which record a row is, not what changed in it, so changes() and readVersion() both
// leave this column out of what they show.
const char keyColumn[] = "id";

// Zero and false are not empty: valueText() goes on to format them, and only invalid, null and
// empty string values turn into an empty text.
bool isEmpty(const QVariant &value)
{
    return !value.isValid() || value.isNull() || (value.type() == QVariant::String && value.toString().isEmpty());
}

// Only puts the quotes around the names and escapes nothing in them, so both names have to pass
// isPlainIdentifier() before they get here.
QString quoted(const QString &schema, const QString &table)
{
    return QStringLiteral("\"%1\".\"%2\"").arg(schema, table);
}

// The comparison is case-sensitive, and an operation other than these three is shown as it is
// stored.
QString operationText(const QString &operation)
{
    if (operation == QLatin1String("INSERT"))
        return QStringLiteral("Добавление");
    if (operation == QLatin1String("UPDATE"))
        return QStringLiteral("Изменение");
    if (operation == QLatin1String("DELETE"))
        return QStringLiteral("Удаление");
    return operation;
}

// Text that does not parse, or whose top level is not an object, gives an empty map, so callers
// test for emptiness and get no separate error.
QVariantMap jsonMap(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).toVariant().toMap();
}

// Without objectHelper the result is a default ObjectInfo; callers check objectId against 0 before
// they read more about the table.
ObjectHelper::ObjectInfo tableInfoOf(const QString &alias)
{
    return objectHelper ? objectHelper->getObjectByAlias(alias, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                                         ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")))
                        : ObjectHelper::ObjectInfo();
}

} // namespace

// Resolves the source object to the table behind it and compares that with the history table, so a
// data unit built on the history table counts as well as the table itself.
bool isHistory(const ObjectHelper::ObjectInfo &sourceObject)
{
    if (!objectHelper || sourceObject.objectId == 0)
        return false;
    const ObjectHelper::ObjectInfo history = objectHelper->getHistoryTableObjectInfo();
    const ObjectHelper::ObjectInfo table = objectHelper->getObjectInfoOfUserDataUnitObjectInfo(sourceObject);
    // The id is tested against 0 first, because a history table that was not found could otherwise
    // match a source whose table was not found either.
    return history.objectId != 0 && table.objectId == history.objectId && table.objectPurpose == history.objectPurpose;
}

// A field belongs to the history when either its own table or the table of its data unit is the
// history table.
bool isHistoryField(const FieldInfo &field)
{
    if (!objectHelper)
        return false;
    const QString history = objectHelper->getHistoryTableAlias();
    // An empty alias must not be compared: a field that has no table alias would equal it and pass
    // for a history field.
    return !history.isEmpty()
           && (field.tableMetaAlias == history || field.dataUnitTableMetaAlias(false) == history);
}

// The list counts as a history only if it carries the changed data field itself; other fields of
// the history table, such as the time or the user, are not enough.
bool isHistory(const QList<FieldInfo> &fields)
{
    for (const FieldInfo &field : fields)
        if (field.fieldMetaAlias == QStringLiteral("ИзмененныеДанные") && isHistoryField(field))
            return true;
    return false;
}

// Takes the data as JSON text or as a map already parsed. For example, {"public.item": {"qty":
// {"o": 1, "n": 2}}} gives {"qty": {"o": 1, "n": 2}}, where "o" holds the old value and "n" the
// new one.
QVariantMap changedColumns(const QVariant &changedData)
{
    QVariantMap data = changedData.type() == QVariant::String || changedData.type() == QVariant::ByteArray
                           ? jsonMap(changedData.toString())
                           : changedData.toMap();
    // One table per row: "<schema>.<table>" → its columns.
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        // A value that is not an object turns into an empty map here and is passed over, so the
        // result is the first entry that has columns.
        const QVariantMap columns = it.value().toMap();
        if (!columns.isEmpty())
            return columns;
    }
    return QVariantMap();
}

// The cases are tried in order: empty, flag, link, then plain display. The empty test has to come
// first, or a missing flag would read as "Нет" instead of staying blank.
QString valueText(const FieldInfo &field, const QVariant &value)
{
    if (isEmpty(value))
        return QString();
    // A flag reads as its field shows it: a false one is "Нет", not the
    // empty value's "—" (the list's check mark has no text for it).
    if (field.fieldType.editType == QLatin1String("bool")) {
        const QString text = value.toString().toLower();
        return value.toBool() || text == QLatin1String("true") || text == QLatin1String("t") ? QStringLiteral("Да")
                                                                                            : QStringLiteral("Нет");
    }
    // A link shows the view of the record it names (as it reads now, through
    // the reader's rights); the code it holds when that record is gone or
    // out of the reader's reach.
    if (FieldInfo::isLinkedType(field.fieldType.editType) && !field.fieldType.typeAlias.isEmpty() && objectDataHelper
        && value.toULongLong() != 0) {
        // The lookup gets a copy of the field whose current value is the code from the history,
        // since the field passed in describes the column and holds no value of this change.
        FieldInfo link = field;
        link.currentValue = QVariant::fromValue<quint64>(value.toULongLong());
        const QString view = objectDataHelper->getLinkFieldView(link);
        if (!view.isEmpty())
            return BaseTableModel::displayText(field, link.currentValue, view);
    }
    // Plain fields end here, and so do links whose code is zero or not a number, whose type alias
    // is unknown, or whose view came back empty.
    return BaseTableModel::displayText(field, value, QString());
}


// Finds the key under which the columns hold a field; the exact name wins over the lower case one.
// When neither is there, the field's own name comes back, so a caller that must know whether the
// column exists still has to test contains().
QString columnOf(const FieldInfo &field, const QVariantMap &columns)
{
    // The database keeps a name written without quotes in lower case
    // ("serialNumber" is the column "serialnumber").
    if (field.fieldName.isEmpty() || columns.contains(field.fieldName))
        return field.fieldName;
    const QString folded = field.fieldName.toLower();
    return columns.contains(folded) ? folded : field.fieldName;
}

// Builds one Change per changed column: first the columns that belong to a field, in the order of
// the fields, then the remaining ones in the order of their names. The order of the fields passed
// in is therefore the order the reader sees.
QList<Change> changes(const QList<FieldInfo> &fields, const QVariantMap &columns)
{
    QList<Change> result;
    QVariantMap rest = columns;
    rest.remove(QLatin1String(keyColumn));
    for (const FieldInfo &field : fields) {
        const QString column = columnOf(field, rest);
        if (column.isEmpty() || !rest.contains(column))
            continue;
        // Taking the column out of the rest keeps it from being listed again by the loop below or
        // by a second field on the same column.
        const QVariantMap change = rest.take(column).toMap();
        const QString title = !field.comment.isEmpty()       ? field.comment
                              : !field.description.isEmpty() ? field.description
                                                             : field.fieldMetaAlias;
        result.append({column, title, valueText(field, change.value(QStringLiteral("o"))),
                       valueText(field, change.value(QStringLiteral("n")))});
    }
    // Columns that no field claims are still shown, so a change is not lost when the fields could
    // not be read. The column name serves as title, and the values are formatted without a field's
    // type, so a link shows its code.
    for (auto it = rest.cbegin(); it != rest.cend(); ++it) {
        const QVariantMap change = it.value().toMap();
        result.append({it.key(), it.key(), valueText(FieldInfo(), change.value(QStringLiteral("o"))),
                       valueText(FieldInfo(), change.value(QStringLiteral("n")))});
    }
    return result;
}

// Joins the changes into one line for a list cell, for example "Количество: 1 → 2; Примечание: — →
// новое".
QString changesText(const QList<Change> &list)
{
    QStringList parts;
    const auto shown = [](const QString &text) {
        // An empty side shows as a dash, and a text of several lines is cut to its first so that
        // the summary stays on one line.
        return text.isEmpty() ? QStringLiteral("—") : text.section(QLatin1Char('\n'), 0, 0);
    };
    for (const Change &change : list)
        parts << QStringLiteral("%1: %2 → %3").arg(change.title, shown(change.oldText), shown(change.newText));
    return parts.join(QStringLiteral("; "));
}

// Works on its own copy of the list, so the caller's order is left alone.
QList<FieldInfo> inViewOrder(QList<FieldInfo> fields)
{
    // The metabase hands a table's fields in no set order (the query plan
    // decides it), so the history shows them by their view order, then in
    // the order they were made.
    std::stable_sort(fields.begin(), fields.end(), [](const FieldInfo &a, const FieldInfo &b) {
        if (a.viewOrder != b.viewOrder)
            return a.viewOrder < b.viewOrder;
        // Ids decide between equal view orders: fields with view order and id 2/5, 1/9, 1/7 come
        // out as 1/7, 1/9, 2/5. A field without an id counts as 0 and goes before the others of
        // its view order.
        return a.properties.value(QStringLiteral("id")).toULongLong()
               < b.properties.value(QStringLiteral("id")).toULongLong();
    });
    return fields;
}

// Gives the fields of a table in view order, with the links completed so that valueText() can look
// up their views. The result is remembered by alias, which matters because changesText() asks for
// it once for each history row it formats.
QList<FieldInfo> tableFields(const QString &tableAlias)
{
    static QHash<QString, QList<FieldInfo>> known;
    const auto found = known.constFind(tableAlias);
    if (found != known.constEnd())
        return found.value();
    QList<FieldInfo> fields;
    const ObjectHelper::ObjectInfo table = tableInfoOf(tableAlias);
    // What a failed read gave (no fields, or fields without the links'
    // tables) serves this history only: kept, the table's changes showed
    // column names and codes for the rest of the process.
    bool read = true;
    if (objectHelper && table.objectId != 0) {
        // The counter is noted before the two reads and compared after them, because an empty or
        // partial list does not itself tell whether a read failed.
        const quint64 failures = objectHelper->metabaseReadFailures;
        fields = objectHelper->getTableFields(table, QVariantMap());
        // The plain list names each field's base type only; a link finds the
        // record it names by the type alias (and its view formula) of the
        // table's description.
        const FieldInfo description = objectHelper->getObject(QString(), table, ObjectHelper::ObjectInfo(), true);
        // An empty description beside a list that has fields also counts as a failed read: the
        // links would lack their type aliases, and valueText() would show bare codes.
        read = objectHelper->metabaseReadFailures == failures && !(description.isEmpty() && !fields.isEmpty());
        for (FieldInfo &field : fields) {
            if (!FieldInfo::isLinkedType(field.fieldType.editType))
                continue;
            // The two lists are matched by meta alias, not by position. From the described field
            // only the type alias and, where present, the view formula are taken over; the rest
            // stays as the plain list gave it.
            for (const FieldInfo &described : description.childFields) {
                if (described.fieldMetaAlias != field.fieldMetaAlias)
                    continue;
                field.fieldType.typeAlias = described.fieldType.typeAlias;
                field.currentType = described.fieldType.typeAlias;
                if (described.properties.contains(QStringLiteral("lvf")))
                    field.properties.insert(QStringLiteral("lvf"), described.properties.value(QStringLiteral("lvf")));
                break;
            }
        }
    }
    fields = inViewOrder(fields);
    // After a failed read the fields are returned but not stored, so the next call for this alias
    // reads them again.
    if (read)
        known.insert(tableAlias, fields);
    return fields;
}

// Data in which no changed columns are found is returned as its raw text, so the reader still sees
// what the row holds.
QString changesText(const QString &tableAlias, const QVariant &changedData)
{
    const QVariantMap columns = changedColumns(changedData);
    if (columns.isEmpty())
        return changedData.toString();
    return changesText(changes(tableFields(tableAlias), columns));
}

// Rebuilds the record as the change at this index left it, starting from its present columns. The
// history must be ordered oldest first. With qty now 5 and the changes 1 → 2 and 2 → 5, index 0
// undoes the second change and gives 2. Columns that no change names keep their present value.
QVariantMap recordAsItWas(const QVariantMap &now, const QList<QVariantMap> &history, int at)
{
    QVariantMap record = now;
    // An index outside the list, such as the -1 that readVersion() passes for a row it did not
    // find, gives the record as it is now.
    if (at < 0 || at >= history.size())
        return record;
    // The later changes undone, newest first.
    for (int i = history.size() - 1; i > at; --i) {
        // Each step overwrites the value left by a newer one, so the direction matters. If later
        // changes took a column 2 → 3 → 4, going back gives 3 and then 2; going forward would end
        // at 3.
        const QVariantMap &columns = history.at(i);
        for (auto it = columns.cbegin(); it != columns.cend(); ++it)
            record.insert(it.key(), it.value().toMap().value(QStringLiteral("o")));
    }
    // The change itself made the columns what its new values say; a
    // deletion left nothing, so the record shows as it was deleted.
    const QVariantMap &own = history.at(at);
    bool deletion = !own.isEmpty();
    for (auto it = own.cbegin(); it != own.cend(); ++it) {
        const QVariantMap change = it.value().toMap();
        if (!change.value(QStringLiteral("n")).isNull())
            deletion = false;
    }
    for (auto it = own.cbegin(); it != own.cend(); ++it)
        record.insert(it.key(), it.value().toMap().value(deletion ? QStringLiteral("o") : QStringLiteral("n")));
    return record;
}

// Reads the history row, then all changes of the same record, then the record as it is now, and
// combines them through recordAsItWas(). Failure shows only in the error text, and some members
// may already be filled by then, so callers have to check the error first.
Version readVersion(DBSerial historyRowId)
{
    Version version;
    if (!dbUtils || !objectHelper) {
        // The error texts start in lower case and have no full stop because showVersion() puts
        // them inside its own sentence.
        version.error = QStringLiteral("нет соединения с базой данных");
        return version;
    }
    const FieldInfo history =
        objectHelper->getObject(QString(), objectHelper->getHistoryTableObjectInfo(), ObjectHelper::ObjectInfo(), true);
    // Table names cannot be bound as values and go into the query text itself, so they are checked
    // before quoted() wraps them.
    if (!zvdb::isPlainIdentifier(history.tableSchema) || !zvdb::isPlainIdentifier(history.tableName)) {
        version.error = QStringLiteral("не найдена таблица истории изменений");
        return version;
    }
    const QString historyTable = quoted(history.tableSchema, history.tableName);
    QList<QVariantList> rows;
    // The row is read by position below, so it must have all seven columns in the order of this
    // SELECT. The cast to text lets jsonMap() parse the changed data.
    if (!dbUtils->execQueryWithValuesRows(
            QStringLiteral("SELECT alias, uuid, id_record, operation, action_time, user_name, changed_data::text "
                           "FROM %1 WHERE id = :id")
                .arg(historyTable),
            {QueryBindValue(QStringLiteral("id"), QVariant::fromValue<quint64>(historyRowId))}, rows, false)
        || rows.isEmpty() || rows.first().size() < 7) {
        version.error = QStringLiteral("строка истории изменений не найдена");
        return version;
    }
    // A copy is needed here: rows is cleared and reused by the queries below, while this row is
    // read until the end of the method.
    const QVariantList own = rows.first();
    version.tableAlias = own.at(0).toString();
    const QString uuid = own.at(1).toString();
    const QVariant recordId = own.at(2);
    version.operation = own.at(3).toString();
    version.time = own.at(4).toDateTime();
    version.user = own.at(5).toString();
    const QVariantMap ownData = jsonMap(own.at(6).toString());
    // The first key names the table as "<schema>.<table>"; it is compared with the metadata before
    // the record itself is read.
    const QString ownTable = ownData.isEmpty() ? QString() : ownData.firstKey();

    // Every change of the same record, oldest first (the uuid names the
    // record; a row without one by its code).
    rows.clear();
    // The record code is tied to the alias in the query below, since different tables may use the
    // same code.
    const QString sameRecord = uuid.isEmpty() ? QStringLiteral("uuid IS NULL AND id_record = :record")
                                              : QStringLiteral("uuid = :uuid");
    // The values bound have to follow the condition chosen above: the alias in both cases, then
    // either the code or the uuid.
    QueryBindValueList binds{QueryBindValue(QStringLiteral("alias"), version.tableAlias)};
    if (uuid.isEmpty())
        binds << QueryBindValue(QStringLiteral("record"), recordId);
    else
        binds << QueryBindValue(QStringLiteral("uuid"), uuid);
    // The id settles the order of changes made at the same time, so recordAsItWas() can rely on a
    // fixed sequence from oldest to newest.
    if (!dbUtils->execQueryWithValuesRows(
            QStringLiteral("SELECT id, changed_data::text FROM %1 WHERE alias = :alias AND %2 "
                           "ORDER BY action_time, id")
                .arg(historyTable, sameRecord),
            binds, rows, false)) {
        version.error = QStringLiteral("не удалось прочитать историю изменений записи");
        return version;
    }
    QList<QVariantMap> changesOfRecord;
    int at = -1;
    for (const QVariantList &row : qAsConst(rows)) {
        if (row.size() < 2)
            continue;
        // The index is the position in changesOfRecord, taken just before the append. The row
        // number would not do, because short rows are skipped and would shift it.
        if (row.at(0).toULongLong() == historyRowId)
            at = changesOfRecord.size();
        changesOfRecord << changedColumns(row.at(1).toString());
    }

    // The record as it is now, from the table the history row names when
    // the metadata says it is the table of the alias.
    const ObjectHelper::ObjectInfo tableInfo = tableInfoOf(version.tableAlias);
    const FieldInfo table = tableInfo.objectId != 0
                                ? objectHelper->getObject(QString(), tableInfo, ObjectHelper::ObjectInfo(), true)
                                : FieldInfo();
    version.tableCaption = table.comment.isEmpty() ? version.tableAlias : table.comment;
    // A table of the metadata without its schema is where the history row
    // says, when the names agree.
    const QString schema = !table.tableSchema.isEmpty() ? table.tableSchema : ownTable.section(QLatin1Char('.'), 0, 0);
    QVariantMap now;
    // The history row and the metadata have to name the same table. With "public.item" in the row
    // and a table "item" without a schema, "public"."item" is read; if the metadata says "goods",
    // nothing is read and the version is built from the history alone.
    if (zvdb::isPlainIdentifier(schema) && zvdb::isPlainIdentifier(table.tableName)
        && ownTable == schema + QLatin1Char('.') + table.tableName && !recordId.isNull()) {
        rows.clear();
        // A record deleted since gives no row, so the present state stays empty and the values
        // come from the changes. The keys are the column names as the database keeps them, like
        // those in the changed data.
        if (dbUtils->execQueryWithValuesRows(
                QStringLiteral("SELECT to_jsonb(t)::text FROM %1 t WHERE t.id = :record")
                    .arg(quoted(schema, table.tableName)),
                {QueryBindValue(QStringLiteral("record"), recordId)}, rows, false)
            && !rows.isEmpty() && !rows.first().isEmpty())
            now = jsonMap(rows.first().first().toString());
    }
    const QVariantMap record = recordAsItWas(now, changesOfRecord, at);

    const QList<FieldInfo> fields = tableFields(version.tableAlias);
    for (const FieldInfo &field : fields) {
        // Fields without a column have no value to look up, and the key and the uuid only identify
        // the record.
        if (field.fieldName.isEmpty() || field.fieldName == QLatin1String(keyColumn)
            || field.fieldName == QLatin1String("uuid"))
            continue;
        const QString title = !field.comment.isEmpty()       ? field.comment
                              : !field.description.isEmpty() ? field.description
                                                             : field.fieldMetaAlias;
        // A column that neither the record nor its changes hold still gets its line, with an empty
        // value.
        version.fields.append({title, valueText(field, record.value(columnOf(field, record)))});
    }
    // If the row was not among the changes read for the record, its own data is parsed instead, so
    // the list of changes does not depend on finding it there.
    version.changes = changes(fields, at >= 0 ? changesOfRecord.at(at) : changedColumns(own.at(6).toString()));
    return version;
}

namespace {

// Makes a read-only table of texts whose first list gives the column count. The parent owns the
// table and the table owns its items; a row shorter than the headers is filled up with empty
// cells.
QTableWidget *textTable(QWidget *parent, const char *name, const QStringList &headers,
                        const QList<QStringList> &rows)
{
    auto *table = new QTableWidget(rows.size(), headers.size(), parent);
    table->setObjectName(QString::fromUtf8(name));
    table->setAccessibleName(QString::fromUtf8(name));
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < headers.size(); ++c)
            table->setItem(r, c, new QTableWidgetItem(rows.at(r).value(c)));
    // The widths are taken from the contents, so this has to come after the cells are filled.
    table->resizeColumnsToContents();
    return table;
}

} // namespace

// Reads the whole version before any window is made, so a failure ends in a message and not in a
// half-filled dialog. Otherwise it blocks until the dialog is closed.
void showVersion(QWidget *parent, DBSerial historyRowId)
{
    const Version version = readVersion(historyRowId);
    // Logged before the error is tested, so that failed attempts leave a trace too, even when
    // systemUtils is not there to show the message.
    ZV_LOG(Log::ObjectsData) << "ChangeHistory::Version of" << historyRowId << version.tableAlias << version.operation
                             << version.error;
    if (!version.error.isEmpty()) {
        if (systemUtils)
            systemUtils->showErrorMessage(QStringLiteral("Не удалось открыть версию записи: %1.").arg(version.error));
        return;
    }
    // The dialog lives on the stack and owns the widgets created below, so they go with it when
    // the method returns.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ОкноВерсииЗаписи"));
    dialog.setWindowTitle(QStringLiteral("Версия записи: %1").arg(version.tableCaption));
    dialog.resize(720, 560);
    auto *layout = new QVBoxLayout(&dialog);
    auto *about = new QLabel(QStringLiteral("%1, %2, %3")
                                 .arg(operationText(version.operation),
                                      version.time.toLocalTime().toString(QLatin1String("dd.MM.yyyy hh:mm:ss")),
                                      version.user),
                             &dialog);
    about->setObjectName(QStringLiteral("ОписаниеИзменения"));
    about->setAccessibleName(QStringLiteral("ОписаниеИзменения"));
    layout->addWidget(about);
    layout->addWidget(new QLabel(QStringLiteral("Запись после изменения (только просмотр):"), &dialog));
    QList<QStringList> fieldRows;
    for (const auto &field : version.fields)
        fieldRows << QStringList{field.first, field.second};
    // The stretch factors share the spare height 3 to 2 between the fields above and the changes
    // below.
    layout->addWidget(textTable(&dialog, "ТаблицаВерсииЗаписи", {QStringLiteral("Поле"), QStringLiteral("Значение")},
                                fieldRows),
                      3);
    layout->addWidget(new QLabel(QStringLiteral("Изменения:"), &dialog));
    // Here the old and new texts are shown in full and an empty one stays blank, unlike the dash
    // and the first line in changesText().
    QList<QStringList> changeRows;
    for (const Change &change : version.changes)
        changeRows << QStringList{change.title, change.oldText, change.newText};
    layout->addWidget(textTable(&dialog, "ТаблицаИзменений",
                                {QStringLiteral("Поле"), QStringLiteral("Было"), QStringLiteral("Стало")}, changeRows),
                      2);
    auto *buttons = new QDialogButtonBox(&dialog);
    // The reject role makes the button box emit rejected(), which the connection below turns into
    // the end of exec().
    QPushButton *close = buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("Закрыть"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.exec();
}

} // namespace changehistory
