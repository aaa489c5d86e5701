// The list window of a dictionary: the table of its rows with the commands
// that open, add and delete records.
#include "table/dicttablewindow.h"

#include "controller/controller_p.h"
#include "datasource/basedatasource.h"
#include "objectguihelper/objectguihelper.h"
#include "table/basetable.h"
#include "table/basetablemodel.h"

#include "dbutils.h"
#include "log.h"
#include "objectbasetemplate.h"
#include "objecthelper.h"
#include "systemutils.h"

#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QToolBar>
#include <QVBoxLayout>

using zvcontroller::codecText;

namespace {

const zvcontainers::CreatorPlace dictTableWindowPlace(false, 64,
                                                      &zvcontainers::makeCreator<DictTableWindowCreator>);

bool hasTable(const ObjectBaseTemplate *node)
{
    if (!node)
        return false;
    for (ObjectBaseTemplate *child : node->getAllChildObjectTemplates()) {
        if (child && child->getObjectClass() == QLatin1String("baseTable"))
            return true;
    }
    return false;
}

QString rootText(const ObjectBase *object, const char *name)
{
    const ObjectBase *root = object->getRootObject();
    const auto property = qSharedPointerObjectCast<ObjectQVariantProperty>(
        ObjectProperty::findInList((root ? root : object)->getAllProperties(), QLatin1String(name)));
    return property ? property->value.toString() : QString();
}

} // namespace

DictTableWindow::DictTableWindow(const ObjectPropertyList &properties)
    : BaseDataWindow(properties)
{
    setObjectName(QStringLiteral("DictTableWindow"));
    buildToolBar();
    connect(this, &ObjectWidget::readOnlyChanged, this, &DictTableWindow::updateActions);
}

DictTableWindow::~DictTableWindow() = default;

QString DictTableWindow::tableObjectName()
{
    return codecText("ТаблицаСправочника");
}

QString DictTableWindow::getObjectClassAlias() const
{
    return codecText("ОкноСправочника");
}

bool DictTableWindow::inEditor() const
{
    const auto p = qSharedPointerObjectCast<ObjectQVariantProperty>(
        ObjectProperty::findInList(getAllProperties(), QStringLiteral("openInTemplateEditor")));
    return p && p->value.toBool();
}

void DictTableWindow::setObjectTemplate(ObjectBaseTemplate *_objectTemplate)
{
    // The window's table is a child of its template like any other: built
    // by its creator, found by name, joined by the connection files. Only
    // the run-time form gets it; a template opened for editing is saved as
    // it was read.
    if (_objectTemplate && !inEditor() && !hasTable(_objectTemplate)) {
        auto *node = new ObjectBaseTemplate();
        node->setObjectName(tableObjectName());
        node->setObjectType(QStringLiteral("widget"));
        node->setObjectClass(QStringLiteral("baseTable"));
        _objectTemplate->addChildObjectTemplate(node);
    }
    BaseDataWindow::setObjectTemplate(_objectTemplate);
}

