#include "quickoverridepropertiesfieldedit.h"

#include <QSignalBlocker>
#include "advancedlineedit.h"
#include "guihelper.h"
#include "objectbasetemplate.h"
#include "objectguihelper/objectguihelper.h"
#include "objecthelper.h"
#include "objectproperty.h"
#include "objects/objectbasecreator.h"
#include "objects/objectcomponent.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QToolButton>

namespace {

const QString objectPropertiesKey = QStringLiteral("objectProperties");
const QString componentClassKey = QStringLiteral("componentClass");
const QString treeName = QStringLiteral("ДеревоДочернихОбъектов");

ObjectPropertyPointer openProperty(const QString &name, const QVariant &value)
{
    return ObjectPropertyPointer(new ObjectQVariantProperty(name, value, false));
}

QString compact(const QVariantMap &map)
{
    return systemUtils ? systemUtils->variantMapToJson(map, true) : QString();
}

QString compactList(const QVariantList &list)
{
    return systemUtils ? systemUtils->variantListToJson(list, true) : QString();
}

QVariantMap nameEntry(const QString &name)
{
    ObjectTextProperty property(QStringLiteral("objectName"), QStringLiteral("Наименование"), name,
                                QStringLiteral("ОбъектВиджет"), true);
    return property.toFieldInfo().toMap();
}

// The object's own children in their order, a child gone since it was
// listed kept as a null entry (it still takes its place in the numbering);
// one listed there but parented elsewhere (adopted for showing) is not its own.
QList<ObjectBasePointer> ownChildren(const ObjectBase *object)
{
    QList<ObjectBasePointer> children;
    for (const ObjectBasePointer &child : object->getOwnChildObjects())
        if (!child || child->getParentObject() == object)
            children.append(child);
    return children;
}

// The rows of a large component take a while: the wait dialog is kept
// drawn (and the events served) after every property and every child.
void keepWaitDialogAlive()
{
    if (systemUtils)
        systemUtils->refreshWaitDialog(-1, true);
}

} // namespace

QuickOverridePropertiesFieldEdit::QuickOverridePropertiesFieldEdit(const FieldInfo &fieldInfo,
                                                                   ChangesChecker *changesChecker,
                                                                   QWidget *parentWidget)
    : FieldJsonEdit(fieldInfo, changesChecker, parentWidget)
{
    setObjectName(QStringLiteral("FastOverloadFieldEdit"));
    // The two buttons say what they do: their words beside the icon, at the
    // width of the words (the line's square icon buttons cut them to a few
    // letters in the middle).
    const struct
    {
        QToolButton *button;
        const char *text;
        const char *icon;
    } buttons[] = {{getEditButton(), "Настроить", "editor/fastOverloadFieldEdit/edit_properties"},
                   {getClearButton(), "Очистить", "editor/fastOverloadFieldEdit/clear_properties"}};
    for (const auto &entry : buttons) {
        QToolButton *button = entry.button;
        if (!button)
            continue;
        button->setText(QString::fromUtf8(entry.text));
        button->setToolTip(QString::fromUtf8(entry.text));
        if (styleHelper && !styleHelper->getIcon(QLatin1String(entry.icon)).isNull())
            styleHelper->setObjectIcon(button, QLatin1String(entry.icon));
        button->setToolButtonStyle(button->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
        button->setMinimumSize(0, 0);
        button->setMaximumSize(QWIDGETSIZE_MAX, 24);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        button->setFixedWidth(button->sizeHint().width());
    }
    setReadOnly(!getEditable());
}

QuickOverridePropertiesFieldEdit::~QuickOverridePropertiesFieldEdit() = default;

void QuickOverridePropertiesFieldEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    valueMap = systemUtils ? systemUtils->variantMapFromJson(fieldInfo.currentValue.toString()) : QVariantMap();
    if (valueMap.contains(componentClassKey))
        templatePropertiesMap.insert(componentClassKey, valueMap.value(componentClassKey));
    int count = 0;
    if (valueMap.contains(objectPropertiesKey))
        count = valueMap.value(objectPropertiesKey).toMap().size();
    else
        valueMap.insert(objectPropertiesKey, QVariantMap());
    if (getLineEdit()) {
        // The line is a summary, not the value: loading a value is no edit
        // for the changes checker (its own changes report themselves).
        const QSignalBlocker quiet(getLineEdit());
        getLineEdit()->setText(QStringLiteral("Количество перегруженных виджетов: %1").arg(count));
    }
}

