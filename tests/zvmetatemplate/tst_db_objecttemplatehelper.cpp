// Template lookup with the templates dictionary of the database: rows for an
// object key and for a general key, and how they rank against the template
// files of the two data storages.
#include "objecttemplatehelper.h"
#include "templatetestenv.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Rows of the platform's templates dictionary "Шаблоны": an object row, an
// object row that is switched off, and two general rows of which the
// overloaded one ranks first.
const char templatesSql[] = R"sql(
INSERT INTO s_content.dict_templates (object_alias, overloaded, use_script, script_text, folder) VALUES
    ('form.Заказы', false, true, 'object text', 'db'),
    ('form.Товары', false, false, 'switched off', 'off'),
    ('form', false, true, 'plain general', 'plain'),
    ('form', true, true, 'overloaded general', 'gen');
)sql";

} // namespace

// One database serves all the tests and is filled once, while template files live for a single
// data row: cleanup() removes them before the next row starts.
class DbObjectTemplateHelperTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    QTemporaryDir m_platform;
    QTemporaryDir m_app;

    // Opening a QFile for writing doesn't create missing directories, hence mkpath first.
    void writeFile(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<gui/>");
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        zvtemplatetest::initGlobals();
        QString error;
        // The order matters: the schema must exist before the template rows go in, and the open
        // call passes fill as false because the database is filled by then.
        QVERIFY2(zvtest::createPlatformDatabase(m_db, true, &error), qPrintable(error));
        QVERIFY2(m_db.runSql(QString::fromUtf8(templatesSql), &error), qPrintable(error));
        QVERIFY2(zvtemplatetest::openDemoDatabase(m_db, &error, false), qPrintable(error));
        zvtemplatetest::setDataDirs(m_platform.path(), m_app.path());
    }

    void cleanupTestCase()
    {
        // The temporary directories vanish with this object, so the storages must stop pointing at
        // them.
        zvtemplatetest::setDataDirs(zvtest::platformStorageDir(), zvtest::storageDir() + QStringLiteral("/app"));
    }

    void cleanup()
    {
        // Runs after each data row too. Without it the general file written for "Склады" could
        // still be found by the quotes row, which expects "gen".
        QDir(m_app.path() + QStringLiteral("/templates")).removeRecursively();
        QDir(m_platform.path() + QStringLiteral("/templates")).removeRecursively();
    }

    void dictionaryRowsAndFiles_data()
    {
        QTest::addColumn<QString>("objectAlias");
        // Each digit is a file kind to create before the lookup; an empty string creates none.
        QTest::addColumn<QString>("fileKinds");
        QTest::addColumn<QByteArray>("text");
        // Either "file" plus the kind whose path must be returned, or the folder value of the
        // winning dictionary row.
        QTest::addColumn<QString>("answer");
        QTest::newRow("object row") << "Заказы" << "" << QByteArray("object text") << "db";
        // The only row for "form.Товары" has both flags false, so the two "form" rows compete and
        // the overloaded one wins.
        QTest::newRow("switched-off row gives way to the overloaded general row")
            << "Товары" << "" << QByteArray("overloaded general") << "gen";
        QTest::newRow("object row beats a general file") << "Заказы" << "2" << QByteArray("object text") << "db";
        // When a file wins, only its path comes back and the data stays empty.
        QTest::newRow("object file of the platform beats the object row") << "Заказы" << "1" << QByteArray() << "file1";
        QTest::newRow("general file beats the general row") << "Склады" << "3" << QByteArray() << "file3";
        QTest::newRow("a key with quotes matches nothing but the general row")
            << "x' OR '1'='1" << "" << QByteArray("overloaded general") << "gen";
    }

    void dictionaryRowsAndFiles()
    {
        QFETCH(QString, objectAlias);
        QFETCH(QString, fileKinds);
        QFETCH(QByteArray, text);
        QFETCH(QString, answer);
        ObjectTemplateHelper helper;
        const QVariantMap params{{"objectAlias", objectAlias}};
        for (const QChar kind : fileKinds)
            writeFile(helper.generateTemplateFilePath(kind.digitValue(), QStringLiteral("form"), params));
        QByteArray data;
        const QString result = helper.getTemplateFileNameOrTemplateDataFromDb(data, QStringLiteral("form"), params, nullptr);
        QCOMPARE(data, text);
        // For example "file3" gives kind 3, and the expected path is built by the same helper that
        // placed the file.
        if (answer.startsWith(QLatin1String("file")))
            QCOMPARE(result, helper.generateTemplateFilePath(answer.rightRef(1).toUInt(), QStringLiteral("form"), params));
        else
            QCOMPARE(result, answer);
    }

    void dictionaryOnlyLookup()
    {
        ObjectTemplateHelper helper;
        QByteArray data;
        // Here the result is folder, slash and matched key, not the bare folder "db" of the
        // combined lookup.
        QCOMPARE(helper.getTemplateDataFromDb(data, QStringLiteral("form"), QVariantMap{{"objectAlias", "Заказы"}}, nullptr),
                 QStringLiteral("db/form.Заказы"));
        QCOMPARE(data, QByteArray("object text"));
        // Preset so that a lookup without a match is seen to leave the caller's buffer untouched.
        data = "kept";
        QCOMPARE(helper.getTemplateDataFromDb(data, QStringLiteral("none"), QVariantMap{{"objectAlias", "a"}}, nullptr),
                 QStringLiteral("Неизвестный"));
        QCOMPARE(data, QByteArray("kept"));
    }
};

QTEST_GUILESS_MAIN(DbObjectTemplateHelperTest)
#include "tst_db_objecttemplatehelper.moc"