void DictTableWindow::buildToolBar()
{
    QWidget *central = getWidgetForChilds();
    if (!central)
        return;
    toolBar = new QToolBar(central);
    toolBar->setObjectName(QStringLiteral("dictTableToolBar"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const struct
    {
        const char *name;
        const char *text;
        const char *hint;
        void (DictTableWindow::*slot)();
    } commands[] = {
        {"actionAdd", "Добавить", "Добавить запись (Insert)", &DictTableWindow::onAdd},
        {"actionEdit", "Изменить", "Открыть запись (Enter)", &DictTableWindow::onEdit},
        {"actionView", "Просмотр", "Открыть запись только для просмотра", &DictTableWindow::onView},
        {"actionDelete", "Удалить", "Удалить выделенные записи (Delete)", &DictTableWindow::onDelete},
        {"actionRefresh", "Обновить", "Обновить список (F5)", &DictTableWindow::onRefresh},
    };
    for (const auto &command : commands) {
        QAction *action = toolBar->addAction(codecText(command.text));
        action->setObjectName(QLatin1String(command.name));
        action->setToolTip(codecText(command.hint));
        connect(action, &QAction::triggered, this, command.slot);
    }
    toolBar->addSeparator();
    QAction *filter = toolBar->addAction(codecText("Фильтр по значению"));
    filter->setObjectName(QStringLiteral("actionFilter"));
    connect(filter, &QAction::triggered, this, [this]() {
        if (table)
            table->filterByCurrentValue();
    });
    QAction *clear = toolBar->addAction(codecText("Снять фильтр"));
    clear->setObjectName(QStringLiteral("actionClearFilter"));
    connect(clear, &QAction::triggered, this, [this]() {
        if (table)
            table->clearFilters();
    });
    if (auto *box = qobject_cast<QVBoxLayout *>(central->layout()))
        box->insertWidget(0, toolBar);
    updateActions();
}

QAction *DictTableWindow::getAction(const QString &name) const
{
    return toolBar ? toolBar->findChild<QAction *>(name) : nullptr;
}

void DictTableWindow::refreshWidget()
{
    BaseDataWindow::refreshWidget();
    if (!inEditor())
        bindTable();
}

void DictTableWindow::bindTable()
{
    if (!table) {
        table = qobject_cast<BaseTable *>(zvcontroller::objectByName(this, QStringLiteral("baseTable"),
                                                                     QStringLiteral("*")));
        if (!table)
            return;
        if (BaseTableView *view = table->view()) {
            view->horizontalHeader()->setStretchLastSection(true);
            // Several records can be chosen (to delete them together).
            table->setShowMultiSelectionMode(true);
            view->installEventFilter(this);
            connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
                if (table && !table->isDirectEdit() && index.isValid())
                    onEdit();
            });
        }
    }
    if (dataSource)
        return;
    // The data source of the dictionary: the one the template names as the
    // form's main data source, the usual name of a dictionary form's data
    // source, or else the first one of the form.
    const QString named = rootText(this, "mainDataSourceTemplate");
    BaseDataSource *found = nullptr;
    for (const QString &name : {named, codecText("ИсточникДанныхСправочника"), QStringLiteral("*")}) {
        if (name.isEmpty())
            continue;
        found = qobject_cast<BaseDataSource *>(zvcontroller::objectByName(this, QStringLiteral("baseDataSource"), name));
        if (found)
            break;
    }
    if (!found) {
        ZV_LOG(Log::Messages) << "DictTableWindow::No data source for" << getObjectName();
        return;
    }
    dataSource = found;
    table->setDataSource(found);
    if (table->model() && table->view()) {
        connect(table->model(), &QAbstractItemModel::modelReset, this, &DictTableWindow::updateActions);
        connect(table->view()->selectionModel(), &QItemSelectionModel::currentChanged, this,
                &DictTableWindow::updateActions);
    }
    // The features and the frozen columns the dictionary's table holds.
    bool frozenGiven = false;
    int frozen = 0;
    for (const ObjectPropertyPointer &property : found->getAllProperties()) {
        const auto value = qSharedPointerObjectCast<ObjectQVariantProperty>(property);
        if (value && property->name == QLatin1String("tableFrozenColumnCount")) {
            frozen = value->value.toInt();
            frozenGiven = true;
        }
    }
    table->tableFeaturesChanged(found->getTableFeatures(), frozenGiven ? frozen : 0);
    found->refresh();
    if (table->model() && table->model()->rowCount() > 0 && table->view())
        table->view()->setCurrentIndex(table->model()->index(0, 0));
    if (!titled && objectHelper) {
        titled = true;
        const QString caption = objectHelper->fillObjectCaption(found->getObjectInfo());
        if (!caption.isEmpty())
            setWindowTitle(caption);
    }
    updateActions();
}

void DictTableWindow::updateActions()
{
    const bool haveRow = getCurrentObjectId() != 0;
    // A read-only window (a history, a list opened for viewing) only shows.
    const bool writable = !isReadOnly();
    for (const char *name : {"actionView", "actionFilter"}) {
        if (QAction *action = getAction(QLatin1String(name)))
            action->setEnabled(haveRow);
    }
    for (const char *name : {"actionEdit", "actionDelete"}) {
        if (QAction *action = getAction(QLatin1String(name)))
            action->setEnabled(haveRow && writable);
    }
    const bool ready = !dataSource.isNull();
    if (QAction *action = getAction(QStringLiteral("actionAdd")))
        action->setEnabled(ready && writable);
    if (QAction *action = getAction(QStringLiteral("actionRefresh")))
        action->setEnabled(ready);
    if (QAction *clear = getAction(QStringLiteral("actionClearFilter")))
        clear->setEnabled(table && table->model() && table->model()->haveFilters());
}

