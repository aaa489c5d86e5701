// The feature map of the form, the view modes of hierarchical dictionaries,
// the record's edit rights, the selection form's answers and the form
// geometry setting.
#include "controller/basecontroller.h"

#include "containers/basebuttons.h"
#include "containers/baseframe.h"
#include "containers/basesplitter.h"
#include "controller/controller_p.h"
#include "datasource/basedatasource.h"
#include "fieldedits/fielddicttextedit.h"
#include "objectguihelper/objectguihelper.h"

#include "datahelper.h"
#include "log.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "projectsettings.h"
#include "stylehelper.h"
#include "securityhelper.h"
#include "systemutils.h"
#include "usersettings.h"

#include <QToolButton>

#include <algorithm>

using zvcontroller::codecText;

namespace {

// The order here is the order of the search in onViewModeChanged, which stops at the first name
// whose flag is set. getViewModeFeaturesMap sets no more than one of these four flags at a time,
// so the names work as alternatives; a new mode must keep that.
const char *const viewModes[] = {"isInExplorerViewMode", "isInListViewMode", "isInHierarchyViewMode",
                                 "isInHierarchicalListViewMode"};

} // namespace

// ---- the feature map -----------------------------------------------------------------------------

void BaseController::tableFeaturesChanged(QStringList tableFeatures, int tableFrozenColumnCount)
{
    Q_UNUSED(tableFrozenColumnCount)
    if (mainController) {
        // A controller that has a main controller computes nothing itself: the main one owns the
        // edit mode, the view flags and the feature map. The same hand-over opens groupSelected,
        // onSelectAccept and the two geometry methods.
        mainController->tableFeaturesChanged(tableFeatures, tableFrozenColumnCount);
        return;
    }
    const QString prefix = settingPrefix();
    if (mainDataSource) {
        const QString storedMode = globalUserSettings.getSettingValue(prefix + QStringLiteral(".editMode"), 99);
        // storedEditMode keeps the user's setting as it was read, which may be empty, while
        // editMode below always ends up with a usable value.
        storedEditMode = storedMode;
        // The user's stored choice wins over the table features. Without one, "directedit" comes
        // first, and "embeddedformedit" counts only together with "formeditrestricted": a table
        // listing "embeddedformedit" alone ends in "formedit".
        if (!storedMode.isEmpty())
            editMode = storedMode;
        else if (tableFeatures.contains(QStringLiteral("directedit")))
            editMode = QStringLiteral("directedit");
        else if (tableFeatures.contains(QStringLiteral("embeddedformedit"))
                 && tableFeatures.contains(QStringLiteral("formeditrestricted")))
            editMode = QStringLiteral("embeddedformedit");
        else
            editMode = QStringLiteral("formedit");
        const QString representation =
            globalUserSettings.getSettingValue(prefix + QStringLiteral(".representation"), 99);
        // No more than one of the three flags is set by a stored value. An empty or unknown value
        // matches no branch and leaves the flags as they were, so the defaults of the controller
        // stay in force.
        if (representation == QLatin1String("treeHiddenMode")) {
            treeHiddenMode = true, listHiddenMode = false, showHierarchicalMode = false;
        } else if (representation == QLatin1String("listHiddenMode")) {
            treeHiddenMode = false, listHiddenMode = true, showHierarchicalMode = false;
        } else if (representation == QLatin1String("noHiddenMode")) {
            treeHiddenMode = false, listHiddenMode = false, showHierarchicalMode = false;
        } else if (representation == QLatin1String("showHierarchicalMode")) {
            treeHiddenMode = false, listHiddenMode = false, showHierarchicalMode = true;
        }
        // The feature can only switch this flag on. If it is already set, a table without the
        // feature does not clear it.
        if (!determiningStatusModelByCurrentStatus
            && tableFeatures.contains(QStringLiteral("determiningStatusModelByCurrentStatus")))
            determiningStatusModelByCurrentStatus = true;
    }
    // The map is built anew from the table features, so whatever must survive has to be inserted
    // again below. The inserts follow this line because they override features of the same name.
    featuresMap = ObjectBase::getFeatures(tableFeatures);
    featuresMap.insert(QStringLiteral("hasObjectActions"), objectActionsFilled);
    // The rights of the current user on the form's object; all of them
    // without security, none in the powerless mode.
    for (const char *right : {"SELECT", "INSERT", "UPDATE", "DELETE", "VIEW", "ADD", "EDIT", "REMOVE", "COMMIT",
                              "CANCELCOMMIT", "EDITCOMMIT"}) {
        // The powerless mode is tested first and refuses everything, even where no security helper
        // exists. Without a data source there is no object to ask about, so the right stays
        // granted.
        bool allowed = true;
        if (powerlessMode)
            allowed = false;
        else if (mainDataSource && securityHelper)
            allowed = securityHelper->isAccessCurrentUser(mainDataSource->getObjectInfo(),
                                                          mainDataSource->getParentObjectInfo(), QLatin1String(right));
        featuresMap.insert(QLatin1String(right), allowed);
    }
    // hasEditAction reads ADD, EDIT and EDITCOMMIT back from featuresMap, so this has to come
    // after the loop over the rights. Earlier it would see a fresh map without them and answer
    // false.
    featuresMap.insert(QStringLiteral("SAVE"), hasEditAction());
    featuresMap.insert(QStringLiteral("actionDirectEdit"), false);
    featuresMap.insert(QStringLiteral("showSelectControls"), selectMode);
    // The move controls need a selection form that was given something to move, either one id or a
    // list. A form opened only to choose a value has neither.
    featuresMap.insert(QStringLiteral("showSelectMoveControls"),
                       selectMode && (movingObjectId != 0 || !movingObjectIds.isEmpty()));
    featuresMap.insert(QStringLiteral("readOnlyControls"), readOnly);
    // The flags were settled from the stored representation above, so the view names entered here
    // already match the user's last view.
    const QMap<QString, bool> views = getViewModeFeaturesMap();
    for (auto it = views.cbegin(); it != views.cend(); ++it)
        featuresMap.insert(it.key(), it.value());
    featuresMap.insert(QStringLiteral("isInDirectedit"), editMode == QLatin1String("directedit"));
    featuresMap.insert(QStringLiteral("isInEmbeddedformedit"), editMode == QLatin1String("embeddedformedit"));
    featuresMap.insert(QStringLiteral("isInFormedit"), editMode == QLatin1String("formedit"));
    // The history feature is only narrowed here: a table that does not have it is not asked about,
    // and one that has it keeps it only if the user may view the history table.
    if (mainDataSource && securityHelper && featuresMap.value(QStringLiteral("writeHistory")) && objectHelper)
        featuresMap.insert(QStringLiteral("writeHistory"),
                           securityHelper->isAccessCurrentUser(objectHelper->getHistoryTableObjectInfo(),
                                                               ObjectHelper::ObjectInfo(), QStringLiteral("VIEW")));
    const QString noPrint = codecText("ОтсутствиеВозможностиПечати");
    if (objectHelper && objectHelper->haveOption(noPrint) && !objectHelper->getOptionValue(noPrint).toBool())
        featuresMap.insert(QStringLiteral("showPrintButtons"), false);
    else if (mainDataSource)
        featuresMap.insert(QStringLiteral("showPrintButtons"),
                           objectGuiHelper
                               && objectGuiHelper->presencePrintForms(mainDataSource->getObjectInfo(),
                                                                      mainDataSource->getParentObjectInfo()));
    // The form counts as built in when its component has a "parentWidget" property under this
    // controller's own name. formGeometrySettingName relies on the flag to keep such a form from
    // storing a geometry of its own.
    bool builtIn = false;
    if (ObjectBase *component = getComponentObject())
        builtIn = bool(ObjectProperty::findInList(component->getAllProperties(), QStringLiteral("parentWidget"), ownName()));
    featuresMap.insert(QStringLiteral("builtInForm"), builtIn);
    featuresMap.insert(QStringLiteral("undo"), false);
    featuresMap.insert(QStringLiteral("redo"), false);
    // The list of changes and both positions are reset together, so that no position points into
    // the old list. updateDataChanges follows once all four members agree.
    dataChanges.clear();
    dataChangesPos = -1;
    storedChangesPos = -1;
    storedChangesLost = false;
    updateDataChanges();
    featuresMap.insert(QStringLiteral("buttonNeedToShow"), true);
    // Favourites: whether the record can be one and whether the user has
    // made it one ("Избранное").
    bool useFavorites = false;
    bool isFavorites = false;
    if (mainDataSource && objectHelper && objectGuiHelper
        && objectHelper->checkObjectForFavorites(mainDataSource->getObjectInfo())) {
        ObjectDataUnit *unit = mainDataSource->getObjectDataUnit();
        if (unit && unit->getDataUnit()) {
            // A local copy of the alias is handed to the favourites query, so the alias kept in
            // the data unit stays as it is whatever the call does with its argument.
            QString tableAlias = unit->getDataUnit()->tableMetaAlias;
            const ObjectHelper::ObjectInfo object = mainDataSource->getObjectInfo();
            const QVariantMap presence =
                objectGuiHelper->presenceInFavorites(tableAlias, object.objectId, object.objectPurpose);
            useFavorites = presence.value(QStringLiteral("tableUseFavorites")).toBool();
            isFavorites = presence.value(QStringLiteral("tableIsFavorites")).toBool();
        }
    }
    featuresMap.insert(QStringLiteral("useFavorites"), useFavorites);
    featuresMap.insert(QStringLiteral("isFavorites"), isFavorites);
    // No more than one of the three flags is true; a mode other than "db", "app" or "os" leaves
    // them all false.
    const QString mode = globalProjectSettings.getModeAuthorization();
    featuresMap.insert(QStringLiteral("use_db"), mode == QLatin1String("db"));
    featuresMap.insert(QStringLiteral("use_app"), mode == QLatin1String("app"));
    featuresMap.insert(QStringLiteral("use_os"), mode == QLatin1String("os"));
    ZV_LOG(Log::ObjectsData) << "BaseController::Table features" << tableFeatures << "rights EDIT"
                             << featuresMap.value(QStringLiteral("EDIT"));
    // This stays the last step, after every insert, so that whatever the child objects look up in
    // featuresMap is already complete.
    setChildObjectsIsVisibleAndIsEnabled();
}

