// The list window of a dictionary: the table of its rows with the commands
// that open, add and delete records.
#include "table/dicttablewindow.h"

#include "controller/changehistory.h"
#include "table/listtablebinding.h"

#include "controller/basecontroller.h"
#include "controller/controller_p.h"
#include "datasource/basedatasource.h"
#include "excel/excelbase.h"
#include "fieldshelper/fieldshelper.h"
#include "objectguihelper/objectguihelper.h"
#include "table/basetable.h"
#include "table/basetablemodel.h"

#include "dbutils.h"
#include "log.h"
#include "objectbasetemplate.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "securityhelper.h"
#include "smallwidgets.h"
#include "systemutils.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QToolButton>
#include <QToolBar>
#include <QVBoxLayout>

#include <functional>

namespace {

// The list's two command bars side by side while the window is wide enough
// for both, one above the other when it is not (each keeps its own
// overflow menu for a still narrower window): a list with the commit
// commands shows every command at 1280 px.
class CommandBarsRow : public QObject
{
public:
    CommandBarsRow(QWidget *holder, QBoxLayout *row, QToolBar *first, QToolBar *second)
        : QObject(holder), holder(holder), row(row), first(first), second(second)
    {
        holder->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == holder && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
            arrange();
        return false;
    }

    void arrange()
    {
        if (!first || !second)
            return;
        const int needed = first->sizeHint().width() + second->sizeHint().width();
        const auto direction = holder->width() >= needed ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (row->direction() != direction)
            row->setDirection(direction);
    }

private:
    QWidget *holder;
    QBoxLayout *row;
    QPointer<QToolBar> first;
    QPointer<QToolBar> second;
};

} // namespace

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
    // The list keeps its own keys (no controller takes them): Escape
    // reaches the window from wherever the focus is, the table's own
    // Escape comes through the event filter.
    connect(this, &BaseDataWindow::keyPressed, this, [this](int key, int modifiers) {
        if (key == Qt::Key_Escape)
            processKeyPress(key, modifiers);
    });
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
        {"actionSelect", "Выбрать", "Выбрать запись (Enter)", &DictTableWindow::acceptSelection},
        {"actionSelectRoot", "В корень", "Переместить записи на верхний уровень", &DictTableWindow::acceptRoot},
        {"actionAdd", "Добавить", "Добавить запись (Insert)", &DictTableWindow::onAdd},
        {"actionCopy", "Копировать", "Добавить копию выбранной записи (Ctrl+D)", &DictTableWindow::onCopy},
        {"actionEdit", "Изменить", "Открыть запись (Enter)", &DictTableWindow::onEdit},
        {"actionView", "Просмотр", "Открыть запись только для просмотра", &DictTableWindow::onView},
        {"actionDelete", "Удалить", "Удалить выделенные записи (Delete)", &DictTableWindow::onDelete},
        // Among the everyday commands, where a narrow window still shows
        // them; shown only for a table that keeps the commit mark.
        {"actionCommit", "Зафиксировать", "Зафиксировать выбранную запись", &DictTableWindow::onCommit},
        {"actionCancelCommit", "Отменить фиксацию", "Отменить фиксацию выбранной записи",
         &DictTableWindow::onCancelCommit},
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
    // The user's filter on the current cell's value, kept for him as the
    // filters of "Настроить фильтр" are.
    connect(filter, &QAction::triggered, this, [this]() {
        if (table)
            table->filterByCurrentValue();
        updateActions();
    });
    QAction *clear = toolBar->addAction(codecText("Снять фильтр"));
    clear->setObjectName(QStringLiteral("actionClearFilter"));
    connect(clear, &QAction::triggered, this, [this]() {
        if (table)
            table->clearFilters();
        updateActions();
    });
    // The list's own settings for the current user: its filter, its sort
    // order and its columns, each a setup procedure of the table. They and
    // the record commands after them are a second bar (see
    // CommandBarsRow); their actions belong to the first bar all the same,
    // where the window looks them up.
    auto *settingsBar = new QToolBar(central);
    settingsBar->setObjectName(QStringLiteral("dictTableSettingsBar"));
    settingsBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const auto addToSettings = [this, settingsBar](const QString &text) {
        auto *action = new QAction(text, toolBar);
        settingsBar->addAction(action);
        return action;
    };
    const struct
    {
        const char *name;
        const char *text;
        const char *hint;
        void (BaseTable::*slot)();
    } setups[] = {
        {"actionSetupFilter", "Настроить фильтр", "Фильтры списка", &BaseTable::onSetupFilter},
        {"actionSetupSort", "Сортировка", "Порядок строк списка", &BaseTable::onSetupSortFields},
        {"actionSetupFields", "Колонки", "Отображаемые столбцы списка и их порядок", &BaseTable::onSetupFields},
    };
    for (const auto &setup : setups) {
        QAction *action = addToSettings(codecText(setup.text));
        action->setObjectName(QLatin1String(setup.name));
        action->setToolTip(codecText(setup.hint));
        const auto slot = setup.slot;
        connect(action, &QAction::triggered, this, [this, slot]() {
            if (table)
                (table->*slot)();
        });
    }
    // The record commands of the list: groups and moves (hierarchical
    // dictionaries), the deletion mark, the record's periphery and the
    // exports. Commands whose feature the program does not have yet say so.
    settingsBar->addSeparator();
    const struct
    {
        const char *name;
        const char *text;
        const char *hint;
        std::function<void()> run;
    } more[] = {
        {"actionAddGroup", "Добавить группу", "Добавить группу записей", [this] { onAddGroup(); }},
        // One move form for the chosen records (the current one when none
        // is marked).
        {"actionMoveToGroup", "Переместить в группу", "Переместить выделенные записи в другую группу",
         [this] {
             const QList<DBSerial> ids = getSelectedObjectIds();
             if (dataSource && !isReadOnly() && !ids.isEmpty() && dataSource->isHierarchical())
                 dataSource->moveItemsToGroup(ids);
         }},
        {"actionDeleteMark", "Пометка удаления", "Пометить выделенные записи на удаление или снять пометку",
         [this] {
             if (table && !isReadOnly())
                 table->onDeleteMark();
         }},
        // The record's print forms and the records referring to it: the
        // form's controller runs the procedures, which say that the
        // feature comes later when the project has no road for them.
        {"actionPrint", "Печать", "Печатные формы записи",
         [this] {
             BaseController *controller = formController();
             if (controller && getCurrentObjectId() != 0)
                 controller->print(getCurrentObjectId());
             else if (!controller)
                 zvcontroller::featureReadyOrAnnounced(zvcontroller::LaterFeature::Reports);
         }},
        {"actionFindLinks", "Найти ссылки", "Записи, ссылающиеся на выбранную запись",
         [this] {
             BaseController *controller = formController();
             if (controller && getCurrentObjectId() != 0)
                 controller->findLinks(getCurrentObjectId());
             else if (!controller)
                 zvcontroller::featureReadyOrAnnounced(zvcontroller::LaterFeature::FindLinks);
         }},
        {"actionHistory", "История изменений", "История изменений выбранной записи",
         [this] {
             if (BaseController *controller = formController())
                 controller->showWriteHistory();
         }},
        {"actionFavorites", "В избранное", "Добавить справочник в избранное",
         [this] {
             if (dataSource)
                 dataSource->addToFavorites();
         }},
        {"actionExportExcel", "Экспорт в Excel", "Выгрузить список в файл Excel",
         [this] {
             if (table)
                 table->onExportToExcel();
         }},
        {"actionExportCsv", "Экспорт в CSV", "Выгрузить список в файл CSV", [this] { exportListToCsv(); }},
        {"actionSearch", "Поиск", "Поиск по данным списка (Ctrl+F)", [this] { searchInList(); }},
        {"actionHelp", "Справка", "Справка по списку (F1)",
         [this] {
             if (BaseController *controller = formController())
                 controller->showHelp();
             else
                 zvcontroller::featureReadyOrAnnounced(zvcontroller::LaterFeature::Help);
         }},
    };
    // The bar keeps the everyday commands; the exports and the record's
    // periphery are drop-down menus at its end. Each drop-down is an action
    // of the bar with its menu, so that the bar's overflow menu offers it as
    // a submenu when the window is too narrow for it (a button added as a
    // widget was left out of that menu, and its commands could not be
    // reached).
    auto *exports = new QMenu(toolBar);
    auto *others = new QMenu(toolBar);
    for (const auto &command : more) {
        const QByteArray name(command.name);
        QAction *action = nullptr;
        if (name.startsWith("actionExport")) {
            action = exports->addAction(codecText(command.text));
        } else if (name == "actionPrint" || name == "actionFindLinks" || name == "actionHistory"
                   || name == "actionFavorites" || name == "actionSearch" || name == "actionHelp") {
            action = others->addAction(codecText(command.text));
        } else {
            action = addToSettings(codecText(command.text));
        }
        action->setObjectName(QLatin1String(command.name));
        action->setToolTip(codecText(command.hint));
        connect(action, &QAction::triggered, this, command.run);
    }
    for (const auto &dropDown : {std::make_pair("Экспорт", exports), std::make_pair("Ещё", others)}) {
        QAction *action = addToSettings(codecText(dropDown.first));
        action->setMenu(dropDown.second);
        if (auto *button = qobject_cast<QToolButton *>(settingsBar->widgetForAction(action))) {
            button->setPopupMode(QToolButton::InstantPopup);
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
            // As the bar's other buttons: the list keeps the keyboard focus
            // (arrows, Enter, F5 go to the table, not to the first menu button).
            button->setFocusPolicy(Qt::NoFocus);
        }
    }
    auto *bars = new QWidget(central);
    bars->setObjectName(QStringLiteral("dictTableCommandBars"));
    bars->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *row = new QBoxLayout(QBoxLayout::LeftToRight, bars);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(toolBar, 0);
    row->addWidget(settingsBar, 1);
    new CommandBarsRow(bars, row, toolBar, settingsBar);
    if (auto *box = qobject_cast<QVBoxLayout *>(central->layout()))
        box->insertWidget(0, bars);
    updateActions();
}

