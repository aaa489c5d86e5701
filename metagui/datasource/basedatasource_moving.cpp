// Moving records of a hierarchical dictionary into another group: to a
// known group through the business logic, by choosing the group in the
// dictionary's selection form, or in the move dialog a form script fills.
#include "datasource/basedatasource.h"
#include "datasource/datasource_p.h"

#include "objectguihelper/objectguihelper.h"
#include "objects/objectbasecreator.h"
#include "objects/objectholdingproperties.h"
#include "objects/objectwidget.h"

#include "datahelper.h"
#include "dbutils.h"
#include "objectbasetemplate.h"
#include "objecthelper.h"
#include "systemutils.h"

#ifdef ZVMETAGUI_HAS_ZVBIZLOGIC
#include "basebusinesslogic.h"
#endif

#include <QTextCodec>

namespace {

QString codec(const char *utf8)
{
    return systemUtils ? systemUtils->getCodec()->toUnicode(utf8) : QString::fromUtf8(utf8);
}

QString parentAlias()
{
    return QStringLiteral("ИдентификаторРодительскойЗаписи");
}

// The ids as a decimal list (numbers only, so the text cannot change the
// condition it goes into).
QString decimalList(const QList<DBSerial> &ids)
{
    QStringList texts;
    for (DBSerial id : ids)
        texts.append(QString::number(id));
    return texts.join(QLatin1Char(','));
}

ObjectPropertyPointer valueProperty(const QString &name, const QVariant &value)
{
    return ObjectPropertyPointer(new ObjectQVariantProperty(name, value));
}

// True when the group is one of the records or lies below one of them: a
// group put into itself or into its own branch would leave the branch with
// no way up to the top. The parents of the group are walked upwards; the
// caller tells the refusal once the move's transaction is over.
bool intoOwnBranch(ObjectDataUnit *queries, const QList<DBSerial> &objectIds, DBSerial groupId)
{
    const DataHelper::DataUnit *unit = queries->getDataUnit();
    QList<DBSerial> seen;
    for (DBSerial group = groupId; group != 0 && !seen.contains(group);) {
        if (objectIds.contains(group))
            return true;
        seen.append(group);
        queries->refresh(
            QStringList{QStringLiteral("%1.%2 = :objectId").arg(unit->tableMetaAlias, unit->tableIdMetaAlias)},
            QueryBindValueList{QueryBindValue(QStringLiteral("objectId"), QVariant::fromValue<quint64>(group))},
            QStringList(), QStringList(), QStringList(), true);
        if (queries->getDataItemsCount() == 0)
            break;
        group = queries->getObjectFieldValue(parentAlias(), 0).toULongLong();
    }
    return false;
}

// The moves of one dictionary run one at a time across sessions: the
// check of the target's branch and the write go in one transaction holding
// a transaction-level advisory lock named after the table. Without it a
// move another session makes meanwhile (its check passed, its write not
// yet committed) and this one each pass their checks and together close a
// loop (1 into 5 while 2 goes into 3 below 1), which takes the whole branch
// out of the tree. A caller's transaction is joined, not ended.
class MoveTransaction
{
public:
    explicit MoveTransaction(const DataHelper::DataUnit *unit)
    {
        // No transaction (one could not be started) is no lock either.
        if (!dbUtils || !dbUtils->isHaveTransaction())
            return;
        locked = dbUtils->execQuery(
            QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(:zvMoveTable))"),
            QueryBindValueList{QueryBindValue(QStringLiteral("zvMoveTable"),
                                              QStringLiteral("zv.move.%1").arg(unit->tableMetaAlias))},
            nullptr, false);
    }

    bool isReady() const { return locked; }
    bool commit() { return transaction.finish(true); }
    // Ends the transaction before the user is told anything: no lock is
    // held while a message waits for its answer.
    void rollback() { transaction.finish(false); }

private:
    zvdatasource::OwnTransaction transaction;
    bool locked = false;
};

void tellIntoOwnBranch()
{
    if (systemUtils)
        systemUtils->showErrorMessage(codec("Записи не перемещены"),
                                      codec("Группу нельзя переместить в саму себя или в группу, подчинённую ей."));
}

} // namespace

// ---- to a known group ----------------------------------------------------------------------------

bool BaseDataSource::writeParentOfLoadedRecord(int row, DBSerial objectId, DBSerial groupId)
{
#ifdef ZVMETAGUI_HAS_ZVBIZLOGIC
    ObjectDataUnit *queries = objectDataUnitForQueries.data();
    // The parent alone is written: the record's other fields, read with
    // the whole list before the first of its records was written, may have
    // been changed and committed by another session since.
    QList<FieldInfo> fields = queries->getObjectFieldsWithValues(row, {parentAlias()});
    for (FieldInfo &field : fields) {
        field.currentValue = groupId != 0 ? QVariant::fromValue<DBSerial>(groupId) : QVariant();
        field.currentView = groupId != 0 ? QString::number(groupId) : QString();
    }
    return BaseBusinessLogic::updateObject(queries, objectId, fields).result == QLatin1String("SUCCESS");
#else
    Q_UNUSED(row)
    Q_UNUSED(objectId)
    Q_UNUSED(groupId)
    return false;
#endif
}

