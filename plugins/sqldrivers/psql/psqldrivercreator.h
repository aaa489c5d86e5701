#pragma once

#include "dbutilsdrivercreator.h"

#include <QList>
#include <QMutex>

class QSqlDriver;

// Supplies Qt's PostgreSQL driver under the name "QPSQL" and keeps files in
// the database as PostgreSQL large objects.
class PsqlDriverCreator : public DBUtilsDriverCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID DBUtilsDriverCreator_iid FILE "psqldrivercreator.json")
    Q_INTERFACES(DBUtilsDriverCreator)
public:
    PsqlDriverCreator();
    ~PsqlDriverCreator() override;

    QString getDriverName() override;
    QSqlDriverCreatorBase *createSqlDriverCreator() override;
    quint32 addFileToDB(const QString &filePath) override;
    bool deleteFileFromDB(quint32 oid) override;
    bool getFileFromDB(quint32 oid, const QString &filePath, QString *error) override;

    // Called by the Qt SQL factories for every driver they make.
    void driverCreated(QSqlDriver *driver);

private:
    // The file operations get no database handle: they use the open
    // connection of the calling thread, which is the worker thread of the
    // connection named in the call, so a file lands in its transaction.
    QSqlDriver *openDriverOfCurrentThread();

    QMutex m_mutex;
    QList<QSqlDriver *> m_drivers;
};
