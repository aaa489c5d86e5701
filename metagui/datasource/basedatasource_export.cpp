// The description of a user data unit as scripts give it (fields one by
// one, or the whole description as JSON), and the rows written into an
// XLSX workbook, flat or as the hierarchy of a hierarchical dictionary.
#include "datasource/basedatasource.h"

#include "excel/excelbase.h"

#include "datahelper.h"
#include "log.h"
#include "objectdatahelper.h"
#include "systemutils.h"
#include "userdataunitproperties.h"

#include <QTextCodec>

namespace {

// Decodes a UTF-8 literal with the codec that systemUtils supplies, or as plain UTF-8 while
// systemUtils is null. Cyrillic field aliases in this file go through here before they are used in
// a condition.
QString codec(const char *utf8)
{
    return systemUtils ? systemUtils->getCodec()->toUnicode(utf8) : QString::fromUtf8(utf8);
}

// Turns signed row numbers into the unsigned ones the exporter takes, keeping their order.
// Negative numbers are dropped, because the cast would turn -1 into 4294967295: {3, -1, 0} becomes
// {3, 0}.
QList<uint> rowNumbers(const QList<int> &rows)
{
    QList<uint> numbers;
    numbers.reserve(rows.size());
    for (int row : rows) {
        if (row >= 0)
            numbers.append(uint(row));
    }
    return numbers;
}

} // namespace

// ---- user data-unit fields ------------------------------------------------------------------------

void BaseDataSource::addUserDataUnitField(FieldInfo userDataUnitField)
{
    // The description is kept in the top data source, so a field added through a dependent source
    // ends up in the same list.
    BaseDataSource *top = topDataSource();
    ZV_LOG(Log::Objects) << "BaseDataSource::Add user data unit field" << userDataUnitField.fieldMetaAlias;
    // Without a description the field is dropped: unlike setUserDataUnitPropertiesJson(), this
    // method does not create one.
    if (top->userDataUnitProperties)
        top->userDataUnitProperties->fields.append(userDataUnitField);
}

void BaseDataSource::addUserDataUnitFieldFromMap(QVariantMap userDataUnitFieldMap)
{
    FieldInfo field;
    field.fromMap(userDataUnitFieldMap);
    addUserDataUnitField(field);
}

// The JSON is parsed to a map and the map to a field, so the three ways of adding share one
// append. With systemUtils null the map is empty, and a field filled from that empty map is still
// passed on.
void BaseDataSource::addUserDataUnitFieldFromJson(QString userDataUnitFieldJson)
{
    addUserDataUnitFieldFromMap(systemUtils ? systemUtils->variantMapFromJson(userDataUnitFieldJson) : QVariantMap());
}

// Only the list of fields is emptied. The description object and its other properties stay, so
// fields can be added again at once.
void BaseDataSource::clearUserDataUnitFields()
{
    BaseDataSource *top = topDataSource();
    ZV_LOG(Log::Objects) << "BaseDataSource::Clear user data unit fields";
    if (top->userDataUnitProperties)
        top->userDataUnitProperties->fields.clear();
}

QString BaseDataSource::getUserDataUnitProperties() const
{
    return getUserDataUnitPropertiesJson();
}

void BaseDataSource::setUserDataUnitPropertiesJson(QVariant userDataUnitPropertiesJsonValue)
{
    BaseDataSource *top = topDataSource();
    const QString text = userDataUnitPropertiesJsonValue.toString();
    // Empty text leaves the present description as it is, so this method cannot be used to remove
    // one. The object is created at the first non-empty text and filled again in place after that.
    if (text.isEmpty())
        return;
    // Owned by the data source (deleted with it).
    if (!top->userDataUnitProperties)
        top->userDataUnitProperties = new UserDataUnitProperties();
    top->userDataUnitProperties->fromMap(systemUtils ? systemUtils->variantMapFromJson(text) : QVariantMap());
}

void BaseDataSource::setUserDataUnitProperties(QVariant userDataUnitPropertiesJsonValue)
{
    setUserDataUnitPropertiesJson(userDataUnitPropertiesJsonValue);
}

// ---- export ---------------------------------------------------------------------------------------

