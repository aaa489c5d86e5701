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
        const QString sender = task->sender;
        task->run(copy);
        pool->finish(task);
        pool->taskEnded(sender);
        {
            QMutexLocker lock(&busyLock);
            busy = false;
        }
    }
}

void TaskPool::finish(PoolTask *task)
{
    if (task->suspended() && suspendHandler && !isStopping())
        suspendHandler(task);
    else
        delete task;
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
    if (tasks.isEmpty())
        return nullptr;
    ++running;
    return tasks.takeFirst();
}

void TaskPool::taskEnded(const QString &sender)
{
    QMutexLocker lock(&tasksLock);
    running = qMax(0, running - 1);
    forget(sender);
}

void TaskPool::forget(const QString &sender)
{
    auto it = perSender.find(sender);
    if (it != perSender.end() && --it.value() <= 0)
        perSender.erase(it);
}

int TaskPool::tasksOf(const QString &sender)
{
    QMutexLocker lock(&tasksLock);
    return perSender.value(sender);
}

int TaskPool::waitingCount()
{
    QMutexLocker lock(&tasksLock);
    return tasks.size();
}

bool TaskPool::hasIdleThread()
{
    QMutexLocker lock(&tasksLock);
    return running < threads.size();
}

bool TaskPool::addTask(PoolTask *task)
{
    if (!task || isStopping())
        return false;
    // A thread counts as idle only when it has no task and none is waiting
    // for it, so that a burst of commands gets threads of its own: each
    // waiting task (this one too) has a thread of its own while fewer than
    // maxThreads exist. (Counting the threads' busy flags missed a thread
    // that had taken its task but not yet set the flag: the next task then
    // waited behind a download that could hold its thread for the stall
    // time-out.)
    QMutexLocker lock(&tasksLock);
    const int idle = threads.size() - running;
    tasks.append(task);
    ++perSender[task->sender];
    if (tasks.size() > idle && threads.size() < maxThreads) {
        auto *thread = new PoolThread(this, data);
        threads.append(thread);
        thread->start(QThread::InheritPriority);
    }
    return true;
}

void TaskPool::removeTasks(const QString &sender)
{
    QMutexLocker lock(&tasksLock);
    for (int i = tasks.size() - 1; i >= 0; --i) {
        if (tasks.at(i)->sender == sender) {
            delete tasks.takeAt(i);
            forget(sender);
        }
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
        for (PoolTask *t : qAsConst(tasks))
            forget(t->sender);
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