void BaseDataSource::moveToGroup(DBSerial objectId, DBSerial groupId)
{
    if (mainDataSource) {
        mainDataSource->moveToGroup(objectId, groupId);
        return;
    }
    ObjectDataUnit *queries = objectDataUnitForQueries.data();
    if (!queries || !queries->getDataUnit())
        return;
    const DataHelper::DataUnit *unit = queries->getDataUnit();
    {
        MoveTransaction move(unit);
        if (!move.isReady())
            return;
        if (intoOwnBranch(queries, QList<DBSerial>{objectId}, groupId)) {
            move.rollback();
            tellIntoOwnBranch();
            return;
        }
        queries->refresh(
            QStringList{QStringLiteral("%1.%2 = :objectId").arg(unit->tableMetaAlias, unit->tableIdMetaAlias)},
            QueryBindValueList{QueryBindValue(QStringLiteral("objectId"), QVariant::fromValue<quint64>(objectId))},
            QStringList(), QStringList(), QStringList(), true);
        if (queries->getDataItemsCount() > 0 && !writeParentOfLoadedRecord(0, objectId, groupId))
            return;
        if (!move.commit())
            return;
    }
    emit refreshedAllTree(objectId, currentColumn);
}

void BaseDataSource::moveItemsToGroup(QList<DBSerial> objectIds, DBSerial groupId)
{
    if (mainDataSource) {
        mainDataSource->moveItemsToGroup(objectIds, groupId);
        return;
    }
    ObjectDataUnit *queries = objectDataUnitForQueries.data();
    // Nothing to move: no query (an empty IN list is no condition).
    if (!queries || !queries->getDataUnit() || objectIds.isEmpty())
        return;
    const DataHelper::DataUnit *unit = queries->getDataUnit();
    MoveTransaction move(unit);
    if (!move.isReady())
        return;
    if (intoOwnBranch(queries, objectIds, groupId)) {
        move.rollback();
        tellIntoOwnBranch();
        return;
    }
    const QString ids = decimalList(objectIds);
    queries->refresh(QStringList{QStringLiteral("%1.%2 IN (%3)").arg(unit->tableMetaAlias, unit->tableIdMetaAlias, ids)},
                     QueryBindValueList{QueryBindValue(QStringLiteral("objectIds"), ids)}, QStringList(), QStringList(),
                     QStringList(), true);
    // The loaded ids first: each write may refresh the unit.
    QList<DBSerial> loaded;
    for (int row = 0; row < queries->getDataItemsCount(); ++row)
        loaded.append(queries->getObjectDataItem(row, 100).getId());
    for (int row = 0; row < loaded.size(); ++row) {
        if (queries->getDataItemsCount() <= row || queries->getObjectDataItem(row, 100).getId() != loaded.at(row))
            moveToGroup(loaded.at(row), groupId);
        else
            writeParentOfLoadedRecord(row, loaded.at(row), groupId);
    }
    if (!move.commit())
        return;
    emit refreshedAllTree(objectIds.first(), currentColumn);
}

void BaseDataSource::moveToRoot(DBSerial objectId)
{
    moveToGroup(objectId, topDataSource()->rootObjectId);
}

void BaseDataSource::moveItemsToRoot(QList<DBSerial> objectIds)
{
    moveItemsToGroup(objectIds, topDataSource()->rootObjectId);
}

// ---- by choosing the group -----------------------------------------------------------------------

ObjectPropertyList BaseDataSource::getMoveOperationProperties()
{
    return ObjectPropertyList{
        valueProperty(QStringLiteral("unique"), false),
        valueProperty(QStringLiteral("objectId"), QVariant::fromValue<quint64>(currentGroupId)),
        ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("refreshReceiver"), this)),
        valueProperty(QStringLiteral("refreshMethod"), QStringLiteral("1refreshChildData(ObjectPropertyList)")),
        valueProperty(QStringLiteral("modal"), isModal())};
}

