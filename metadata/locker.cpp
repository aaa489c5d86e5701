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

// What the lock function answered: the lock taken (true, a number other
// than 0), not taken (a boolean false, the platform's own answer when
// another session holds it), or nothing to go by (a null, an empty text, a
// 0: what a function of the database's own that returns void reads as).
enum class LockAnswer { Taken, NotTaken, None };

LockAnswer lockAnswer(const QueryExecutor::QueryResult &result)
{
    if (result.isEmpty())
        return LockAnswer::None;
    const QVariant value = result.getRecordValue(0);
    if (value.isNull())
        return LockAnswer::None;
    if (answerIsTrue(value))
        return LockAnswer::Taken;
    const bool no = value.userType() == QMetaType::Bool
                    || (value.userType() == QMetaType::QString
                        && (value.toString() == QLatin1String("f") || value.toString() == QLatin1String("false")));
    return no ? LockAnswer::NotTaken : LockAnswer::None;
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
    // A lock another session holds is waited for first, then the lock is
    // taken. A database's own lock test may count this session's lock too,
    // so after the lock function the test is asked only on its plain "no":
    // another session took the lock first (wait for it again), or, with
    // nobody holding it, a race with its release (asked once more, then the
    // lock is the database's to keep). An answer that says nothing (a
    // function returning void) is the lock taken, as the function was run.
    bool askedAgain = false;
    for (;;) {
        if (!waitUnlockDB())
            return false;
        const QueryExecutor::QueryResult result =
            runLockStatement("NATIVE SELECT %1.f_lock_db()", QueryExecutor::QueryParams(1, 1));
        if (!result.result)
            return false;
        if (lockAnswer(result) != LockAnswer::NotTaken)
            break;
        if (isLockedDB()) {
            askedAgain = false;
            continue;
        }
        if (askedAgain)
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