bool BaseDataSource::exportToExcel(QString fileName, QList<FieldInfo> fieldInfos,
                                   QList<QStandardItem *> fieldsHeaderItems)
{
    return exportToExcel(fileName, fieldInfos, fieldsHeaderItems, false);
}

// Runs on the top data source, which owns the rows: refreshes them, writes the workbook and
// reports the result through exported(). Without a data unit it returns false before anything is
// read or written.
bool BaseDataSource::exportToExcel(QString fileName, QList<FieldInfo> fieldInfos,
                                   QList<QStandardItem *> fieldsHeaderItems, bool showColumnNumbers)
{
    BaseDataSource *top = topDataSource();
    if (top != this)
        return top->exportToExcel(fileName, fieldInfos, fieldsHeaderItems, showColumnNumbers);
    if (!objectDataUnit)
        return false;
    // The Prefilled type is taken off before the refresh and is not put back after the export. Any
    // other type is left alone.
    if (objectDataUnit->getPrefilledType() == ObjectDataUnit::Prefilled)
        objectDataUnit->setPrefilledType(ObjectDataUnit::NotPrefilled);
    refresh(false);
    QPointer<ObjectDataUnit> rows = objectDataUnit;
    // In the items buffer the view shows the rows of visibleRows; without it
    // every row of the unit.
    const QList<uint> shown = useItemsBuffer ? rowNumbers(visibleRows) : QList<uint>();
    // The false after the row list asks for flat rows; exportTreeToExcel() passes true in the same
    // place.
    const bool written = ExcelBase::exportToExcel(rows, fileName, fieldInfos, fieldsHeaderItems, shown, false,
                                                  showColumnNumbers);
    ZV_LOG(Log::ObjectsData) << "BaseDataSource::Export to Excel" << fileName << written;
    // Sent after a failed write as well, with written set to false. The early returns above send
    // nothing, so a caller must also look at the return value.
    emit exported(fileName, written);
    return written;
}

bool BaseDataSource::exportTreeToExcel(QString fileName, QList<FieldInfo> fieldInfos,
                                       QList<QStandardItem *> fieldsHeaderItems)
{
    return exportTreeToExcel(fileName, fieldInfos, fieldsHeaderItems, false);
}

// Works like the flat export, but writes from a separate tree unit that holds the root records,
// and tells the exporter to write a hierarchy. It needs objectDataHelper as well as the data unit,
// since the helper supplies that tree unit.
bool BaseDataSource::exportTreeToExcel(QString fileName, QList<FieldInfo> fieldInfos,
                                       QList<QStandardItem *> fieldsHeaderItems, bool showColumnNumbers)
{
    if (mainDataSource)
        return mainDataSource->exportTreeToExcel(fileName, fieldInfos, fieldsHeaderItems, showColumnNumbers);
    if (!objectDataUnit || !objectDataHelper)
        return false;
    if (objectDataUnit->getPrefilledType() == ObjectDataUnit::Prefilled)
        objectDataUnit->setPrefilledType(ObjectDataUnit::NotPrefilled);
    refresh(false);
    // The unit is requested under a name of its own, so the root condition set below applies to it
    // and not to objectDataUnit, whose rows the views show.
    QPointer<ObjectDataUnit> tree = objectDataHelper->getContentDataUnit(
        objectInfo, parentObjectInfo, ObjectHelper::ObjectInfo(QStringLiteral("treeDataUnit")));
    if (!tree || !tree->getDataUnit())
        return false;
    if (!tree->isRefreshed())
        tree->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    // Keeps just the records without a parent, in the sort order of this data source. Records
    // further down are not rows of this unit; the true passed to the exporter below marks the
    // export as a tree.
    tree->refresh(QStringList{QStringLiteral("%1.%2 IS NULL")
                                  .arg(tree->getDataUnit()->tableMetaAlias, codec("ИдентификаторРодительскойЗаписи"))},
                  getAllSortOrders(), QStringList(), QStringList(), true);
    const bool written = ExcelBase::exportToExcel(tree, fileName, fieldInfos, fieldsHeaderItems, QList<uint>(), true,
                                                  showColumnNumbers);
    ZV_LOG(Log::ObjectsData) << "BaseDataSource::Export tree to Excel" << fileName << written;
    emit exported(fileName, written);
    return written;
}