void BaseDataSource::openMoveSelection(ObjectPropertyList properties, const QString &exclusion,
                                       const QueryBindValue &bindValue)
{
    ObjectDataUnit *queries = objectDataUnitForQueries.data();
    if (!queries || !queries->getDataUnit() || !objectGuiHelper)
        return;
    QStringList conditions = getAdditionalWhereConditions();
    conditions.append(exclusion.arg(queries->getDataUnit()->tableMetaAlias));
    QueryBindValueList binds = getAdditionalBindValues();
    binds.append(bindValue);
    properties.append(valueProperty(QStringLiteral("additionalWhereConditions"), conditions));
    properties.append(valueProperty(QStringLiteral("additionalBindValues"), QueryBindValue::bindValuesToList(binds)));
    addPrivateProperties(properties);
    objectGuiHelper->executeOperation(getObjectInfo(), getParentObjectInfo(), QStringLiteral("GET"), properties);
}

void BaseDataSource::moveToGroup(DBSerial objectId)
{
    if (mainDataSource) {
        mainDataSource->moveToGroup(objectId);
        return;
    }
    ObjectPropertyList properties = getMoveOperationProperties();
    properties.append(valueProperty(QStringLiteral("movingObjectId"), QVariant::fromValue<quint64>(objectId)));
    openMoveSelection(properties, codec("NOT %1.Код ВИЕРАРХИИ(:movingObjectId)"),
                      QueryBindValue(QStringLiteral("movingObjectId"), QVariant::fromValue<quint64>(objectId)));
}

void BaseDataSource::moveItemsToGroup(QList<DBSerial> objectIds)
{
    if (mainDataSource) {
        mainDataSource->moveItemsToGroup(objectIds);
        return;
    }
    if (objectIds.isEmpty())
        return;
    ObjectPropertyList properties = getMoveOperationProperties();
    QStringList texts;
    for (DBSerial id : objectIds)
        texts.append(QString::number(id));
    properties.append(valueProperty(QStringLiteral("movingObjectIds"), texts));
    const QString ids = decimalList(objectIds);
    openMoveSelection(properties, codec("NOT %1.Код ВИЕРАРХИИ(%2)").replace(QStringLiteral("%2"), ids),
                      QueryBindValue(QStringLiteral("movingObjectIds"), ids));
}

// ---- the move dialog -----------------------------------------------------------------------------

ObjectWidget *BaseDataSource::createDialogComponent(const QString &className, const QString &objectName,
                                                    const ObjectPropertyList &templateProperties,
                                                    const ObjectPropertyList &properties)
{
    if (!ObjectBaseCreator::getObjectCreator(className))
        return nullptr;
    auto *dialog = new ObjectBaseTemplate();
    dialog->setObjectType(QStringLiteral("widget"));
    dialog->setObjectClass(className);
    dialog->setObjectName(objectName);
    for (const ObjectPropertyPointer &property : templateProperties)
        dialog->addObjectProperty(property, false);
    ObjectWidget *widget = ObjectWidgetCreator::createObjectWidget(dialog, properties, nullptr, nullptr, true);
    if (!widget)
        ObjectBaseTemplate::deleteTree(dialog);
    return widget;
}

void BaseDataSource::moveRecords()
{
    if (mainDataSource) {
        mainDataSource->moveRecords();
        return;
    }
    ColumnsAndRows data;
    emit requestColumnsAndRowsForMove(&data);
    if (!data.isFilled || !systemUtils)
        return;
    const QString caption = objectHelper ? objectHelper->fillObjectCaption(getObjectInfo(), false) : QString();
    ObjectPropertyList properties{valueProperty(QStringLiteral("windowTitle"),
                                                codec("Перемещение записей: %1").arg(caption))};
    // Not private: the component hands them on to its tree.
    auto columns = new ObjectQVariantProperty(QStringLiteral("baseTreeWidgetColumns"),
                                              systemUtils->variantListToJson(data.columns, true), false);
    columns->targetNames = QStringList{codec("ДеревоЗаписей")};
    auto rows = new ObjectQVariantProperty(QStringLiteral("baseTreeWidgetRows"),
                                           systemUtils->variantListToJson(data.rows, true), false);
    rows->targetNames = QStringList{codec("ДеревоЗаписей")};
    properties << ObjectPropertyPointer(columns) << ObjectPropertyPointer(rows)
               << valueProperty(QStringLiteral("modal"), true);
    ObjectWidget *widget = createDialogComponent(QStringLiteral("moveRecordsDialog"), codec("ОкноПеремещенияЗаписей"),
                                                 ObjectPropertyList(), properties);
    if (!widget)
        return;
    connect(widget, SIGNAL(userSignal(int,QVariant)), this, SLOT(moveRecords(int,QVariant)));
    widget->refreshWidget();
}

void BaseDataSource::moveRecords(int role, QVariant data)
{
    if (mainDataSource) {
        mainDataSource->moveRecords(role, data);
        return;
    }
    if (role != 0)
        return;
    ColumnsAndRows moving;
    moving.rows = data.toList();
    emit moveColumnsAndRows(&moving);
    if (!moving.isFilled)
        return;
    refreshTree();
    refresh();
    showCurrentObjectId(false);
}
