#pragma once

#include "zvbizlogic_global.h"

#include "fieldinfo.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "objectoperationresult.h"
#include "objectproperty.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class ObjectBaseTemplate;

// The business logic of one metadata object seen under one parent object.
// It is the base of the logics of every object kind and the logic handed
// out for an object whose kind has no creator of its own. It carries the
// static entry points through which the rest of the system runs operations
// on objects, finds business-logic scripts, writes records, adds events and
// builds form templates without holding a logic.
class ZVBIZLOGIC_EXPORT BaseBusinessLogic : public QObject
{
    Q_OBJECT

public:
    typedef ObjectHelper::ObjectInfo ObjectInfo;

    // A child form that a form template receives: the child's template and
    // the child name and type of the container that takes it.
    struct ZVBIZLOGIC_EXPORT ChildItem
    {
        ChildItem() = default;
        ChildItem(ObjectBaseTemplate *_objectTemplate, const QString &_childName, const QString &_childType,
                  bool _enabled);
        bool operator==(const ChildItem &other) const;

        ObjectBaseTemplate *objectTemplate = nullptr;
        QString childName;
        QString childType;
        bool enabled = true;
    };

    BaseBusinessLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo,
                      const QString &_objectAlias);
    ~BaseBusinessLogic() override;

    // ---- operations through the registry --------------------------------------
    static BaseBusinessLogic *executeOperation(const ObjectInfo &object, const ObjectInfo &parent,
                                               const QString &operation, const ObjectPropertyList &properties);
    static QVariant executeOperationWithResult(const ObjectInfo &object, const ObjectInfo &parent,
                                               const QString &operation, const ObjectPropertyList &properties);
    static BaseBusinessLogic *executeChildOperation(const ObjectInfo &object, const ObjectInfo &parent,
                                                    const QString &operation, const ObjectPropertyList &properties);

    // ---- form templates -----------------------------------------------------------
    static ObjectBaseTemplate *getObjectTemplate(const ObjectInfo &object, const ObjectInfo &parent,
                                                 const ObjectPropertyList &properties);
    static QList<ChildItem> getObjectChildTemplates(const ObjectInfo &object, const ObjectInfo &parent,
                                                    const ObjectPropertyList &properties);

    // ---- script texts -------------------------------------------------------------
    static QStringList generateExtensionsByStorageType(int storageType);
    static QString generateRelativePathByStorageType(int storageType);
    static QString generateScriptNameByStorageType(int storageType, const ObjectInfo &object);
    static QString generateSuffixByAccessType(int accessType, const ObjectInfo &object, const ObjectInfo &parent);
    static QString generateScriptFileName(int accessType, const QString &name, const QString &relativePath,
                                          const QString &suffix, const QString &extension);
    static QString getScriptText(const QString &name, const QString &relativePath, const QString &extension,
                                 const ObjectInfo &object, const ObjectInfo &parent);
    static QString getScriptText(const QString &name, const QString &relativePath, const QStringList &extensions,
                                 const ObjectInfo &object, const ObjectInfo &parent);
    // Forgets every looked-up script text (tests and the script editor).
    static void clearScriptTexts();

    // ---- record operations --------------------------------------------------------
    static ObjectOperationResult insertObject(ObjectDataUnit *dataUnit, quint64 &objectId,
                                              const QList<FieldInfo> &fieldInfos);
    static ObjectOperationResult updateObject(ObjectDataUnit *dataUnit, quint64 objectId,
                                              const QList<FieldInfo> &fieldInfos);
    static ObjectOperationResult saveObject(ObjectDataUnit *dataUnit, quint64 &objectId,
                                            const QList<FieldInfo> &fieldInfos);
    static ObjectOperationResult deleteObject(ObjectDataUnit *dataUnit, quint64 objectId);
    static ObjectOperationResult commitObject(ObjectDataUnit *dataUnit, quint64 objectId);
    static ObjectOperationResult cancelCommitObject(ObjectDataUnit *dataUnit, quint64 objectId);
    static ObjectOperationResult checkNecessaryFields(const QList<FieldInfo> &fieldInfos);
    // A text longer than its field's column holds is refused before the
    // write, naming the field and its limit.
    static ObjectOperationResult checkFieldLengths(const QList<FieldInfo> &fieldInfos);
    // Refuses numbers their columns cannot hold (ObjectHelper's
    // numberFitsColumn), each field named with its column's limits.
    static ObjectOperationResult checkFieldNumbers(const QList<FieldInfo> &fieldInfos);

    // ---- events and notifications -------------------------------------------------
    static quint64 addErrorEvent(const QString &name, const QString &text, const QVariantMap &attributes);
    static quint64 addMessageEvent(const QString &name, const QString &text, const QVariantMap &attributes);
    static quint64 addReminderEvent(const QString &name, const QString &text, const QVariantMap &attributes);
    static quint64 addWarningEvent(const QString &name, const QString &text, const QVariantMap &attributes);
    static QList<quint64> addEventNotifications(const QString &name, quint64 eventId, const QVariantMap &attributes);
    static ObjectPropertyList addObjectInfosToProperties(const ObjectPropertyList &properties,
                                                         const ObjectInfo &object, const ObjectInfo &parent,
                                                         const ObjectInfo &unique);

    // ---- helpers shared by the logics ---------------------------------------------
    // The value of the value property of that name (an ObjectQVariantProperty
    // found with an empty target name); invalid when there is none.
    static QVariant propertyValue(const ObjectPropertyList &properties, const QString &name);
    static bool hasValueProperty(const ObjectPropertyList &properties, const QString &name);
    static ObjectPropertyPointer privateValue(const QString &name, const QVariant &value);
    static ObjectOperationResult failResult(const QString &errorMessage = QString());
    // What an operation no road of the logic handled is told with.
    static QString unhandledOperationText();

    // Lets the object's business-logic script (its function businessLogic)
    // answer the operation, when it has one and the properties do not switch
    // scripts off ("useBusinessLogicScripts" false): true when it answered
    // (anything but "IGNORE"), the operation then finished with that answer.
    // executeOperation asks it first; a logic that shows a window of its own
    // in place of the base form asks it before doing so.
    bool answerByScript(const QString &operation, const ObjectPropertyList &properties);

    // An operation name this logic has no road for: nothing happens and the
    // last result stays; the mark lets the routing answer a failure in place
    // of that earlier result.
    void operationUnknown();

    ObjectInfo objectInfo;
    ObjectInfo parentObjectInfo;
    QString objectAlias;
    QString lastOperation;
    ObjectOperationResult lastOperationResult;
    // Set when the last operation asked was one this logic does not handle
    // (nothing ran, nothing was recorded); cleared by every recorded result
    // and before each operation the static entry points run.
    bool lastOperationUnknown = false;
    ObjectPropertyList lastOperationProperties;

