// Options of the demo database: the cache filled from the options table the
// way the object data helper fills it, values read, set and expanded inside
// a query text that then runs on the server (a value with quotes stays the
// value), the two reads of the options table, and project settings.

#include "metabasetestenv.h"

#include "dbutils.h"
#include "objecthelper.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using ObjectInfo = ObjectHelper::ObjectInfo;

class DbOptionsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void optionsReadSetAndExpandedInAQuery();
    void defaultValueAndExistenceInTheMetaSchema();
    void projectSettings_data();
    void projectSettings();
    void projectSettingOfTheLastRow();

private:
    QStringList runRow(const QString &sql);

    zvtest::TestDatabase m_db{QStringLiteral("zvfields")};
};

void DbOptionsTest::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    zvmetabasetest::initGlobals();
    QString error;
    QVERIFY2(zvmetabasetest::openDemoDatabase(m_db, &error), qPrintable(error));
    objectHelper->clearCache();
    objectHelper->clearObjectsCaches();
    objectHelper->prepareCache();

    // One record per option with its default value, its type described by
    // the type's own description.
    objectHelper->clearOptions();
    QSqlQuery query(dbUtils->getDb());
    QVERIFY(dbUtils->execQuery(QStringLiteral("SELECT id, type_id, alias, name_full, default_value, is_const, is_system "
                                              "FROM s_content_meta.t_option ORDER BY id"),
                               query, true));
    QList<ObjectHelper::OptionCache> records;
    while (query.next()) {
        ObjectHelper::OptionCache option;
        option.id = query.value(0).toULongLong();
        option.objectInfo = ObjectInfo(QStringLiteral("option"), option.id);
        option.typeId = query.value(1).toULongLong();
        option.name = query.value(2).toString();
        option.comment = query.value(3).toString();
        option.value = query.value(4);
        option.isConst = query.value(5).toBool();
        option.isSystem = query.value(6).toBool();
        records.append(option);
    }
    dbUtils->clearQuery(query);
    for (ObjectHelper::OptionCache &option : records) {
        option.typeInfo = objectHelper->getObject(QString(), ObjectInfo(QStringLiteral("common_type"), option.typeId),
                                                  ObjectInfo());
        objectHelper->addOption(option);
    }
    QCOMPARE(objectHelper->getOptions().size(), 38);  // the demo's options (the filter's INN option too), the mail and login ones among them (the login server's two connection caps too), the scheduler's, the registry export's two, the theme, the service tools' two, the classifier builder's three and the exchange procedure's five, the classifier exchange rules generator's settings
}

void DbOptionsTest::cleanupTestCase()
{
    if (dbUtils)
        dbUtils->closeDB(DBUtils::defaultConnectionName);
}

QStringList DbOptionsTest::runRow(const QString &sql)
{
    QStringList row;
    QSqlQuery query(dbUtils->getDb());
    if (dbUtils->execQuery(sql, query, true) && query.first()) {
        for (int i = 0; i < query.record().count(); ++i)
            row.append(query.value(i).isNull() ? QStringLiteral("NULL") : query.value(i).toString());
    }
    dbUtils->clearQuery(query);
    return row;
}

