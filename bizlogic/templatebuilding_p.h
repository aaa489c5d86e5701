#pragma once

// Pieces of the form templates that the record logics build: new nodes,
// value and identity properties, and the field frame.
#include "objectbasetemplate.h"
#include "objecthelper.h"
#include "objectproperty.h"

namespace zvbizlogic {

inline ObjectBaseTemplate *newTemplate(const QString &type, const QString &className, const QString &name)
{
    auto *node = new ObjectBaseTemplate();
    node->setObjectType(type);
    node->setObjectClass(className);
    node->setObjectName(name);
    return node;
}

inline void addValue(ObjectBaseTemplate *node, const QString &name, const QVariant &value, bool isPrivate = true)
{
    node->addObjectProperty(ObjectPropertyPointer(new ObjectQVariantProperty(name, value, isPrivate)), false);
}

inline void addInfo(ObjectBaseTemplate *node, const QString &name, const ObjectHelper::ObjectInfo &info)
{
    node->addObjectProperty(ObjectPropertyPointer(new ObjectInfoProperty(name, info, true)), false);
}

// The frame of one field: caption, description, the field itself, sizes,
// and the element alias; its child name and type are the field's meta
// alias and kind.
inline ObjectBaseTemplate *fieldFrame(const FieldInfo &field, const QString &alias)
{
    ObjectBaseTemplate *frame = newTemplate(QStringLiteral("container"), QStringLiteral("baseFieldFrame"),
                                            QStringLiteral("%1_%2").arg(QStringLiteral("baseFieldFrame"),
                                                                        field.fieldMetaAlias));
    addValue(frame, QStringLiteral("fieldFrameCaption"), QStringLiteral("%1:").arg(field.comment));
    addValue(frame, QStringLiteral("fieldFrameDescription"), field.description);
    frame->addObjectProperty(
        ObjectPropertyPointer(new ObjectFieldInfoProperty(QStringLiteral("fieldFrameFieldInfo"), field, true)), false);
    addValue(frame, QStringLiteral("fieldFrameLabelSize"), 200);
    addValue(frame, QStringLiteral("fieldFrameEditSize"), QStringLiteral("allSpace"));
    addInfo(frame, QStringLiteral("objectInfo"), ObjectHelper::ObjectInfo(QStringLiteral("table_field")));
    addValue(frame, QStringLiteral("objectAlias"), alias, false);
    frame->setObjectChildName(field.fieldMetaAlias);
    frame->setObjectChildType(field.fieldType.fieldKind);
    return frame;
}

// A data source and its controller, the names "baseDataSource_<alias>" and
// "baseController_<alias>"; the data source is returned for its
// properties, both are appended to `owner`.
// The name of a generated form object: the class and the object's alias.
// Form objects are found by names without spaces (a space separates the
// parts of a name path), so an alias such as "Элемент справочника" loses
// its spaces here; otherwise the form's connections would miss the object.
inline QString formObjectName(const QString &objectClass, const QString &alias)
{
    return QStringLiteral("%1_%2").arg(objectClass, QString(alias).remove(QLatin1Char(' ')));
}

inline ObjectBaseTemplate *dataSourceWithController(ObjectBaseTemplate *owner, const QString &alias)
{
    const QString dataSourceName = formObjectName(QStringLiteral("baseDataSource"), alias);
    ObjectBaseTemplate *dataSource = newTemplate(QStringLiteral("dataSource"), QStringLiteral("baseDataSource"),
                                                 dataSourceName);
    ObjectBaseTemplate *controller = newTemplate(QStringLiteral("controller"), QStringLiteral("baseController"),
                                                 formObjectName(QStringLiteral("baseController"), alias));
    addValue(controller, QStringLiteral("mainDataSourceObjectName"), dataSourceName);
    owner->addChildObjectTemplate(dataSource);
    owner->addChildObjectTemplate(controller);
    return dataSource;
}

} // namespace zvbizlogic
