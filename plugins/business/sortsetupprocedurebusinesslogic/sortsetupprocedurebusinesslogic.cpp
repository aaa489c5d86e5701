// The sort procedure: the sort keys of a table.
#include "sortsetupprocedurebusinesslogic.h"

#include "fieldsetupdialog.h"
#include "fieldsetuprows.h"

#include "log.h"

#include <QApplication>
#include <QDataStream>
#include <QDropEvent>
#include <QJsonDocument>
#include <QMimeData>
#include <QTreeWidget>

using namespace zvfieldsetup;

namespace {

const char *const dialogName = "ОкноРедактораСортировки";
const char *const treeName = "ДеревоПолейСортировки";
const char *const editorName = "РедакторСортировки";

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QString toJson(const QVariantList &list)
{
    return QString::fromUtf8(QJsonDocument::fromVariant(list).toJson(QJsonDocument::Compact));
}

} // namespace

SortSetupProcedureBusinessLogic::SortSetupProcedureBusinessLogic(const ObjectInfo &objectInfo,
                                                                 const ObjectInfo &parentObjectInfo)
    : ProcedureBusinessLogic(objectInfo, parentObjectInfo)
{
    setObjectName(QStringLiteral("SortSetupProcedureBusinessLogic"));
}

QVariantList SortSetupProcedureBusinessLogic::sortSettings(const QList<FieldInfo> &sorts)
{
    QVariantList list;
    for (const FieldInfo &sort : sorts) {
        const QString order = sort.properties.value(QStringLiteral("so")).toString();
        list << QVariantMap{{QStringLiteral("fieldMetaAlias"), sort.fieldMetaAlias},
                            {QStringLiteral("sortOrder"), order.isEmpty() ? QStringLiteral("ASC") : order}};
    }
    return list;
}

void SortSetupProcedureBusinessLogic::executeOperation(const QString &operation, const ObjectPropertyList &properties)
{
    Q_UNUSED(operation)
    FieldsHelper *helper = fieldsHelperOf(properties);
    if (!helper)
        return;
    fieldsHelper = helper;
    refreshReceiver = refreshReceiverOf(properties);
    refreshMethod = refreshMethodOf(properties);
    shownFields.clear();
    for (FieldInfo field : prepareMainFields(*helper)) {
        if (field.properties.value(QStringLiteral("isGroup")).toBool())
            continue;
        field.properties.insert(QStringLiteral("treeItemGroupName"), QString());
        field.properties.insert(QStringLiteral("cf"), true);
        shownFields << field;
    }
    ObjectPropertyList dialogProperties;
    dialogProperties << valueProperty(QStringLiteral("windowTitle"),
                                      text("Сортировка: %1").arg(tableCaption(helper)));
    dialogProperties << valueProperty(QStringLiteral("baseTreeWidgetRows"),
                                      toJson(makeFieldTreeItems(shownFields, treeItemCounter)), QStringList{text(treeName)});
    dialogProperties << valueProperty(QStringLiteral("baseTreeWidgetColumns"), toJson(fieldTreeColumns()),
                                      QStringList{text(treeName)});
    auto *sorts = new ObjectFieldsProperty(QStringLiteral("settingSorts"), helper->getSorts());
    sorts->privateProperty = false;
    sorts->targetNames = QStringList{text(editorName)};
    dialogProperties << ObjectPropertyPointer(sorts);
    for (const char *name : {"refreshReceiver", "refreshMethod", "fieldsHelperObject"}) {
        if (const ObjectPropertyPointer incoming = findIncoming(properties, QLatin1String(name)))
            dialogProperties << incoming;
    }
    if (dialog)
        closeDialog(dialog);
    dialog = createDialog(text(dialogName), dialogClass(QStringLiteral("setSortsDialog"), helper), dialogProperties);
    if (!dialog) {
        ZV_LOG(Log::Messages) << "SortSetupProcedureBusinessLogic::No dialog component";
        return;
    }
    if (ObjectWidget *editor = partOf(dialog, text(editorName)))
        connect(editor, SIGNAL(sendSortSettings(QVariantList)), this, SLOT(saveSorts(QVariantList)));
    if (QTreeWidget *tree = treeOf(dialog, text(treeName))) {
        tree->setDragEnabled(false);
        connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *, int) { addCurrentField(); });
    }
    const auto wire = [this](const char *name, auto slot) {
        if (QAbstractButton *button = buttonOf(dialog, text(name)))
            connect(button, &QAbstractButton::clicked, this, slot);
    };
    wire("КнопкаДобавитьСортировку", [this] { addCurrentField(); });
    wire("КнопкаПоУмолчаниюСортировки", [this] { putDefaultSorts(dialog); });
    connect(dialog, &ObjectBase::userSignal, this, &SortSetupProcedureBusinessLogic::resetToDefault);
    wire("КнопкаПрименитьСортировку", [this] {
        if (ObjectWidget *editor = partOf(dialog, text(editorName)))
            QMetaObject::invokeMethod(editor, "save");
    });
    wire("КнопкаОтменыСортировки", [this] { closeDialog(dialog); });
    treeOf(dialog, text(treeName));
    showDialog(dialog);
}

