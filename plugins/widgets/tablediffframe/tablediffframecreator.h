#pragma once

#include "objects/objectbasecreator.h"

// The creator of the object class "tableDiffFrame", the root object of the
// plug-in.
class TableDiffFrameCreator : public ObjectWidgetCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ObjectWidgetCreator_iid FILE "tablediffframe.json")
    Q_INTERFACES(ObjectWidgetCreator)

public:
    TableDiffFrameCreator();

public slots:
    QString getObjectClass() const override;
    QString getObjectDescription() const override;
    QString getObjectGroup() const override;
    ObjectBase *construct(const ObjectPropertyList &properties) override;
};
