// The table's exports: the displayed columns handed to the data source for
// an XLSX workbook, and the records of the register (or classifier) that
// the current row names written as a ";"-separated CSV file.
#include "table/basetable.h"
#include "table/basetablemodel.h"

#include "datasource/basedatasource.h"
#include "excel/excelbase.h"

#include "datahelper.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "systemutils.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardItem>

namespace {

// Builds the name suggested in the file dialog, in the directory last used. In the time pattern MM
// is the month and mm the minute, so two exports of one table within the same minute are offered
// the same name.
QString defaultFileName(const QString &stem, const QString &extension)
{
    // All four values go into a single arg() call, which replaces the markers in one pass. With
    // chained calls, a "%3" inside the directory or the stem would be taken for a marker.
    return QStringLiteral("%1/%2_%3.%4")
        .arg(systemUtils->getLastDir(), stem,
             QDateTime::currentDateTime().toString(QStringLiteral("dd_MM_yyyy_hh_mm")), extension);
}

// The content data unit of a table named by its alias: a register first,
// then a dictionary (the platform keeps its classifiers as dictionaries).
ObjectDataUnit *contentUnitOf(const QString &alias)
{
    // An empty alias gives null, which onExportToCSV() reports as a register not found.
    if (alias.isEmpty() || !objectHelper || !objectDataHelper)
        return nullptr;
    const struct
    {
        const char *purpose;
        const char *parent;
    } kinds[] = {{"register_table", "register_tables"}, {"dict_table", "dict_tables"}};
    // The order of the array is the order of the search, so an alias that exists as both kinds
    // gives the register.
    for (const auto &kind : kinds) {
        const ObjectHelper::ObjectInfo object =
            objectHelper->getObjectByAlias(alias, ObjectHelper::ObjectInfo(QString::fromLatin1(kind.purpose)),
                                           ObjectHelper::ObjectInfo(QString::fromLatin1(kind.parent)));
        // An id of 0 means that no object of this kind has the alias.
        if (object.objectId == 0)
            continue;
        ObjectDataUnit *unit =
            objectDataHelper->getContentDataUnit(object, ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
        // Only a unit with a data unit behind it is returned, so callers use getDataUnit() without
        // checking it. A register that lacks one does not end the search; the dictionary is still
        // tried.
        if (unit && unit->getDataUnit())
            return unit;
    }
    return nullptr;
}

} // namespace

// Returns true only when the file has been written. A cancelled dialog, rows that could not be
// committed, an unsaved parent or no current row all give false without a message from this
// method.
bool BaseTable::onExportToCSV()
{
    if (!tableModel || !tableView || !systemUtils)
        return false;
    // An edit open in place is committed first, and a failed commit stops the export before a file
    // name is asked for.
    if (inDirectEditing && !commitAllRows(true, true, true))
        return false;
    if (!parentSaved() || !tableView->currentIndex().isValid())
        return false;
    const QString fileName =
        systemUtils->getFileName(QString::fromUtf8("Выберите путь к файлу"), defaultFileName(QStringLiteral("table"),
                                                                                             QStringLiteral("csv")),
                                 QString::fromUtf8("Файл CSV (*.csv);;Все файлы (*.*)"), false, false);
    if (fileName.isEmpty())
        return false;
    systemUtils->setLastFileName(fileName);
    const int row = tableView->currentIndex().row();
    // The id of the current row has a second use further down, where it picks the catalogue record
    // and then the positions that belong to it.
    const DBSerial recordId = tableModel->rowId(row);
    BaseDataSource *source = tableModel->dataSource();
    // The alias comes from the source's row, which unitRow() finds for the row of the view.
    // Without a source it stays empty and ends in the message about a missing register.
    const QString alias =
        source ? source->getItemValue(tableModel->unitRow(row), QString::fromUtf8("ПсевдонимПредставления")).toString().trimmed()
               : QString();
    ObjectDataUnit *unit = contentUnitOf(alias);
    if (!unit) {
        // Nothing to write: no file rather than an empty one that looks
        // like an export.
        systemUtils->showErrorMessage(QString::fromUtf8("Выгрузка в CSV не выполнена."),
                                      QString::fromUtf8("Не найден регистр \"%1\".").arg(alias), QString(), QString(),
                                      0, 3);
        ZV_LOG(Log::ErrorMessages) << "BaseTable::CSV export: no register" << alias;
        return false;
    }
    // Loads the unit if it has not been read yet; the classifier case below reads it again with a
    // condition.
    if (!unit->isRefreshed())
        unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    // A classifier of the catalogue exports its own positions only.
    if (ObjectDataUnit *catalogue = contentUnitOf(QString::fromUtf8("КаталогКлассификаторов"))) {
        if (!catalogue->isRefreshed())
            catalogue->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
        const DataHelper::DataUnit *described = catalogue->getDataUnit();
        // The two-argument arg() fills %1 and %2 and leaves %3 for the id. With table alias T, id
        // field F and record 42 the condition reads T.F='42', which narrows the catalogue to the
        // current record.
        catalogue->refresh(QStringList{QStringLiteral("%1.%2='%3'")
                                           .arg(described->tableMetaAlias, described->tableIdMetaAlias)
                                           .arg(recordId)},
                           QStringList(), QStringList(), QStringList(), true);
        // The row count is checked first because the field is read from row 0. If the catalogue
        // has no such record, or its record names another data table, the unit keeps the rows it
        // was loaded with.
        if (catalogue->getDataItemsCount() > 0
            && catalogue->getObjectFieldValue(QString::fromUtf8("ПсевдонимТаблицыДанных"), 0).toString()
                   == QString::fromUtf8("ПозицииКлассификаторов")) {
            // The same id now selects by the field that refers to the classifier, so just the
            // positions of the current record are left to write.
            unit->refresh(QStringList{QStringLiteral("%1.%2='%3'")
                                          .arg(unit->getDataUnit()->tableMetaAlias, QString::fromUtf8("Классификатор"))
                                          .arg(recordId)},
                          QStringList(), QStringList(), QStringList(), true);
        }
    }
    const QFileInfo target(fileName);
    // Creates the missing directories of a path typed by hand. The result is not looked at here,
    // as a directory that cannot be made shows up in the write below.
    QDir().mkpath(target.absolutePath());
    // A refused write leaves no cut file under the chosen name (the export
    // writes beside it) and tells the system's reason.
    QString error;
    const bool written = ExcelBase::exportToCsv(unit, fileName, QList<QStandardItem *>(), QList<uint>(), &error);
    if (!written) {
        // The reason given by the export goes first; the general text with the file name is used
        // only when error came back empty.
        systemUtils->showErrorMessage(QString::fromUtf8("Выгрузка в CSV не выполнена."),
                                      error.isEmpty() ? QString::fromUtf8("Не удалось записать файл \"%1\".").arg(fileName)
                                                      : error,
                                      QString(), QString(), 0, 3);
    }
    ZV_LOG(Log::ObjectsData) << "BaseTable::CSV export" << alias << fileName << written;
    return written;
}

// Writes nothing itself: it gathers the fields and a header item for each, and hands them over
// with the exportToExcel signal.
void BaseTable::onExportToExcel()
{
    if (!fieldsHelper || !systemUtils)
        return;
    if (inDirectEditing && !commitAllRows(true, true, true))
        return;
    if (!parentSaved())
        return;
    // Without a data helper the stem is empty, and the suggested file name begins with the
    // underscore before the time.
    const QString stem =
        dataHelper ? dataHelper->findDataUnit(fieldsHelper->getPurpose()).titleForOneCaption : QString();
    const QString fileName = systemUtils->getFileName(
        QString::fromUtf8("Выберите путь к файлу"), defaultFileName(stem, QStringLiteral("xlsx")),
        QString::fromUtf8("Лист Excel (*.xlsx);;Все файлы (*.*)"), false, false);
    if (fileName.isEmpty())
        return;
    systemUtils->setLastFileName(fileName);
    QList<FieldInfo> fields;
    QList<QStandardItem *> headerItems;
    // The fields the table reads for its columns (the displayed fields, in
    // the user's order), also one whose column its field hides.
    for (int n = 0; n < fieldsHelper->fieldsForSelectCount(); ++n) {
        const FieldInfo field = fieldsHelper->getField(n);
        // Entries without an alias are left out of both lists, so that no header is made for a
        // field that is not exported.
        if (field.fieldMetaAlias.isEmpty())
            continue;
        fields.append(field);
        // The caption is property "cc" if it is filled, otherwise the field's comment. The tooltip
        // tries property "d", then the description, then the comment.
        QString caption = field.properties.value(QStringLiteral("cc")).toString();
        if (caption.isEmpty())
            caption = field.comment;
        QString toolTip = field.properties.value(QStringLiteral("d")).toString();
        if (toolTip.isEmpty())
            toolTip = field.description.isEmpty() ? field.comment : field.description;
        fieldsHelper->makeFieldsHeaderItem(caption, toolTip, field.fieldMetaAlias, QString(), field.fieldGroupMetaAlias,
                                           field.viewOrder, false, -1, false, false, headerItems);
    }
    ZV_LOG(Log::ObjectsData) << "BaseTable::Export to Excel" << fileName << fields.size() << "columns";
    emit exportToExcel(fileName, fields, headerItems, fieldsHelper->isShowColumnNumbers());
    // The items belong to this method and are deleted as soon as emit returns. A receiver must
    // finish with them inside its slot: one that kept the pointers, or was joined by a queued
    // connection, would be left with deleted items.
    qDeleteAll(headerItems);
}
