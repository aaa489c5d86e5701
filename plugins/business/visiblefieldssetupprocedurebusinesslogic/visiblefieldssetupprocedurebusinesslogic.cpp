// The displayed-fields procedure: ticks and order of the table's columns.
#include "visiblefieldssetupprocedurebusinesslogic.h"

#include "fieldsetupdialog.h"
#include "fieldsetuprows.h"

#include "log.h"
#include "systemutils.h"
#include "usersettings.h"

#include <QJsonDocument>
#include <QTreeWidget>

using namespace zvfieldsetup;

namespace {

const char *const dialogName = "ОкноВыбораОтображаемыхПолей";
const char *const treeName = "ДеревоОтображаемыхПолей";

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

VisibleFieldsSetupProcedureBusinessLogic::VisibleFieldsSetupProcedureBusinessLogic(const ObjectInfo &objectInfo,
                                                                                   const ObjectInfo &parentObjectInfo)
    : ProcedureBusinessLogic(objectInfo, parentObjectInfo)
{
    setObjectName(QStringLiteral("VisibleFieldsSetupProcedureBusinessLogic"));
}

QVariantMap VisibleFieldsSetupProcedureBusinessLogic::displayedFieldsMap(const QStringList &aliases,
                                                                         const QList<bool> &visible)
{
    QVariantMap map;
    for (int i = 0; i < aliases.size(); ++i) {
        map.insert(aliases.at(i), QVariantMap{{QStringLiteral("order"), i},
                                              {QStringLiteral("visible"), visible.value(i, false)}});
    }
    return map;
}

void VisibleFieldsSetupProcedureBusinessLogic::executeOperation(const QString &operation,
                                                                const ObjectPropertyList &properties)
{
    Q_UNUSED(operation)
    FieldsHelper *helper = fieldsHelperOf(properties);
    if (!helper)
        return;
    fieldsHelper = helper;
    refreshReceiver = refreshReceiverOf(properties);
    refreshMethod = refreshMethodOf(properties);
    QList<FieldInfo> fields;
    for (const FieldInfo &field : prepareMainFields(*helper)) {
        if (!field.properties.value(QStringLiteral("isGroup")).toBool())
            fields << field;
    }
    for (FieldInfo &field : fields)
        field.properties.insert(QStringLiteral("treeItemGroupName"), QString());
    // A flat list: link rows do not open here.
    for (FieldInfo &field : fields)
        field.properties.insert(QStringLiteral("cf"), true);
    ObjectPropertyList dialogProperties;
    dialogProperties << valueProperty(QStringLiteral("windowTitle"),
                                      text("Отображаемые поля: %1").arg(tableCaption(helper)));
    dialogProperties << valueProperty(
        QStringLiteral("baseTreeWidgetRows"),
        QString::fromUtf8(QJsonDocument::fromVariant(makeFieldTreeItems(fields, treeItemCounter, true))
                              .toJson(QJsonDocument::Compact)),
        QStringList{text(treeName)});
    dialogProperties << valueProperty(
        QStringLiteral("baseTreeWidgetColumns"),
        QString::fromUtf8(QJsonDocument::fromVariant(fieldTreeColumns()).toJson(QJsonDocument::Compact)),
        QStringList{text(treeName)});
    for (const char *name : {"refreshReceiver", "refreshMethod", "fieldsHelperObject"}) {
        if (const ObjectPropertyPointer incoming = findIncoming(properties, QLatin1String(name)))
            dialogProperties << incoming;
    }
    if (dialog)
        closeDialog(dialog);
    dialog = createDialog(text(dialogName), dialogClass(QStringLiteral("SelectDisplayedFieldsDialog"), helper),
                        dialogProperties);
    if (!dialog) {
        ZV_LOG(Log::Messages) << "VisibleFieldsSetupProcedureBusinessLogic::No dialog component";
        return;
    }
    const auto wire = [this](const char *name, auto slot) {
        if (QAbstractButton *button = buttonOf(dialog, text(name)))
            connect(button, &QAbstractButton::clicked, this, slot);
    };
    wire("КнопкаВверхПоля", [this] { moveCurrent(-1); });
    wire("КнопкаВнизПоля", [this] { moveCurrent(1); });
    wire("КнопкаПоУмолчаниюПоля", [this] { resetDisplayedFields(); });
    wire("КнопкаПрименитьПоля", [this] { saveDisplayedFields(); });
    wire("КнопкаОтменыПолей", [this] { closeDialog(dialog); });
    treeOf(dialog, text(treeName));
    showDialog(dialog);
}

void VisibleFieldsSetupProcedureBusinessLogic::moveCurrent(int step)
{
    QTreeWidget *tree = treeOf(dialog, text(treeName));
    QTreeWidgetItem *item = tree ? tree->currentItem() : nullptr;
    if (!item || item->parent())
        return;
    const int row = tree->indexOfTopLevelItem(item);
    const int target = row + step;
    if (target < 0 || target >= tree->topLevelItemCount())
        return;
    tree->takeTopLevelItem(row);
    tree->insertTopLevelItem(target, item);
    tree->setCurrentItem(item);
}

void VisibleFieldsSetupProcedureBusinessLogic::saveDisplayedFields()
{
    QTreeWidget *tree = treeOf(dialog, text(treeName));
    if (!fieldsHelper || !tree)
        return;
    QStringList aliases;
    QList<bool> visible;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tree->topLevelItem(i);
        aliases << item->data(0, treeNameRole).toString();
        visible << (item->checkState(0) == Qt::Checked);
    }
    // A list without a column shows nothing: the choice is refused, nothing
    // is stored and the dialog stays open with the user's ticks.
    if (!visible.contains(true)) {
        if (systemUtils)
            systemUtils->showErrorMessage(text("Выберите как минимум одно поле для отображения!"), QString(), QString(),
                                          QString(), 0, 3);
        return;
    }
    fieldsHelper->saveDisplayedFieldsAndGroups(displayedFieldsMap(aliases, visible), QVariantMap());
    for (int i = 0; i < aliases.size(); ++i)
        fieldsHelper->setColumnVisible(aliases.at(i), visible.at(i));
    callRefresh(refreshReceiver, refreshMethod);
    closeDialog(dialog);
}

void VisibleFieldsSetupProcedureBusinessLogic::resetDisplayedFields()
{
    if (!fieldsHelper)
        return;
    globalUserSettings.deleteSettingValue(fieldsHelper->getSetting(), 2);
    globalUserSettings.deleteSettingValue(fieldsHelper->getSetting(), 1);
    fieldsHelper->reloadSettings();
    // The unit's default columns, as a table without settings shows them.
    for (const FieldInfo &field : allTableFields(*fieldsHelper)) {
        const QString dvs = field.properties.value(QStringLiteral("dvs")).toString();
        fieldsHelper->setColumnVisible(field.fieldMetaAlias, dvs.isEmpty() || dvs == QLatin1String("visibleInList"));
    }
    callRefresh(refreshReceiver, refreshMethod);
    closeDialog(dialog);
}

// ---- the creator -------------------------------------------------------------------------------

QString VisibleFieldsSetupProcedureBusinessLogicCreator::getDestinationPurpose()
{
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
