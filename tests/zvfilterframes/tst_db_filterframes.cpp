// The filter editor on the demo database: every condition is counted with
// the database before the filter is sent, a value with a quote counts the
// rows psql counts, one broken condition gives one message and sends
// nothing; named filters are rows of "ПользовательскиеФильтры" of the
// current user, refused under a used name, loaded back, kept from other
// users, and offered by a condition that takes the table name literally.
#include "filterframesenv.h"

#include "dbutils.h"
#include "objectdatahelper.h"
#include "objectdatatestenv.h"
#include "platformtestenv.h"
#include "projectsettings.h"
#include "queryexecutor.h"
#include "systemutils.h"
#include "usersettings.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

using namespace zvfiltertest;

namespace {

// New children are registered at the end of a block, so the last one is the element just dropped.
// An empty block gives null.
ObjectWidget *lastElement(ObjectWidget *block)
{
    const QList<ObjectWidget *> children = elementsOf(block);
    return children.isEmpty() ? nullptr : children.last();
}

ObjectWidget *dropField(ObjectWidget *block, const QString &field, const QString &value,
                        const QString &operatorAlias = QStringLiteral("equal"))
{
    // Null means that there was no block or that the drop was refused; callers check it with
    // QVERIFY before they go on.
    if (!block || !dropOn(block->getWidget(), fieldData(QStringLiteral("Организации"), field)))
        return nullptr;
    ObjectWidget *element = lastElement(block);
    if (element) {
        element->setValue(QStringLiteral("operator"), QString(), operatorAlias);
        element->setValue(QStringLiteral("value"), QString(), value);
    }
    return element;
}

void setUser(quint64 id, const QString &appName)
{
    // Works on a copy of the current user and changes two fields of it, so the rest stays as set
    // up. The settings cache is cleared after the switch, so that nothing cached for the previous
    // user answers for the new one.
    UserInfo user = globalProjectSettings.getUser();
    user.id = id;
    user.appName = appName;
    globalProjectSettings.setUser(user);
    globalUserSettings.clearCache();
}

ObjectPropertyList editorProperties(const QString &filtersTableName, const QVariantList &settingFilters = QVariantList())
{
    // The name under which filters are stored is a parameter of its own. The tests can thus pass a
    // name such as O'Brien, which is no table, while the fields and the conditions still belong to
    // "Организации".
    return {organisationFields(),
            value(QStringLiteral("tableMetaAlias"), QStringLiteral("Организации")),
            value(QStringLiteral("tableTypeMetaAlias"), QStringLiteral("Справочник")),
            value(QStringLiteral("filtersTableName"), filtersTableName),
            value(QStringLiteral("settingFilters"), settingFilters)};
}

// A prefilled element of the hosting form, as saved data.
QVariantMap prefilledElement()
{
    // The flag p marks the element as prefilled and e false as not editable; its value is an empty
    // string. Tests that start from it expect it to stay in the tree but out of the user's own
    // filters.
    return QVariantMap{{QStringLiteral("fma"), QStringLiteral("ИНН")},
                       {QStringLiteral("tma"), QStringLiteral("Организации")},
                       {QStringLiteral("a"), true},
                       {QStringLiteral("e"), false},
                       {QStringLiteral("p"), true},
                       {QStringLiteral("fieldO"), QStringLiteral("contains")},
                       {QStringLiteral("c"), QVariantList{QVariantMap{{QStringLiteral("v"), QString()}}}}};
}

QVariantList prefilledFilters()
{
    // Saved filters are a list with the main block as its one entry; its children are listed under
    // "ch".
    return QVariantList{QVariantMap{{QStringLiteral("fo"), QStringLiteral("operatorAnd")},
                                    {QStringLiteral("ch"), QVariantList{prefilledElement()}}}};
}

} // namespace

