/*
 * Puts metadata lookups within reach of scripts. Every public slot is callable by name through
 * Qt's meta-object system, so renaming one or reordering its parameters can compile and still
 * break the scripts that use it. QString parameters are converted by the script engine before the
 * slot runs, while QScriptValue parameters arrive raw and are converted in the slot body.
 */
#pragma once

#include "zvmetabase_global.h"
#include "dbutils.h"

#include <QObject>
#include <QScriptValue>
#include <QString>

// The script API of the metadata, registered as "objectHelper". Each slot
// converts its script arguments, calls the global objectHelper and converts
// the answer back; the module keeps nothing. An object-info argument is a
// script object in the map form of ObjectHelper::ObjectInfo (long keys win
// over short ones); anything else reads as the empty identity. Object-info
// results carry the long keys, so they can be passed back unchanged.
class ZVMETABASE_EXPORT ObjectHelperScriptHelperModule : public QObject
{
    Q_OBJECT

public:
    explicit ObjectHelperScriptHelperModule(QObject *parent = nullptr);

public slots:
    void setOption(QString optionName, QScriptValue optionValue);
    QScriptValue getOption(QScriptValue optionName);
    QScriptValue getOptionFromMeta(QScriptValue optionName);
    void setFunctionalFeature(QString functionalFeatureName, QScriptValue functionalFeatureValue);
    bool getFunctionalFeature(QScriptValue functionalFeatureName);
    // The schema is state of the shared helper, not of this object, so a script that switches it
    // for a while has to read getCurrentMetaSchema() first and set that value back afterwards.
    void setCurrentMetaSchema(QString _metaSchema);
    QString getCurrentMetaSchema();
    QScriptValue getOptions(QScriptValue getUserOptionsOnly);
    QScriptValue getParentObjectInfo(QScriptValue objectInfoPropertyValue,
                                     QScriptValue connectionName = QScriptValue(DBUtils::defaultConnectionName));
    QScriptValue getObjectFieldInfo(QScriptValue objectInfoPropertyValue, QScriptValue parentObjectInfoPropertyValue);
    // A default argument is a QScriptValue built without a script engine, so its engine() is null
    // and a slot body must not depend on it.
    QScriptValue getObjectInfo(QScriptValue objectPurpose, QScriptValue objectId = QScriptValue(0));
    // moc registers a shorter variant for each default argument, so scripts can leave out trailing
    // arguments only: getObjectInfoByAlias(a) runs with "dict_table" and "dict_tables", but
    // passing another parent purpose means passing objectPurpose too.
    QScriptValue getObjectInfoByAlias(QScriptValue objectAlias,
                                      QScriptValue objectPurpose = QScriptValue(QStringLiteral("dict_table")),
                                      QScriptValue parentObjectPurpose = QScriptValue(QStringLiteral("dict_tables")));
    QScriptValue getObjectByAlias(QScriptValue objectAliasValue);
    // Object first, parent second, as in getObjectFieldInfo. Both have the same type, so swapped
    // arguments go unnoticed by compiler and engine.
    QScriptValue getTableObjectInfo(QScriptValue objectInfoPropertyValue, QScriptValue parentObjectInfoPropertyValue);
    QString getObjectCaption(QScriptValue objectInfoPropertyValue,
                             QString connectionName = DBUtils::defaultConnectionName);
    QString getObjectAlias(QScriptValue objectInfoPropertyValue,
                           QString connectionName = DBUtils::defaultConnectionName);
    QString getObjectImage(QScriptValue objectInfoPropertyValue,
                           QString connectionName = DBUtils::defaultConnectionName);
    QString fillObjectCaption(QScriptValue objectInfoPropertyValue,
                              QString connectionName = DBUtils::defaultConnectionName);
    QString fillObjectAlias(QScriptValue objectId,
                            QScriptValue objectPurpose = QScriptValue(QStringLiteral("dict_table")),
                            QScriptValue parentObjectPurpose = QScriptValue(QStringLiteral("dict_tables")));
    QString fillObjectTypeAlias(QScriptValue objectInfoPropertyValue);
    QString fillObjectTableTypeAlias(QScriptValue objectInfoPropertyValue, QScriptValue parentInfoPropertyValue);
    // The first three arguments are required; the last two default as in getObjectInfoByAlias.
    QScriptValue findObjectChildObjectInfos(
        QScriptValue childObjectPurpose, QScriptValue childParentObjectPurpose, QScriptValue objectAlias,
        QScriptValue objectPurpose = QScriptValue(QStringLiteral("dict_table")),
        QScriptValue parentObjectPurpose = QScriptValue(QStringLiteral("dict_tables")));
    QScriptValue getProjectSetting(QScriptValue settingName,
                                   QScriptValue connectionName = QScriptValue(DBUtils::defaultConnectionName));
    QScriptValue getLinkField(QScriptValue _objectInfo, QScriptValue _linkedObjectInfo);
    QScriptValue getLinkFieldByObjectInfos(QScriptValue _objectInfo, QScriptValue _linkedObjectInfo);
    QString getTypeEditTypeById(QScriptValue typeId);
};
