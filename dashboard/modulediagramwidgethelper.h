#pragma once

#include "zvdashboard_global.h"

#include "modulediagram.h"
#include "modulefilter.h"

#include <QSet>
#include <QString>

// The purpose-pair registry (which object kind lies under which), shared by
// the filter widget, the serializer and the model builder.
class ZVDASHBOARD_EXPORT ModuleDiagramWidgetHelper
{
public:
    static void insertPurposes(const QString &parentPurpose, const QString &childPurpose);
    static void insertPurposes(const QString &entry);
    static QSet<QString> getPurposes();
    static QString getParentPurpose(QString childPurpose);

private:
    static QSet<QString> purposes;
};
