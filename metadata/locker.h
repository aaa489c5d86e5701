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
    // Takes the lock, waiting while another session holds it. True when
    // this session holds the lock afterwards; false when the wait was
    // cancelled or the lock functions failed: the caller must then not go
    // on as if it held the lock. Two sessions asking at once never both get
    // true: the answer of f_lock_db decides, and a session that lost the
    // race waits again.
    bool lockDB(bool writeToLog);
    void unlockDB(bool writeToLog);
    // True when the database is free, at once or after waiting; false when
    // the user cancelled the wait.
    bool waitUnlockDB();

private slots:
    void waitUnlockDBTimeout();

private:
    QTimer *waitTimer = nullptr;
};
