#pragma once

// The menu's structure read whole.

#include "zvmetabase_global.h"

#include "objecthelper.h"

#include <QHash>
#include <QList>

// The elements of the subsystem and of every subsystem below it: for each
// of them (the subsystem's id the key) the list helper->getSubsystemChilds
// gives, in its order; a subsystem without elements has no key. One
// statement on the database; through an application server, a request per
// subsystem.
ZVMETABASE_EXPORT QHash<DBSerial, QList<ObjectHelper::SubsystemChildObjectInfo>> readSubsystemTree(
    ObjectHelper *helper, DBSerial subsystemId);