// The answer is always given by the top controller, from its own record and its own feature map. A
// record without an id is judged by the right to add, a committed one needs EDITCOMMIT as well as
// EDIT, and everything else depends on EDIT alone. A right missing from the map counts as refused.
bool BaseController::hasEditAction()
{
    BaseController *top = topController();
    if (top != this)
        return top->hasEditAction();
    if (mainDataSource && objectHelper) {
        const ObjectHelper::ObjectInfo simple = objectHelper->getSimpleObjectInfo(mainDataSource->getObjectInfo());
        // A new dictionary record is being added, not edited: with ADD granted and EDIT refused
        // the user can still fill it in. The purpose is compared in its simplified form, the id is
        // taken from the full object info.
        if (simple.objectPurpose == QLatin1String("dict_item") && mainDataSource->getObjectInfo().objectId == 0)
            return featuresMap.value(QStringLiteral("ADD"), false);
        // A committed record is changed under the right to edit committed
        // records; without it the form only shows the record.
        if (recordIsCommitted() && !featuresMap.value(QStringLiteral("EDITCOMMIT"), false))
            return false;
    }
    return featuresMap.value(QStringLiteral("EDIT"), false);
}

// Looks at the first data row of the top controller's record. A new record, a missing or empty
// data unit and a table without the field all give false, so such records fall under the ordinary
// edit right.
bool BaseController::recordIsCommitted() const
{
    const BaseController *top = topController();
    if (!top->mainDataSource || top->mainDataSource->getObjectInfo().objectId == 0)
        return false;
    ObjectDataUnit *unit = top->mainDataSource->getObjectDataUnit();
    const QString committed = codecText("Зафиксирован");
    // The row count is tested before the value is read, because the read below takes row 0 without
    // asking whether it exists.
    if (!unit || unit->getDataItemsCount() <= 0 || unit->getObjectField(committed).isEmpty())
        return false;
    return unit->getObjectFieldValue(committed, 0).toBool();
}