// QtTest runs the private slots in the order of their declaration on one database, so rows stored
// by one test are still there for the next. The last test uses table names of its own and is not
// disturbed by "Мой фильтр".
class DbFilterFramesTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;

    QStringList column(const QString &sql)
    {
        // Gives the first column of the result. A failed query gives the single text "<error>"
        // instead of an empty list, so it cannot pass for a query without rows; read as a number
        // it is 0.
        QStringList values;
        QSqlQuery query(dbUtils->getDb(DBUtils::defaultConnectionName));
        if (!query.exec(sql))
            return {QStringLiteral("<error>")};
        while (query.next())
            values << query.value(0).toString();
        return values;
    }

    // What the meta query counts on the default connection.
    int metaCount(const QString &condition)
    {
        const QueryExecutor::QueryResult result = queryExecutor->execQuery(
            QStringLiteral("SELECT COUNT(*) AS Количество FROM Справочник.Организации AS Организации WHERE (%1)")
                .arg(condition),
            QueryExecutor::QueryParams(4));
        // No count is ever -1, so a condition the meta query refuses cannot match the expected
        // number.
        return result.result ? result.getRecordValue(0).toInt() : -1;
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        zvtest::initObjectDataGlobals(0x00ff0000);
        initGlobals();
        QString error;
        QVERIFY2(zvtest::openObjectDataDemo(m_db, &error), qPrintable(error));
        objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
        // The rows are chosen so that a leaking wildcard changes the count. Unescaped, '%100%%'
        // and '%100_%' would match all four inn values; escaped, each matches one of them.
        // "OBrien" differs from "O'Brien" by the quote alone.
        QVERIFY(m_db.runSql(QStringLiteral(
            "INSERT INTO s_content.dict_organizations (name, inn) VALUES "
            "('O''Brien', '100%'), ('O''Brien', '1000'), ('O''Brien Ltd', '100_'), ('OBrien', '100x')")));
        setUser(1, QStringLiteral("admin"));
    }

    void cleanupTestCase()
    {
        // cleanupTestCase also runs when initTestCase stopped early, and dbUtils may then not be
        // set.
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // Each condition goes to the database as a count before sendFilters; a
    // quote and the LIKE wildcards inside values count what psql counts.
    void valuesCountTheRowsPsqlCounts_data()
    {
        QTest::addColumn<QString>("operatorAlias");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("sql");
        // The sql column is an independent way to the same number. strpos knows no wildcards, so
        // it gives what a correctly escaped pattern must find: 'B occurs in three of the inserted
        // names, but not in OBrien.
        QTest::newRow("quote") << "equal" << "Наименование" << "O'Brien" << "name = 'O''Brien'";
        QTest::newRow("percent") << "contains" << "ИНН" << "100%" << "strpos(inn, '100%') > 0";
        QTest::newRow("underscore") << "contains" << "ИНН" << "100_" << "strpos(inn, '100_') > 0";
        QTest::newRow("quote inside") << "contains" << "Наименование" << "'B" << "strpos(name, '''B') > 0";
    }

    void valuesCountTheRowsPsqlCounts()
    {
        QFETCH(QString, operatorAlias);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, sql);
        // Each data row gets a fresh form, so the main block holds the one element dropped below.
        EditorForm form(editorProperties(QStringLiteral("Организации")));
        QVERIFY(dropField(mainBlock(form.editor), field, value, operatorAlias));
        QSignalSpy sent(form.editor, SIGNAL(sendFilters(QVariantList)));
        bool saved = false;
        QMetaObject::invokeMethod(form.editor, "save", Q_RETURN_ARG(bool, saved));
        QVERIFY(saved);
        QCOMPARE(sent.count(), 1);
        // The first argument of the one emission is the filter list; its first entry is the main
        // block, whose cmSQL joins the conditions of its children.
        const QString condition =
            sent.first().first().toList().value(0).toMap().value(QStringLiteral("cmSQL")).toString();
        const QStringList expected = column(QStringLiteral("SELECT count(*) FROM s_content.dict_organizations WHERE ") + sql);
        // Guards the comparison below against 0 = 0, and against a failed control query.
        QVERIFY(expected.value(0).toInt() > 0);
        QCOMPARE(QString::number(metaCount(condition)), expected.value(0));
    }

    void brokenConditionGivesOneMessageAndSendsNothing()
    {
        EditorForm form(editorProperties(QStringLiteral("Организации")));
        ObjectWidget *main = mainBlock(form.editor);
        QVERIFY(dropField(main, QStringLiteral("Наименование"), QStringLiteral("O'Brien")));
        // A payload with af set makes an element for an arbitrary condition, whose value is taken
        // as the condition itself. The first element stays valid, so the save has one good and one
        // broken condition to tell apart.
        QVERIFY(dropOn(main->getWidget(), QVariantMap{{QStringLiteral("af"), true}}));
        ObjectWidget *broken = lastElement(main);
        QVERIFY(broken);
        broken->setValue(QStringLiteral("value"), QString(), QStringLiteral("Организации.НетТакогоПоля = 1"));
        QSignalSpy sent(form.editor, SIGNAL(sendFilters(QVariantList)));
        QSignalSpy messages(systemUtils, SIGNAL(showErrorMessageInGui(QString, QString, QString, QString, int, int)));
        // Starts as true, so a call that never reached save would fail the next check instead of
        // looking like a refusal.
        bool saved = true;
        QMetaObject::invokeMethod(form.editor, "save", Q_RETURN_ARG(bool, saved));
        QVERIFY(!saved);
        QCOMPARE(sent.count(), 0);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().at(0).toString(), QStringLiteral("Найдены некорректные фильтры!"));
        QCOMPARE(messages.first().at(3).toString(), QStringLiteral("Ошибка сохранения фильтров"));
        QCOMPARE(messages.first().at(5).toInt(), 3);
        // The mark is set on the widget of the broken element alone; its valid neighbour stays
        // unmarked.
        QVERIFY(broken->getWidget()->property("haveWrongMetaSQL").toBool());
        QVERIFY(!elementsOf(main).first()->getWidget()->property("haveWrongMetaSQL").toBool());
        form.show();
        QVERIFY(!savePng(form.root, QStringLiteral("filterframes-broken")).isEmpty());

        // The broken text stays in place and only the active flag changes, so the second save
        // shows that inactive elements are left out of the check. The spy saw nothing before,
        // hence the count of 1.
        broken->setValue(QStringLiteral("active"), QString(), false);
        QMetaObject::invokeMethod(form.editor, "save", Q_RETURN_ARG(bool, saved));
        QVERIFY2(saved, "an inactive element is not checked");
        QCOMPARE(sent.count(), 1);
    }

    void namedFiltersBelongToTheirUser()
    {
        setUser(1, QStringLiteral("admin"));
        QVariantList saved;
        {
            // The inner scope destroys this form before the checks below, so what the later forms
            // show comes from the database and not from a live editor.
            EditorForm form(editorProperties(QStringLiteral("Организации"), prefilledFilters()));
            ObjectWidget *main = mainBlock(form.editor);
            QCOMPARE(elementsOf(main).size(), 1);
            QVERIFY(dropField(main, QStringLiteral("Наименование"), QStringLiteral("O'Brien")));
            QVERIFY(dropOn(main->getWidget(), operatorData(QStringLiteral("operatorOr"))));
            QVERIFY(dropField(lastElement(main), QStringLiteral("ИНН"), QStringLiteral("100%"), QStringLiteral("contains")));
            saved = filters(form.editor, "getUserFilters");
            // Two children are the "O'Brien" element and the OR block; the prefilled element is
            // not part of the user's filters.
            QCOMPARE(saved.value(0).toMap().value(QStringLiteral("ch")).toList().size(), 2);

            bool stored = false;
            QMetaObject::invokeMethod(form.editor, "saveUserFiltersAs", Q_RETURN_ARG(bool, stored),
                                      Q_ARG(QString, QStringLiteral("Мой фильтр")));
            QVERIFY(stored);
            QSignalSpy messages(systemUtils, SIGNAL(showErrorMessageInGui(QString, QString, QString, QString, int, int)));
            // The same name a second time is refused with one message and must not write a second
            // row, which the row count below confirms.
            QMetaObject::invokeMethod(form.editor, "saveUserFiltersAs", Q_RETURN_ARG(bool, stored),
                                      Q_ARG(QString, QStringLiteral("Мой фильтр")));
            QVERIFY(!stored);
            QCOMPARE(messages.count(), 1);
            QCOMPARE(messages.first().first().toString(),
                     QStringLiteral("Настройка с таким именем уже существует, укажите другое имя"));
            // An empty name is refused with its own message, read as the last one because the spy
            // still holds the message about the used name.
            QMetaObject::invokeMethod(form.editor, "saveUserFiltersAs", Q_RETURN_ARG(bool, stored), Q_ARG(QString, QString()));
            QVERIFY(!stored);
            QCOMPARE(messages.last().first().toString(), QStringLiteral("Не задано имя настройки"));

            // Remove keeps the prefilled element of the form.
            QMetaObject::invokeMethod(form.editor, "on_removeFiltersButton_clicked");
            const QList<ObjectWidget *> left = elementsOf(main);
            QCOMPARE(left.size(), 1);
            QVERIFY(left.first()->getValue(QStringLiteral("isFilterPrefilled")).toBool());
        }
        // The settings come last in the joined text because their JSON may contain bars itself;
        // section from index 2 on then returns all of it.
        const QStringList rows = column(QStringLiteral(
            "SELECT user_id || '|' || table_name || '|' || filter_settings FROM s_content.dict_user_filters "
            "WHERE name = 'Мой фильтр'"));
        QCOMPARE(rows.size(), 1);
        QVERIFY2(rows.first().startsWith(QStringLiteral("1|Организации|{\"filters\":[")), qPrintable(rows.first()));
        const QVariantMap stored = QJsonDocument::fromJson(rows.first().section(QLatin1Char('|'), 2).toUtf8()).toVariant().toMap();
        QCOMPARE(stored.value(QStringLiteral("filters")).toList(), saved);
        // A missing row or an error converts to 0, which the next check rejects as an id.
        const DBSerial id = column(QStringLiteral("SELECT id FROM s_content.dict_user_filters WHERE name = 'Мой фильтр'")).value(0).toULongLong();
        QVERIFY(id != 0);

        // Loading puts the saved part back beside the prefilled element.
        {
            EditorForm form(editorProperties(QStringLiteral("Организации"), prefilledFilters()));
            QMetaObject::invokeMethod(form.editor, "loadFilters", Q_ARG(DBSerial, id));
            QCOMPARE(filters(form.editor, "getUserFilters"), saved);
            // Three children: the prefilled element of the form, the loaded element and the loaded
            // OR block.
            QCOMPARE(elementsOf(mainBlock(form.editor)).size(), 3);
        }
        // The storekeeper neither loads it nor is offered it.
        setUser(2, QStringLiteral("storekeeper"));
        {
            EditorForm form(editorProperties(QStringLiteral("Организации"), prefilledFilters()));
            QMetaObject::invokeMethod(form.editor, "loadFilters", Q_ARG(DBSerial, id));
            // The id is valid but belongs to user 1, so for user 2 the load changes nothing and
            // the prefilled element stays alone.
            QVERIFY(filters(form.editor, "getUserFilters").isEmpty());
            QCOMPARE(elementsOf(mainBlock(form.editor)).size(), 1);
            QString condition;
            QMetaObject::invokeMethod(form.editor, "getSavedFiltersCondition", Q_RETURN_ARG(QString, condition));
            QCOMPARE(condition, QStringLiteral("ПользовательскиеФильтры.Пользователь = 2 AND "
                                               "ПользовательскиеФильтры.Таблица = 'Организации'"));
        }
        // Gives the tests that follow the user set by initTestCase.
        setUser(1, QStringLiteral("admin"));
    }

    // The offer takes the table name literally: a quote stays inside the
    // literal, and "_" or "%" of the prefix before "_of_" match only
    // themselves.
    void offeredFiltersTakeTheTableNameLiterally()
    {
        setUser(1, QStringLiteral("admin"));
        // For the table a_b_of_x the user should see f1 by its exact name, f2 by the prefix a_b
        // and f4 by the same prefix before "_of_". f3 would join them if "_" matched any
        // character, f5 belongs to user 2, and f6 has a quote in its table name.
        QVERIFY(m_db.runSql(QStringLiteral(
            "INSERT INTO s_content.dict_user_filters (user_id, name, filter_settings, table_name) VALUES "
            "(1, 'f1', '{}', 'a_b_of_x'), (1, 'f2', '{}', 'a_b'), (1, 'f3', '{}', 'aXb_of_y'), "
            "(1, 'f4', '{}', 'a_b_of_z'), (2, 'f5', '{}', 'a_b_of_x'), (1, 'f6', '{}', 'O''Brien')")));
        // Asks a new editor for its condition and runs it as a meta query, so the condition is
        // tested by its effect. When the query fails, the condition itself is returned in angle
        // brackets and appears in the message of the failed comparison.
        const auto offered = [this](const QString &table) {
            EditorForm form(editorProperties(table));
            QString condition;
            QMetaObject::invokeMethod(form.editor, "getSavedFiltersCondition", Q_RETURN_ARG(QString, condition));
            const QueryExecutor::QueryResult result = queryExecutor->execQuery(
                QStringLiteral("SELECT ПользовательскиеФильтры.Наименование AS Наименование FROM "
                               "Справочник.ПользовательскиеФильтры AS ПользовательскиеФильтры WHERE %1 "
                               "ORDER BY ПользовательскиеФильтры.Наименование")
                    .arg(condition),
                QueryExecutor::QueryParams(4));
            QStringList names;
            if (!result.result)
                return QStringList{QStringLiteral("<%1>").arg(condition)};
            for (const QVariant &record : result.records)
                names << result.getRecordValue(0, record).toString();
            return names;
        };
        QCOMPARE(offered(QStringLiteral("a_b_of_x")), (QStringList{"f1", "f2", "f4"}));
        QCOMPARE(offered(QStringLiteral("O'Brien")), QStringList{"f6"});
        // As a wildcard, the % would let the prefix a% find the a_b rows. A failed query would
        // return one text, so an empty list also tells that the query ran.
        QCOMPARE(offered(QStringLiteral("a%_of_x")), QStringList());
    }
};

QTEST_MAIN(DbFilterFramesTest)
#include "tst_db_filterframes.moc"
