#pragma once

#include "zvdb_global.h"
#include "dbutils.h"

// The class of the global dbUtils: when the project names an application
// server (asked anew on every call, and only ever true on the GUI thread),
// operations and the server time are sent there and the persistent cache is
// switched off; otherwise it is DBUtils unchanged.
class ZVDB_EXPORT DBUtilsProxy : public DBUtils
{
    Q_OBJECT
public:
    explicit DBUtilsProxy(QObject *parent = nullptr);

public slots:
    void init(bool fullInit = true) override;
    bool execDBOperation(DBOperationPointer operation, QVariantMap &results) override;
    QVariant getServerDateTime() override;
    QVariantList getCacheValues(QString version) override;
    void saveCacheValue(QString version, QString key, QVariant value) override;
    void clearCacheValue(QString version, QString key) override;
};

// Creates dbUtils (a DBUtilsProxy) and then the connection thread pool.
ZVDB_EXPORT void createDBUtils();