// ---- view modes ----------------------------------------------------------------------------------

QMap<QString, bool> BaseController::getViewModeFeaturesMap() const
{
    // The explorer view shows both panes, so all three flags are off. With only the tree hidden
    // the map gives isInListViewMode, with only the list hidden isInHierarchyViewMode.
    // showHierarchicalMode outranks the other two, and both panes hidden without it would match no
    // view at all.
    const bool t = treeHiddenMode, l = listHiddenMode, s = showHierarchicalMode;
    return QMap<QString, bool>{{QStringLiteral("hideTree"), t},
                               {QStringLiteral("hideList"), l},
                               {QStringLiteral("showHierarchicalList"), s},
                               {QStringLiteral("isInExplorerViewMode"), !t && !l && !s},
                               {QStringLiteral("isInListViewMode"), t && !l && !s},
                               {QStringLiteral("isInHierarchyViewMode"), !t && l && !s},
                               {QStringLiteral("isInHierarchicalListViewMode"), s}};
}

// The key suffix and the number 99 must match those used for reading in tableFeaturesChanged, or
// the chosen view would not come back when the form is opened again.
void BaseController::storeRepresentation(const QString &value)
{
    globalUserSettings.setSettingValue(settingPrefix() + QStringLiteral(".representation"), value, 99, QString());
}

void BaseController::onViewModeChanged()
{
    // The new flags are passed on first, because the loop below looks the mode up in the top
    // controller's featuresMap and not in the map made here.
    featuresChanged(getViewModeFeaturesMap());
    // A copy is searched, so a slot that changes featuresMap cannot disturb the loop.
    const QMap<QString, bool> map = topController()->featuresMap;
    for (const char *mode : viewModes) {
        if (map.value(QLatin1String(mode))) {
            emit showViewMode(QLatin1String(mode));
            return;
        }
    }
}

void BaseController::onShowList(bool isShowList)
{
    // Differs from onShowAllItems only in the second argument: here the list also takes account of
    // rootChildObjectIds.
    showListSelection(isShowList, true);
}

void BaseController::onShowAllItems(bool isShowAllItems)
{
    showListSelection(isShowAllItems, false);
}

