// The lines of a record inside its form: a frame with the line commands and
// the table of the rows of its own data source.
#include "parttable/parttablewidget.h"
#include "table/listtablebinding.h"

#include "containers/containers_p.h"
#include "controller/basecontroller.h"
#include "controller/controller_p.h"
#include "datasource/basedatasource.h"
#include "fieldedits/fielddicttextedit.h"
#include "table/basetable.h"
#include "table/basetablemodel.h"

#include "log.h"
#include "securityhelper.h"
#include "smallwidgets.h"
#include "systemutils.h"
#include "objectbasetemplate.h"
#include "objectdataunit.h"

#include <QAction>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QToolBar>
#include <QVBoxLayout>

using zvcontainers::codecText;

namespace {

const zvcontainers::CreatorPlace partTablePlace(false, 68, &zvcontainers::makeCreator<PartTableWidgetCreator>);
const zvcontainers::CreatorPlace partFieldEditPlace(false, 69,
                                                    &zvcontainers::makeCreator<PartFieldEditWidgetCreator>);
const zvcontainers::CreatorPlace virtualPartPlace(false, 70,
                                                  &zvcontainers::makeCreator<VirtualPartTableWidgetCreator>);
const zvcontainers::CreatorPlace virtualTreePlace(false, 71,
                                                  &zvcontainers::makeCreator<VirtualPartTreeTableWidgetCreator>);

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

QVariant ownValue(const ObjectBase *object, const char *name)
{
    const auto property = qSharedPointerObjectCast<ObjectQVariantProperty>(
        ObjectProperty::findInList(object->getAllProperties(), QLatin1String(name)));
    return property ? property->value : QVariant();
}

} // namespace

PartTableWidget::PartTableWidget(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("PartTableWidget"));
    frame = new QGroupBox();
    frame->setObjectName(QStringLiteral("partTableFrame"));
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    frame->setMinimumHeight(160);
    auto *outer = new QVBoxLayout(frame);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(2);
    toolBar = new QToolBar(frame);
    toolBar->setObjectName(QStringLiteral("partTableToolBar"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const struct
    {
        const char *name;
        const char *text;
        const char *hint;
        void (PartTableWidget::*slot)();
    } commands[] = {
        {"actionAdd", "Добавить", "Добавить строку (Insert)", &PartTableWidget::onAdd},
        {"actionCopy", "Копировать", "Добавить копию выбранной строки (Ctrl+D)", &PartTableWidget::onCopy},
        {"actionEdit", "Изменить", "Изменить строку (Enter)", &PartTableWidget::onEdit},
        {"actionDelete", "Удалить", "Удалить выделенные строки (Delete)", &PartTableWidget::onDelete},
    };
    for (const auto &command : commands) {
        QAction *action = toolBar->addAction(codecText(command.text));
        action->setObjectName(QLatin1String(command.name));
        action->setToolTip(codecText(command.hint));
        connect(action, &QAction::triggered, this, command.slot);
    }
    outer->addWidget(toolBar);
    childArea = new QWidget(frame);
    childArea->setObjectName(QStringLiteral("partTableChildArea"));
    childLayout = new QVBoxLayout(childArea);
    childLayout->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(childArea, 1);
    connect(this, &ObjectWidget::readOnlyChanged, this, &PartTableWidget::updateActions);
    ObjectWidget::setProperties(properties);
    updateActions();
}

PartTableWidget::~PartTableWidget()
{
    PartTableWidget::destructWidget();
}

QString PartTableWidget::tableObjectName()
{
    return codecText("ТаблицаТабличнойЧасти");
}

QString PartTableWidget::getObjectClassAlias() const
{
    return codecText("ТабличнаяЧасть");
}

QWidget *PartTableWidget::getWidget() const
{
    return frame.data();
}

QWidget *PartTableWidget::getWidgetForChilds() const
{
    return childArea.data();
}

bool PartTableWidget::isCanAddChild() const
{
    return true;
}

void PartTableWidget::addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget)
{
    ObjectWidget::addChildWidget(childWidget, childObjectWidget);
    if (childLayout && childWidget && childWidget->parentWidget() == childArea.data())
        childLayout->addWidget(childWidget);
}

bool PartTableWidget::isVirtualPart() const
{
    return getObjectClass().startsWith(QLatin1String("virtual"));
}

bool PartTableWidget::isTreePart() const
{
    return getObjectClass() == QLatin1String("virtualPartTreeTableWidget");
}

bool PartTableWidget::inEditor() const
{
    return ownValue(this, "openInTemplateEditor").toBool();
}

