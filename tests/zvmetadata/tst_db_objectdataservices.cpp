// The service dictionaries of the object data helper on the demo database:
// project settings from the storage file and the metabase, the system log,
// option values per user and functional-feature values, record locks taken
// and refused to another holder, and uploaded files stored and read back.
#include "dbsession.h"
#include "metadatatestenv.h"
#include "tst_objectdatafixture.h"

#include "systemutils.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using objectdatatest::dictionary;
using objectdatatest::setCurrentUser;
using ObjectInfo = ObjectHelper::ObjectInfo;

// Drives the helpers against one demo database opened in initTestCase. The slots share that
// database, the current user and the helpers' in-memory caches, and Qt Test runs them in the order
// they are declared, so a slot that switches the user, redirects a directory or renames a table
// has to put it back. A typical slot saves through objectDataHelper, reads the stored row back
// with plain SQL through rows(), and then asks the helper again to see what its cache answers.
class DbObjectDataServicesTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;

    // Gives the result as a string list, which the callers compare whole. They join several
    // columns with '|' in the SQL so that one record is one string; a NULL in any joined column
    // would turn the whole string to NULL, so these checks also show that the columns are filled.
    QStringList rows(const QString &sql) { return m_db.query(sql); }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(objectdatatest::openObjectDataDatabase(m_db, &error), qPrintable(error));
        // The rows go in before prepareCache, so the caches are built with them present. Only
        // Склады gets history fields. Номенклатура gets two actions, and the one of Склады is
        // there to be left out when the actions of Номенклатура are asked for.
        QVERIFY(m_db.runSql(QStringLiteral(
            "INSERT INTO s_content.dict_history_settings (entity_alias, created_field, creator_field, edited_field, "
            "editor_field) VALUES ('Справочник.Склады', 'Создан', 'Автор', 'Изменен', 'Редактор');"
            "INSERT INTO s_content.dict_object_actions (entity, action_type, caption, image, script_name, script_ext, "
            "note) VALUES ('Справочник.Номенклатура', 'dict_table,DICT_ITEM', 'Пересчитать', 'menu/play', 'recalc', "
            "'js', 'Пересчёт цен'), ('Справочник.Номенклатура', 'report', 'Печать', '', 'print', '', ''),"
            "('Справочник.Склады', 'dict_table', 'Чужое', '', 'x', 'js', '')")));
        setCurrentUser(1, QStringLiteral("admin"));
        objectDataHelper->prepareCache();
    }

    void changeHistoryFieldsOfConfiguredObjects()
    {
        // The marker shows that a successful answer overwrites what the caller passed in.
        QString created = QStringLiteral("keep"), creator, edited, editor;
        QVERIFY(objectDataHelper->getChangesHistoryFieldsForObject(dictionary(QStringLiteral("Склады")), ObjectInfo(),
                                                                   created, creator, edited, editor));
        QCOMPARE((QStringList{created, creator, edited, editor}),
                 (QStringList{"Создан", "Автор", "Изменен", "Редактор"}));
        // An object without history answers the same when asked again
        // (then from what the first question kept).
        for (int ask = 0; ask < 2; ++ask) {
            // Set again on each pass: a refusal must leave the caller's variable as it was, both
            // on the first question and on the one answered from the cache.
            created = QStringLiteral("keep");
            QVERIFY(!objectDataHelper->getChangesHistoryFieldsForObject(dictionary(QStringLiteral("Организации")),
                                                                        ObjectInfo(), created, creator, edited, editor));
            QCOMPARE(created, QStringLiteral("keep"));
        }
        // That answer is kept, as the one of an object with history is: every
        // record written asks, and describing the object each time cost a
        // share of every insert. It goes when the caches are made again.
        const QString entity = QStringLiteral("Справочник.Организации");
        // contains() has to be checked as well as the value, because value() returns an invalid
        // QVariant for a missing key too. A present key with an invalid value means "asked, and
        // has no history"; an absent key means "not asked yet".
        QVERIFY(objectDataHelper->changesHistorySettings.contains(entity));
        QVERIFY(!objectDataHelper->changesHistorySettings.value(entity).isValid());
        objectDataHelper->prepareCache();
        QVERIFY(!objectDataHelper->changesHistorySettings.contains(entity));
    }

    // The history settings read while their table is out of reach (the
    // session's start meets a lock or a lost statement): once the table is
    // back, the next record saved still gets the configured fields. Read
    // once and failed, the settings stayed empty for the session, every
    // configured object was taken for one without history, and no record
    // saved kept its creator or its dates.
    void historySettingsAreReadAgainAfterAFailedRead()
    {
        // Renaming the table makes each statement that reads it fail while its rows are kept for
        // later.
        QVERIFY(m_db.runSql(QStringLiteral("ALTER TABLE s_content.dict_history_settings RENAME TO history_away")));
        // A failed QVERIFY returns from the slot at once, so the table is brought back by a guard.
        // IF EXISTS makes the rename do nothing when the test has already done it, and the cache
        // is made again so that later slots start from the real settings.
        auto restore = qScopeGuard([this]() {
            m_db.runSql(QStringLiteral("ALTER TABLE IF EXISTS s_content.history_away RENAME TO dict_history_settings"));
            objectDataHelper->prepareCache();
        });
        objectDataHelper->prepareCache();
        QString created, creator, edited, editor;
        // With the settings unread, even the configured Склады is answered as having no history.
        // This answer must not be kept, or the same question below would go on failing.
        QVERIFY(!objectDataHelper->getChangesHistoryFieldsForObject(dictionary(QStringLiteral("Склады")), ObjectInfo(),
                                                                    created, creator, edited, editor));
        // There is no prepareCache after this rename: the next question itself has to notice that
        // the settings were never read and read them.
        QVERIFY(m_db.runSql(QStringLiteral("ALTER TABLE s_content.history_away RENAME TO dict_history_settings")));
        QVERIFY(objectDataHelper->getChangesHistoryFieldsForObject(dictionary(QStringLiteral("Склады")), ObjectInfo(),
                                                                   created, creator, edited, editor));
        QCOMPARE((QStringList{created, creator, edited, editor}),
                 (QStringList{"Создан", "Автор", "Изменен", "Редактор"}));
        // Read once more it is not: the next questions are answered from it.
        const quint64 sent = zvdb::statementsSent();
        // One object without history and one with it are asked, so both kinds of answer have to
        // come from memory for the difference in the counter to be 0.
        QVERIFY(!objectDataHelper->getChangesHistoryFieldsForObject(dictionary(QStringLiteral("Организации")),
                                                                    ObjectInfo(), created, creator, edited, editor));
        QVERIFY(objectDataHelper->getChangesHistoryFieldsForObject(dictionary(QStringLiteral("Склады")), ObjectInfo(),
                                                                   created, creator, edited, editor));
        QCOMPARE(zvdb::statementsSent() - sent, quint64(0));
    }

    void objectActionsMatchTheirTypeInAnyCase()
    {
        // The stored type is the list 'dict_table,DICT_ITEM' and the question is 'dict_item', so a
        // match needs the list taken apart and case ignored. The 'report' action has no such
        // entry, which leaves one result.
        const QVariantList actions = objectDataHelper->getObjectActionsForObject(
            dictionary(QStringLiteral("Номенклатура")), ObjectInfo(), QStringLiteral("dict_item"));
        QCOMPARE(actions.size(), 1);
        const QVariantMap action = actions.first().toMap();
        QCOMPARE(action.value(QStringLiteral("caption")).toString(), QStringLiteral("Пересчитать"));
        // The script name is the stored name, a dot and the extension: 'recalc' and 'js' give
        // "recalc.js". The dot stays when the extension is empty, so 'print' becomes "print."
        // further down.
        QCOMPARE(action.value(QStringLiteral("scriptName")).toString(), QStringLiteral("recalc.js"));
        QCOMPARE(action.value(QStringLiteral("description")).toString(), QStringLiteral("Пересчёт цен"));
        // An empty type means no filter by type: both actions of Номенклатура come back, and still
        // not the one of Склады.
        const QVariantList all = objectDataHelper->getObjectActionsForObject(dictionary(QStringLiteral("Номенклатура")),
                                                                             ObjectInfo(), QString());
        QCOMPARE(all.size(), 2);
        QCOMPARE(all.last().toMap().value(QStringLiteral("scriptName")).toString(), QStringLiteral("print."));
        // The type is compared as text, so this one matches no action. Were it pasted into the
        // statement, its OR condition would be true for each row and the list would not be empty.
        QVERIFY(objectDataHelper->getObjectActionsForObject(dictionary(QStringLiteral("Номенклатура")), ObjectInfo(),
                                                            QStringLiteral("x' OR '1'='1"))
                    .isEmpty());
    }

    void testRecordingGoesIntoTheJournal()
    {
        // The recording is put where the helper looks for it, under the fixed name testFile.txt in
        // the temporary directory. It exists before startTestWrite, and its text still has to
        // reach the journal, so starting must not discard it.
        const QString recording = systemUtils->getTmpDir(true) + QStringLiteral("/testFile.txt");
        QVERIFY(systemUtils->writeTextToFile(recording, QStringLiteral("click('ok'); // шаг"), true));
        objectDataHelper->startTestWrite();
        objectDataHelper->endTestWrite();
        QVERIFY(!QFile::exists(recording));
        // Ending again with no file left still adds a journal row, this time with an empty script.
        objectDataHelper->endTestWrite();
        // NULLIF and COALESCE show an empty or NULL script as '-', which also keeps a NULL from
        // wiping out the joined string. Both rows have number 0 and the same name, so only the
        // script tells them apart, and ORDER BY id keeps the order of writing.
        QCOMPARE(rows(QStringLiteral("SELECT text_number || '|' || name || '|' || COALESCE(NULLIF(script, ''), '-') FROM "
                                     "s_content.dict_test_journal ORDER BY id")),
                 (QStringList{QStringLiteral("0|НаименованиеТеста0|click('ok'); // шаг"),
                              QStringLiteral("0|НаименованиеТеста0|-")}));
    }

    // Qt Test calls this after the last slot, wherever it is declared, and also when initTestCase
    // failed or skipped. In that case dbUtils may not have been created, hence the check.
    void cleanupTestCase()
    {
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    void projectSettingsComeFromTheFileFirst()
    {
        // The platform storage's file names the full-text configuration.
        QCOMPARE(objectDataHelper->getProjectSetting(QStringLiteral("КонфигурацияПолнотекстовогоПоиска")),
                 QVariant(QStringLiteral("russian")));

        QTemporaryDir app;
        QVERIFY(QDir().mkpath(app.path() + QStringLiteral("/models")));
        // The file covers three rules of reading: a name given twice, a setting nested in a group,
        // and a value that looks like a boolean.
        QVERIFY(systemUtils->writeTextToFile(
            app.path() + QStringLiteral("/models/project_settings.xml"),
            QStringLiteral("<settings><setting name=\"Наименование\">первое</setting>"
                           "<setting name=\"Наименование\">Из файла</setting>"
                           "<group><setting name=\"Вложенная\">нет</setting></group>"
                           "<setting name=\"Флаг\">true</setting></settings>"),
            true));
        // The directory is put back right after the load and before the comparisons, because a
        // failed comparison leaves the slot and later slots would then look in a temporary
        // directory that is gone.
        const QString appDir = globalProjectSettings.getDataDir(1);
        globalProjectSettings.setDataDir(1, app.path());
        // The argument has no influence here: the values checked below come from
        // models/project_settings.xml under the directory just set.
        objectDataHelper->loadProjectSettings(QStringLiteral("ignored"));
        globalProjectSettings.setDataDir(1, appDir);

        // Of two settings with the same name the later one wins, so "первое" is replaced by "Из
        // файла".
        QCOMPARE(objectDataHelper->getProjectSetting(QStringLiteral("Наименование")), QVariant(QStringLiteral("Из файла")));
        // A value from the file stays the string "true"; the flags found in the metabase's
        // property list are real booleans.
        QCOMPARE(objectDataHelper->getProjectSetting(QStringLiteral("Флаг")), QVariant(QStringLiteral("true")));
        // Only settings directly under the root element are taken, so the one inside the group is
        // not known at all.
        QVERIFY(!objectDataHelper->projectSettings.contains(QStringLiteral("Вложенная")));
        // reload reads the metabase and leaves the file's value in place.
        QCOMPARE(objectDataHelper->getProjectSetting(QStringLiteral("Наименование"), true).toString(),
                 QStringLiteral("Демонстрационный проект"));
        QCOMPARE(objectDataHelper->getProjectSetting(QStringLiteral("Наименование")), QVariant(QStringLiteral("Из файла")));
    }

    void projectSettingsOfTheMetabase()
    {
        QCOMPARE(objectDataHelper->getOneProjectSetting(QStringLiteral("ТипМеню")).toString(), QStringLiteral("subsystems"));
        // The flags of the project are names joined by '_' in one text column, and a flag is on
        // when its name is found in that text.
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content_meta.t_project_settings SET project_properties = "
                                           "'useQuickSearch_useTransliterationOfNames'")));
        // Reload is asked for because the row has just been changed behind the helper's back. The
        // two questions after it go without reload and are answered from the changed list.
        QCOMPARE(objectDataHelper->getProjectSetting(QStringLiteral("useQuickSearch"), true), QVariant(true));
        // A plain substring test: a part of a listed name counts.
        QCOMPARE(objectDataHelper->getProjectSetting(QStringLiteral("Transliteration")), QVariant(true));
        // A name found nowhere answers false, not an invalid value.
        QCOMPARE(objectDataHelper->getProjectSetting(QStringLiteral("useSomethingElse")), QVariant(false));
    }

    void systemLogRowsAreWritten()
    {
        // The quotes in the address must arrive unchanged. The parameter "a" is bound twice, first
        // 1 and then 2, and the logged JSON has one "a" with the later value: {"a":2, "b":"x"}.
        objectDataHelper->writeToSystemLog(
            QStringLiteral("Изменение"), QStringLiteral("Адрес 'a'"), QStringLiteral("uuid-1"), QStringLiteral("Старое"),
            QStringLiteral("old"), QStringLiteral("Новое"), QStringLiteral("new"), QStringLiteral("t"),
            QStringLiteral("f"), QStringLiteral("список"), QStringLiteral("SELECT 1"),
            QueryBindValueList{QueryBindValue(QStringLiteral("a"), 1), QueryBindValue(QStringLiteral("b"), QStringLiteral("x")),
                               QueryBindValue(QStringLiteral("a"), 2)});
        // With only the action given, the other texts are stored as empty strings and the
        // parameters as {}. A NULL among them would make the whole joined row NULL. The user's
        // name is filled in although no call passes it.
        objectDataHelper->writeToSystemLog(QStringLiteral("Блокирование"));
        QCOMPARE(rows(QStringLiteral("SELECT action || '|' || address || '|' || new_alias || '|' || query_params || '|' || "
                                     "db_user FROM s_service.system_log ORDER BY id")),
                 (QStringList{QStringLiteral("Изменение|Адрес 'a'|new|{\"a\":2, \"b\":\"x\"}|admin"),
                              QStringLiteral("Блокирование|||{}|admin")}));
    }

    void optionValuesPerUser()
    {
        const QString currency = QStringLiteral("ВалютаУчета");
        // Before anything is saved, the option has the value that comes with the demo database.
        QCOMPARE(objectHelper->getOptionValue(currency).toString(), QStringLiteral("RUB"));
        for (const ObjectHelper::OptionCache &option : objectHelper->getOptions())
            QCOMPARE(option.comment, option.description);

        // User 0 stands for the common values, which apply to a user who has none of his own. User
        // 2 gets a different value so that the two sources can be told apart.
        objectDataHelper->saveOptionValue(0, currency, QStringLiteral("EUR"));
        objectDataHelper->saveOptionValue(2, currency, QStringLiteral("USD"));
        // A user's first value makes the row of other options and an empty
        // style row.
        QCOMPARE(rows(QStringLiteral("SELECT is_style || '|' || serialized_values FROM s_content.reg_environment_values "
                                     "WHERE user_id = 2 ORDER BY is_style")),
                 (QStringList{QStringLiteral("false|{\"ВалютаУчета\":\"USD\"}"), QStringLiteral("true|{}")}));

        // User 1 has no rows. With the second argument true he gets the common value EUR; with
        // false he gets an empty map, which tells the caller that nothing is stored for him.
        QCOMPARE(objectDataHelper->loadOptionsValues(1, true).value(currency).toString(), QStringLiteral("EUR"));
        QVERIFY(objectDataHelper->loadOptionsValues(1, false).isEmpty());

        setCurrentUser(2, QStringLiteral("storekeeper"));
        // A switch of user takes two steps in this order: loadOptions loads the options, then the
        // stored values are applied to them. The counter is read between the two, so only the
        // second step is measured.
        objectDataHelper->loadOptions();
        // The common rows and the user's own come in one read.
        const quint64 sent = zvdb::statementsSent();
        objectDataHelper->loadOptionsValuesAndSetOptions();
        QCOMPARE(zvdb::statementsSent() - sent, quint64(1));
        QCOMPARE(objectHelper->getOptionValue(currency).toString(), QStringLiteral("USD"));
        // Back with user 1 the common EUR has to return; USD left over from the previous user
        // would show here.
        setCurrentUser(1, QStringLiteral("admin"));
        objectDataHelper->loadOptions();
        objectDataHelper->loadOptionsValuesAndSetOptions();
        QCOMPARE(objectHelper->getOptionValue(currency).toString(), QStringLiteral("EUR"));
    }

    // A name stored in two rows of the same user (his style row and the
    // other) keeps the earlier row's value, the row of the lower id: for
    // the rows of no user and a user's own alike, read alone, as the
    // fall-back of a user without rows, or both in the one read.
    void aNameInTwoRowsKeepsTheEarlierRowsValue()
    {
        const QString currency = QStringLiteral("ВалютаУчета");
        // The stored rows are copied aside first. In the new ones the style row comes first for no
        // user (CCC before DDD) but second for user 2 (AAA before BBB), so a rule that preferred
        // one kind of row would fail for one of the pairs. User 1 is left without rows to exercise
        // the fall-back.
        QVERIFY(m_db.runSql(QStringLiteral(
            "DROP TABLE IF EXISTS public.kept_environment_values;"
            "CREATE TABLE public.kept_environment_values AS SELECT * FROM s_content.reg_environment_values;"
            "DELETE FROM s_content.reg_environment_values WHERE user_id IS NULL OR user_id IN (1, 2);"
            "INSERT INTO s_content.reg_environment_values (user_id, is_style, serialized_values) VALUES "
            "(NULL, true, '{\"ВалютаУчета\":\"CCC\"}'), (NULL, false, '{\"ВалютаУчета\":\"DDD\"}'),"
            "(2, false, '{\"ВалютаУчета\":\"AAA\"}'), (2, true, '{\"ВалютаУчета\":\"BBB\"}');")));
        // The results are only collected here and compared at the very end: a comparison that
        // failed in between would leave the slot before the original rows are put back.
        const QString common = objectDataHelper->loadOptionsValues(0, true).value(currency).toString();
        const QString fallBack = objectDataHelper->loadOptionsValues(1, true).value(currency).toString();
        const QString own = objectDataHelper->loadOptionsValues(2, false).value(currency).toString();
        setCurrentUser(2, QStringLiteral("storekeeper"));
        objectDataHelper->loadOptions();
        objectDataHelper->loadOptionsValuesAndSetOptions();
        const QString applied = objectHelper->getOptionValue(currency).toString();
        setCurrentUser(1, QStringLiteral("admin"));
        objectDataHelper->loadOptions();
        objectDataHelper->loadOptionsValuesAndSetOptions();
        const QString appliedCommon = objectHelper->getOptionValue(currency).toString();

        QVERIFY(m_db.runSql(QStringLiteral(
            "DELETE FROM s_content.reg_environment_values;"
            "INSERT INTO s_content.reg_environment_values SELECT * FROM public.kept_environment_values;"
            "DROP TABLE public.kept_environment_values;")));
        // The options in memory still hold a value from the replaced rows, so they are loaded
        // again for the slots that follow.
        objectDataHelper->loadOptions();
        objectDataHelper->loadOptionsValuesAndSetOptions();

        QCOMPARE(common, QStringLiteral("CCC"));
        QCOMPARE(fallBack, QStringLiteral("CCC"));
        QCOMPARE(own, QStringLiteral("AAA"));
        QCOMPARE(applied, QStringLiteral("AAA"));
        QCOMPARE(appliedCommon, QStringLiteral("CCC"));
    }

    void functionalFeatureValuesAreOneRow()
    {
        const QString feature = QStringLiteral("ИспользоватьСклады");
        QVERIFY(objectHelper->getFunctionalFeatureValue(feature));
        // The save alone is not relied on for the value in memory: the features and then their
        // values are loaded again, so the answer below comes from the database.
        objectDataHelper->saveFunctionalFeatureValue(feature, false);
        objectDataHelper->loadFunctionalFeatures();
        objectDataHelper->loadFunctionalFeaturesValuesAndSetFunctionalFeatures();
        QVERIFY(!objectHelper->getFunctionalFeatureValue(feature));
        // Saving a map replaces the whole stored set, so an empty map leaves {} and the feature
        // saved above is gone. The comparison with a one-element list also shows that the saves
        // did not add a second row.
        objectDataHelper->saveFunctionalFeaturesValues(QVariantMap());
        QCOMPARE(rows(QStringLiteral("SELECT serialized_values FROM s_content.reg_feature_values")), QStringList{"{}"});
    }

    void recordLocksAreRefusedToAnotherHolder()
    {
        const ObjectInfo organisations = dictionary(QStringLiteral("Организации"));
        const QString uuid = QStringLiteral("rec-1");
        // The name contains markup so that the message shown to the other user can be checked for
        // leaving it unescaped.
        setCurrentUser(1, QStringLiteral("<b>admin</b>"));
        quint64 lockId = 0;
        bool sameUser = false;
        // An empty message means the record is free, and the lock id then stays 0.
        QCOMPARE(objectDataHelper->checkLockTableItem(organisations, uuid, lockId, sameUser), QString());
        QCOMPARE(lockId, quint64(0));
        // The id is both input and output: 0 asks for a new lock and is replaced by the new lock's
        // id, while the id of a held lock renews it.
        QVERIFY(objectDataHelper->lockTableItem(organisations, uuid, lockId));
        QVERIFY(lockId != 0);
        const quint64 firstLock = lockId;

        setCurrentUser(2, QStringLiteral("storekeeper"));
        quint64 refused = 0;
        // A refused lock leaves the caller's id at 0, so it cannot be mistaken for a held one.
        QVERIFY(!objectDataHelper->lockTableItem(organisations, uuid, refused));
        QCOMPARE(refused, quint64(0));
        quint64 seen = 0;
        QString message = objectDataHelper->checkLockTableItem(organisations, uuid, seen, sameUser);
        QVERIFY2(message.startsWith(QStringLiteral("Запись редактируется другим пользователем:")), qPrintable(message));
        // Plain text: the name as it is, one line each.
        QVERIFY2(message.contains(QStringLiteral("\n Имя пользователя базы данных: <b>admin</b>.")), qPrintable(message));
        QCOMPARE(seen, firstLock);
        QVERIFY(!sameUser);

        setCurrentUser(1, QStringLiteral("<b>admin</b>"));
        // The holder himself gets a message too. The sameUser flag is what tells his own lock from
        // a foreign one, so a caller has to look at both.
        QVERIFY(!objectDataHelper->checkLockTableItem(organisations, uuid, seen, sameUser).isEmpty());
        QVERIFY(sameUser);

        // A renewal rewrites the one row of the record.
        QVERIFY(objectDataHelper->lockTableItem(organisations, uuid, lockId));
        QCOMPARE(lockId, firstLock);
        QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM s_content.dict_open_documents")), QStringList{"1"});

        // A lock not renewed for 90 s no longer stops anybody: another user
        // takes it over, and the former holder cannot release it.
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.dict_open_documents SET access_time = now() - interval '95 seconds'")));
        setCurrentUser(2, QStringLiteral("storekeeper"));
        // The record now counts as free, yet the id of the expired lock is still reported, because
        // its row stays until somebody takes it over or removes it.
        QCOMPARE(objectDataHelper->checkLockTableItem(organisations, uuid, seen, sameUser), QString());
        QCOMPARE(seen, lockId);
        quint64 takenOver = 0;
        QVERIFY(objectDataHelper->lockTableItem(organisations, uuid, takenOver));
        setCurrentUser(1, QStringLiteral("<b>admin</b>"));
        // Knowing the id is not enough to release a lock; it must still belong to the caller.
        // Otherwise the former holder, closing his form late, would drop the new holder's lock.
        QVERIFY(!objectDataHelper->unlockTableItem(lockId));
        QCOMPARE(rows(QStringLiteral("SELECT app_user FROM s_content.dict_open_documents")), QStringList{"storekeeper"});

        setCurrentUser(2, QStringLiteral("storekeeper"));
        QVERIFY(objectDataHelper->unlockTableItem(takenOver));
        QCOMPARE(rows(QStringLiteral("SELECT count(*) FROM s_content.dict_open_documents")), QStringList{"0"});
    }

    void staleAndOwnLocksAreCleared()
    {
        const ObjectInfo organisations = dictionary(QStringLiteral("Организации"));
        setCurrentUser(2, QStringLiteral("storekeeper"));
        quint64 mine = 0;
        // This lock is made by user 2 and stays fresh, so neither the clearing by age nor the
        // clearing for user 1 may touch it.
        objectDataHelper->lockTableItem(organisations, QStringLiteral("own"), mine);
        setCurrentUser(1, QStringLiteral("admin"));
        quint64 old = 0;
        quint64 recent = 0;
        objectDataHelper->lockTableItem(organisations, QStringLiteral("old"), old);
        objectDataHelper->lockTableItem(organisations, QStringLiteral("recent"), recent);
        // The two ages lie on either side of the clearing limit: 1801 s is removed and 1700 s is
        // kept. The second is long past the 90 s after which another user may take the record
        // over, so expiring and being cleared are separate things.
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.dict_open_documents SET access_time = now() - interval '1801 "
                                           "seconds' WHERE record_uuid = 'old';"
                                           "UPDATE s_content.dict_open_documents SET access_time = now() - interval '1700 "
                                           "seconds' WHERE record_uuid = 'recent'")));
        objectDataHelper->unlockOldTableItems();
        QCOMPARE(rows(QStringLiteral("SELECT record_uuid FROM s_content.dict_open_documents ORDER BY record_uuid")),
                 (QStringList{QStringLiteral("own"), QStringLiteral("recent")}));
        // The current user is 1 again, so 'recent' goes and 'own' of user 2 remains, although both
        // were taken by this same process.
        objectDataHelper->unlockCurrentTableItems();
        QCOMPARE(rows(QStringLiteral("SELECT record_uuid FROM s_content.dict_open_documents")), QStringList{"own"});
    }

    // An end that cannot reach the database (its connection lost and not
    // restored) leaves this instance's locks: the instance is noted in the
    // user's local data, and the next start of the program there removes
    // them, and only them (another instance of the same user keeps its
    // live lock); a start that reaches nothing keeps the note.
    void locksAnEndCouldNotReleaseGoAtTheNextStart()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QByteArray formerHome = qgetenv("XDG_DATA_HOME");
        // The user's data directory is moved into a temporary one before the helper works out its
        // path, so the note is written there and not among the real user's files.
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        systemUtils->setUserAppLocalDataDirPath(QStringLiteral("ZVTest"), QStringLiteral("locks"));
        const QString noted = systemUtils->getUserAppLocalDataDirPath() + QStringLiteral("/left-locks.txt");
        const QString holder = QStringLiteral("locksholder");
        // The order matters: the second connection must give up its table lock first, or the
        // DELETE at the end would wait for it. The timeout is reset for later slots, and a
        // variable that was unset before is removed again instead of being set to an empty string.
        const auto restored = qScopeGuard([&] {
            dbUtils->rollbackTransaction(holder);
            dbUtils->closeDB(holder);
            dbUtils->execQuery(QStringLiteral("RESET statement_timeout"));
            if (formerHome.isNull())
                qunsetenv("XDG_DATA_HOME");
            else
                qputenv("XDG_DATA_HOME", formerHome);
            m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_open_documents"));
        });
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_open_documents")));
        const ObjectInfo organisations = dictionary(QStringLiteral("Организации"));
        setCurrentUser(1, QStringLiteral("admin"));
        quint64 left = 0;
        QVERIFY(objectDataHelper->lockTableItem(organisations, QStringLiteral("left"), left));
        // The copy differs from the real lock in its instance id, with the same host, system user
        // and application user. Its time is fresh, so clearing by age does not explain its fate
        // either: only the instance id can decide which of the two goes.
        QVERIFY(m_db.runSql(QStringLiteral(
            "INSERT INTO s_content.dict_open_documents (table_alias, record_uuid, host_name, os_user, app_user, "
            "access_time, instance_id) SELECT table_alias, 'other', host_name, os_user, app_user, now(), "
            "'another-instance' FROM s_content.dict_open_documents WHERE record_uuid = 'left'")));
        const QString locks = QStringLiteral("SELECT string_agg(record_uuid, ',' ORDER BY record_uuid) FROM "
                                             "s_content.dict_open_documents");

        // The end's statement cannot run (the table held past the timeout).
        QString error;
        // A second connection is needed because a session is never blocked by its own locks. The
        // transaction must stay open, since PostgreSQL drops a table lock when its transaction
        // ends.
        QVERIFY2(zvmetadatatest::openConnection(m_db.name(), holder, &error), qPrintable(error));
        QVERIFY(dbUtils->startTransaction(holder));
        QVERIFY(dbUtils->execQuery(QStringLiteral("LOCK TABLE s_content.dict_open_documents IN ACCESS EXCLUSIVE MODE"),
                                   nullptr, false, holder));
        // No connection is named, so this limits the default one, which the helper is blocked on.
        // Without it the next call would wait forever, as the lock is held by this same thread.
        QVERIFY(dbUtils->execQuery(QStringLiteral("SET statement_timeout = '300ms'")));
        objectDataHelper->unlockCurrentTableItems();
        QFile file(noted);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The note is the instance id on a line of its own; the next start uses it to find the
        // locks to remove.
        QCOMPARE(QString::fromUtf8(file.readAll()), ObjectDataHelper::lockInstanceId() + QLatin1Char('\n'));
        file.close();
        // A start that cannot reach the table either keeps the note.
        objectDataHelper->unlockOldTableItems();
        QVERIFY(QFile::exists(noted));
        QVERIFY(dbUtils->rollbackTransaction(holder));
        // Both locks outlived the failed end and the failed start, so what disappears below is the
        // work of the last call alone.
        QCOMPARE(rows(locks), QStringList{QStringLiteral("left,other")});

        // The next start.
        objectDataHelper->unlockOldTableItems();
        // The noted instance's lock is removed, the other instance's stays, and the note goes once
        // it has been acted on.
        QCOMPARE(rows(locks), QStringList{QStringLiteral("other")});
        QVERIFY(!QFile::exists(noted));
    }

    void uploadedFilesAreStoredAndReadBack()
    {
        QTemporaryDir dir;
        // The two dots in the name show that the type is what follows the last one: "txt", not
        // "v1.txt".
        const QString path = dir.path() + QStringLiteral("/отчёт.v1.txt");
        const QByteArray content("line one\nстрока два\n");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        // Oid 0 means there is no stored content, so no upload is registered and 0 comes back.
        QCOMPARE(objectDataHelper->addFileToUploads(0, path), quint32(0));
        // Storing takes two steps: the content goes into the database and yields an oid, then
        // addFileToUploads records the name, type, size and checksum for that oid and returns the
        // upload's own id. Later calls use the upload id, not the oid.
        const quint32 oid = dbUtils->addFileToDB(path);
        QVERIFY(oid != 0);
        const quint32 uploadId = objectDataHelper->addFileToUploads(oid, path);
        QVERIFY(uploadId != 0);
        // The size is counted in bytes: the 20 characters of the content take 29 bytes in UTF-8,
        // because each Cyrillic letter takes two. The checksum is the SHA-1 in hexadecimal, and
        // the last column is the id of the current user.
        QCOMPARE(rows(QStringLiteral("SELECT name || '|' || file_type || '|' || file_size || '|' || file_sum || '|' || "
                                     "uploaded_by FROM s_content.dict_uploads WHERE id = %1")
                          .arg(uploadId)),
                 QStringList{QStringLiteral("отчёт.v1.txt|txt|%1|%2|1")
                                 .arg(content.size())
                                 .arg(QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex()))});
        QCOMPARE(objectDataHelper->getUploadName(uploadId), QStringLiteral("отчёт.v1.txt"));
        QCOMPARE(objectDataHelper->getUploadOid(uploadId), oid);
        // An id with no upload gives an empty name.
        QCOMPARE(objectDataHelper->getUploadName(uploadId + 1000), QString());

        const QString copy = dir.path() + QStringLiteral("/copy.txt");
        QVERIFY(objectDataHelper->loadFileFromDBById(uploadId, copy));
        QFile back(copy);
        QVERIFY(back.open(QIODevice::ReadOnly));
        QCOMPARE(back.readAll(), content);

        // Only the time of last use is to change; the name is checked along with it to show that
        // the rest of the row is not overwritten.
        objectDataHelper->updateFileLastUsageTime(uploadId);
        QCOMPARE(rows(QStringLiteral("SELECT last_access IS NOT NULL AND name = 'отчёт.v1.txt' FROM s_content.dict_uploads "
                                     "WHERE id = %1")
                          .arg(uploadId)),
                 QStringList{"t"});
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(DbObjectDataServicesTest)
#include "tst_db_objectdataservices.moc"
