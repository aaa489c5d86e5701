// The displayed-fields procedure: ticks and order of the table's columns.
#include "visiblefieldssetupprocedurebusinesslogic.h"

#include "displayedrows.h"
#include "fieldsetupdialog.h"
#include "fieldsetuprows.h"

#include "log.h"
#include "objecttemplateproperties.h"
#include "systemutils.h"
#include "usersettings.h"

#include <QTreeWidget>

using namespace zvfieldsetup;

namespace {

// The dialog is created under this name and the connect properties in executeOperation refer to it
// by the same text, so all of these uses have to stay the same.
const char *const dialogName = "ДиалогНастройкиОтображаемыхПолей";
const char *const treeName = "ДеревоПолей";

// The literals here are Cyrillic in UTF-8. Read as Latin-1, each letter would turn into two wrong
// characters.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Through found the caller can tell a missing property from a given but empty list: both return an
// empty list, but only the second sets found to true. A property of that name with another type
// counts as missing, because the cast then yields null.
QList<FieldInfo> fieldsOf(const ObjectPropertyList &properties, const QString &name, bool *found)
{
    const auto property = qSharedPointerObjectCast<ObjectFieldsProperty>(ObjectProperty::findInList(properties, name));
    *found = !property.isNull();
    return property ? property->fieldInfos : QList<FieldInfo>();
}

} // namespace

VisibleFieldsSetupProcedureBusinessLogic::VisibleFieldsSetupProcedureBusinessLogic(const ObjectInfo &objectInfo,
                                                                                   const ObjectInfo &parentObjectInfo)
    : ProcedureBusinessLogic(objectInfo, parentObjectInfo)
{
    setObjectName(QStringLiteral("VisibleFieldsSetupProcedureBusinessLogic"));
}

