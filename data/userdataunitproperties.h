#pragma once

#include "zvdata_global.h"
#include "fieldinfo.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

// The definition of a row set that a form defines for itself: its settings,
// fields and field groups. Form templates store its map form as JSON.
class ZVDATA_EXPORT UserDataUnitProperties : public QObject
{
    Q_OBJECT

public:
    UserDataUnitProperties();
    explicit UserDataUnitProperties(const QVariantMap &map);
    ~UserDataUnitProperties() override;

    QVariantMap toMap() const;
    void fromMap(const QVariantMap &map);

    QVariantMap properties;
    QList<FieldInfo> fields;
    QList<FieldInfo> fieldGroups;
};

// Guarded: it turns null when the object is deleted; identity records
// carry it in their property maps and do not own the object.
typedef QPointer<UserDataUnitProperties> UserDataUnitPropertiesPointer;

Q_DECLARE_METATYPE(UserDataUnitPropertiesPointer)