bool DictTableWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (table && watched == table->view() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (!table->view()->isEditing()
            && processKeyPress(key->key(), int(key->modifiers())) == 3)
            return true;
    }
    return BaseDataWindow::eventFilter(watched, event);
}

int DictTableWindow::processKeyPress(int key, int modifiers)
{
    const bool plain = (modifiers & ~int(Qt::KeypadModifier)) == 0;
    const bool directEdit = table && table->isDirectEdit();
    if (plain && !(table && table->isInDirectEditing())) {
        switch (key) {
        case Qt::Key_Insert:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // In place, the table opens and adds its rows itself.
            if (directEdit)
                break;
            if (key == Qt::Key_Insert)
                onAdd();
            else
                onEdit();
            return 3;
        case Qt::Key_Delete:
            onDelete();
            return 3;
        case Qt::Key_F5:
            onRefresh();
            return 3;
        default:
            break;
        }
    }
    return BaseDataWindow::processKeyPress(key, modifiers);
}

DBSerial DictTableWindow::getCurrentObjectId() const
{
    return table ? table->getCurrentObjectId() : 0;
}

QList<DBSerial> DictTableWindow::getSelectedObjectIds() const
{
    QList<DBSerial> ids = table ? table->getSelectedObjectIds() : QList<DBSerial>();
    const DBSerial current = getCurrentObjectId();
    if (ids.isEmpty() && current != 0)
        ids << current;
    return ids;
}

bool DictTableWindow::selectObjectId(DBSerial objectId)
{
    if (!table || !table->view() || !table->model() || !dataSource || objectId == 0)
        return false;
    const int row = dataSource->getRowByItemId(objectId, false);
    if (row < 0 || row >= table->model()->rowCount())
        return false;
    const QModelIndex current = table->view()->currentIndex();
    const QModelIndex index = table->model()->index(row, current.isValid() ? current.column() : 0);
    table->view()->setCurrentIndex(index);
    table->view()->scrollTo(index);
    return true;
}

void DictTableWindow::onAdd()
{
    if (isReadOnly())
        return;
    // A dictionary edited in place adds its row in the table.
    if (table && table->isDirectEdit()) {
        table->addRow();
        return;
    }
    openRecord(0, false);
}

void DictTableWindow::onEdit()
{
    if (isReadOnly()) {
        onView();
        return;
    }
    if (table && table->isDirectEdit()) {
        if (table->view() && table->view()->currentIndex().isValid())
            table->editRow(table->view()->currentIndex().row());
        return;
    }
    const DBSerial id = getCurrentObjectId();
    if (id != 0)
        openRecord(id, false);
}

void DictTableWindow::onView()
{
    const DBSerial id = getCurrentObjectId();
    if (id != 0)
        openRecord(id, true);
}

void DictTableWindow::onRefresh()
{
    if (!dataSource)
        return;
    const DBSerial current = getCurrentObjectId();
    dataSource->refresh();
    selectObjectId(current);
    updateActions();
}

void DictTableWindow::openRecord(DBSerial objectId, bool readOnly)
{
    if (!dataSource || !objectGuiHelper || !objectHelper)
        return;
    // An open in-place edit goes first; a row that cannot be saved keeps
    // the user here.
    if (table && !table->commitAllChanges())
        return;
    if (table && table->model() && table->model()->editedRow() >= 0 && !table->model()->submit())
        return;
    ObjectPropertyList properties;
    if (objectId != 0)
        properties << ObjectPropertyPointer(
            new ObjectQVariantProperty(QStringLiteral("objectId"), QVariant::fromValue<quint64>(objectId)));
    // A new record of a hierarchy starts in the group the list shows.
    if (objectId == 0 && dataSource->getCurrentGroupId() != 0)
        properties << ObjectPropertyPointer(new ObjectQVariantProperty(
                          QStringLiteral("parentObjectId"), QVariant::fromValue<quint64>(dataSource->getCurrentGroupId())))
                   << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("groupMark"), false));
    if (readOnly)
        properties << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("readOnly"), true));
    // The record form calls the window back after its save.
    properties << ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("refreshReceiver"), this))
               << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("refreshMethod"),
                                                                   QStringLiteral("1childSaved(ObjectPropertyList)")));
    emit recordFormRequested(objectId, readOnly);
    objectGuiHelper->executeChildOperation(objectHelper->getObjectInfoOfUserDataUnitObjectInfo(dataSource->getObjectInfo()),
                                           objectHelper->getObjectInfoOfUserDataUnitObjectInfo(
                                               dataSource->getParentObjectInfo()),
                                           QStringLiteral("GET"), properties);
}

