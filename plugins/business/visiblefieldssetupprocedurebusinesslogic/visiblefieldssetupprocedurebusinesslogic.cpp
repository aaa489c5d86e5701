// The displayed-fields procedure: ticks and order of the table's columns.
#include "visiblefieldssetupprocedurebusinesslogic.h"

#include "fieldsetupdialog.h"
#include "fieldsetuprows.h"

#include "log.h"
#include "systemutils.h"
#include "usersettings.h"

#include <QJsonDocument>
#include <QTreeWidget>

#include <functional>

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
    wire("КнопкаПоУмолчаниюПоля", [this] {
        on_clearDisplayedElementsSettings(1, QVariant());
        closeDialog(dialog);
    });
    wire("КнопкаПрименитьПоля", [this] {
        QPointer<ObjectWidget> asked = dialog;
        QMetaObject::Connection answer = connect(this, &VisibleFieldsSetupProcedureBusinessLogic::afterSave, this,
                                                 [asked](const QVariantMap &result) {
                                                     if (result.value(QStringLiteral("saved")).toBool())
                                                         closeDialog(asked);
                                                 });
        on_saveDisplayedElementsSettings(0, requestOfTree());
        disconnect(answer);
    });
    wire("КнопкаОтменыПолей", [this] { closeDialog(dialog); });
    // A dialog of its own may ask through userSignal (role 0 save, 1 reset).
    connect(dialog, &ObjectBase::userSignal, this, &VisibleFieldsSetupProcedureBusinessLogic::on_saveDisplayedElementsSettings);
    connect(dialog, &ObjectBase::userSignal, this, &VisibleFieldsSetupProcedureBusinessLogic::on_clearDisplayedElementsSettings);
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

QVariantMap VisibleFieldsSetupProcedureBusinessLogic::requestOfTree() const
{
    QVariantList items;
    if (QTreeWidget *tree = treeOf(dialog, text(treeName))) {
        std::function<QVariantMap(QTreeWidgetItem *)> itemMap = [&itemMap](QTreeWidgetItem *item) {
            QVariantList children;
            for (int i = 0; i < item->childCount(); ++i)
                children << itemMap(item->child(i));
            QTreeWidgetItem *parent = item->parent();
            return QVariantMap{
                {QStringLiteral("isEnabled"), !item->isDisabled()},
                {QStringLiteral("columnsData"),
                 QVariantList{QVariantMap{{QStringLiteral("rowData"), item->data(0, treeNameRole).toString()},
                                          {QStringLiteral("checked"), item->checkState(0) == Qt::Checked},
                                          {QStringLiteral("isGroup"), item->childCount() > 0},
                                          {QStringLiteral("groupId"), 0},
                                          {QStringLiteral("groupRowData"),
                                           parent ? parent->data(0, treeNameRole).toString() : QString()}}}},
                {QStringLiteral("childrenData"), children}};
        };
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            items << itemMap(tree->topLevelItem(i));
    }
    return QVariantMap{{QStringLiteral("items"), items}, {QStringLiteral("needCloseDialog"), true}};
}

void VisibleFieldsSetupProcedureBusinessLogic::on_saveDisplayedElementsSettings(int role, QVariant data)
{
    if (role != 0)
        return;
    const QVariantMap request = data.toMap();
    QVariantMap result{{QStringLiteral("needCloseDialog"), request.value(QStringLiteral("needCloseDialog"), false)},
                       {QStringLiteral("saved"), false}};
    const QVariantList items = request.value(QStringLiteral("items")).toList();
    if (fieldsHelper) {
        const QVariantMap chosen = displayedElementsOfItems(items, false);
        if (!chosen.value(QStringLiteral("anyChecked")).toBool()) {
            // A table without a column shows nothing: nothing is stored and
            // the dialog keeps the user's ticks.
            if (systemUtils)
                systemUtils->showErrorMessage(text("Выберите как минимум одно поле для отображения!"), QString(),
                                              QString(), QString(), 0, 3);
        } else {
            const QVariantMap fields = chosen.value(QStringLiteral("fields")).toMap();
            fieldsHelper->saveDisplayedFieldsAndGroups(fields, chosen.value(QStringLiteral("groups")).toMap());
            for (auto it = fields.cbegin(); it != fields.cend(); ++it)
                fieldsHelper->setColumnVisible(it.key(), it.value().toMap().value(QStringLiteral("visible")).toBool());
            callRefresh(refreshReceiver, refreshMethod);
            result.insert(QStringLiteral("saved"), true);
        }
    } else {
        // A list given by the caller: nothing is stored, the caller's
        // refresh method takes the order and visibility chosen.
        const QVariantMap chosen = displayedElementsOfItems(items, true);
        if (refreshReceiver && refreshMethod.size() > 1) {
            QString name = refreshMethod.mid(1);
            name = name.left(name.indexOf(QLatin1Char('(')));
            QMetaObject::invokeMethod(refreshReceiver, name.toLatin1().constData(), Q_ARG(QVariantMap, chosen));
        }
        result.insert(QStringLiteral("saved"), true);
    }
    emit afterSave(result);
}

void VisibleFieldsSetupProcedureBusinessLogic::on_clearDisplayedElementsSettings(int role, QVariant data)
{
    Q_UNUSED(data)
    if (role != 1 || !fieldsHelper)
        return;
    // A save writes both the visibility and the order (kinds 2 and 1): both
    // go, or the stored order would outlive the reset.
    globalUserSettings.deleteSettingValue(fieldsHelper->getSetting(), 2);
    globalUserSettings.deleteSettingValue(fieldsHelper->getSetting(), 1);
    // The unit's default columns, as a table without settings shows them,
    // in force before the displayed list is made again: made under the
    // last save's choice, it kept the old ticks for the next dialog.
    for (const FieldInfo &field : allTableFields(*fieldsHelper)) {
        const QString dvs = field.properties.value(QStringLiteral("dvs")).toString();
        fieldsHelper->setColumnVisible(field.fieldMetaAlias, dvs.isEmpty() || dvs == QLatin1String("visibleInList"));
    }
    fieldsHelper->reloadSettings();
    callRefresh(refreshReceiver, refreshMethod);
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
