#include "locker.h"

#include "objectdataservices.h"
#include "objecthelper.h"
#include "queryexecutor.h"
#include "systemutils.h"
#include "zvconstants.h"

#include <QEventLoop>
#include <QTextCodec>
#include <QTimer>

namespace {

QString lockStatement(const char *literal)
{
    const QString text = systemUtils ? systemUtils->getCodec()->toUnicode(literal) : QString::fromUtf8(literal);
    return text.arg(objectHelper ? objectHelper->getCurrentMetaSchema() : QStringLiteral("s_content_meta"));
}

QueryExecutor::QueryResult runLockStatement(const char *literal, const QueryExecutor::QueryParams &params)
{
    if (!queryExecutor)
        return QueryExecutor::QueryResult();
    return queryExecutor->execQuery(lockStatement(literal), params, true, QueryBindValueList(), QueryBindValueList(),
                                    true, false, DBUtils::defaultConnectionName);
}

// The lock functions may answer a number or a boolean.
bool answerIsTrue(const QVariant &value)
{
    if (value.userType() == QMetaType::Bool)
        return value.toBool();
    if (value.userType() == QMetaType::QString)
        return value.toString() == QLatin1String("t") || value.toString() == QLatin1String("true")
               || value.toString().toLongLong() != 0;
    return value.toULongLong() != 0;
}

// What the lock function answered: the lock taken, not taken, or nothing
// (a null; a function of the database's own that returns void reads as 0).
enum class LockAnswer { Taken, NotTaken, None };

LockAnswer lockAnswer(const QueryExecutor::QueryResult &result)
{
    if (result.isEmpty())
        return LockAnswer::None;
    const QVariant value = result.getRecordValue(0);
    if (value.isNull() || (value.userType() == QMetaType::QString && value.toString().isEmpty()))
        return LockAnswer::None;
    return answerIsTrue(value) ? LockAnswer::Taken : LockAnswer::NotTaken;
}

} // namespace

Locker::Locker(QObject *parent) : QObject(parent) {}

Locker::~Locker()
{
    delete waitTimer;
}

bool Locker::isLockedDB()
{
    const QueryExecutor::QueryResult result =
        runLockStatement("NATIVE SELECT %1.f_islocked_db()", QueryExecutor::QueryParams(1, 1));
    if (result.isEmpty())
        return false;
    return answerIsTrue(result.getRecordValue(0));
}

bool Locker::lockDB(bool writeToLog)
{
    // The lock function's answer alone is not trusted: a database's own
    // may answer nothing, or 0, having taken the lock. Who else holds it is
    // asked of the lock test.
    bool askedAgain = false;
    for (;;) {
        const QueryExecutor::QueryResult result =
            runLockStatement("NATIVE SELECT %1.f_lock_db()", QueryExecutor::QueryParams(1, 1));
        if (!result.result)
            return false;
        const LockAnswer answer = lockAnswer(result);
        if (answer == LockAnswer::Taken)
            break;
        if (isLockedDB()) {
            // Another session holds the lock or took it first: wait until
            // it is free and try again, unless the user gives up.
            askedAgain = false;
            if (!waitUnlockDB())
                return false;
            continue;
        }
        // No other session holds it. A "not taken" may be a race with its
        // release: asked once more; then, or with no answer at all, the
        // lock is the database's to keep, as its function took it.
        if (answer == LockAnswer::None || askedAgain)
            break;
        askedAgain = true;
    }
    if (writeToLog && objectDataServices().writeToSystemLog)
        objectDataServices().writeToSystemLog(QString::fromUtf8(zv::systemLogLockAction));
    return true;
}

void Locker::unlockDB(bool writeToLog)
{
    runLockStatement("NATIVE SELECT %1.f_unlock_db()", QueryExecutor::QueryParams());
    if (writeToLog && objectDataServices().writeToSystemLog)
        objectDataServices().writeToSystemLog(QString::fromUtf8(zv::systemLogUnlockAction));
}

bool Locker::waitUnlockDB()
{
    if (!isLockedDB())
        return true;
    if (!systemUtils)
        return false;
    systemUtils->showWaitDialog(true, false);
    systemUtils->setupWaitDialogProgress(QStringLiteral("Ожидание освобождения БД"), 0);
    if (!waitTimer) {
        waitTimer = new QTimer();
        connect(waitTimer, &QTimer::timeout, this, &Locker::waitUnlockDBTimeout);
    }
    waitTimer->start(1000);
    while (waitTimer->isActive()) {
        if (!systemUtils->refreshWaitDialog(-1, true)) {
            waitTimer->stop();
            systemUtils->hideWaitDialog(QString(), true);
            return false;
        }
        // The wait dialog processes events only when a GUI answers it; a
        // short local loop lets the timer fire in every case, so the wait
        // ends as soon as the lock is gone.
        if (waitTimer->isActive()) {
            QEventLoop pause;
            QTimer::singleShot(50, &pause, &QEventLoop::quit);
            pause.exec();
        }
    }
    systemUtils->hideWaitDialog(QString(), true);
    return true;
}

void Locker::waitUnlockDBTimeout()
{
    if (!isLockedDB() && waitTimer)
        waitTimer->stop();
}