// With show set, the list is queried anew under up to two conditions: records under rootObjectId,
// and the rule for the root children. Without it no query is sent and only the current record is
// brought into view. The signals at the end are sent either way, so the panes follow the flags in
// both cases.
void BaseController::showListSelection(bool show, bool withRootChildren)
{
    BaseController *top = topController();
    if (top != this) {
        top->showListSelection(show, withRootChildren);
        return;
    }
    if (show) {
        DataHelper::DataUnit *unit = mainDataSource && mainDataSource->getObjectDataUnit()
                                         ? mainDataSource->getObjectDataUnit()->getDataUnit()
                                         : nullptr;
        if (unit) {
            QStringList where;
            QList<QueryBindValue> binds;
            // A root of 0 means no limit, and the condition is left out. The id travels as a bound
            // value, so the condition and its binding must be added together.
            if (rootObjectId != 0) {
                where << QStringLiteral("%1.%2 ВИЕРАРХИИ(:rootObjectId)")
                             .arg(unit->tableMetaAlias, QStringLiteral("ИдентификаторРодительскойЗаписи"));
                binds << QueryBindValue(QStringLiteral("rootObjectId"), QVariant::fromValue<DBSerial>(rootObjectId));
            }
            // The ids are re-written from numbers, so the text cannot carry
            // anything but a list of ids into the query.
            QStringList ids;
            if (withRootChildren) {
                for (DBSerial id : BaseDataSource::parseIdList(rootChildObjectIds))
                    ids << QString::number(id);
            }
            if (!ids.isEmpty()) {
                // A record passes if the subquery over the listed ids does not return it, or if it
                // is in the list itself. For the ids 5 and 7 both places read (5,7), so these two
                // records stay even when the subquery finds them. An empty list skips the
                // condition, since it would give an IN () with nothing inside.
                const QString list = ids.join(QLatin1Char(','));
                where << QStringLiteral("(%1.%2 NOT IN (SELECT %1.%2 FROM %3.%1 AS %1 WHERE %1.%2 "
                                        "ВОБРАТНОЙИЕРАРХИИ(%4)) OR %1.%2 IN (%4))")
                             .arg(unit->tableMetaAlias, unit->tableIdMetaAlias, unit->tableTypeMetaAlias, list);
            }
            emit select(where, binds, QStringList(), QStringList(), ownName());
        }
    } else {
        emit showCurrentObjectId();
    }
    emit showHierarchicalList(false);
    emit hideTree(treeHiddenMode);
    // Equal flags mean that neither pane is singled out: false and false gives true here, while
    // hiding just one of the two gives false.
    emit hideNone(listHiddenMode == treeHiddenMode);
}

void BaseController::onShowTree(bool isShowTree)
{
    Q_UNUSED(isShowTree)
    BaseController *top = topController();
    // The hierarchical list is switched off before the panes are set. The signals come from this
    // controller, but the flags are those of the top one, where the view state is kept.
    emit showHierarchicalList(false);
    emit hideList(top->listHiddenMode);
    emit hideNone(top->listHiddenMode == top->treeHiddenMode);
}

void BaseController::setTreeHiddenMode(bool _treeHiddenMode)
{
    BaseController *top = topController();
    if (top != this) {
        top->setTreeHiddenMode(_treeHiddenMode);
        return;
    }
    // The selection is remembered before anything changes, because the signals below can move it.
    // If no record is selected, the current group takes its place.
    const DBSerial a = selectedObjectId ? selectedObjectId : selectedGroupId;
    const int c = selectedColumn;
    // Hiding one pane first brings back the other. setListHiddenMode makes the same call in the
    // opposite direction, and the pair comes to rest only because the two flags are not set
    // together; code that sets them directly must keep to this.
    if (listHiddenMode)
        setListHiddenMode(false);
    treeHiddenMode = _treeHiddenMode;
    showHierarchicalMode = false;
    if (mainDataSource) {
        // Written after the nested call, which stores its own value. Going from a hidden list to a
        // hidden tree stores "listHiddenMode" first and then "treeHiddenMode", and the last one
        // stays.
        storeRepresentation(QStringLiteral("treeHiddenMode"));
        onViewModeChanged();
        onShowList(treeHiddenMode);
        if (treeHiddenMode) {
            // onShowList has just asked for a new selection of rows, so the remembered record and
            // column are set again and then scrolled to, in this order.
            emit setCurrentObjectId(a, c);
            emit showCurrentObjectId();
        }
    }
}

void BaseController::setListHiddenMode(bool _listHiddenMode)
{
    BaseController *top = topController();
    if (top != this) {
        top->setListHiddenMode(_listHiddenMode);
        return;
    }
    // Sent before the flags change and before the nested call, so that listeners know of the
    // switch ahead of the signals it causes.
    emit setingListHiddenModeStarted();
    // Unlike setTreeHiddenMode, no group stands in for a missing record here: with nothing
    // selected the tree is given 0.
    const DBSerial a = selectedObjectId;
    const int c = selectedColumn;
    if (treeHiddenMode)
        setTreeHiddenMode(false);
    listHiddenMode = _listHiddenMode;
    showHierarchicalMode = false;
    if (mainDataSource) {
        storeRepresentation(QStringLiteral("listHiddenMode"));
        // The order is the same as in setTreeHiddenMode: store the view, announce it, then
        // rearrange the panes. The flags must be final by now, as all three steps depend on them
        // or on the map made from them.
        onViewModeChanged();
        onShowTree(true);
        if (listHiddenMode) {
            // With the list gone the tree is the pane that has to show the record, hence the
            // tree's own pair of signals.
            emit setCurrentObjectIdInTree(a, c);
            emit showCurrentObjectIdInTree();
        }
        emit setingListHiddenModeFinished();
    }
}

