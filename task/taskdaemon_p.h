#pragma once

// Names and numbers the parts of the task daemon share, and the author a
// setting's scripts run as.

#include "dbserial.h"
#include "projectsettings.h"
#include "scripthelper.h"
#include "taskobjects.h"

#include <QString>

namespace zvtask {

const QString taskSettingsChanged = QStringLiteral("TaskSettingsChanged");
const QString historyChanged = QStringLiteral("HistoryChanged");
// A change of the rights tables ("ПраваДоступа") or of a user's row
// ("Пользователи"), on the channel the program's sessions listen to: an
// author may have lost the right to run code.
const QString versionChanged = QStringLiteral("VersionChanged");
const QString accessRightsAlias = QStringLiteral("ПраваДоступа");
const QString usersAlias = QStringLiteral("Пользователи");

const QString statusModel = QStringLiteral("СтатусыЗадач");
const QString statusNewName = QStringLiteral("Новая");
const QString statusRunning = QStringLiteral("Выполняется");
const QString statusDone = QStringLiteral("Выполнена");
const QString statusError = QStringLiteral("Ошибка");
const QString newStatusCode = QStringLiteral("Н");
const QString runningStatusCode = QStringLiteral("В");
const QString doneStatusCode = QStringLiteral("З");
const QString errorStatusCode = QStringLiteral("О");

const QString methodPeriodic = QStringLiteral("П");
const QString methodOnce = QStringLiteral("Р");
const QString methodScript = QStringLiteral("С");
const QString methodOnChange = QStringLiteral("И");
const QString executionAutomatic = QStringLiteral("А");

const QString hashFormat = QStringLiteral("dd.MM.yyyy hh:mm:ss");
const QString dayHashFormat = QStringLiteral("dd.MM.yyyy");

constexpr int createTasksInterval = 60000;
constexpr int executeTasksInterval = 60000;
constexpr int dayInterval = 86400000;
constexpr int hourInterval = 3600000;
constexpr int minuteInterval = 20000;

} // namespace zvtask

namespace zvtask {

// The author of a setting: the user who wrote it last, by the setting's
// change history (the application user the writing session announced,
// whatever "Автор" says); the stated author only when the database account
// itself wrote it (no application user known by that login). Read with his
// roles; an unknown or empty author may run nothing.
TaskAuthor readTaskAuthor(DBSerial settingId, DBSerial statedAuthor);

// While it lives the daemon acts as the author: the application user the
// database hears of and the security helper's rights (when there is one)
// are his, and no script engine starts above his script level. The
// former user and rights come back at its end.
class AuthorScope
{
public:
    explicit AuthorScope(const TaskAuthor &author);
    ~AuthorScope();
    AuthorScope(const AuthorScope &) = delete;
    AuthorScope &operator=(const AuthorScope &) = delete;

private:
    UserInfo former;
    ScriptHelper::LevelCeiling ceiling;
};

const QString authorMayNotRunCode =
    QStringLiteral("Настройку задачи записал пользователь без права выполнять скрипты: задача не выполняется");

} // namespace zvtask