void DbOptionsTest::optionsReadSetAndExpandedInAQuery()
{
    const QString currency = QStringLiteral("ВалютаУчета");
    const QString timeout = QStringLiteral("ТаймаутОбновленияАктивныеПользователи");
    QCOMPARE(objectHelper->getOptionValue(currency).toString(), QStringLiteral("RUB"));
    QCOMPARE(objectHelper->getOptionCache(timeout).typeInfo.fieldType.editType, QStringLiteral("integer"));
    QCOMPARE(objectHelper->getOptionValueForString(QStringLiteral("@%1@").arg(timeout)).toInt(), 60000);

    const QString text = QStringLiteral("SELECT '@%1@' AS currency, M_GET_OPTION('%2') + 1 AS next_check, "
                                        "'@НетТакой@' AS unknown")
                             .arg(currency, timeout);
    QCOMPARE(runRow(objectHelper->insertOptionValuesToString(text)),
             (QStringList{QStringLiteral("RUB"), QStringLiteral("60001"), QStringLiteral("@НетТакой@")}));

    // A user's value is data: with quotes and a statement after it, it
    // still comes back as the one value it is.
    const QString awkward = QStringLiteral("EUR'; DELETE FROM s_content.dict_goods; SELECT '");
    objectHelper->setOptionValue(currency, awkward);
    objectHelper->setOptionValue(timeout, QStringLiteral("1; DELETE FROM s_content.dict_goods"));
    QCOMPARE(objectHelper->getOptionValue(currency).toString(), awkward);
    QCOMPARE(runRow(objectHelper->insertOptionValuesToString(text)),
             (QStringList{awkward, QStringLiteral("NULL"), QStringLiteral("@НетТакой@")}));
    QCOMPARE(runRow(QStringLiteral("SELECT count(*) FROM s_content.dict_goods")), QStringList{QStringLiteral("3")});

    // Values set in memory only: the meta schema keeps the default.
    QCOMPARE(objectHelper->getOptionValueFromMeta(currency).toString(), QStringLiteral("RUB"));
}

void DbOptionsTest::defaultValueAndExistenceInTheMetaSchema()
{
    QCOMPARE(objectHelper->getOptionValueFromMeta(QStringLiteral("ЗапрещенаОдновременнаяАвторизация")).toString(),
             QStringLiteral("false"));
    QVERIFY(!objectHelper->getOptionValueFromMeta(QStringLiteral("НетТакой")).isValid());
    QVERIFY(objectHelper->haveOptionInMeta(QStringLiteral("ВалютаУчета")));
    QVERIFY(!objectHelper->haveOptionInMeta(QStringLiteral("валютаучета")));
    QVERIFY(!objectHelper->haveOptionInMeta(QStringLiteral("' OR 1=1 --")));
}

void DbOptionsTest::projectSettings_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("package") << "package_name" << QVariant(QStringLiteral("DEMO"));
    QTest::newRow("menu type") << "menu_type" << QVariant(QStringLiteral("subsystems"));
    QTest::newRow("empty name") << "" << QVariant();
    QTest::newRow("unknown column") << "no_such_setting" << QVariant();
    QTest::newRow("statement in the name") << "menu_type FROM s_meta.t_project_settings; DROP TABLE s_meta.t_option; --"
                                           << QVariant();
    QTest::newRow("leading digit") << "1menu" << QVariant();
    QTest::newRow("quoted identifier") << "\"menu_type\"" << QVariant();
}

void DbOptionsTest::projectSettings()
{
    QFETCH(QString, name);
    QFETCH(QVariant, expected);
    const QVariant value = objectHelper->getProjectSetting(name, DBUtils::defaultConnectionName);
    QCOMPARE(value.isValid(), expected.isValid());
    if (expected.isValid())
        QCOMPARE(value.toString(), expected.toString());
    QCOMPARE(objectHelper->getProjectSetting(QVariantMap{{QStringLiteral("s"), name}}).toString(), value.toString());
    QCOMPARE(runRow(QStringLiteral("SELECT count(*) FROM s_meta.t_option")), QStringList{QStringLiteral("38")});
}

void DbOptionsTest::projectSettingOfTheLastRow()
{
    QString error;
    QVERIFY2(m_db.runSql(QStringLiteral("INSERT INTO s_content_meta.t_project_settings (id, package_name) VALUES (900, "
                                        "'LATER'); CLUSTER s_content_meta.t_project_settings USING t_project_settings_pkey"),
                         &error),
             qPrintable(error));
    const QStringList order = m_db.query(QStringLiteral("SELECT package_name FROM s_content_meta.t_project_settings"));
    QCOMPARE(objectHelper->getProjectSetting(QStringLiteral("package_name"), QString()).toString(), order.last());
}

QTEST_GUILESS_MAIN(DbOptionsTest)
#include "tst_db_options.moc"