bool PartTableWidget::writable() const
{
    if (isReadOnly() || isVirtualPart())
        return false;
    const ObjectWidget *root = getRootWidget();
    return !(root && root != this && root->isReadOnly());
}

QAction *PartTableWidget::getAction(const QString &name) const
{
    return toolBar ? toolBar->findChild<QAction *>(name) : nullptr;
}

void PartTableWidget::setObjectTemplate(ObjectBaseTemplate *_objectTemplate)
{
    // The table is a child of the template like the others: built by its
    // creator and found by name. A template opened for editing is kept as
    // it was read.
    if (_objectTemplate && !inEditor() && !hasTable(_objectTemplate)) {
        auto *node = new ObjectBaseTemplate();
        node->setObjectName(tableObjectName());
        node->setObjectType(QStringLiteral("widget"));
        node->setObjectClass(QStringLiteral("baseTable"));
        if (_objectTemplate->getObjectClass() == QLatin1String("virtualPartTreeTableWidget"))
            node->addObjectProperty(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("showGroups"),
                                                                                     true, true)),
                                    false);
        _objectTemplate->addChildObjectTemplate(node);
    }
    ObjectWidget::setObjectTemplate(_objectTemplate);
}

void PartTableWidget::refreshWidget()
{
    ObjectWidget::refreshWidget();
    if (frame) {
        const QString caption = ownValue(this, "frameCaption").toString();
        frame->setTitle(caption);
    }
    if (!inEditor())
        bindTable();
    updateActions();
    refreshWidgetFinished();
}

void PartTableWidget::bindTable()
{
    if (!table) {
        table = zvtable::bindListTable(this, this, [this] { onEdit(); });
        if (!table)
            return;
    }
    if (dataSource) {
        // Bound before: the form is read again. The data source's refresh
        // within the widget's own one read its rows without the record's
        // condition (the first rows of the whole table); its lines are
        // those of its record, read as on the first binding.
        dataSource->refresh();
        if (table->model() && table->model()->rowCount() > 0 && table->view())
            table->view()->setCurrentIndex(table->model()->index(0, 0));
        return;
    }
    // The widget's own data source: the one its template names, else the
    // first below it.
    const QString named = ownValue(this, "mainDataSourceTemplate").toString();
    BaseDataSource *found = nullptr;
    for (const QString &name : {named, QStringLiteral("*")}) {
        if (name.isEmpty())
            continue;
        found = qobject_cast<BaseDataSource *>(
            zvcontroller::objectByName(this, QStringLiteral("baseDataSource"), name));
        if (found)
            break;
    }
    if (!found) {
        ZV_LOG(Log::Messages) << "PartTableWidget::No data source for" << getObjectName();
        return;
    }
    dataSource = found;
    // A line of "partTableWidget" has no form of its own: the lines of a
    // record are added and edited in place in the table (the table's form
    // commands had nothing to open). The lines of another table (a virtual
    // part) only show; "partFieldEditWidget" is the part with a line form.
    table->setRowsWithoutForm(getObjectClass() == QLatin1String("partTableWidget"));
    table->setDataSource(found);
    if (table->model() && table->view()) {
        connect(table->model(), &QAbstractItemModel::modelReset, this, &PartTableWidget::updateActions);
        connect(table->model(), &QAbstractItemModel::rowsInserted, this, &PartTableWidget::updateActions);
        connect(table->view()->selectionModel(), &QItemSelectionModel::currentChanged, this,
                &PartTableWidget::updateActions);
    }
    connect(table.data(), &BaseTable::customContextMenuStarted, this, &PartTableWidget::showContextMenu,
            Qt::UniqueConnection);
    joinRecordController();
    const QVariant frozen = ownValue(found, "tableFrozenColumnCount");
    table->tableFeaturesChanged(found->getTableFeatures(), frozen.isValid() ? frozen.toInt() : 0);
    found->refresh();
    if (table->model() && table->model()->rowCount() > 0 && table->view())
        table->view()->setCurrentIndex(table->model()->index(0, 0));
    ZV_LOG(Log::Objects) << "PartTableWidget::Bound" << getObjectName() << "features" << found->getTableFeatures();
}