void DictTableWindow::keepCurrentRow()
{
    resetting = false;
    if (!table || !table->view() || !table->model() || table->model()->rowCount() == 0)
        return;
    if (keptObjectId != 0 && getCurrentObjectId() == keptObjectId)
        return;
    if (keptObjectId != 0 && selectObjectId(keptObjectId))
        return;
    if (!table->view()->currentIndex().isValid())
        table->view()->setCurrentIndex(table->model()->index(0, 0));
}

void DictTableWindow::showFilterState()
{
    const bool filtered = table && ((table->model() && table->model()->haveFilters())
                                    || (table->getFieldsHelper() && table->getFieldsHelper()->haveEditableFilters()));
    setStatusBarHaveFilters(filtered);
}

void DictTableWindow::exportListToCsv()
{
    if (!dataSource || !dataSource->getObjectDataUnit() || !systemUtils)
        return;
    const QString fileName =
        systemUtils->getFileName(codecText("Выберите путь к файлу"), QString(),
                                 codecText("Файл CSV (*.csv);;Все файлы (*.*)"), false, false);
    if (fileName.isEmpty())
        return;
    systemUtils->setLastFileName(fileName);
    // The rows of the list as it stands (its filters and its order) in the
    // columns it shows, as the export to Excel writes them.
    QList<FieldInfo> columns;
    for (int n = 0; table && table->model() && n < table->model()->columnCount(); ++n) {
        const FieldInfo field = table->model()->fields().value(n);
        if (field.fieldMetaAlias.isEmpty() || (table->view() && table->view()->isColumnHidden(n)))
            continue;
        columns.append(field);
    }
    // A refused write leaves no cut file under the chosen name (the export
    // writes beside it) and tells the system's reason.
    QString error;
    if (ExcelBase::exportListToCsv(dataSource->getObjectDataUnit(), fileName, columns, &error))
        setStatusBarText(codecText("Список выгружен в файл %1").arg(fileName));
    else
        systemUtils->showErrorMessage(codecText("Выгрузка в CSV не выполнена."),
                                      error.isEmpty() ? codecText("Не удалось записать файл \"%1\".").arg(fileName)
                                                      : error,
                                      QString(), QString(), 0, 3);
}

