#pragma once

#include "zvmetadata_global.h"

#include <QObject>

class QTimer;

// Takes, releases and tests the database-wide lock that the meta schema's
// functions f_lock_db, f_unlock_db and f_islocked_db keep, and waits behind
// a cancellable wait dialog until another session releases it. GUI thread.
class ZVMETADATA_EXPORT Locker : public QObject
{
    Q_OBJECT

public:
    explicit Locker(QObject *parent = nullptr);
    ~Locker() override;

    bool isLockedDB();
    // Waits for the database to be free (the lock is taken also after a
    // cancelled wait), then takes the lock.
    void lockDB(bool writeToLog);
    void unlockDB(bool writeToLog);
    // True when the database is free, at once or after waiting; false when
    // the user cancelled the wait.
    bool waitUnlockDB();

private slots:
    void waitUnlockDBTimeout();

private:
    QTimer *waitTimer = nullptr;
};
