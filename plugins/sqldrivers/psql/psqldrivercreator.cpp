#include "psqldrivercreator.h"

#include "filewriter.h"
#include "log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QMutexLocker>
#include <QPluginLoader>
#include <QSqlDriver>
#include <QSqlDriverPlugin>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <QThread>

namespace {
const char driverName[] = "QPSQL";

// Qt's own PostgreSQL driver plug-in (Debian: libqt5sql5-psql), loaded once.
QSqlDriverPlugin *qtPostgresPlugin()
{
    static QMutex mutex;
    static QSqlDriverPlugin *plugin = nullptr;
    static bool searched = false;
    QMutexLocker locker(&mutex);
    if (searched)
        return plugin;
    searched = true;
    QStringList dirs = QCoreApplication::libraryPaths();
    dirs.append(QLibraryInfo::location(QLibraryInfo::PluginsPath));
    for (const QString &dir : qAsConst(dirs)) {
        const QDir driversDir(dir + QStringLiteral("/sqldrivers"));
        const QStringList candidates = driversDir.entryList({QStringLiteral("*qsqlpsql*")}, QDir::Files);
        for (const QString &candidate : candidates) {
            QPluginLoader loader(driversDir.absoluteFilePath(candidate));
            plugin = qobject_cast<QSqlDriverPlugin *>(loader.instance());
            if (plugin)
                return plugin;
            ZV_LOG(Log::ErrorMessages) << "PsqlDriverCreator::Can't load Qt PostgreSQL driver"
                                       << loader.errorString();
        }
    }
    ZV_LOG(Log::ErrorMessages) << "PsqlDriverCreator::Qt PostgreSQL driver plugin not found in" << dirs;
    return nullptr;
}

class PsqlSqlDriverCreator : public QSqlDriverCreatorBase
{
public:
    explicit PsqlSqlDriverCreator(PsqlDriverCreator *owner) : m_owner(owner) {}

    QSqlDriver *createObject() const override
    {
        QSqlDriverPlugin *plugin = qtPostgresPlugin();
        QSqlDriver *driver = plugin ? plugin->create(QLatin1String(driverName)) : nullptr;
        if (driver)
            m_owner->driverCreated(driver);
        return driver;
    }

private:
    PsqlDriverCreator *m_owner;
};
}

PsqlDriverCreator::PsqlDriverCreator() = default;

PsqlDriverCreator::~PsqlDriverCreator() = default;

QString PsqlDriverCreator::getDriverName()
{
    return QLatin1String(driverName);
}

QSqlDriverCreatorBase *PsqlDriverCreator::createSqlDriverCreator()
{
    return new PsqlSqlDriverCreator(this);
}

void PsqlDriverCreator::driverCreated(QSqlDriver *driver)
{
    QMutexLocker locker(&m_mutex);
    m_drivers.append(driver);
    // The driver is destroyed on whatever thread releases its connection;
    // the list is updated there, under the same lock as every look-up.
    connect(driver, &QObject::destroyed, this,
            [this, driver]() {
                QMutexLocker locker(&m_mutex);
                m_drivers.removeAll(driver);
            },
            Qt::DirectConnection);
}

QSqlDriver *PsqlDriverCreator::openDriverOfCurrentThread()
{
    QMutexLocker locker(&m_mutex);
    for (int i = m_drivers.size() - 1; i >= 0; --i) {
        QSqlDriver *driver = m_drivers.at(i);
        if (driver->thread() == QThread::currentThread() && driver->isOpen())
            return driver;
    }
    ZV_LOG(Log::ErrorMessages) << "PsqlDriverCreator::No open connection on this thread";
    return nullptr;
}

quint32 PsqlDriverCreator::addFileToDB(const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        ZV_LOG(Log::ErrorMessages) << "PsqlDriverCreator::Can't open file" << filePath;
        return 0;
    }
    QByteArray data = file.readAll();
    // A file of no bytes reads as a null array, which binds as NULL, and
    // lo_from_bytea of NULL makes no object: an empty array stores an empty
    // one.
    if (data.isNull() && file.error() == QFileDevice::NoError)
        data = QByteArray("");
    QSqlDriver *driver = openDriverOfCurrentThread();
    if (!driver)
        return 0;
    QSqlQuery query(driver->createResult());
    query.prepare(QStringLiteral("SELECT lo_from_bytea(0, :data)::bigint"));
    query.bindValue(QStringLiteral(":data"), data);
    if (!query.exec() || !query.next()) {
        ZV_LOG(Log::ErrorMessages) << "PsqlDriverCreator::Can't store file" << filePath << query.lastError().text();
        return 0;
    }
    return static_cast<quint32>(query.value(0).toLongLong());
}

bool PsqlDriverCreator::deleteFileFromDB(quint32 oid)
{
    QSqlDriver *driver = openDriverOfCurrentThread();
    if (!driver)
        return false;
    // Looked up first, so that an unknown id does not abort a running transaction.
    QSqlQuery query(driver->createResult());
    query.prepare(QStringLiteral("SELECT lo_unlink(oid) FROM pg_largeobject_metadata WHERE oid = CAST(:oid AS oid)"));
    query.bindValue(QStringLiteral(":oid"), QString::number(oid));
    if (!query.exec()) {
        ZV_LOG(Log::ErrorMessages) << "PsqlDriverCreator::Can't delete file" << oid << query.lastError().text();
        return false;
    }
    return query.next() && query.value(0).toInt() == 1;
}

bool PsqlDriverCreator::getFileFromDB(quint32 oid, const QString &filePath, QString *error)
{
    const auto failed = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    QSqlDriver *driver = openDriverOfCurrentThread();
    if (!driver)
        return failed(QStringLiteral("нет соединения с базой данных"));
    QSqlQuery query(driver->createResult());
    query.prepare(QStringLiteral("SELECT lo_get(oid) FROM pg_largeobject_metadata WHERE oid = CAST(:oid AS oid)"));
    query.bindValue(QStringLiteral(":oid"), QString::number(oid));
    if (!query.exec()) {
        ZV_LOG(Log::ErrorMessages) << "PsqlDriverCreator::Can't read file" << oid << query.lastError().text();
        return failed(query.lastError().text());
    }
    if (!query.next())
        return failed(QStringLiteral("файл %1 не найден в базе данных").arg(oid));
    const QByteArray data = query.value(0).toByteArray();
    // Through the checked writer: beside the target, renamed over it once
    // flushed and synced. A file the disk refuses is a failure and a file it
    // was to replace stays as it was (written in place, a small file's
    // refused flush at the close went unseen, and a true answer left an
    // empty or cut file where the old one had been).
    QString written;
    if (!FileWriter::writeFile(filePath, data, &written)) {
        ZV_LOG(Log::ErrorMessages) << "PsqlDriverCreator::Can't write file" << written;
        return failed(written);
    }
    return true;
}