void DictTableWindow::showExported(QString fileName, bool written)
{
    // A failed write has told the user already.
    if (written)
        setStatusBarText(codecText("Список выгружен в файл %1").arg(fileName));
}

BaseController *DictTableWindow::formController() const
{
    return qobject_cast<BaseController *>(
        zvcontroller::objectByName(const_cast<DictTableWindow *>(this), QStringLiteral("baseController"),
                                   QStringLiteral("*")));
}

bool DictTableWindow::hasTableFeature(const QString &feature) const
{
    return dataSource && dataSource->getTableFeatures().contains(feature);
}

QAction *DictTableWindow::getAction(const QString &name) const
{
    return toolBar ? toolBar->findChild<QAction *>(name) : nullptr;
}

void DictTableWindow::refreshWidget()
{
    // The first binding refreshes the list right after the form's
    // initialization: the first row's version the initialization asks for
    // is read from the list's first page then, not by a page read of its
    // own before the count.
    const bool binding = !inEditor() && !dataSource;
    const QPointer<BaseController> controller = binding ? formController() : nullptr;
    if (controller)
        controller->holdVersionRead(true);
    const QPointer<DictTableWindow> alive(this);
    BaseDataWindow::refreshWidget();
    // A handler of the form's start may have deleted the window.
    if (!alive) {
        if (controller)
            controller->holdVersionRead(false);
        return;
    }
    if (!inEditor())
        bindTable();
    if (controller)
        controller->holdVersionRead(false);
}

