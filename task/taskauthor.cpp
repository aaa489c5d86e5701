// The author of a task setting: who he is, whether he may run code, and
// the daemon acting as him while his scripts run.

#include "taskdaemon_p.h"

#include "dbutils.h"
#include "log.h"
#include "queryexecutor.h"
#include "securityhelper.h"
#include "translator.h"

namespace zvtask {

namespace {

// The database login of this session (what the history records when no
// application user was announced).
QString currentDatabaseLogin()
{
    const QueryExecutor::QueryResult login = queryExecutor->execQuery(
        QStringLiteral("NATIVE SELECT session_user::text"), QueryExecutor::QueryParams(1, 1), true,
        QueryBindValueList(), QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    // A failed query gives an empty login. No recorded user name matches that in readTaskAuthor,
    // so the setting is then left without an author.
    return login.result && !login.records.isEmpty() ? login.getRecordValue(0, login.records.first()).toString()
                                                    : QString();
}

// Has to run after globalProjectSettings.setUser, as the rights are those of the user set there.
void loadRightsOfCurrentUser()
{
    if (!securityHelper)
        return;
    securityHelper->refreshAccessInfo();
    if (objectTranslator)
        objectTranslator->setAccessOn();
}

} // namespace

// Asks the history first and turns to statedAuthor only when that gives no application user. Every
// early return hands back the default TaskAuthor, which stands for nobody.
TaskAuthor readTaskAuthor(DBSerial settingId, DBSerial statedAuthor)
{
    TaskAuthor author;
    if (!queryExecutor)
        return author;
    auto native = [](const QString &text, const QString &name, const QVariant &value) {
        return queryExecutor->execQuery(text, QueryExecutor::QueryParams(1, 2), true,
                                        QueryBindValueList{QueryBindValue(name, value)}, QueryBindValueList(), true,
                                        false, DBUtils::defaultConnectionName);
    };
    // The last writer the history knows, when he is an application user.
    const QueryExecutor::QueryResult writer = native(
        QStringLiteral("NATIVE SELECT u.id, u.login FROM s_content.dict_change_history h JOIN s_service.access_users u "
                       "ON u.login = h.user_name WHERE h.alias = 'НастройкиФормированияЗадач' AND h.id_record = "
                       ":setting ORDER BY h.id DESC LIMIT 1"),
        QStringLiteral("setting"), QVariant::fromValue<quint64>(settingId));
    QueryExecutor::QueryResult found = writer;
    if (!writer.result || writer.records.isEmpty()) {
        const QueryExecutor::QueryResult lastWriter = native(
            QStringLiteral("NATIVE SELECT h.id, h.user_name FROM s_content.dict_change_history h WHERE h.alias = "
                           "'НастройкиФормированияЗадач' AND h.id_record = :setting ORDER BY h.id DESC LIMIT 1"),
            QStringLiteral("setting"), QVariant::fromValue<quint64>(settingId));
        // Written by an application user this database does not know: nobody
        // answers for it.
        if (lastWriter.result && !lastWriter.records.isEmpty()
            && lastWriter.getRecordValue(1, lastWriter.records.first()).toString() != currentDatabaseLogin())
            return author;
        if (statedAuthor == 0)
            return author;
        // The stated id counts only if access_users knows it. The columns come as id, login, the
        // same order as in the first query, so the reading below fits both answers.
        found = native(QStringLiteral("NATIVE SELECT id, login FROM s_service.access_users WHERE id = :author"),
                       QStringLiteral("author"), QVariant::fromValue<quint64>(statedAuthor));
    }
    if (!found.result || found.records.isEmpty())
        return author;
    author.id = found.getRecordValue(0, found.records.first()).toULongLong();
    author.login = found.getRecordValue(1, found.records.first()).toString();
    // All three conditions are needed; with no id or an empty login the administrator lookup is
    // not even made.
    author.mayRunCode = author.id != 0 && !author.login.isEmpty() && SecurityHelper::userIsAdministrator(author.id);
    return author;
}

// The former user is saved before anything changes, and the destructor puts him back, so the scope
// covers exactly the time the author's scripts run. The ceiling is the full level only for an
// author who may run code.
AuthorScope::AuthorScope(const TaskAuthor &author)
    : former(globalProjectSettings.getUser()),
      ceiling(author.mayRunCode ? ScriptHelper::fullLevel : ScriptHelper::limitedLevel)
{
    // Starting from a copy keeps the other user data of the session; only the identity changes.
    UserInfo user = former;
    user.id = author.id;
    user.appName = author.login;
    user.isDefaultUser = false;
    globalProjectSettings.setUser(user);
    loadRightsOfCurrentUser();
    ZV_LOG(Log::AppMessages) << "TaskDaemon: acting as the setting's author" << author.id << author.login;
}

AuthorScope::~AuthorScope()
{
    // The user goes back first and the rights are loaded after him; the other way round the daemon
    // would go on with the author's rights. Nested scopes have to end in reverse order.
    globalProjectSettings.setUser(former);
    loadRightsOfCurrentUser();
}

} // namespace zvtask
