#pragma once

#include "zvmetadata_global.h"
#include "fieldinfo.h"
#include "objecthelper.h"

#include <QList>
#include <QString>

#include <functional>

class ObjectDataUnit;

// The few operations of the object data helper that object data units, the
// database lock and the simple select builder call. They live here as
// replaceable functions so that this library works before (and below) the
// object data helper: the helper installs its own versions when it is
// created. The defaults are plain and self-contained:
//  - checkAccessibleFields leaves the list as it is;
//  - convertFieldInfoDefaultValueFromDB returns the field unchanged (its
//    current value is its stored default);
//  - getChangesHistoryFieldsForObject answers false (no change history);
//  - writeToSystemLog inserts one row with that action into
//    s_service.system_log on the default connection;
//  - getContentDataUnit keeps one unit per object, parent and unique object
//    for the life of the process (the units are never deleted).
struct ZVMETADATA_EXPORT ObjectDataServices
{
    std::function<void(QList<FieldInfo> &)> checkAccessibleFields;
    std::function<FieldInfo(const FieldInfo &)> convertFieldInfoDefaultValueFromDB;
    std::function<bool(const ObjectHelper::ObjectInfo &, const ObjectHelper::ObjectInfo &, QString &, QString &,
                       QString &, QString &)>
        getChangesHistoryFieldsForObject;
    std::function<void(const QString &)> writeToSystemLog;
    std::function<ObjectDataUnit *(const ObjectHelper::ObjectInfo &, const ObjectHelper::ObjectInfo &,
                                   const ObjectHelper::ObjectInfo &)>
        getContentDataUnit;

    // Puts every function back to its default.
    void reset();
};

ZVMETADATA_EXPORT ObjectDataServices &objectDataServices();