void BaseController::setNoHiddenMode()
{
    BaseController *top = topController();
    if (top != this) {
        top->setNoHiddenMode();
        return;
    }
    const DBSerial a = selectedObjectId ? selectedObjectId : selectedGroupId;
    const int c = selectedColumn;
    // One call clears both flags: if the list was hidden, setTreeHiddenMode first calls
    // setListHiddenMode(false). It also clears showHierarchicalMode.
    setTreeHiddenMode(false);
    if (mainDataSource) {
        // setTreeHiddenMode stores "treeHiddenMode" whatever its argument is, so the right value
        // has to be written after it. In the other order the form would open next time with the
        // tree hidden.
        storeRepresentation(QStringLiteral("noHiddenMode"));
        if (listHiddenMode == treeHiddenMode) {
            emit setCurrentObjectId(a, c);
            emit showCurrentObjectId();
        }
    }
}

void BaseController::setHierarchicalMode()
{
    BaseController *top = topController();
    if (top != this) {
        top->setHierarchicalMode();
        return;
    }
    // Goes first because it resets showHierarchicalMode and stores "noHiddenMode". The flag and
    // the setting below would be lost if they were written before it.
    setNoHiddenMode();
    showHierarchicalMode = true;
    if (mainDataSource) {
        storeRepresentation(QStringLiteral("showHierarchicalMode"));
        onViewModeChanged();
        // The call above has already sent hideNone(true) and showHierarchicalList(false) on its
        // way through showListSelection. These two signals reverse that and so must come last.
        emit hideNone(false);
        emit showHierarchicalList(true);
    }
}

void BaseController::showAll(BaseToolButton *showAllButton)
{
    BaseController *top = topController();
    ObjectWidget *root = top->rootWidget.data();
    if (!root || !showAllButton)
        return;
    // The button itself carries the state. An unset property reads as false, so the first press
    // folds: childsHidden becomes true, the text changes to "Развернуть всё" and the frames get
    // setChildVisible(false). The next press reverses all of it. Text, icon and hot keys describe
    // what the next press will do.
    const bool hidden = showAllButton->property("childsHidden").toBool();
    showAllButton->setProperty("childsHidden", !hidden);
    if (hidden) {
        showAllButton->setText(codecText("Свернуть всё"));
        showAllButton->setToolTip(codecText("Свернуть всё"));
        if (styleHelper)
            showAllButton->setIcon(styleHelper->getIcon(QStringLiteral("components/blind-down")));
        showAllButton->setHotKey(QStringLiteral("Ctrl+Alt+Num+-"));
        showAllButton->setHotKey2(QStringLiteral("Ctrl+Alt+-"));
    } else {
        showAllButton->setText(codecText("Развернуть всё"));
        showAllButton->setToolTip(codecText("Развернуть всё"));
        if (styleHelper)
            showAllButton->setIcon(styleHelper->getIcon(QStringLiteral("components/blind-up")));
        showAllButton->setHotKey(QStringLiteral("Ctrl+Alt+Num++"));
        showAllButton->setHotKey2(QStringLiteral("Ctrl+Alt+="));
    }
    QWidget *widget = root->getWidget();
    // Repainting is held back while the frames change one after another. Each path past this point
    // has to switch it on again, so no early return may be added in the loop.
    if (widget)
        widget->setUpdatesEnabled(false);
    for (const ObjectBasePointer &child : root->getOwnChildObjects()) {
        // Children of other classes are skipped. The value passed is the state before the press:
        // what was hidden becomes visible.
        if (auto *frame = qobject_cast<BaseFrame *>(child.data()))
            frame->setChildVisible(hidden);
    }
    if (widget)
        widget->setUpdatesEnabled(true);
}

void BaseController::showAll()
{
    // sender() is set only while a slot runs through a signal. A direct call, or a sender of
    // another class, gives a null button, and the overload then returns without doing anything.
    showAll(qobject_cast<BaseToolButton *>(sender()));
}

void BaseController::refreshSavedFilterButtons()
{
    // There is no return here, unlike in the other methods: the main controller refreshes its own
    // buttons and this one goes on to announce its own table.
    if (mainController)
        mainController->refreshSavedFilterButtons();
    if (!mainDataSource || !dataHelper)
        return;
    const QString purpose = mainDataSource->getDataPurpose();
    emit refreshSavedFilterButtonsSignal(QVariantMap{
        {QStringLiteral("tableName"),
         QStringLiteral("%1.%2").arg(dataHelper->fillSchemaName(purpose), dataHelper->fillTableName(purpose))},
        {QStringLiteral("tableNameSuffix"), objectSettingSuffix}});
}

// ---- selection -----------------------------------------------------------------------------------