void DictTableWindow::bindTable()
{
    if (!table) {
        table = zvtable::bindListTable(this, this, [this] { activateCurrent(); });
        if (!table)
            return;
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
    connect(found, &BaseDataSource::exported, this, &DictTableWindow::showExported, Qt::UniqueConnection);
    // A selection or move form: the controller knows it once it ran; a
    // later run tells the window by its signal.
    if (BaseController *controller = formController()) {
        connect(controller, &BaseController::showSelectControls, this, &DictTableWindow::setSelectMode,
                Qt::UniqueConnection);
        setSelectMode(controller->isSelectMode());
    }
    if (table->model() && table->view()) {
        // A sort or a filter reads the rows again: the record that was
        // current stays current (the first row when it is filtered out).
        // (The rows are new when the reset is announced: the current
        // record is the one noted while it was current.)
        connect(table->view()->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex &current) {
                    if (!resetting && current.isValid() && table && table->model())
                        keptObjectId = table->model()->rowId(current.row());
                });
        connect(table->model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { resetting = true; });
        connect(table->model(), &QAbstractItemModel::modelReset, this, &DictTableWindow::keepCurrentRow);
        connect(table->model(), &QAbstractItemModel::modelReset, this, &DictTableWindow::updateActions);
        connect(table->view()->selectionModel(), &QItemSelectionModel::currentChanged, this,
                &DictTableWindow::updateActions);
        // The record commands on the row under the mouse's right button.
        connect(table, &BaseTable::customContextMenuStarted, this, &DictTableWindow::showContextMenu,
                Qt::UniqueConnection);
        // The status bar says when a filter holds rows back.
        connect(table->model(), &BaseTableModel::filtersChanged, this, &DictTableWindow::showFilterState);
        connect(table, &BaseTable::haveFilters, this, &DictTableWindow::showFilterState);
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
    // A list opened at a record ("currentObjectId" of the operation, as a
    // search result link asks) starts on it; else on the first row.
    const DBSerial opening = rootText(this, "currentObjectId").toULongLong();
    found->refresh();
    if (table->model() && table->model()->rowCount() > 0 && table->view()
        && (opening == 0 || !selectObjectId(opening)))
        table->view()->setCurrentIndex(table->model()->index(0, 0));
    if (!titled && objectHelper) {
        titled = true;
        const QString caption = objectHelper->fillObjectCaption(found->getObjectInfo());
        if (!caption.isEmpty())
            setWindowTitle(caption);
    }
    addListProcedures(found->getTableFeatures());
    // The user's saved filters hold rows back from the first page on.
    showFilterState();
    updateActions();
}

void DictTableWindow::addListProcedures(const QStringList &features)
{
    // A table names procedures for its list among its features
    // ("listProcedure:<alias>"): each is a command of the bar, run on the
    // current record and the chosen ones ("currentObjectId",
    // "selectedItemsIds"). Made once per window.
    if (!toolBar || listProceduresAdded)
        return;
    listProceduresAdded = true;
    const QString prefix = QStringLiteral("listProcedure:");
    for (const QString &feature : features) {
        if (!feature.startsWith(prefix))
            continue;
        const QString alias = feature.mid(prefix.size());
        if (alias.isEmpty())
            continue;
        if (!objectHelper)
            return;
        const ObjectHelper::ObjectInfo procedure = objectHelper->getObjectByAlias(
            alias, ObjectHelper::ObjectInfo(QStringLiteral("procedure")),
            ObjectHelper::ObjectInfo(QStringLiteral("procedures")));
        if (procedure.isEmpty())
            continue;
        QString caption = objectHelper->fillObjectCaption(procedure);
        if (caption.isEmpty())
            caption = alias;
        // Among the everyday commands, before the first separator, where a
        // narrow window still shows it.
        auto *action = new QAction(caption, toolBar);
        QAction *before = nullptr;
        for (QAction *existing : toolBar->actions()) {
            if (existing->isSeparator()) {
                before = existing;
                break;
            }
        }
        toolBar->insertAction(before, action);
        action->setObjectName(QStringLiteral("actionProcedure_") + alias);
        action->setToolTip(caption);
        connect(action, &QAction::triggered, this, [this, procedure] {
            if (!objectGuiHelper)
                return;
            QVariantList chosen;
            for (DBSerial id : getSelectedObjectIds())
                chosen << QVariant::fromValue<quint64>(id);
            ObjectPropertyList properties;
            properties << ObjectPropertyPointer(new ObjectQVariantProperty(
                QStringLiteral("currentObjectId"), QVariant::fromValue<quint64>(getCurrentObjectId())));
            properties << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("selectedItemsIds"), chosen));
            const QPointer<DictTableWindow> self(this);
            objectGuiHelper->executeOperation(procedure, ObjectHelper::ObjectInfo(QStringLiteral("procedures")),
                                              QStringLiteral("GET"), properties);
            // The procedure worked on the list's records (a task run sets
            // its status): the list shows them as they are now.
            if (self && self->dataSource)
                self->onRefresh();
        });
    }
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
    if (QAction *action = getAction(QStringLiteral("actionEdit")))
        action->setEnabled(haveRow && writable);
    // A command the user's rights refuse is not offered (asked first and
    // refused after).
    if (QAction *action = getAction(QStringLiteral("actionDelete")))
        action->setEnabled(haveRow && writable && hasRight("DELETE"));
    const bool ready = !dataSource.isNull();
    if (QAction *action = getAction(QStringLiteral("actionAdd")))
        action->setEnabled(ready && writable);
    if (QAction *action = getAction(QStringLiteral("actionCopy")))
        action->setEnabled(ready && haveRow && mayAdd());
    if (QAction *action = getAction(QStringLiteral("actionSelect"))) {
        action->setVisible(selectMode);
        // The tree window's choice follows the focus: the command stays
        // enabled and a choice of nothing does nothing.
        action->setEnabled(selectMode);
    }
    if (QAction *action = getAction(QStringLiteral("actionSelectRoot"))) {
        BaseController *controller = selectMode ? formController() : nullptr;
        action->setVisible(controller && controller->isMoveForm());
    }
    if (QAction *action = getAction(QStringLiteral("actionRefresh")))
        action->setEnabled(ready);
    if (QAction *clear = getAction(QStringLiteral("actionClearFilter")))
        clear->setEnabled(table && ((table->model() && table->model()->haveFilters())
                                    || (table->getFieldsHelper() && table->getFieldsHelper()->haveEditableFilters())));
    // Groups exist in hierarchical dictionaries only (marked so and with the
    // hierarchy fields), deletion marks and the history where the table
    // keeps them.
    const bool hierarchical = dataSource && dataSource->isHierarchical();
    const struct
    {
        const char *name;
        bool visible;
        bool enabled;
    } shown[] = {
        {"actionAddGroup", hierarchical, ready && writable},
        {"actionMoveToGroup", hierarchical, haveRow && writable},
        {"actionDeleteMark", hasTableFeature(QStringLiteral("useDeleteMarks")), haveRow && writable},
        {"actionCommit", hasCommitMark() && hasRight("COMMIT"), haveRow && writable && !currentCommitted()},
        {"actionCancelCommit", hasCommitMark() && hasRight("CANCELCOMMIT"), haveRow && writable && currentCommitted()},
        {"actionHistory", hasTableFeature(QStringLiteral("writeHistory")), haveRow},
        {"actionPrint", true, haveRow},
        {"actionFindLinks", true, haveRow},
        {"actionFavorites", true, ready},
        {"actionExportExcel", true, ready},
        {"actionExportCsv", true, ready},
    };
    for (const auto &entry : shown) {
        if (QAction *action = getAction(QLatin1String(entry.name))) {
            action->setVisible(entry.visible);
            action->setEnabled(entry.enabled);
        }
    }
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
    if (plain && selectMode && !(table && table->isInDirectEditing())) {
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            activateCurrent();
            return 3;
        case Qt::Key_Escape:
            rejectSelection();
            return 3;
        default:
            break;
        }
    }
    // Ctrl+D: a copy of the current record.
    if (key == Qt::Key_D && (modifiers & ~int(Qt::KeypadModifier)) == int(Qt::ControlModifier)
        && !(table && table->isInDirectEditing())) {
        onCopy();
        return 3;
    }
    // Ctrl+F: the search in the list's data.
    if (key == Qt::Key_F && (modifiers & ~int(Qt::KeypadModifier)) == int(Qt::ControlModifier)
        && !(table && table->isInDirectEditing())) {
        searchInList();
        return 3;
    }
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
        case Qt::Key_Escape:
            // As the record forms do: Escape closes the window.
            close();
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
    // The table decides between its selection and its current row.
    QList<DBSerial> ids = table ? table->getSelectedIds() : QList<DBSerial>();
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