void PartTableWidget::joinRecordController()
{
    // A change of the lines is a change of the record: the record's form
    // asks to save it and writes the lines with it.
    ObjectWidget *root = getRootWidget();
    ObjectBaseTemplate *rootTemplate = root && root != this ? root->getObjectTemplate() : nullptr;
    if (!dataSource || !rootTemplate)
        return;
    const auto rootText = [rootTemplate](const char *name) {
        QString text;
        for (const ObjectPropertyPointer &property : rootTemplate->getObjectProperties()) {
            const auto value = qSharedPointerObjectCast<ObjectQVariantProperty>(property);
            if (value && property->name == QLatin1String(name))
                text = value->value.toString();
        }
        return text.isEmpty() ? QStringLiteral("*") : text;
    };
    recordController = qobject_cast<BaseController *>(
        zvcontroller::objectByName(root, QStringLiteral("baseController"), rootText("mainControllerTemplate")));
    recordDataSource = qobject_cast<BaseDataSource *>(
        zvcontroller::objectByName(root, QStringLiteral("baseDataSource"), rootText("mainDataSourceTemplate")));
    if (recordDataSource == dataSource)
        recordDataSource.clear();
    ZV_LOG(Log::Objects) << "PartTableWidget::Record of" << getObjectName() << recordController << recordDataSource;
    if (recordController)
        connect(dataSource.data(), QOverload<QString, QVariantMap, QVariantMap>::of(&BaseDataSource::dataChanged),
                recordController.data(),
                QOverload<QString, QVariantMap, QVariantMap>::of(&BaseController::dataChanged), Qt::UniqueConnection);
    // Lines kept in the form announce their changes; the record's data
    // source holds the form's "changed" mark that closing and saving read,
    // the lines' changes marked as the part's (they stay until the record
    // is saved or read again, or the lines are as they were).
    const auto changed = [this]() {
        if (recordDataSource)
            recordDataSource->setPartDataChanged(dataSource.data(), true);
        if (recordController)
            recordController->dataChanged(true);
    };
    connect(dataSource.data(), QOverload<QString, QVariantMap, QVariantMap>::of(&BaseDataSource::dataChanged), this,
            [changed](QString, QVariantMap, QVariantMap) { changed(); });
    connect(dataSource.data(), QOverload<bool>::of(&BaseDataSource::dataChanged), this, [changed](bool haveChanges) {
        if (haveChanges)
            changed();
    });
}

void PartTableWidget::updateActions()
{
    const bool haveRow = table && table->getCurrentObjectId() != 0;
    const bool ready = !dataSource.isNull();
    const bool canWrite = writable();
    if (QAction *action = getAction(QStringLiteral("actionAdd"))) {
        action->setEnabled(ready && canWrite && linesCompletable());
        action->setVisible(!isVirtualPart());
    }
    if (QAction *action = getAction(QStringLiteral("actionCopy"))) {
        action->setEnabled(ready && haveRow && canWrite && mayAdd() && linesCompletable());
        action->setVisible(!isVirtualPart());
    }
    // A form opened for viewing opens a line only where the line has a
    // form of its own to show it in; lines edited in place stay as they are.
    const bool canView = table && !table->isRowsWithoutForm() && table->isFormEditAllowed();
    if (QAction *action = getAction(QStringLiteral("actionEdit")))
        action->setEnabled(ready && haveRow && (canWrite || canView));
    // The user's rights on the lines themselves: a line the user may not
    // delete is not offered for deleting.
    if (QAction *action = getAction(QStringLiteral("actionDelete"))) {
        action->setEnabled(ready && haveRow && canWrite && table->rightGranted("DELETE"));
        action->setVisible(!isVirtualPart());
    }
}

bool PartTableWidget::recordStoredForLines()
{
    // Lines kept in the form go with the record's save; lines stored at
    // once need the stored record they belong to.
    if (!dataSource || dataSource->isUsingItemsBuffer() || dataSource->checkParentIsSave())
        return true;
    if (!recordController || !systemUtils)
        return false;
    const int answer = systemUtils->showQuestionMessage(
        codecText("Запись не сохранена. Сохранить запись, чтобы добавить строку?"), QString(), QString(), QString(),
        QStringList{codecText("Сохранить#default"), codecText("Отмена#escape")}, 0);
    if (answer != 0)
        return false;
    // The save gives the lines their record (the data source's new link).
    return recordController->save(true) && dataSource->checkParentIsSave();
}

void PartTableWidget::onAdd()
{
    if (!table || !writable() || !linesCompletable())
        return;
    if (!recordStoredForLines())
        return;
    table->onAdd();
    updateActions();
}

void PartTableWidget::onCopy()
{
    if (!table || !writable() || !mayAdd() || !linesCompletable() || table->getCurrentObjectId() == 0)
        return;
    if (!recordStoredForLines())
        return;
    table->onCopy();
    updateActions();
}