// Builds the rows, opens the dialog and records a Run for it. The helper and the two lists outlive
// a call: when a property is missing, the value of an earlier call stays in force. The two refresh
// properties are taken anew by each call that gets past the early return, and become null when not
// given.
void VisibleFieldsSetupProcedureBusinessLogic::executeOperation(const QString &operation,
                                                                const ObjectPropertyList &properties)
{
    Q_UNUSED(operation)
    if (ObjectProperty::findInList(properties, QStringLiteral("fieldsHelperObject")))
        fieldsHelper = fieldsHelperOf(properties);
    bool found = false;
    QList<FieldInfo> given = fieldsOf(properties, QStringLiteral("settingFields"), &found);
    // An empty list that was given replaces the earlier one; only a missing property leaves it
    // alone.
    if (found)
        settingFields = given;
    given = fieldsOf(properties, QStringLiteral("settingFieldGroups"), &found);
    if (found)
        settingFieldGroups = given;
    // With nothing to list, the call ends before the refresh properties change and before a dialog
    // is made.
    if (!fieldsHelper && settingFields.isEmpty() && settingFieldGroups.isEmpty())
        return;
    refreshReceiverProperty = ObjectProperty::findInList(properties, QStringLiteral("refreshReceiver"));
    refreshMethodProperty = ObjectProperty::findInList(properties, QStringLiteral("refreshMethod"));
    const bool modal = objectHelper && objectHelper->checkProperty(properties, QStringLiteral("modal"), false);
    // The helper is held by a QPointer, so one that has been deleted since an earlier call reads
    // as null and the lists are used instead.
    const bool tableMode = !fieldsHelper.isNull();

    QVariantList rows;
    if (tableMode) {
        const QList<FieldInfo> fields = zvdisplayedrows::offeredFields(fieldsHelper->getFields());
        const QList<FieldInfo> allGroups = fieldsHelper->getFieldGroups();
        // Empty groups are worked out from the offered fields, not from the helper's full list.
        // The same result marks both the full and the displayed groups, so a group is treated
        // alike in both; tableModeRows pairs elements by their group mark and alias.
        const QStringList empty = zvdisplayedrows::emptyFieldGroups(fields, allGroups);
        const QList<FieldInfo> groups = zvdisplayedrows::markedGroups(allGroups, empty);
        const QString setting = fieldsHelper->getSetting();
        const QList<FieldInfo> displayedFields =
            fieldsHelper->getDisplayedFields(setting, fields, groups, false, QString());
        const QList<FieldInfo> displayedGroups = zvdisplayedrows::markedGroups(
            fieldsHelper->getDisplayedFieldGroups(setting, fields, groups, false, QString()), empty);
        // A group met while frozen columns remain is disabled but does not use one up. With a
        // frozen count of 2 and the order group, a, b, c, the group, a and b are disabled and c is
        // free.
        rows = zvdisplayedrows::tableModeRows(fields, groups, displayedFields, displayedGroups,
                                              fieldsHelper->getFrozenColumnCount());
    } else {
        rows = zvdisplayedrows::listModeRows(settingFields, settingFieldGroups);
    }

    const QStringList tree{text(treeName)};
    ObjectPropertyList dialogProperties;
    dialogProperties << valueProperty(QStringLiteral("windowTitle"),
                                      tableMode ? text("Выбор полей для отображения: %1").arg(tableCaption(fieldsHelper))
                                                : text("Установка порядка следования"));
    dialogProperties << valueProperty(tableMode ? QStringLiteral("baseTreeWidgetOnlyLocalMoved")
                                                : QStringLiteral("hideClearSettingsButton"),
                                      true);
    // Given lists have no stored setting to reset: the dialog's reset
    // button is hidden through its own "visible".
    if (!tableMode)
        dialogProperties << valueProperty(QStringLiteral("visible"), false, QStringList{text("КнопкаПоУмолчаниюПоля")});
    dialogProperties << valueProperty(QStringLiteral("baseTreeWidgetColumns"),
                                      systemUtils->variantListToJson(zvdisplayedrows::treeColumns(), true), tree);
    dialogProperties << valueProperty(QStringLiteral("baseTreeWidgetRows"), systemUtils->variantListToJson(rows, true),
                                      tree);
    dialogProperties << valueProperty(QStringLiteral("modal"), modal, QStringList(), true);
    // The signatures are strings, so renaming a signal or slot breaks the link without a compile
    // error. The leading 2 and 1 are the codes that Qt's SIGNAL() and SLOT() macros put in front.
    // This first connection carries the answer to the dialog, the next two carry its requests
    // here.
    dialogProperties << ObjectPropertyPointer(new ObjectCallHandlerProperty(
        QStringLiteral("connect"), QStringLiteral("2afterSave(QVariantMap)"), this, QStringLiteral("afterSave(data)"),
        QString(), QVariantMap(), text(dialogName), true));
    // Both slots listen to the same userSignal, so each request reaches both and the role decides
    // which one acts: 0 saves, 1 resets. A new role must not overlap with these two.
    dialogProperties << ObjectPropertyPointer(new ObjectCallHandlerProperty(
        QStringLiteral("connect"), QStringLiteral("userSignal(int,QVariant)"), text(dialogName),
        QStringLiteral("1on_saveDisplayedElementsSettings(int,QVariant)"), this, true));
    dialogProperties << ObjectPropertyPointer(new ObjectCallHandlerProperty(
        QStringLiteral("connect"), QStringLiteral("userSignal(int,QVariant)"), text(dialogName),
        QStringLiteral("1on_clearDisplayedElementsSettings(int,QVariant)"), this, true));

    // One component for every table (the filter procedure alone takes a
    // table's own "setFiltersDialog.<alias>").
    ObjectWidget *created =
        createDialog(text(dialogName), QStringLiteral("SelectDisplayedFieldsDialog"), dialogProperties);
    // No Run is recorded on this path, so the earlier dialogs keep theirs and currentDialog() does
    // not change.
    if (!created) {
        ZV_LOG(Log::Messages) << "VisibleFieldsSetupProcedureBusinessLogic::No dialog component";
        return;
    }
    // The guarded pointer turns null once the dialog is destroyed. The pruning below and the
    // button handlers depend on that.
    const QPointer<ObjectWidget> dialog(created);
    // Entries of destroyed dialogs are dropped. The loop runs backwards because removeAt shifts
    // only later entries: after entry 1 of three is removed, entry 0 is still in its place.
    for (int i = runs.size() - 1; i >= 0; --i) {
        if (!runs.at(i).first)
            runs.removeAt(i);
    }
    // The Run copies the members as they are now, so a later execution can change them without
    // touching this dialog. It is added before the dialog is shown, so that a request sent while
    // it is open finds it, and at the end, where currentDialog() looks.
    runs << qMakePair(dialog, Run{fieldsHelper, refreshReceiverProperty, refreshMethodProperty});
    // "Вверх" and "Вниз" move the current row within its own group.
    if (QAbstractButton *up = buttonOf(dialog, text("КнопкаВверхПоля")))
        connect(up, &QAbstractButton::clicked, this, [dialog] { moveCurrent(dialog, -1); });
    if (QAbstractButton *down = buttonOf(dialog, text("КнопкаВнизПоля")))
        connect(down, &QAbstractButton::clicked, this, [dialog] { moveCurrent(dialog, 1); });
    // The rows say who may tick what: in a table a field with "ch" false
    // keeps its tick.
    treeOf(dialog, text(treeName), true);
    refreshAndShow(dialog);
}

