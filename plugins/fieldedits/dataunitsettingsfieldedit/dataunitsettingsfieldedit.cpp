/*
 * Holds a JSON settings value as a parsed map and puts only a short summary of it in the line.
 * Loading parses and tidies the text into unitProperties, and reading turns that map back into
 * JSON, so the summary never becomes the value. Editing takes place in a separate dialog: the edit
 * slot hands it the map as text, and its save signal leads back to a slot that fetches the text,
 * compares it with the map and reloads the field through setField. A change is reported only when
 * the maps differ.
 */
#include "dataunitsettingsfieldedit.h"

#include "advancedlineedit.h"
#include "guihelper.h"
#include "objectbasetemplate.h"
#include "objecthelper.h"
#include "objectproperty.h"
#include "objects/objectbasecreator.h"
#include "systemutils.h"

#include <QJsonDocument>
#include <QSignalBlocker>
#include <QJsonObject>
#include <QToolButton>

namespace {

ObjectPropertyPointer openProperty(const QString &name, const QVariant &value)
{
    return ObjectPropertyPointer(new ObjectQVariantProperty(name, value, false));
}

// Without systemUtils, text that is no JSON object gives an empty map, because
// QJsonDocument::object() is empty then.
QVariantMap parseObject(const QString &text)
{
    return systemUtils ? systemUtils->variantMapFromJson(text)
                       : QJsonDocument::fromJson(text.toUtf8()).object().toVariantMap();
}

} // namespace

DataUnitSettingsFieldEdit::DataUnitSettingsFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker,
                                                     QWidget *parentWidget)
    : FieldJsonEdit(fieldInfo, changesChecker, parentWidget)
{
    setObjectName(QStringLiteral("DataUnitSettingsFieldEdit"));
    if (getEditButton())
        getEditButton()->setText(QStringLiteral("Редактировать свойства пользовательского модуля данных"));
    // In a constructor this call resolves to this class's own setReadOnly, so the line is closed
    // to typing from the start, even for an editable field.
    setReadOnly(!getEditable());
}

// Works on its own copy, so the caller's map stays as it was. A key is dropped when it is empty or
// has the wrong type, and other keys pass through: {"p": {}, "flist": "a", "x": 1} becomes {"x":
// 1}.
QVariantMap DataUnitSettingsFieldEdit::tidy(QVariantMap properties)
{
    const QVariant p = properties.value(QStringLiteral("p"));
    if (properties.contains(QStringLiteral("p")) &&
        (p.type() != QVariant::Map || p.toMap().isEmpty()))
        properties.remove(QStringLiteral("p"));
    for (const QString &key : {QStringLiteral("flist"), QStringLiteral("fglist")}) {
        const QVariant list = properties.value(key);
        if (properties.contains(key) && (list.type() != QVariant::List || list.toList().isEmpty()))
            properties.remove(key);
    }
    return properties;
}

// A missing "flist" counts as 0 fields. An absent alias key and an empty alias give different
// words. For example, two entries in "flist" and the alias "t" give "Количество полей: 2,
// псевдоним таблицы: t".
QString DataUnitSettingsFieldEdit::summary(const QVariantMap &properties)
{
    const int fields = properties.value(QStringLiteral("flist")).toList().size();
    QString alias = QStringLiteral("Не задан");
    const QVariantMap p = properties.value(QStringLiteral("p")).toMap();
    if (p.contains(QStringLiteral("tableMetaAlias"))) {
        alias = p.value(QStringLiteral("tableMetaAlias")).toString();
        if (alias.isEmpty())
            alias = QStringLiteral("Не указан");
    }
    // Both texts go into one arg() call, which replaces the markers in a single pass, so an alias
    // that contains "%1" is shown as it is.
    return QStringLiteral("Количество полей: %1, псевдоним таблицы: %2").arg(QString::number(fields), alias);
}

QString DataUnitSettingsFieldEdit::indentedJson(const QVariantMap &map) const
{
    return systemUtils ? systemUtils->variantMapToJson(map, false)
                       : QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson());
}

void DataUnitSettingsFieldEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    // Reads the member fieldInfo, so it has to follow the base call above.
    unitProperties = tidy(parseObject(fieldInfo.currentValue.toString()));
    if (getLineEdit()) {
        // The line is a summary, not the value: loading a value is no edit
        // for the changes checker (its own changes report themselves).
        const QSignalBlocker quiet(getLineEdit());
        getLineEdit()->setText(summary(unitProperties));
    }
}

