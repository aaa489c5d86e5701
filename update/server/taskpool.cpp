#include "taskpool.h"

PoolThread::PoolThread(TaskPool *pool, const QVariant &data) : data(data), pool(pool) {}

void PoolThread::setData(const QVariant &value)
{
    QMutexLocker lock(&dataLock);
    data = value;
}

void PoolThread::requestStop()
{
    QMutexLocker lock(&stopLock);
    stopRequested = true;
}

bool PoolThread::isBusy()
{
    QMutexLocker lock(&busyLock);
    return busy;
}

void PoolThread::run()
{
    for (;;) {
        {
            QMutexLocker lock(&stopLock);
            if (stopRequested)
                return;
        }
        if (pool->isStopping()) {
            QThread::msleep(1);
            continue;
        }
        PoolTask *task = pool->takeTask();
        if (!task) {
            QThread::msleep(1);
            continue;
        }
        {
            QMutexLocker lock(&busyLock);
            busy = true;
        }
        QVariant copy;
        {
            QMutexLocker lock(&dataLock);
            copy = data;
        }
        task->run(copy);
        delete task;
        {
            QMutexLocker lock(&busyLock);
            busy = false;
        }
    }
}

TaskPool::~TaskPool()
{
    stop();
}

void TaskPool::setMaxThreads(int value)
{
    maxThreads = value > 0 ? value : 1;
}

void TaskPool::setData(const QVariant &value)
{
    data = value;
    for (PoolThread *t : qAsConst(threads))
        t->setData(value);
}

bool TaskPool::isStopping()
{
    QMutexLocker lock(&stateLock);
    return stopping;
}

PoolTask *TaskPool::takeTask()
{
    QMutexLocker lock(&tasksLock);
    return tasks.isEmpty() ? nullptr : tasks.takeFirst();
}

bool TaskPool::hasIdleThread()
{
    for (PoolThread *t : qAsConst(threads))
        if (!t->isBusy())
            return true;
    return false;
}

bool TaskPool::addTask(PoolTask *task)
{
    if (!task || isStopping())
        return false;
    // A thread counts as idle only when it has no task and none is waiting
    // for it, so that a burst of commands gets threads of its own.
    int waiting = 0;
    {
        QMutexLocker lock(&tasksLock);
        waiting = tasks.size();
    }
    int idle = 0;
    for (PoolThread *t : qAsConst(threads))
        idle += t->isBusy() ? 0 : 1;
    if (idle <= waiting && threads.size() < maxThreads) {
        auto *thread = new PoolThread(this, data);
        threads.append(thread);
        thread->start(QThread::InheritPriority);
    }
    QMutexLocker lock(&tasksLock);
    tasks.append(task);
    return true;
}

void TaskPool::removeTasks(const QString &sender)
{
    QMutexLocker lock(&tasksLock);
    for (int i = tasks.size() - 1; i >= 0; --i) {
        if (tasks.at(i)->sender == sender)
            delete tasks.takeAt(i);
    }
}

void TaskPool::stop()
{
    {
        QMutexLocker lock(&stateLock);
        stopping = true;
    }
    {
        QMutexLocker lock(&tasksLock);
        qDeleteAll(tasks);
        tasks.clear();
    }
    while (!threads.isEmpty()) {
        PoolThread *t = threads.takeFirst();
        t->requestStop();
        while (!t->wait(100)) {
        }
        delete t;
    }
}
