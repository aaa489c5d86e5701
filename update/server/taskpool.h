#pragma once

#include "zvupdateserver_global.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QThread>
#include <QVariant>

#include <functional>

class TaskPool;

// One unit of work of the pool.
class ZVUPDATESERVER_EXPORT PoolTask
{
public:
    virtual ~PoolTask() = default;
    virtual void run(const QVariant &data) = 0;
    // A task that stopped in the middle of its work (a download waiting for
    // its reader) and is to be run again later: the pool hands it to its
    // suspend handler instead of deleting it, and its thread is free.
    virtual bool suspended() const { return false; }

    QString sender;
};

// A worker thread of the pool: takes the first waiting task, runs it with
// its own copy of the pool's data, and polls again.
class ZVUPDATESERVER_EXPORT PoolThread : public QThread
{
    Q_OBJECT

public:
    PoolThread(TaskPool *pool, const QVariant &data);

    void setData(const QVariant &value);
    void requestStop();
    bool isBusy();

protected:
    void run() override;

private:
    QVariant data;
    QMutex dataLock;
    TaskPool *pool;
    bool stopRequested = false;
    QMutex stopLock;
    bool busy = false;
    QMutex busyLock;
};

// Runs tasks on up to maxThreads threads, first in first out.
class ZVUPDATESERVER_EXPORT TaskPool
{
public:
    TaskPool() = default;
    ~TaskPool();

    void setMaxThreads(int value);
    void setData(const QVariant &value);
    bool addTask(PoolTask *task);
    void removeTasks(const QString &sender);
    void stop();
    bool hasIdleThread();
    int threadCount() const { return threads.size(); }
    bool isStopping();
    // The tasks of one sender waiting or running.
    int tasksOf(const QString &sender);
    // Tasks waiting for a thread.
    int waitingCount();
    // Takes the tasks that suspend themselves (called on the worker's
    // thread; the handler owns the task). Without one they are deleted.
    void setSuspendHandler(std::function<void(PoolTask *)> handler) { suspendHandler = std::move(handler); }

private:
    friend class PoolThread;
    PoolTask *takeTask();
    void taskEnded(const QString &sender);
    void forget(const QString &sender);
    void finish(PoolTask *task);

    QVariant data;
    QList<PoolThread *> threads;
    QList<PoolTask *> tasks;
    // Guards tasks, running and perSender. A task is counted as running in
    // the same step that takes it from the list, so a thread that has just
    // taken one never counts as idle.
    QMutex tasksLock;
    int running = 0;
    QHash<QString, int> perSender;
    std::function<void(PoolTask *)> suspendHandler;
    int maxThreads = 1;
    bool stopping = false;
    QMutex stateLock;
};