// Finds the settings of the dialog a request came from. The sender may be the dialog itself or an
// object inside it, hence the comparison with its root widget too. With no match, as on a direct
// call where sender() is null, the latest execution's settings are used.
VisibleFieldsSetupProcedureBusinessLogic::Run VisibleFieldsSetupProcedureBusinessLogic::runOf(QObject *from)
{
    auto *object = qobject_cast<ObjectWidget *>(from);
    ObjectWidget *root = object ? object->getRootWidget() : nullptr;
    for (const auto &run : qAsConst(runs)) {
        // The test of run.first matters: a destroyed dialog's pointer is null and would otherwise
        // equal a null object or root, handing out the wrong Run.
        if (run.first && (run.first.data() == object || run.first.data() == root))
            return run.second;
    }
    return Run{fieldsHelper, refreshReceiverProperty, refreshMethodProperty};
}

// Calls the refresh method by its name on the receiver. A null argument means a call without
// parameters, as for a table; otherwise the method must take one QVariantMap.
void VisibleFieldsSetupProcedureBusinessLogic::refresh(const Run &run, const QVariantMap *argument)
{
    const auto receiver = qSharedPointerObjectCast<ObjectQObjectProperty>(run.refreshReceiverProperty);
    const auto method = qSharedPointerObjectCast<ObjectQVariantProperty>(run.refreshMethodProperty);
    // A property that is missing or of another type casts to null, and then there is no refresh at
    // all.
    if (!receiver || !method || !systemUtils)
        return;
    if (argument)
        systemUtils->execMethod(receiver->object.data(), method->value.toString(), Q_ARG(QVariantMap, *argument));
    else
        systemUtils->execMethod(receiver->object.data(), method->value.toString(), QGenericArgument());
}

// Moves the current row by step among its siblings, never into another parent. On row 0 a step of
// -1 gives target -1 and nothing happens.
void VisibleFieldsSetupProcedureBusinessLogic::moveCurrent(ObjectWidget *dialog, int step)
{
    QTreeWidget *tree = treeOf(dialog, text(treeName));
    QTreeWidgetItem *item = tree ? tree->currentItem() : nullptr;
    if (!item || item->isDisabled())
        return;
    QTreeWidgetItem *parent = item->parent();
    // A top-level item has no parent item, so the tree itself is asked for its siblings and
    // position.
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    const int row = parent ? parent->indexOfChild(item) : tree->indexOfTopLevelItem(item);
    const int target = row + step;
    if (target < 0 || target >= count)
        return;
    // The table's frozen columns keep their places.
    QTreeWidgetItem *other = parent ? parent->child(target) : tree->topLevelItem(target);
    if (!other || other->isDisabled())
        return;
    // Read before the item is taken out, since a removed item loses its expanded state in the
    // view.
    const bool expanded = item->isExpanded();
    // The target needs no correction after the removal. Moving b down in a, b, c takes it from row
    // 1, leaving a, c, and inserting at 2 gives a, c, b.
    if (parent) {
        parent->takeChild(row);
        parent->insertChild(target, item);
    } else {
        tree->takeTopLevelItem(row);
        tree->insertTopLevelItem(target, item);
    }
    // Expansion belongs to the view, so it can be restored only once the item is back in the tree.
    item->setExpanded(expanded);
    // Removal passes the current mark to another row; setting it back lets repeated clicks go on
    // moving the same row.
    tree->setCurrentItem(item);
}

