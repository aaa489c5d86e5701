/*
 * Wraps a PropertiesWidget editor as a form object that scripts and hosts can fill and read.
 * Fields travel to the editor through the objectSelected signal and come back through the
 * propertiesChanged slot, which then emits propertiesSaved. propertiesFields keeps the last list
 * from either direction, and the getters answer from it, not from the editor. savesReported links
 * the save notification with destructWidget, which must not free the editor while that
 * notification is running.
 */
#include "propertygridframe.h"

#include "objecthelper.h"
#include "objectproperty.h"
#include "systemutils.h"
#include "widgets/propertieswidget.h"

namespace {

const char *const listType = "properties";

} // namespace

PropertyGridFrame::PropertyGridFrame(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("PropertyGridFrame"));
    // The editor must exist before setProperties runs below, because that call hands forMetaData
    // on to it.
    propertiesWidget = new PropertiesWidget();
    connect(this, &PropertyGridFrame::objectSelected, propertiesWidget.data(),
            QOverload<QString, DBSerial, QString, QString, QList<FieldInfo>>::of(&PropertiesWidget::objectSelected));
    connect(this, &PropertyGridFrame::objectUnselected, propertiesWidget.data(), &PropertiesWidget::objectUnselected);
    connect(this, &PropertyGridFrame::objectDeleted, propertiesWidget.data(), &PropertiesWidget::objectDeleted);
    connect(propertiesWidget.data(), QOverload<QString, DBSerial, QList<FieldInfo>>::of(&PropertiesWidget::propertiesChanged),
            this, &PropertyGridFrame::propertiesChanged);
    // The default has to be set before setProperties, which overwrites it only when the property
    // is found.
    forMetaData = false;
    setProperties(properties);
}

PropertyGridFrame::~PropertyGridFrame()
{
    // destructWidget clears its pointer, so running it again here after an explicit call has no
    // effect.
    PropertyGridFrame::destructWidget();
}

QString PropertyGridFrame::getObjectClassAlias() const
{
    return QString::fromUtf8("ВиджетСвойств");
}

ObjectPropertyList PropertyGridFrame::getProperties() const
{
    ObjectPropertyList list = ObjectWidget::getProperties();
    // The member's current value is written into the returned list, whatever the base list held
    // for it.
    ObjectQVariantProperty::addOrEditProperty(
        this, list, QStringLiteral("forMetaData"), forMetaData,
        QString::fromUtf8("Виджет свойств предназначен для редактирования метаданных"), false, getObjectClassAlias(),
        QStringLiteral("bool"), QStringList(), false);
    return list;
}

void PropertyGridFrame::setProperties(const ObjectPropertyList &_properties)
{
    ObjectWidget::setProperties(_properties);
    // The search runs over the base's member, not the argument, so the base call has to come
    // first. Without the global helper the static search is used.
    const ObjectPropertyPointer found =
        objectHelper ? objectHelper->findProperty(properties, QStringLiteral("forMetaData"), getObjectName())
                     : ObjectProperty::findInList(properties, QStringLiteral("forMetaData"), getObjectName());
    // The cast gives null when the property is missing or of another type; forMetaData then keeps
    // its value and the editor is not told.
    if (const auto p = qSharedPointerObjectCast<ObjectQVariantProperty>(found)) {
        forMetaData = p->value.toBool();
        if (propertiesWidget)
            propertiesWidget->setForMetaData(forMetaData);
    }
    refreshWidget();
}

QWidget *PropertyGridFrame::getWidget() const
{
    return propertiesWidget.data();
}

void PropertyGridFrame::refreshWidget()
{
    ObjectWidget::refreshWidget();
}

void PropertyGridFrame::destructWidget()
{
    // A handler of propertiesSaved may delete the frame or its editor: the
    // editor's save button is still in its click then, so the editor goes
    // when the click has ended.
    if (savesReported > 0 && propertiesWidget) {
        // The editor outlives this call until the event loop deletes it, so its signals must no
        // longer reach the frame, which may be in its destructor.
        disconnect(propertiesWidget.data(), nullptr, this, nullptr);
        propertiesWidget->hide();
        propertiesWidget->deleteLater();
    } else {
        delete propertiesWidget.data();
    }
    propertiesWidget.clear();
}

bool PropertyGridFrame::checkAndSave()
{
    // Without an editor there is nothing to save, which counts as success.
    return propertiesWidget ? propertiesWidget->checkAndSave(true, false) : true;
}

void PropertyGridFrame::setPropertiesFields(QList<FieldInfo> _propertiesFields, DBSerial id, QString name,
                                            QString typeName)
{
    // Stored before the signal, so a handler that asks for the fields already gets the new list.
    propertiesFields = _propertiesFields;
    emit objectSelected(QLatin1String(listType), id, name, typeName, propertiesFields);
}

void PropertyGridFrame::setPropertiesFieldsJson(QString _propertiesFieldsJson, DBSerial id, QString name,
                                                QString typeName)
{
    // Without the helper the list is empty, but the object is still selected, with no fields.
    const QVariantList list = systemUtils ? systemUtils->variantListFromJson(_propertiesFieldsJson) : QVariantList();
    setPropertiesFields(FieldInfo::fieldInfosFromVariantList(list), id, name, typeName);
}

void PropertyGridFrame::clearPropertiesFields()
{
    // Emptied before the signals, so their handlers no longer read the old fields.
    propertiesFields.clear();
    emit objectDeleted();
    emit objectUnselected();
}

QList<FieldInfo> PropertyGridFrame::getPropertiesFields() const
{
    return propertiesFields;
}

QString PropertyGridFrame::getPropertiesFieldsJson() const
{
    const QVariantList list = FieldInfo::fieldInfosToVariantList(propertiesFields);
    // Without the helper the result is an empty string, not an empty JSON list.
    return systemUtils ? systemUtils->variantListToJson(list, true) : QString();
}

QVariant PropertyGridFrame::getObjectId() const
{
    // An invalid QVariant means that the editor is gone.
    return propertiesWidget ? propertiesWidget->getObjectId() : QVariant();
}

void PropertyGridFrame::propertiesChanged(QString type, DBSerial id, QList<FieldInfo> fields)
{
    Q_UNUSED(type)
    propertiesFields = fields;
    // The host may delete this frame while handling the signal; self then reads null and the
    // counter, a member of the freed object, is left alone.
    const QPointer<PropertyGridFrame> self(this);
    // A depth, not a flag: if a handler causes another save, the count goes from 1 to 2 and back
    // to 1, so destructWidget still defers the deletion until the outer save has returned.
    ++savesReported;
    emit propertiesSaved(id);
    if (self)
        --savesReported;
}

// ---- the creator -------------------------------------------------------------------------------

PropertyGridFrameCreator::PropertyGridFrameCreator()
{
    // Must stay equal to what getObjectClass returns.
    objectClass = QStringLiteral("propertyGridFrame");
}

QString PropertyGridFrameCreator::getObjectClass() const
{
    return QStringLiteral("propertyGridFrame");
}

QString PropertyGridFrameCreator::getObjectDescription() const
{
    return QString::fromUtf8("Фрейм списка свойств");
}

QString PropertyGridFrameCreator::getObjectGroup() const
{
    return QString::fromUtf8("Плагины");
}

ObjectBase *PropertyGridFrameCreator::construct(const ObjectPropertyList &properties)
{
    return new PropertyGridFrame(properties);
}