void BaseController::itemSelected(DBSerial objectId, int column)
{
    // The selection is kept in the top controller alone. The view switches and onSelectAccept read
    // it from there, so a copy in a nested controller would go unnoticed.
    BaseController *top = topController();
    top->selectedObjectId = objectId;
    top->selectedColumn = column;
}

void BaseController::itemsSelected(QList<DBSerial> objectIds)
{
    topController()->selectedObjectIds = objectIds;
}

void BaseController::setSelectedObjectIds(QVariantList objectIds)
{
    QList<DBSerial> ids;
    // A value that does not convert to a number becomes 0 and stays in the list, so the number of
    // ids matches what was passed in.
    for (const QVariant &id : objectIds)
        ids.append(id.toULongLong());
    itemsSelected(ids);
}

QVariantList BaseController::getSelectedObjectIds() const
{
    QVariantList result;
    for (DBSerial id : topController()->selectedObjectIds)
        result.append(QVariant::fromValue<DBSerial>(id));
    return result;
}

// Turns the group chosen in the tree into a condition for the list. The early exits for a single
// record, a table without the parent field and a hidden tree leave selectedGroupId untouched,
// since no group is being shown in those cases.
void BaseController::groupSelected(DBSerial groupId)
{
    if (mainController) {
        mainController->groupSelected(groupId);
        return;
    }
    DataHelper::DataUnit *unit = mainDataSource && mainDataSource->getObjectDataUnit()
                                     ? mainDataSource->getObjectDataUnit()->getDataUnit()
                                     : nullptr;
    // A record's own form (of a hierarchical dictionary, too) has no list to
    // restrict: its one record stays.
    if (!unit || mainDataSource->getSimpleObjectPurpose().endsWith(QLatin1String("_item")))
        return;
    const QString parent = QStringLiteral("ИдентификаторРодительскойЗаписи");
    QStringList where;
    QList<QueryBindValue> binds;
    // A table marked hierarchical without the parent field has no groups to
    // restrict by: its whole list is shown rather than nothing.
    const bool hasParentField = std::any_of(unit->fields.cbegin(), unit->fields.cend(), [&parent](const FieldInfo &f) {
        return f.fieldMetaAlias == parent;
    });
    // The empty condition and binding lists ask for all rows.
    if (!hasParentField) {
        ZV_LOG(Log::ObjectsData) << "BaseController::groupSelected: no parent field in" << unit->tableMetaAlias;
        emit select(where, binds, QStringList(), QStringList(), ownName());
        emit refresh();
        return;
    }
    // The list alone shows every record below the root, whatever group the
    // tree reports. The hierarchical list shows one level, the group's, with
    // the groups above it standing over its rows (the table's tree mode).
    if (treeHiddenMode) {
        if (rootObjectId != 0) {
            where << QStringLiteral("%1.%2 ВИЕРАРХИИ(:rootObjectId)").arg(unit->tableMetaAlias, parent);
            binds << QueryBindValue(QStringLiteral("rootObjectId"), QVariant::fromValue<DBSerial>(rootObjectId));
        }
        emit select(where, binds, QStringList(), QStringList(), ownName());
        return;
    }
    // Stored before the signals are sent. setTreeHiddenMode and setNoHiddenMode later fall back on
    // this group when no record is selected.
    selectedGroupId = groupId;
    emit setCurrentGroupId(groupId);
    emit showCurrentGroupId();
    // The root children ids are re-written from numbers: nothing but a list
    // of ids reaches the query text.
    QStringList ids;
    for (DBSerial id : BaseDataSource::parseIdList(rootChildObjectIds))
        ids << QString::number(id);
    // The first case that fits decides. Group 12 gives the parent field = :currentGroupId with 12
    // bound. Group 0 with root children 3 and 4 gives the id IN (3,4). Group 0 without them falls
    // back to records with no parent, and showAllStructure widens that to records whose parent
    // link leads to no uuid.
    if (groupId != 0) {
        where << QStringLiteral("%1.%2 = :currentGroupId").arg(unit->tableMetaAlias, parent);
        binds << QueryBindValue(QStringLiteral("currentGroupId"), QVariant::fromValue<DBSerial>(groupId));
    } else if (!ids.isEmpty()) {
        where << QStringLiteral("%1.%2 IN (%3)").arg(unit->tableMetaAlias, unit->tableIdMetaAlias, ids.join(QLatin1Char(',')));
    } else if (featuresMap.value(QStringLiteral("showAllStructure"))) {
        where << QStringLiteral("(%1.%2 IS NULL OR %1.%2.%3 IS NULL)")
                     .arg(unit->tableMetaAlias, parent, unit->tableUuidMetaAlias);
    } else {
        where << QStringLiteral("%1.%2 IS NULL").arg(unit->tableMetaAlias, parent);
    }
    emit select(where, binds, QStringList(), QStringList(), ownName());
    emit refresh();
}