void DictTableWindow::announceReadOnly(const char *what)
{
    // The commands are greyed out; a key (Insert, Delete) says why nothing
    // happens instead of doing nothing.
    if (systemUtils)
        systemUtils->showInformationMessage(
            codecText("Только просмотр"),
            codecText("Список «%1» открыт только для просмотра: %2 в нём нельзя.")
                .arg(getWidget() && !getWidget()->window()->windowTitle().isEmpty() ? getWidget()->window()->windowTitle()
                                                                                    : getObjectName(),
                     codecText(what)),
            QString(), QString(), 0);
}

void DictTableWindow::onAdd()
{
    if (isReadOnly()) {
        announceReadOnly("добавлять записи");
        return;
    }
    // A dictionary edited in place adds its row in the table.
    if (table && table->isDirectEdit()) {
        table->addRow();
        return;
    }
    openRecord(0, false);
}

void DictTableWindow::onCopy()
{
    if (isReadOnly()) {
        announceReadOnly("добавлять записи");
        return;
    }
    const DBSerial id = getCurrentObjectId();
    if (id == 0 || !mayAdd())
        return;
    if (table && table->isDirectEdit()) {
        table->onCopy();
        return;
    }
    openRecord(0, false, false, id);
}

bool DictTableWindow::mayAdd() const
{
    return dataSource && !isReadOnly() && hasRight("INSERT") && hasRight("ADD");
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

void DictTableWindow::setSelectMode(bool on)
{
    selectMode = on;
    updateActions();
}

void DictTableWindow::acceptSelection()
{
    // The controller checks the record (a new one, a deletion mark, a group
    // where groups are not chosen), hands it back and closes the form.
    BaseController *controller = formController();
    const DBSerial id = chosenObjectId();
    if (!selectMode || !controller || id == 0)
        return;
    const int column = table && table->view() ? qMax(0, table->view()->currentIndex().column()) : 0;
    controller->itemSelected(id, column);
    if (controller->isMultipleSelect())
        controller->itemsSelected(getSelectedObjectIds());
    controller->onSelectAccept();
}

void DictTableWindow::acceptRoot()
{
    BaseController *controller = formController();
    if (selectMode && controller && controller->isMoveForm())
        controller->onSelectRoot();
}

void DictTableWindow::rejectSelection()
{
    if (BaseController *controller = formController())
        controller->onSelectReject();
}

void DictTableWindow::activateCurrent()
{
    if (!selectMode) {
        onEdit();
        return;
    }
    // A selection form goes down into a group (a move form takes it: the
    // group is what it chooses); "Выбрать" still hands a group back where
    // groups may be chosen.
    BaseController *controller = formController();
    const DBSerial group = currentGroupRow();
    if (group != 0 && !(controller && controller->isMoveForm())) {
        openGroup(group);
        return;
    }
    acceptSelection();
}

DBSerial DictTableWindow::currentGroupRow() const
{
    if (!table || !table->view() || !table->model() || !dataSource || !dataSource->isHierarchical())
        return 0;
    const QModelIndex current = table->view()->currentIndex();
    if (!current.isValid())
        return 0;
    const QModelIndex first = table->model()->index(current.row(), 0);
    // A group standing above the rows leads up: the table does that itself.
    if (first.data(BaseTableModel::ParentGroupRole).toBool())
        return 0;
    const DBSerial id = table->model()->rowId(current.row());
    return id != 0 && first.data(BaseTableModel::GroupRole).toBool() ? id : 0;
}

void DictTableWindow::openGroup(DBSerial groupId)
{
    if (!dataSource)
        return;
    dataSource->setCurrentGroupId(groupId);
    if (BaseController *controller = formController())
        controller->groupSelected(groupId);
    else
        dataSource->refresh();
    updateActions();
}

void DictTableWindow::onAddGroup()
{
    if (isReadOnly() || !dataSource || !dataSource->isHierarchical())
        return;
    openRecord(0, false, true);
}

void DictTableWindow::onView()
{
    const DBSerial id = getCurrentObjectId();
    if (id != 0)
        openRecord(id, true);
}

// The full-text search ("Search") kept to the list's table; its results
// are what the user may read of it (the procedure's rights).
void DictTableWindow::searchInList()
{
    if (!dataSource || !objectHelper || !objectGuiHelper
        || !zvcontroller::featureReadyOrAnnounced(zvcontroller::LaterFeature::FullTextSearch))
        return;
    const ObjectHelper::ObjectInfo procedure =
        objectHelper->getObjectByAlias(QStringLiteral("Search"), ObjectHelper::ObjectInfo(QStringLiteral("procedure")),
                                       ObjectHelper::ObjectInfo(QStringLiteral("procedures")));
    ObjectPropertyList properties;
    properties << ObjectPropertyPointer(new ObjectInfoProperty(QStringLiteral("searchTable"), dataSource->getObjectInfo()))
               << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("modal"), isModal(), true));
    objectGuiHelper->executeOperation(procedure, ObjectHelper::ObjectInfo(QStringLiteral("procedures")),
                                      QStringLiteral("GET"), properties);
}

