#pragma once

#include "zvmetadata_global.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "projectsettings.h"
#include "querybindvalue.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

// The interface settings of the current user that outlive a run (column
// widths, order, visibility, sorting and filtering of tables, form
// geometry, user filters, free-form settings), cached by name and kind and
// written through the object data helper's record operations; also connects
// the user and writes the user-action log. One process-wide object,
// globalUserSettings. GUI thread only.
//
// Kinds: 0 widths, 1 order, 2 visibility, 3 sorting, 4 filtering, 5 form
// geometry (all in the register "НастройкаТаблиц"), 6 user filter
// ("ПользовательскиеФильтры"), 99 user setting ("НастройкиПользователей").
struct ZVMETADATA_EXPORT UserSettings
{
    struct ZVMETADATA_EXPORT ColumnModifytableCache
    {
        ColumnModifytableCache(const quint64 &_id, const QString &_name, const QString &_value, const int &_kind,
                               bool _needsReload, bool _isNew)
            : id(_id), name(_name), value(_value), kind(_kind), needsReload(_needsReload), isNew(_isNew)
        {
        }

        quint64 id = 0;
        QString name;
        QString value;
        int kind = 0;
        bool needsReload = false;
        bool isNew = false;
    };

    void prepareCache();
    void clearCache();
    QString getSettingValue(const QString &name, int kind);
    void setSettingValue(const QString &name, const QString &value, int kind, const QString &table = QString());
    void deleteSettingValue(const QString &name, int kind);
    QString getSettingName(quint64 id, int kind);
    static QString getSettingName(const ObjectHelper::ObjectInfo &objectInfo,
                                  const ObjectHelper::ObjectInfo &virtualPartObjectInfo,
                                  const ObjectHelper::ObjectInfo &parentObjectInfo);
    QStringList getSettingsValues(int kind, const QStringList &whereConditions, const QueryBindValueList &bindValues,
                                  const QStringList &sortOrders);
    QPointer<ObjectDataUnit> getUserSettingsObjectDataUnit(const QString &objectAlias);

    bool connectUser(const UserInfo &user, const QString &organizationName, const QString &projectName);
    void disconnectUser();
    // sourceHost: the machine the action came from when it is not this one
    // (a login server writes a remote client's failed login under the
    // client's address, so it never counts against this machine's own
    // logins); empty for this machine.
    void writeToUserLog(const QString &action, const QString &objectAlias, const QString &objectUuid,
                        const QString &objectView, const QString &sourceHost = QString());
    // The log's row of a record about to be inserted, made as writeToUserLog
    // makes it, to be written by the record's own INSERT with the new
    // record's uuid (ObjectDataHelper::CompanionRow). False (row left
    // empty) when the log is off or the row cannot go with the record's
    // statement: the caller then writes it with writeToUserLog after.
    bool prepareUserLogRow(const QString &action, const QString &objectAlias, const QString &objectView,
                           ObjectDataHelper::CompanionRow &row);
    // A row written so, whose record came out with another identity than
    // it was given (a script after the insert changed the view): its object
    // fields are set to the record's, as writeToUserLog would have written.
    void amendUserLogRow(const ObjectDataHelper::CompanionRow &row, const QString &objectAlias,
                         const QString &objectUuid, const QString &objectView);

    QList<ColumnModifytableCache> columnModifytableCache;
    QPointer<ObjectDataUnit> tableSettingsDataUnit;
    QPointer<ObjectDataUnit> userSettingsDataUnit;
    QPointer<ObjectDataUnit> userFiltersDataUnit;
    QPointer<ObjectDataUnit> userLogDataUnit;

private:
    void prepareUserSettingsCache(const QStringList &whereConditions, const QueryBindValueList &bindValues);
    void prepareUserFiltersCache(const QStringList &whereConditions, const QueryBindValueList &bindValues);
    void prepareModifyTableCache(const QStringList &whereConditions, const QueryBindValueList &bindValues);
    void addSettingValue(ColumnModifytableCache *record, QPointer<ObjectDataUnit> unit, const QString &name,
                         const QString &value, int kind, const QString &table);
    // Writes the value into the setting's stored record (the cache's id);
    // false, with the id cleared, when the setting has no stored record.
    bool updateStoredSetting(QPointer<ObjectDataUnit> unit, const QString &name, const QString &value, int kind);
    void deleteFromColumnModifytableCache(const QString &name, int kind);
    ColumnModifytableCache *getColumnModifytableCache(const QString &name, int kind);
    ColumnModifytableCache *getColumnModifytableCache(quint64 id, int kind);
    QString getColumnModifytableName(int kind);
    void createUserSettingsObjectDataUnit(const QString &objectAlias);
    // The log unit's one row with the fields every write sets; null when
    // there is no log unit.
    QPointer<ObjectDataUnit> fillUserLogRow(const QString &action, const QString &objectAlias,
                                            const QString &objectUuid, const QString &objectView,
                                            const QString &sourceHost = QString());
};

ZVMETADATA_EXPORT extern UserSettings globalUserSettings;
