#pragma once

#include "zvmetagui_global.h"

#include "objecthelper.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class QXmlStreamReader;
class QXmlStreamWriter;

// The description of one object table taking part in a task: the object,
// how its records link to the parent, the shown fields and field groups
// with their current values, and the descriptions of the child tables.
// Plain value records with a map form (keys = member names).
class ZVMETAGUI_EXPORT TaskInfo
{
public:
    class ZVMETAGUI_EXPORT TaskFieldInfo
    {
    public:
        TaskFieldInfo(const QString &_fieldCaption = QString(), const QString &_fieldMetaAlias = QString(),
                      const QString &_fieldGroupMetaAlias = QString());
        explicit TaskFieldInfo(const QVariantMap &map);
        QVariantMap toMap() const;

        QString fieldCaption;
        QString fieldMetaAlias;
        QString fieldGroupMetaAlias;
        QVariant currentValue;
        QString currentView;
        bool visible = true;
    };

    class ZVMETAGUI_EXPORT TaskFieldGroupInfo
    {
    public:
        TaskFieldGroupInfo(const QString &_groupCaption = QString(), const QString &_groupMetaAlias = QString(),
                           const QString &_groupGroupMetaAlias = QString());
        explicit TaskFieldGroupInfo(const QVariantMap &map);
        QVariantMap toMap() const;

        QString groupCaption;
        QString groupMetaAlias;
        QString groupGroupMetaAlias;
    };

    TaskInfo();
    explicit TaskInfo(const QVariantMap &map);
    QVariantMap toMap() const;

    QString objectAlias;
    ObjectHelper::ObjectInfo objectInfo;
    ObjectHelper::ObjectInfo parentObjectInfo;
    ObjectHelper::ObjectInfo parentTableObjectInfo{QStringLiteral("dict_tables")};
    ObjectHelper::ObjectInfo crossTableObjectInfo;
    ObjectHelper::ObjectInfo additionalParentObjectInfo;
    QList<TaskFieldInfo> visibleFields;
    QList<TaskFieldGroupInfo> visibleFieldGroups;
    QString taskUUID;
    QString parentFieldMetaAlias;
    QString parentLinkFieldMetaAlias;
    QString crossParentLinkFieldMetaAlias;
    QString crossParentLinkTypeFieldMetaAlias;
    QString crossCurrentLinkFieldMetaAlias;
    QString crossCurrentLinkTypeFieldMetaAlias;
    QString parentLinkFieldTypeMetaAlias;
    QString additionalParentLinkFieldMetaAlias;
    bool isTreeObject = false;
    bool isSystemObject = false;
    bool useParentCol = false;
    bool visible = true;
    bool useUUID = false;
    qint32 linkType = 1;
    QList<TaskInfo> childTaskInfos;
    QList<TaskInfo> additionalChildTaskInfos;
};

// One task: its description and further task data whose meaning belongs to
// the task's user; the plain values start at zero.
class ZVMETAGUI_EXPORT Task
{
public:
    // A link between two tasks.
    struct Link
    {
        qint64 first = 0;
        qint32 kind = 0;
        bool flag = false;
        qint64 second = 0;
    };

    qint32 firstNumber = 0;
    qint32 secondNumber = 0;
    bool firstFlag = false;
    bool secondFlag = false;
    bool thirdFlag = false;
    TaskInfo taskInfo;
    QList<TaskInfo::TaskFieldInfo> fields;
    QString text;
    QStringList texts;
    qint64 values[7] = {0, 0, 0, 0, 0, 0, 0};
    QList<quintptr> pointers;
};

// The XML form of a description tree's visibility settings: "o" elements
// (parent object purpose "p" and id "id", shown flag "v") holding the
// fields "fs"/"f" (caption "c", meta alias "ma", group "mga", "v") and the
// children "os". The compressed form is qCompress + Base64.
ZVMETAGUI_EXPORT QString taskInfoToXml(const TaskInfo &taskInfo, bool compressed);
ZVMETAGUI_EXPORT void taskInfoToXmlWriter(const TaskInfo &taskInfo, QXmlStreamWriter &writer);
// Applies the shown flags of the text to the tree; nothing else changes.
ZVMETAGUI_EXPORT void taskInfoFromXml(const QString &text, TaskInfo &taskInfo, bool compressed);
ZVMETAGUI_EXPORT void taskInfoFromXmlReader(TaskInfo &taskInfo, QXmlStreamReader &reader);