FieldInfo QuickOverridePropertiesFieldEdit::getField() const
{
    FieldInfo field = FieldJsonEdit::getField();
    field.currentValue = compact(valueMap);
    return field;
}

void QuickOverridePropertiesFieldEdit::setReadOnly(bool _isReadOnly)
{
    FieldJsonEdit::setReadOnly(_isReadOnly);
    if (guiHelper && getLineEdit())
        guiHelper->setWidgetProperties(getLineEdit(), true, fieldInfo.necessaryField, true);
    else if (getLineEdit())
        getLineEdit()->setReadOnly(true);
}

void QuickOverridePropertiesFieldEdit::clearButtonSlot()
{
    if (!valueMap.contains(objectPropertiesKey))
        valueMap.insert(objectPropertiesKey, QVariantMap());
    if (valueMap.value(objectPropertiesKey).toMap().isEmpty())
        return;
    valueMap.insert(objectPropertiesKey, QVariantMap());
    setValue(compact(valueMap));
    setChanged(true);
}

void QuickOverridePropertiesFieldEdit::saveFastOverload()
{
    if (!settingsDialog)
        return;
    const auto found = objectHelper ? objectHelper->findProperty(settingsDialog->getAllProperties(),
                                                                 QStringLiteral("fastOverload"),
                                                                 settingsDialog->getObjectName())
                                    : ObjectPropertyPointer();
    // The dialog's "Сохранить" reports here also when it refused a text
    // that is no JSON object (it stays open with the stored overrides) or
    // when nothing was edited: only overrides that differ from the field's
    // are a change, or the record would ask to be saved for nothing.
    const QVariantMap before = valueMap;
    if (auto *property = dynamic_cast<ObjectQVariantProperty *>(found.data())) {
        const QString text = property->value.toString();
        const QVariantMap parsed = systemUtils ? systemUtils->variantMapFromJson(text) : QVariantMap();
        if (!text.isEmpty() && !parsed.isEmpty()) {
            valueMap = parsed;
            FieldInfo field = FieldJsonEdit::getField();
            field.currentValue = text;
            setField(field);
        } else {
            valueMap.insert(objectPropertiesKey, QVariantMap());
            setValue(QString());
        }
    }
    if (valueMap != before)
        setChanged(true);
}

// ---- the rows of the component's child objects ----------------------------------

QVariantList QuickOverridePropertiesFieldEdit::getChildObjectsColumns()
{
    QVariantMap column;
    column.insert(QStringLiteral("name"), QStringLiteral("ChildObjectsTree"));
    column.insert(QStringLiteral("caption"), QStringLiteral("Объекты"));
    return QVariantList{column};
}

QVariantList QuickOverridePropertiesFieldEdit::getChildObjectsRows()
{
    QVariantList rows;
    const QString componentClass = valueMap.value(componentClassKey).toString();
    if (componentClass.isEmpty())
        return rows;
    // A composite component's class only (the overrides apply to nothing
    // else); its creator made afresh from its file, and the component made
    // once from that template, unshown, to read its child objects.
    const QPointer<ObjectBaseCreator> registered = ObjectBaseCreator::getObjectCreator(componentClass);
    auto *componentCreator = qobject_cast<ObjectComponentCreator *>(registered.data());
    if (!componentCreator)
        return rows;
    const QScopedPointer<ObjectComponentCreator> fresh(
        ObjectComponentCreator::createComponentCreator(componentCreator->getComponentFilePath(), QString(), false));
    if (!fresh || !fresh->getObjectTemplate())
        return rows;
    // The object tree owns the template it is made of: a copy of the
    // creator's, as the creator builds its own.
    auto *componentTemplate = new ObjectBaseTemplate(fresh->getObjectTemplate());
    ObjectBase *component =
        ObjectBaseCreator::createObject(componentTemplate, ObjectPropertyList(), QVariantMap(), QString(), nullptr);
    if (!component) {
        ObjectBaseTemplate::deleteTree(componentTemplate);
        return rows;
    }
    quint64 counter = 1;
    for (const ObjectBasePointer &child : ownChildren(component)) {
        getObjectRows(child.data(), QString(), true, counter, rows);
        // The wait dialog stays alive through a large component.
        keepWaitDialogAlive();
    }
    if (objectGuiHelper)
        objectGuiHelper->deleteObject(component);
    return rows;
}