// The receiver and method that the opener of a move form left in the root
// object's properties, or nothing.
static bool moveFormReceiver(ObjectBase *root, QPointer<QObject> &receiver, QString &method)
{
    if (!root)
        return false;
    const ObjectPropertyList properties = root->getAllProperties();
    const auto held = qSharedPointerObjectCast<ObjectQObjectProperty>(
        ObjectProperty::findInList(properties, QStringLiteral("refreshReceiver"), QString()));
    const auto name = qSharedPointerObjectCast<ObjectQVariantProperty>(
        ObjectProperty::findInList(properties, QStringLiteral("refreshMethod"), QString()));
    // A missing property, a receiver that is gone and an empty method name all count as no
    // receiver. The output arguments are written only on success, so the caller may use them only
    // after true.
    if (!held || !held->object || !name || name->value.toString().isEmpty())
        return false;
    receiver = held->object.data();
    method = name->value.toString();
    return true;
}

// Packs the answer for the receiver of a move form. Moving records 3 and 4 into group 12 gives
// selectedObjectId 12 and movingObjectIdList [3, 4]; onSelectRoot passes 0 as the target. Both
// property names are a contract with the receiving method.
static ObjectPropertyList moveAnswer(const QVariant &selected, const QList<DBSerial> &moving)
{
    QVariantList ids;
    for (DBSerial id : moving)
        ids << QVariant::fromValue<DBSerial>(id);
    return ObjectPropertyList{
        ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("selectedObjectId"), selected, true)),
        ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("movingObjectIdList"), ids, true))};
}

// Checks the chosen record, hands the answer over and closes the form. Every refusal returns
// before close(), so the user stays in the form and can choose again.
void BaseController::onSelectAccept()
{
    if (mainController) {
        mainController->onSelectAccept();
        return;
    }
    if (!mainDataSource)
        return;
    // The id is read once. The message boxes below let events through, and the answer must concern
    // the same record that was checked.
    const DBSerial s = selectedObjectId;
    // Both questions go on on "Да" only (the default pair answers 1 for it).
    if (s == 0 || BaseDataSource::isTemporaryId(s)) {
        if (systemUtils->showQuestionMessage(codecText("Выбрана новая запись, которая возможно не будет сохранена при "
                                                       "закрытии окна выбора.\nПродолжить работу?"))
            != 1)
            return;
    }
    // The deletion and group marks are read from a separate item refreshed by id, so the checks do
    // not depend on the row shown in the list.
    ObjectDataUnit::DataItem item;
    item.setId(s);
    mainDataSource->refreshItem(&item);
    if (item.getDataField(codecText("ПометкаУдаления")).getValue().toBool()) {
        if (systemUtils->showQuestionMessage(
                codecText("Выбрана запись, имеющая пометку удаления.\nПродолжить работу?"))
            != 1)
            return;
    }
    // The ban on groups concerns choosing a value only. When records are being moved the target
    // has to be a group, so this check is skipped for them.
    if (featuresMap.value(QStringLiteral("forbiddenGroupChoice")) && movingObjectId == 0 && movingObjectIds.isEmpty()
        && item.getDataField(codecText("ПризнакГруппы")).getValue().toBool()) {
        systemUtils->showInformationMessage(
            codecText("В текущей таблице включен запрет на выбор групп. \nВыберите запись без признака группы "
                      "либо отключите запрет в настройках."));
        return;
    }
    if (!selectMode)
        return;
    // Records move into a group only: a plain record under another would
    // leave the hierarchy broken.
    if (!selectLineEdit && (movingObjectId != 0 || !movingObjectIds.isEmpty())
        && !item.getDataField(codecText("ПризнакГруппы")).getValue().toBool()) {
        systemUtils->showInformationMessage(
            codecText("Записи перемещаются только в группу.\nВыберите группу или переместите записи в корень."));
        return;
    }
    if (selectLineEdit) {
        // Without a receiver the id is put straight into the field that opened the form. With one,
        // the method is called by name, with the whole list under multipleSelect and the single id
        // otherwise; the type named in Q_ARG has to match the parameter of that method.
        if (!refreshReceiver || refreshMethod.isEmpty())
            FieldDictTextEdit::setIdToLineEdit(selectLineEdit.data(), s, true);
        else if (multipleSelect)
            systemUtils->execMethod(refreshReceiver.data(), refreshMethod, Q_ARG(QList<DBSerial>, selectedObjectIds));
        else
            systemUtils->execMethod(refreshReceiver.data(), refreshMethod, Q_ARG(DBSerial, s));
    } else {
        // Both signals are sent whichever kind of move it is, so one of them may carry an id of 0
        // or an empty list, and a slot has to expect that.
        emit moveToGroup(movingObjectId, s);
        emit moveItemsToGroup(movingObjectIds, s);
        QPointer<QObject> receiver;
        QString method;
        // The receiver is optional: a form opened without one answers through the two signals
        // only.
        if (moveFormReceiver(getRootObject(), receiver, method))
        {
            const ObjectPropertyList answer = moveAnswer(QVariant::fromValue<DBSerial>(s), movingObjectIds);
            systemUtils->execMethod(receiver.data(), method, Q_ARG(ObjectPropertyList, answer));
        }
    }
    emit close();
}