bool PartTableWidget::mayAdd() const
{
    if (!dataSource || !securityHelper)
        return true;
    for (const char *right : {"INSERT", "ADD"}) {
        if (!securityHelper->isAccessCurrentUser(dataSource->getObjectInfo(), dataSource->getParentObjectInfo(),
                                                 QLatin1String(right)))
            return false;
    }
    return true;
}

bool PartTableWidget::linesCompletable() const
{
    if (!dataSource || !securityHelper)
        return true;
    ObjectDataUnit *unit = dataSource->getObjectDataUnit();
    if (!unit)
        return true;
    FieldInfo ownerLink;
    DBSerial ownerId = 0;
    QString ownerType;
    dataSource->fillLinkParams(ownerLink, ownerId, ownerType);
    for (const FieldInfo &field : unit->getObjectFields()) {
        if (!field.necessaryField || !FieldInfo::isLinkedType(field.fieldType.editType)
            || field.fieldMetaAlias == ownerLink.fieldMetaAlias)
            continue;
        // The linked table as the line's link editor finds it.
        const QString linked = FieldDictTextEdit::linkedDataUnit(field);
        if (!linked.isEmpty() && !securityHelper->isAccessCurrentUser(linked, QStringLiteral("SELECT")))
            return false;
    }
    return true;
}

void PartTableWidget::showContextMenu(int x, int y)
{
    if (!toolBar || !table)
        return;
    updateActions();
    QList<QAction *> actions;
    for (const char *name : {"actionAdd", "actionCopy", "actionEdit", "actionDelete"})
        actions << getAction(QLatin1String(name));
    popupVisibleActions(table->view(), QStringLiteral("partTableContextMenu"), actions, QPoint(x, y));
}

void PartTableWidget::onEdit()
{
    if (!table)
        return;
    // A read-only form, or the rows of another table, open for viewing:
    // the line's form read-only, whatever the table's edit mode.
    if (!writable()) {
        if (table->commitAllChanges() && table->isFormEditAllowed() && table->getCurrentObjectId() != 0)
            emit table->view(table->getCurrentObjectId());
    } else {
        table->onEdit();
    }
}

void PartTableWidget::onDelete()
{
    // A delete the user's rights refuse is not begun: the lines stay shown
    // as they are stored.
    if (!table || !writable() || !table->rightGranted("DELETE"))
        return;
    table->onDelete();
    updateActions();
}

bool PartTableWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (table && watched == table->view() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (!table->view()->isEditing() && processKeyPress(key->key(), int(key->modifiers())) == 3)
            return true;
    }
    return ObjectWidget::eventFilter(watched, event);
}

int PartTableWidget::processKeyPress(int key, int modifiers)
{
    const bool plain = (modifiers & ~int(Qt::KeypadModifier)) == 0;
    if (key == Qt::Key_D && (modifiers & ~int(Qt::KeypadModifier)) == int(Qt::ControlModifier) && table
        && !table->isInDirectEditing() && table->view() && table->view()->hasFocus() && !isVirtualPart()) {
        onCopy();
        return 3;
    }
    if (!plain || !table || table->isInDirectEditing() || !table->view() || !table->view()->hasFocus())
        return ObjectWidget::processKeyPress(key, modifiers);
    const bool directEdit = table->isDirectEdit();
    switch (key) {
    case Qt::Key_Insert:
        if (directEdit)
            break;
        onAdd();
        return 3;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (directEdit)
            break;
        onEdit();
        return 3;
    case Qt::Key_Delete:
        onDelete();
        return 3;
    default:
        break;
    }
    return ObjectWidget::processKeyPress(key, modifiers);
}

void PartTableWidget::destructWidget()
{
    ObjectWidget::destructWidget();
    if (frame)
        frame->deleteLater();
    frame = nullptr;
}

ZV_DEFINE_CONTAINER_CREATOR(PartTableWidgetCreator, "partTableWidget", "Табличная часть",
                            "components/components_base_table", "Таблицы", new PartTableWidget(properties))
ZV_DEFINE_CONTAINER_CREATOR(PartFieldEditWidgetCreator, "partFieldEditWidget", "Табличная часть с формой строки",
                            "components/components_base_table", "Таблицы", new PartTableWidget(properties))
ZV_DEFINE_CONTAINER_CREATOR(VirtualPartTableWidgetCreator, "virtualPartTableWidget", "Виртуальная табличная часть",
                            "components/components_base_table", "Таблицы", new PartTableWidget(properties))
ZV_DEFINE_CONTAINER_CREATOR(VirtualPartTreeTableWidgetCreator, "virtualPartTreeTableWidget",
                            "Виртуальная табличная часть с иерархией", "components/components_base_table", "Таблицы",
                            new PartTableWidget(properties))