void QuickOverridePropertiesFieldEdit::getObjectRows(ObjectBase *object, const QString &parentPath, bool firstLevel,
                                                     quint64 &counter, QVariantList &rows)
{
    // A first-level child leaves the number before its own to its auto group,
    // so that no group carries the number of a row.
    if (firstLevel)
        ++counter;
    // A child gone since its parent listed it still took its number above.
    if (!object)
        return;
    const QString ownName = object->getObjectName();
    const QString path = parentPath.isEmpty() ? ownName : QStringLiteral("%1.%2").arg(parentPath, ownName);
    const QVariantMap overrides = valueMap.value(objectPropertiesKey).toMap().value(path).toMap();
    const QString shownName = overrides.value(QStringLiteral("objectName"), ownName).toString();
    QVariantList shown{nameEntry(shownName)};
    QVariantList templateList{nameEntry(ownName)};
    for (const ObjectPropertyPointer &property : object->getProperties()) {
        if (!property || !property->editableProperty)
            continue;
        QVariantMap entry = property->toFieldInfo().toMap();
        templateList.append(entry);
        QVariantMap p = entry.value(QStringLiteral("p")).toMap();
        const bool overridden = overrides.contains(property->name);
        if (overridden)
            entry.insert(QStringLiteral("cvl"), overrides.value(property->name));
        p.insert(QStringLiteral("isFastOverloadedProperty"), overridden);
        entry.insert(QStringLiteral("p"), p);
        shown.append(entry);
        keepWaitDialogAlive();
    }
    QVariantMap templates = templatePropertiesMap.value(objectPropertiesKey).toMap();
    templates.insert(path, templateList);
    templatePropertiesMap.insert(objectPropertiesKey, templates);

    const quint64 id = counter++;
    QVariantMap data;
    data.insert(QStringLiteral("name"), ownName);
    data.insert(QStringLiteral("typeName"), QStringLiteral("Шаблон объекта"));
    data.insert(QStringLiteral("propertiesJson"), compactList(shown));
    QVariantMap columnEntry;
    columnEntry.insert(QStringLiteral("name"), path);
    columnEntry.insert(QStringLiteral("caption"), shownName);
    QVariantMap row;
    row.insert(QStringLiteral("name"), path);
    row.insert(QStringLiteral("data"), data);
    row.insert(QStringLiteral("id"), QVariant::fromValue(id));
    const QPointer<ObjectBaseCreator> creator = ObjectBaseCreator::getObjectCreator(object->getObjectClass());
    row.insert(QStringLiteral("icon"), creator ? creator->getObjectIconName() : QString());
    row.insert(QStringLiteral("group"), parentPath);
    // Only the object's own children (a form may list its whole tree); a
    // nested composite component keeps its children to its own overrides.
    QList<ObjectBasePointer> children;
    if (object->getObjectClassAlias() != QStringLiteral("СоставнойКомпонент"))
        children = ownChildren(object);
    row.insert(QStringLiteral("isGroup"), !children.isEmpty());
    row.insert(QStringLiteral("autoGroup"), firstLevel);
    if (firstLevel) {
        row.insert(QStringLiteral("autoGroupCaption"), parentPath);
        row.insert(QStringLiteral("autoGroupId"), QVariant::fromValue(id - 1));
        row.insert(QStringLiteral("autoGroupData"), QVariantMap{{QStringLiteral("isMainObjectChild"), true}});
    }
    row.insert(QStringLiteral("flags"),
               QVariantMap{{QStringLiteral("itemIsSelectable"), true}, {QStringLiteral("itemIsEnabled"), true}});
    row.insert(QStringLiteral("isEnabled"), true);
    row.insert(QStringLiteral("columns"), QVariantList{columnEntry});
    rows.append(row);
    for (const ObjectBasePointer &child : children) {
        getObjectRows(child.data(), path, false, counter, rows);
        keepWaitDialogAlive();
    }
}