void BaseController::onSelectRoot()
{
    BaseController *top = topController();
    if (top != this) {
        top->onSelectRoot();
        return;
    }
    if (!selectMode)
        return;
    // The root is not a record, so none of the checks of onSelectAccept apply here. The order is
    // the same as there: signals, then the receiver, then close().
    emit moveToRoot(movingObjectId);
    emit moveItemsToRoot(movingObjectIds);
    QPointer<QObject> receiver;
    QString method;
    if (moveFormReceiver(getRootObject(), receiver, method))
    {
        const ObjectPropertyList answer = moveAnswer(0, movingObjectIds);
        systemUtils->execMethod(receiver.data(), method, Q_ARG(ObjectPropertyList, answer));
    }
    emit close();
}

void BaseController::onSelectReject()
{
    BaseController *top = topController();
    // Only a form opened for selection closes. The selection itself is left as it is and nobody is
    // given an answer.
    if (top->selectMode)
        emit top->close();
}

// ---- form size and position ----------------------------------------------------------------------

QString BaseController::formGeometrySettingName()
{
    // An empty name tells both methods below to neither read nor write. It is given for a built-in
    // form and for a controller whose data source is missing or is not the template's main one.
    if (featuresMap.value(QStringLiteral("builtInForm")))
        return QString();
    if (!mainDataSource || mainDataSource != templateMainDataSource)
        return QString();
    return settingPrefix();
}

void BaseController::readFormSizeAndPos()
{
    if (mainController) {
        mainController->readFormSizeAndPos();
        return;
    }
    const QString name = formGeometrySettingName();
    ObjectBase *root = getRootObject();
    if (name.isEmpty() || !root)
        return;
    // The name and the number 5 are the same as in writeFormSizeAndPos, which stores the map under
    // them as JSON.
    const QVariantMap stored = systemUtils->variantMapFromJson(globalUserSettings.getSettingValue(name, 5));
    // The whole map goes out first, for the form itself; the loop then takes out the entries of
    // the child objects, which are keyed by their names in the hash.
    emit setFormSizeAndPos(stored);
    const QHash<QString, ObjectBasePointer> objects = root->getChildObjectsHash(root->getObjectName());
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        // An object without an entry, such as one added to the form since the last save, keeps the
        // state it was built with.
        if (!it.value() || !stored.contains(it.key()))
            continue;
        const QVariantMap entry = stored.value(it.key()).toMap();
        const QString objectClass = it.value()->getObjectClass();
        if (objectClass == QLatin1String("baseSplitter")) {
            // The class name chooses the branch, but the cast decides whether the object is used;
            // a mismatch is passed over. A missing key inside the entry likewise changes nothing.
            auto *splitter = qobject_cast<BaseSplitter *>(it.value().data());
            if (splitter && entry.contains(QStringLiteral("state")))
                splitter->restoreState(entry.value(QStringLiteral("state")).toString());
        } else if (objectClass == QLatin1String("baseFrame")) {
            auto *frame = qobject_cast<BaseFrame *>(it.value().data());
            if (frame && entry.contains(QStringLiteral("childVisible")))
                frame->setChildVisible(entry.value(QStringLiteral("childVisible")).toBool());
        }
    }
}

void BaseController::writeFormSizeAndPos()
{
    if (mainController) {
        mainController->writeFormSizeAndPos();
        return;
    }
    const QString name = formGeometrySettingName();
    ObjectBase *root = getRootObject();
    if (name.isEmpty() || !root)
        return;
    // Saving starts from the stored map and not from an empty one, so entries of objects that the
    // form does not contain at the moment are kept.
    QVariantMap stored = systemUtils->variantMapFromJson(globalUserSettings.getSettingValue(name, 5));
    emit getFormSizeAndPos(stored);
    const QHash<QString, ObjectBasePointer> objects = root->getChildObjectsHash(root->getObjectName());
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        if (!it.value())
            continue;
        QVariantMap entry;
        const QString objectClass = it.value()->getObjectClass();
        if (objectClass == QLatin1String("baseSplitter")) {
            // The keys "state" and "childVisible" are the ones readFormSizeAndPos looks for, and
            // each belongs to one class. A new kind of object needs a branch in both methods.
            if (auto *splitter = qobject_cast<BaseSplitter *>(it.value().data()))
                entry.insert(QStringLiteral("state"), splitter->saveState());
        } else if (objectClass == QLatin1String("baseFrame")) {
            if (auto *frame = qobject_cast<BaseFrame *>(it.value().data()))
                entry.insert(QStringLiteral("childVisible"), frame->getChildVisible());
        }
        // Objects of other classes leave the entry empty and are not written, which keeps the
        // setting small and does not overwrite an older entry with nothing.
        if (!entry.isEmpty())
            stored.insert(it.key(), entry);
    }
    globalUserSettings.setSettingValue(name, systemUtils->variantMapToJson(stored, true), 5, QString());
}