public:
    virtual ObjectInfo getObjectInfo();
    virtual ObjectInfo getParentObjectInfo();
    virtual QString getObjectAlias();
    virtual void setObjectAlias(const QString &alias);
    virtual QString fillObjectAlias();
    virtual QString fillObjectTypeAlias();
    virtual QList<ObjectInfo> getChildInfos();
    virtual QString getChildPurpose();
    virtual ObjectOperationResult executeSubscriptions(const ObjectInfo &object, const QStringList &events,
                                                       ObjectPropertyList &properties);
    // An explicit "COMMIT" or "CANCELCOMMIT" that would change nothing
    // fails with one of the three texts below: the table has no field
    // "Зафиксирован", or the record to be cancelled is not committed.
    virtual ObjectOperationResult performCommitOperation(const ObjectInfo &object, ObjectDataUnit *dataUnit,
                                                         ObjectPropertyList &properties, bool beforeWrite,
                                                         const QString &commitOperation);
    static QString commitImpossibleText();
    static QString cancelCommitImpossibleText();
    static QString notCommittedText();
    virtual void executeOperation(const QString &operation, const ObjectPropertyList &properties);
    virtual BaseBusinessLogic *executeChildOperation(const QString &operation, const ObjectPropertyList &properties);
    virtual void operationFail(const QString &operation, const ObjectOperationResult &result,
                               const ObjectPropertyList &properties);
    virtual void operationFinished(const QString &operation, const ObjectOperationResult &result,
                                   const ObjectPropertyList &properties);
    virtual ObjectBaseTemplate *getObjectTemplate(const ObjectPropertyList &properties);
    virtual QList<ChildItem> getObjectChildTemplates(const ObjectPropertyList &properties);

private:
    // getScriptText with the object's alias already found (it is the cache
    // key's last part), so that a look-up over several extensions finds it
    // once.
    static QString scriptTextOfAlias(const QString &name, const QString &relativePath, const QString &extension,
                                     const ObjectInfo &object, const ObjectInfo &parent, const QString &alias);

    static quint64 addEvent(const QString &name, const QString &text, const QString &typeName,
                            const QVariantMap &attributes);
    static QHash<QString, QString> scriptTexts;
};
