#pragma once

#include "zvdashboard_global.h"

#include "modulediagram.h"
#include "modulefilter.h"

#include "objecthelper.h"

#include <QSet>
#include <QString>

class FieldInfo;

// Builds the diagram of a project's modules from a module filter and the
// metabase object tree: a root "Модули", one node per chosen module, and
// below each the folders and objects of that module the filter switches on.
// Its static part is the purpose-pair registry (which object kind lies
// under which), shared by the filter widget, the serializer and the builder.
class ZVDASHBOARD_EXPORT ModuleDiagramWidgetHelper
{
public:
    explicit ModuleDiagramWidgetHelper(QSharedPointer<ModuleFilter> filter);

    bool buildDataModel();
    QSharedPointer<ModuleDiagramItem> getModel() const { return model; }
    static QSharedPointer<ModuleComponentFilter> getFilterFor(QSharedPointer<ModuleComponentFilter> node,
                                                              const QString &parentPurpose, const QString &purpose,
                                                              quint64 objectId);

    static void insertPurposes(const QString &parentPurpose, const QString &childPurpose);
    static void insertPurposes(const QString &entry);
    static QSet<QString> getPurposes();
    static QString getParentPurpose(QString childPurpose);

protected:
    QSharedPointer<ModuleDiagramItem> processObject(const ObjectHelper::ObjectInfo &object,
                                                    QSharedPointer<ModuleDiagramItem> parentNode,
                                                    QSharedPointer<ModuleComponentFilter> filterNode, bool switchedOn,
                                                    bool withProgress);
    QSharedPointer<ModuleComponentFilter> findFilterElement(QList<QSharedPointer<ModuleComponentFilter>> nodes,
                                                            const QString &purpose, quint64 objectId);
    QVariant getFieldValue(const QList<FieldInfo> &fields, const QString &name) const;

private:
    quint64 activeModuleId = 0;
    QSharedPointer<ModuleDiagramItem> model;
    QSharedPointer<ModuleFilter> filter;

    static QSet<QString> purposes;
};