QVariantList QuickOverridePropertiesFieldEdit::markedRows()
{
    QVariantList rows = getChildObjectsRows();
    for (int i = 0; i < rows.size(); ++i) {
        QVariantMap item = rows.at(i).toMap();
        QVariantMap data = item.value(QStringLiteral("data")).toMap();
        QVariantList list = systemUtils ? systemUtils->variantListFromJson(
                                              data.value(QStringLiteral("propertiesJson")).toString())
                                        : QVariantList();
        for (int k = 0; k < list.size(); ++k) {
            QVariantMap entry = list.at(k).toMap();
            const QString fn = entry.value(QStringLiteral("fn")).toString();
            QVariantMap p = entry.value(QStringLiteral("p")).toMap();
            bool overridden = false;
            if (fn == QLatin1String("fastOverload") || fn == QLatin1String("userDataUnitProperties")) {
                QVariantMap value = systemUtils ? systemUtils->variantMapFromJson(
                                                      entry.value(QStringLiteral("cvl")).toString())
                                                : QVariantMap();
                if (fn == QLatin1String("fastOverload"))
                    value = value.value(objectPropertiesKey).toMap();
                overridden = !value.isEmpty();
                if (overridden)
                    p.insert(QStringLiteral("propertiesWidgetPropertyLabelIcon"), QStringLiteral("tree/item_is_overload"));
            } else {
                p.insert(QStringLiteral("propertiesWidgetPropertyLabelIcon"), QVariant());
                overridden = p.value(QStringLiteral("isFastOverloadedProperty")).toBool();
                if (overridden)
                    p.insert(QStringLiteral("propertiesWidgetPropertyLabelIcon"), QStringLiteral("tree/item_is_overload"));
            }
            if (overridden)
                item.insert(QStringLiteral("isOverload"), true);
            entry.insert(QStringLiteral("p"), p);
            list[k] = entry;
        }
        data.insert(QStringLiteral("propertiesJson"), compactList(list));
        item.insert(QStringLiteral("data"), data);
        rows[i] = item;
    }
    return rows;
}

void QuickOverridePropertiesFieldEdit::editButtonSlot()
{
    if (systemUtils)
        systemUtils->showWaitDialog(false, false);
    auto *dialogTemplate = new ObjectBaseTemplate();
    dialogTemplate->setObjectType(QStringLiteral("widget"));
    dialogTemplate->setObjectClass(QStringLiteral("FastOverloadSettingsDialog"));
    dialogTemplate->setObjectName(QStringLiteral("ДиалогНастройкиБыстройПерегрузки"));
    const QVariantList rows = markedRows();
    ObjectPropertyPointer rowsProperty = openProperty(QStringLiteral("baseTreeWidgetRows"), compactList(rows));
    ObjectPropertyPointer columnsProperty =
        openProperty(QStringLiteral("baseTreeWidgetColumns"), compactList(getChildObjectsColumns()));
    rowsProperty->targetNames = QStringList{treeName};
    columnsProperty->targetNames = QStringList{treeName};
    const ObjectPropertyList properties{
        openProperty(QStringLiteral("windowTitle"), QStringLiteral("Перегрузка составного компонента")),
        openProperty(QStringLiteral("templateProperties"), compact(templatePropertiesMap)),
        // What is stored: the dialog shows it and keeps what its rows do
        // not reach (a path or a class the component no longer has).
        openProperty(QStringLiteral("fastOverload"), compact(valueMap)), openProperty(QStringLiteral("modal"), true),
        rowsProperty, columnsProperty};
    ObjectWidget *dialog = ObjectWidgetCreator::createObjectWidget(dialogTemplate, properties, nullptr, nullptr, true);
    if (dialog) {
        settingsDialog = dialog;
        dialog->connectVirtualSignal(QStringLiteral("saveFastOverloadCompleted()"), this,
                                     QStringLiteral("1saveFastOverload()"));
        if (systemUtils)
            systemUtils->hideWaitDialog(QString(), true);
        dialog->refreshWidget();
        dialog->showWidget();
        return;
    }
    ObjectBaseTemplate::deleteTree(dialogTemplate);
    if (systemUtils)
        systemUtils->hideWaitDialog(QString(), true);
}