void DictTableWindow::onRefresh()
{
    if (!dataSource)
        return;
    const DBSerial current = getCurrentObjectId();
    dataSource->refresh();
    if (table)
        table->refreshTreeIfShown();
    selectObjectId(current);
    updateActions();
}

void DictTableWindow::onCommit()
{
    if (!table || isReadOnly() || getCurrentObjectId() == 0 || !hasRight("COMMIT"))
        return;
    const DBSerial current = getCurrentObjectId();
    table->onCommit();
    // The row shows its new mark; the record stays current.
    onRefresh();
    selectObjectId(current);
}

void DictTableWindow::onCancelCommit()
{
    if (!table || isReadOnly() || getCurrentObjectId() == 0 || !hasRight("CANCELCOMMIT"))
        return;
    const DBSerial current = getCurrentObjectId();
    table->onCancelCommit();
    onRefresh();
    selectObjectId(current);
}

bool DictTableWindow::hasRight(const char *right) const
{
    const QString name = QLatin1String(right);
    if (BaseController *controller = formController()) {
        const QMap<QString, bool> features = controller->getFeaturesMap();
        if (features.contains(name))
            return features.value(name);
    }
    if (!dataSource)
        return false;
    if (!securityHelper)
        return true;
    return securityHelper->isAccessCurrentUser(dataSource->getObjectInfo(), dataSource->getParentObjectInfo(), name);
}