void VisibleFieldsSetupProcedureBusinessLogic::on_saveDisplayedElementsSettings(int role, QVariant data)
{
    if (role != 0)
        return;
    // sender() is valid only while the slot runs for a signal, so the Run is fetched at once and
    // passed on by value.
    const Run run = runOf(sender());
    const QVariantMap request = data.toMap();
    // The answer starts as not saved; only the branches that accept the choice turn it to true.
    QVariantMap result{{QStringLiteral("needCloseDialog"), request.value(QStringLiteral("needCloseDialog"), false)},
                       {QStringLiteral("saved"), false}};
    const QVariantList items = request.value(QStringLiteral("items")).toList();
    if (run.fieldsHelper) {
        // With false the fields come back as a map keyed by alias, which the loop below needs for
        // setColumnVisible.
        const QVariantMap chosen = displayedElementsOfItems(items, false);
        if (!chosen.value(QStringLiteral("anyChecked")).toBool()) {
            // A table without a column shows nothing: nothing is stored and
            // the dialog keeps the user's ticks.
            if (systemUtils)
                systemUtils->showErrorMessage(text("Выберите как минимум одно поле для отображения!"), QString(),
                                              QString(), QString(), 0, 3);
        } else {
            const QVariantMap fields = chosen.value(QStringLiteral("fields")).toMap();
            // The choice is stored first, then applied column by column to the helper, and the
            // refresh comes last so that the receiver is called with both in place.
            run.fieldsHelper->saveDisplayedFieldsAndGroups(fields, chosen.value(QStringLiteral("groups")).toMap());
            for (auto it = fields.cbegin(); it != fields.cend(); ++it)
                run.fieldsHelper->setColumnVisible(it.key(),
                                                   it.value().toMap().value(QStringLiteral("visible")).toBool());
            refresh(run, nullptr);
            result.insert(QStringLiteral("saved"), true);
        }
    } else {
        // A list given by the caller: nothing is stored, the caller's
        // refresh method takes the order and visibility chosen.
        QVariantMap chosen = displayedElementsOfItems(items, true);
        // Only these two keys are handed on. The rule of at least one ticked field is not applied
        // to given lists.
        chosen = QVariantMap{{QStringLiteral("fields"), chosen.value(QStringLiteral("fields"))},
                             {QStringLiteral("groups"), chosen.value(QStringLiteral("groups"))}};
        refresh(run, &chosen);
        // For a given list, saved means that the choice went to refresh(), not that any setting
        // was written.
        result.insert(QStringLiteral("saved"), true);
    }
    // Both branches end here, so a refused choice is answered too, with saved false.
    emit afterSave(result);
}

void VisibleFieldsSetupProcedureBusinessLogic::on_clearDisplayedElementsSettings(int role, QVariant data)
{
    Q_UNUSED(data)
    if (role != 1)
        return;
    const Run run = runOf(sender());
    // In list mode there is no helper and nothing stored, so there is nothing to reset.
    FieldsHelper *helper = run.fieldsHelper.data();
    if (!helper)
        return;
    // A save writes both the visibility and the order (kinds 2 and 1): both
    // go, or the stored order would outlive the reset.
    globalUserSettings.deleteSettingValue(helper->getSetting(), 2);
    globalUserSettings.deleteSettingValue(helper->getSetting(), 1);
    // The unit's default columns, as a table without settings shows them,
    // in force before the displayed list is made again: made under the
    // last save's choice, it kept the old ticks for the next dialog.
    for (const FieldInfo &field : allTableFields(*helper)) {
        // A field without "dvs" reads as an empty text here and becomes visible, whereas
        // listModeRows leaves such a field unticked.
        const QString dvs = field.properties.value(QStringLiteral("dvs")).toString();
        helper->setColumnVisible(field.fieldMetaAlias, dvs.isEmpty() || dvs == QLatin1String("visibleInList"));
    }
    helper->reloadSettings();
    refresh(run, nullptr);
}

// ---- the creator -------------------------------------------------------------------------------

QString VisibleFieldsSetupProcedureBusinessLogicCreator::getDestinationPurpose()
{
    // Without the object helper the purpose is an empty text.
    return objectHelper ? objectHelper->getObjectTypeAlias(QStringLiteral("procedure")) : QString();
}

QString VisibleFieldsSetupProcedureBusinessLogicCreator::getDestinationAlias()
{
    return QStringLiteral("displayedTableFields");
}

BaseBusinessLogic *VisibleFieldsSetupProcedureBusinessLogicCreator::create(
    const ObjectHelper::ObjectInfo &objectInfo, const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    return new VisibleFieldsSetupProcedureBusinessLogic(objectInfo, parentObjectInfo);
}