void DictTableWindow::childSaved(ObjectPropertyList properties)
{
    DBSerial savedId = 0;
    for (const ObjectPropertyPointer &property : properties) {
        if (!property)
            continue;
        if (property->name == QLatin1String("objectInfo")) {
            if (auto *info = qobject_cast<ObjectInfoProperty *>(property.data())) {
                if (info->objectInfo.objectId != 0)
                    savedId = info->objectInfo.objectId;
            }
        }
    }
    if (!dataSource)
        return;
    dataSource->refresh();
    if (!selectObjectId(savedId))
        selectObjectId(getCurrentObjectId());
    updateActions();
}

void DictTableWindow::onDelete()
{
    if (isReadOnly())
        return;
    const QList<DBSerial> ids = getSelectedObjectIds();
    if (ids.isEmpty() || !systemUtils)
        return;
    const QString text = ids.size() == 1
                             ? codecText("Удалить запись?")
                             : codecText("Удалить выделенные записи (количество: %1)?").arg(ids.size());
    if (systemUtils->showQuestionMessage(text, QString(), QString(), QString(), QStringList(), 0, 4, true) == 0)
        return;
    deleteRecords(ids);
}

bool DictTableWindow::deleteRecords(QList<DBSerial> objectIds)
{
    if (objectIds.isEmpty() || !dataSource)
        return false;
    // An open in-place edit is dropped first.
    if (table && table->isInDirectEditing())
        table->commitAllRows(false, false, false);
    if (table && table->model() && table->model()->editedRow() >= 0)
        table->model()->revert();
    // All of them or none: one transaction of the default connection (the
    // caller's, when one is open already; it then decides).
    const bool own = dbUtils && !dbUtils->isHaveTransaction() && dbUtils->startTransaction();
    const bool longRun = objectIds.size() > 1 && systemUtils;
    QString waitId;
    if (longRun) {
        waitId = systemUtils->showWaitDialogWithDelay(1500, false, false);
        systemUtils->setupWaitDialogProgress(codecText("Удаление записей"), objectIds.size());
    }
    bool success = true;
    qlonglong done = 0;
    for (DBSerial id : qAsConst(objectIds)) {
        bool deleted = false;
        dataSource->del(id, &deleted);
        if (longRun)
            systemUtils->refreshWaitDialog(++done, false);
        if (!deleted) {
            success = false;
            break;
        }
    }
    if (own) {
        if (success)
            success = dbUtils->commitTransaction();
        if (!success && dbUtils->isHaveTransaction())
            dbUtils->rollbackTransaction();
    }
    if (longRun)
        systemUtils->hideWaitDialog(waitId, true);
    const DBSerial current = success ? 0 : getCurrentObjectId();
    dataSource->refresh();
    if (!selectObjectId(current) && table && table->model() && table->model()->rowCount() > 0 && table->view()) {
        const int row = qMin(table->view()->currentIndex().row(), table->model()->rowCount() - 1);
        table->view()->setCurrentIndex(table->model()->index(qMax(0, row), 0));
    }
    updateActions();
    ZV_LOG(Log::ObjectsData) << "DictTableWindow::Delete records" << objectIds.size() << "success" << success;
    emit recordsDeleted(objectIds, success);
    if (!success && systemUtils)
        systemUtils->showErrorMessage(codecText("Записи не удалены"),
                                      codecText("Удаление отменено: ни одна из выделенных записей не удалена."));
    return success;
}

ZV_DEFINE_CONTAINER_CREATOR(DictTableWindowCreator, "dictTableWindow", "Окно справочника",
                            "components/components_base_main_window", "Окна", new DictTableWindow(properties))