bool DictTableWindow::hasCommitMark() const
{
    ObjectDataUnit *unit = dataSource ? dataSource->getObjectDataUnit() : nullptr;
    return unit && unit->getObjectFieldMetaAliases(true).contains(codecText("Зафиксирован"));
}

bool DictTableWindow::currentCommitted() const
{
    if (!table || !table->view() || !table->model())
        return false;
    const QModelIndex current = table->view()->currentIndex();
    return current.isValid()
           && table->model()->index(current.row(), 0).data(BaseTableModel::CommittedRole).toBool();
}

void DictTableWindow::showContextMenu(int x, int y)
{
    if (!toolBar)
        return;
    updateActions();
    QList<QAction *> actions;
    for (const char *name : {"actionCopy", "actionEdit", "actionView", "actionDelete", "actionDeleteMark", "actionCommit",
                             "actionCancelCommit", "actionMoveToGroup"})
        actions << getAction(QLatin1String(name));
    popupVisibleActions(table ? table->view() : nullptr, QStringLiteral("dictTableContextMenu"), actions,
                        QPoint(x, y));
}

void DictTableWindow::openRecord(DBSerial objectId, bool readOnly)
{
    openRecord(objectId, readOnly, false);
}

void DictTableWindow::openRecord(DBSerial objectId, bool readOnly, bool groupMark)
{
    openRecord(objectId, readOnly, groupMark, 0);
}

void DictTableWindow::openRecord(DBSerial objectId, bool readOnly, bool groupMark, DBSerial copyOf)
{
    if (!dataSource || !objectGuiHelper || !objectHelper)
        return;
    // A row of the change history opens the record as it was after that
    // change, read-only.
    ObjectDataUnit *unit = dataSource->getObjectDataUnit();
    if (objectId != 0
        && (changehistory::isHistory(dataSource->getObjectInfo())
            || (unit && changehistory::isHistory(unit->getObjectFields(false))))) {
        emit recordFormRequested(objectId, true);
        changehistory::showVersion(getWidget(), objectId);
        return;
    }
    // An open in-place edit goes first; a row that cannot be saved keeps
    // the user here.
    if (table && !table->commitAllChanges())
        return;
    if (table && table->model() && table->model()->editedRow() >= 0 && !table->model()->submit())
        return;
    ObjectPropertyList properties;
    // A copy is asked for by the record it copies ("COPY" fills an unsaved
    // record from it, in the copied record's group).
    const DBSerial asked = copyOf != 0 ? copyOf : objectId;
    if (asked != 0)
        properties << ObjectPropertyPointer(
            new ObjectQVariantProperty(QStringLiteral("objectId"), QVariant::fromValue<quint64>(asked)));
    // A new record of a hierarchy starts in the group the list shows.
    if (asked == 0 && dataSource->getCurrentGroupId() != 0)
        properties << ObjectPropertyPointer(new ObjectQVariantProperty(
                          QStringLiteral("parentObjectId"), QVariant::fromValue<quint64>(dataSource->getCurrentGroupId())))
                   << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("groupMark"), false));
    if (readOnly)
        properties << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("readOnly"), true));
    // A new group: the record's form opens as a group's.
    if (groupMark)
        properties << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("groupMark"), true))
                   << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("alternativeTemplate"),
                                                                       codecText("ГруппаСправочника")));
    // The record form calls the window back after its save.
    properties << ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("refreshReceiver"), this))
               << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("refreshMethod"),
                                                                   QStringLiteral("1childSaved(ObjectPropertyList)")));
    emit recordFormRequested(objectId, readOnly);
    objectGuiHelper->executeChildOperation(objectHelper->getObjectInfoOfUserDataUnitObjectInfo(dataSource->getObjectInfo()),
                                           objectHelper->getObjectInfoOfUserDataUnitObjectInfo(
                                               dataSource->getParentObjectInfo()),
                                           copyOf != 0 ? QStringLiteral("COPY") : QStringLiteral("GET"), properties);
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

