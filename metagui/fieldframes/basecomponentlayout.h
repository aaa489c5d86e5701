#pragma once

#include "containers/baselayouts.h"
#include "containers/containercreator.h"

// A box layout inside a component: it places its children like the box
// layout and points the data sources and controllers inside each added child
// at one data source of the component ("baseDataSource").
class ZVMETAGUI_EXPORT BaseComponentLayout : public BaseBoxLayout
{
    Q_OBJECT

public:
    explicit BaseComponentLayout(const ObjectPropertyList &properties = ObjectPropertyList());

    QString getDataSourceName() const { return dataSourceName; }

public slots:
    QString getObjectClassAlias() const override;
    void setProperties(const ObjectPropertyList &_properties) override;
    ObjectPropertyList getProperties() const override;
    void addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget) override;
    void addChildWidget(QWidget *childWidget) { addChildWidget(childWidget, nullptr); }

private:
    void linkChild(ObjectWidget *childObjectWidget);

    QString dataSourceName;
};

ZV_DECLARE_CONTAINER_CREATOR(BaseComponentLayoutCreator)
