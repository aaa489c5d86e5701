#pragma once

// The structures of the menu and of the functional features read whole,
// one statement where a read per element went before.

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

// The objects each of the features governs: for every id given the list
// helper->getFunctionalFeatureChilds gives (empty for a feature without
// any). One statement on the database; through an application server, a
// request per feature. read, when given, tells whether the statement ran
// (a failed one gives empty lists that are no answer).
ZVMETABASE_EXPORT QHash<DBSerial, QList<ObjectHelper::FunctionalFeatureChildObjectInfo>> readFunctionalFeatureChilds(
    ObjectHelper *helper, const QList<DBSerial> &featureIds, bool *read = nullptr);