QString DictTableWindow::recordView(DBSerial objectId) const
{
    ObjectDataUnit *rows = dataSource ? dataSource->getObjectDataUnit() : nullptr;
    const QString alias = rows && rows->getDataUnit() ? rows->getDataUnit()->tableViewMetaAlias : QString();
    if (alias.isEmpty() || objectId == 0)
        return QString();
    QString view;
    if (table && table->getCurrentObjectId() == objectId)
        view = table->getCurrentRowItemView(alias).toString();
    // The view column may be hidden in the list: the record is asked.
    if (view.isEmpty())
        view = ObjectDataHelper::getItemCaption(dataSource->getObjectInfo(), objectId);
    view = view.simplified();
    return view.size() > 100 ? view.left(99) + QChar(0x2026) : view;
}

bool DictTableWindow::deleteRefused()
{
    if (isReadOnly()) {
        announceReadOnly("удалять записи");
        return true;
    }
    // The Delete key of a user without the right: the command is greyed
    // out, the key says why instead of asking and then refusing.
    if (!hasRight("DELETE")) {
        if (systemUtils)
            systemUtils->showInformationMessage(
                codecText("Удаление запрещено"),
                codecText("У вас нет права удалять записи списка «%1».")
                    .arg(getWidget() && !getWidget()->window()->windowTitle().isEmpty()
                             ? getWidget()->window()->windowTitle()
                             : getObjectName()),
                QString(), QString(), 0);
        return true;
    }
    return false;
}

QString DictTableWindow::deleteQuestion(const QList<DBSerial> &ids) const
{
    if (ids.size() != 1)
        return codecText("Удалить выделенные записи (количество: %1)?").arg(ids.size());
    const QString view = recordView(ids.first());
    return view.isEmpty() ? codecText("Удалить запись?") : codecText("Удалить запись «%1»?").arg(view);
}

void DictTableWindow::onDelete()
{
    if (isReadOnly()) {
        announceReadOnly("удалять записи");
        return;
    }
    const QList<DBSerial> ids = getSelectedObjectIds();
    if (ids.isEmpty() || !systemUtils || deleteRefused())
        return;
    if (systemUtils->showQuestionMessage(deleteQuestion(ids), QString(), QString(), QString(), QStringList(), 0, 4,
                                         true)
        == 0)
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
    // A refusal the delete reported in a box of its own (a trigger's text,
    // a missing right, the records referring to it with the offer to find
    // them) is not followed by a second box.
    int boxes = 0;
    QMetaObject::Connection counting;
    QMetaObject::Connection asking;
    if (systemUtils) {
        counting = connect(
            systemUtils, &SystemUtils::showErrorMessageInGui, this, [&boxes]() { ++boxes; }, Qt::DirectConnection);
        asking = connect(
            systemUtils, &SystemUtils::showQuestionMessageInGui, this, [&boxes]() { ++boxes; },
            Qt::DirectConnection);
    }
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
    disconnect(counting);
    disconnect(asking);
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
    if (!success && systemUtils) {
        const QString nothing = codecText("Удаление отменено: ни одна из выделенных записей не удалена.");
        if (boxes == 0)
            systemUtils->showErrorMessage(codecText("Записи не удалены"), nothing);
        else
            setStatusBarText(codecText("Записи не удалены. ") + nothing);
    }
    return success;
}

ZV_DEFINE_CONTAINER_CREATOR(DictTableWindowCreator, "dictTableWindow", "Окно справочника",
                            "components/components_base_main_window", "Окна", new DictTableWindow(properties))