void SortSetupProcedureBusinessLogic::addCurrentField()
{
    QTreeWidget *tree = treeOf(dialog, text(treeName));
    ObjectWidget *editor = partOf(dialog, text(editorName));
    QTreeWidgetItem *item = tree ? tree->currentItem() : nullptr;
    QWidget *target = editor ? editor->getWidget() : nullptr;
    if (!item || !target)
        return;
    const QString alias = item->data(0, treeNameRole).toString();
    for (const FieldInfo &field : qAsConst(shownFields)) {
        if (field.fieldMetaAlias != alias)
            continue;
        // The editor takes fields as drops of "itemNames": hand it one.
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream << field.fieldMetaAlias << captionOf(field) << field.fieldGroupMetaAlias;
        QMimeData mime;
        mime.setData(QStringLiteral("itemNames"), bytes);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        // The editor puts a dropped field on top; a chosen one goes last.
        if (auto *keys = target->findChild<QTreeWidget *>()) {
            if (keys->topLevelItemCount() > 1) {
                keys->setCurrentItem(keys->topLevelItem(0));
                for (int i = 1; i < keys->topLevelItemCount(); ++i)
                    QMetaObject::invokeMethod(editor, "onItemMoveDownClicked");
            }
        }
        return;
    }
}

void SortSetupProcedureBusinessLogic::saveSorts(QVariantList sorts)
{
    if (!fieldsHelper)
        return;
    fieldsHelper->saveSorts(sorts);
    callRefresh(refreshReceiver, refreshMethod);
    closeDialog(dialog);
}

void SortSetupProcedureBusinessLogic::resetToDefault(int role, QVariant data)
{
    Q_UNUSED(data)
    if (role != 0)
        return;
    auto *from = qobject_cast<ObjectWidget *>(sender());
    if (!from)
        return;
    putDefaultSorts(from->getRootWidget() ? from->getRootWidget() : from);
}

void SortSetupProcedureBusinessLogic::putDefaultSorts(ObjectWidget *root)
{
    if (!fieldsHelper || !root)
        return;
    ObjectWidget *editor = partOf(root, text(editorName));
    if (!editor)
        return;
    auto *sorts = new ObjectFieldsProperty(QStringLiteral("settingSorts"), fieldsHelper->getDefaultSorts());
    sorts->privateProperty = true;
    // The editor keeps its other properties; only its sorts change.
    ObjectPropertyList kept;
    for (const ObjectPropertyPointer &property : editor->getProperties()) {
        if (property && property->name != QLatin1String("settingSorts"))
            kept << property;
    }
    kept << ObjectPropertyPointer(sorts);
    editor->setProperties(kept);
    editor->refreshWidget();
}

// ---- the creator -------------------------------------------------------------------------------

QString SortSetupProcedureBusinessLogicCreator::getDestinationPurpose()
{
    return objectHelper ? objectHelper->getObjectTypeAlias(QStringLiteral("procedure")) : QString();
}

QString SortSetupProcedureBusinessLogicCreator::getDestinationAlias()
{
    return QStringLiteral("sortTable");
}

BaseBusinessLogic *SortSetupProcedureBusinessLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                                                  const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    return new SortSetupProcedureBusinessLogic(objectInfo, parentObjectInfo);
}
