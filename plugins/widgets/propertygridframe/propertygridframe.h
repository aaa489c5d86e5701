#pragma once

#include "fieldinfo.h"
#include "hierarchicaltable.h"
#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"
#include "widgets/propertieswidget.h"

#include <QPointer>

// The form object "propertyGridFrame": a script hands over a list of field
// descriptions (or its JSON text) with an id, a name and a type name; the
// property editor shows each field as a property; when the user saves in
// the editor the frame keeps the edited list and emits propertiesSaved with
// the id; the script reads the list back as a list or as JSON.
class PropertyGridFrame : public ObjectWidget
{
    Q_OBJECT

public:
    explicit PropertyGridFrame(const ObjectPropertyList &properties);
    ~PropertyGridFrame() override;

    PropertiesWidget *editor() const { return propertiesWidget.data(); }

signals:
    void propertiesSaved(DBSerial id);
    void objectSelected(QString type, DBSerial id, QString name, QString typeName, QList<FieldInfo> fields);
    void objectUnselected();
    void objectDeleted();

public slots:
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    void setProperties(const ObjectPropertyList &_properties) override;
    QWidget *getWidget() const override;
    void refreshWidget() override;
    void destructWidget() override;
    bool checkAndSave();
    void setPropertiesFields(QList<FieldInfo> _propertiesFields, DBSerial id = 0, QString name = QString(),
                             QString typeName = QString());
    void setPropertiesFieldsJson(QString _propertiesFieldsJson, DBSerial id = 0, QString name = QString(),
                                 QString typeName = QString());
    void clearPropertiesFields();
    QList<FieldInfo> getPropertiesFields() const;
    QString getPropertiesFieldsJson() const;
    QVariant getObjectId() const;

private slots:
    void propertiesChanged(QString type, DBSerial id, QList<FieldInfo> fields);

private:
    QPointer<PropertiesWidget> propertiesWidget;
    QList<FieldInfo> propertiesFields;
    bool forMetaData = false;
    // Depth of the editor's saves being reported (propertiesSaved).
    int savesReported = 0;
};

class PropertyGridFrameCreator : public ObjectWidgetCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ObjectWidgetCreator_iid FILE "propertygridframe.json")
    Q_INTERFACES(ObjectWidgetCreator)

public:
    PropertyGridFrameCreator();

public slots:
    QString getObjectClass() const override;
    QString getObjectDescription() const override;
    QString getObjectGroup() const override;
    ObjectBase *construct(const ObjectPropertyList &properties) override;
};
