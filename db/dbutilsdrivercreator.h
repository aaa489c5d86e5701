#pragma once

#include "zvdb_global.h"

#include <QObject>
#include <QString>

class QSqlDriverCreatorBase;

#define DBUtilsDriverCreator_iid "Vorn.ZV.DBUtilsDriverCreator/1.0"

// What an SQL driver plug-in supplies: the Qt SQL driver of one driver name
// and the storage of files in the database. The root instance of a plug-in
// lives, with its library, until the process ends.
class ZVDB_EXPORT DBUtilsDriverCreator : public QObject
{
    Q_OBJECT
public:
    DBUtilsDriverCreator();
    ~DBUtilsDriverCreator() override;

    // The same non-empty name on every call.
    virtual QString getDriverName() = 0;
    // A new object on every call: Qt SQL owns it and destroys the one it
    // held before under the same name.
    virtual QSqlDriverCreatorBase *createSqlDriverCreator() = 0;
    // The file operations get no database handle and may run on several
    // connection threads at once. addFileToDB returns 0 when nothing was stored.
    virtual quint32 addFileToDB(const QString &filePath) = 0;
    virtual bool deleteFileFromDB(quint32 oid) = 0;
    // Writes the stored file to filePath as its whole content; false with
    // the reason in error (no such file, a query or a write refused).
    virtual bool getFileFromDB(quint32 oid, const QString &filePath, QString *error) = 0;
};

Q_DECLARE_INTERFACE(DBUtilsDriverCreator, DBUtilsDriverCreator_iid)