// The value is always written anew from the map. Its layout can therefore differ from the loaded
// text, and keys that tidy dropped do not come back.
FieldInfo DataUnitSettingsFieldEdit::getField() const
{
    FieldInfo field = FieldJsonEdit::getField();
    field.currentValue = indentedJson(unitProperties);
    return field;
}

void DataUnitSettingsFieldEdit::setReadOnly(bool _isReadOnly)
{
    // The base receives the real flag; the line is then closed whatever the flag says, and this
    // has to come second to have the last word.
    FieldJsonEdit::setReadOnly(_isReadOnly);
    if (guiHelper && getLineEdit())
        guiHelper->setWidgetProperties(getLineEdit(), true, fieldInfo.necessaryField, true);
    else if (getLineEdit())
        getLineEdit()->setReadOnly(true);
}

void DataUnitSettingsFieldEdit::clearButtonSlot()
{
    // A value that tidied to nothing, such as {"flist": []}, leaves here, so clearing it reports
    // no change.
    if (unitProperties.isEmpty())
        return;
    setValue(indentedJson(QVariantMap()));
    setChanged(true);
}

void DataUnitSettingsFieldEdit::editButtonSlot()
{
    auto *dialogTemplate = new ObjectBaseTemplate();
    dialogTemplate->setObjectType(QStringLiteral("widget"));
    dialogTemplate->setObjectClass(QStringLiteral("userDataUnitPropertiesDialog"));
    dialogTemplate->setObjectName(QStringLiteral("ОкноСвойствПользовательскогоМодуляДанных"));
    const ObjectPropertyList properties{
        openProperty(QStringLiteral("windowTitle"), QStringLiteral("Свойства пользовательского модуля данных")),
        openProperty(QStringLiteral("userDataUnitProperties"),
                     systemUtils ? systemUtils->variantMapToJson(unitProperties, true)
                                 : QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(unitProperties))
                                                         .toJson(QJsonDocument::Compact))),
        openProperty(QStringLiteral("modal"), true)};
    ObjectWidget *dialog = ObjectWidgetCreator::createObjectWidget(dialogTemplate, properties, nullptr, nullptr, true);
    if (!dialog) {
        // No dialog was made to take the template over, so it is freed here.
        ObjectBaseTemplate::deleteTree(dialogTemplate);
        return;
    }
    // The pointer and the connection must be in place before refreshWidget: a modal dialog runs
    // inside that call, and its save signal needs both.
    propertiesDialog = dialog;
    // The leading "1" in the slot text is the prefix that Qt's SLOT() macro adds to a signature.
    dialog->connectVirtualSignal(QStringLiteral("saveUserDataUnitPropertiesCompleted()"), this,
                                 QStringLiteral("1saveUserDataUnitProperties()"));
    // A modal dialog runs inside its refresh; closed, it is gone after it.
    const QPointer<ObjectWidget> shown(dialog);
    dialog->refreshWidget();
    if (shown)
        shown->showWidget();
}

void DataUnitSettingsFieldEdit::saveUserDataUnitProperties()
{
    if (!propertiesDialog)
        return;
    const auto found = objectHelper ? objectHelper->findProperty(propertiesDialog->getAllProperties(),
                                                                 QStringLiteral("userDataUnitProperties"),
                                                                 propertiesDialog->getObjectName())
                                    : ObjectPropertyPointer();
    // "Сохранить" reports here also when the dialog kept a text that is
    // no JSON object (the dialog stays open, the property as it was): only
    // a value that differs from the field's is a change, or the record
    // would ask to be saved for nothing.
    const QVariantMap before = unitProperties;
    // A property that was not found, or is of another type, gives null here; the map then stays
    // equal to the copy and nothing is reported.
    if (auto *property = dynamic_cast<ObjectQVariantProperty *>(found.data())) {
        const QString text = property->value.toString();
        // Both sides are compared in tidied form, so a saved {"flist": []} equals an empty field
        // and counts as no change.
        if (tidy(text.isEmpty() ? QVariantMap() : parseObject(text)) == before)
            return;
        if (!text.isEmpty()) {
            unitProperties = parseObject(text);
            // Starts from the base's field so that only the value is replaced. setField then
            // parses the text again and leaves the tidied map in unitProperties.
            FieldInfo field = FieldJsonEdit::getField();
            field.currentValue = text;
            setField(field);
        } else {
            unitProperties.clear();
            setValue(indentedJson(QVariantMap()));
        }
    }
    if (unitProperties != before)
        setChanged(true);
}
