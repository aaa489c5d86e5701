// Where the business-logic script of an object is found: four script files
// (the object's and its type's, in the application and the platform
// storage) and two rows of the scripts dictionary, in that order, with the
// cache in front.
#include "basebusinesslogic.h"
#include "bizlogictestenv.h"
#include "businesslogichelper.h"
#include "objectdatatestenv.h"
#include "objectbasetemplate.h"
#include "systemutils.h"

#include <QTemporaryDir>
#include <QtTest>

// Drives the script look-up and the operations and templates built on it, with real files in
// temporary directories and real rows in a test database. Each row of a data table states which
// sources exist and which text must come back. The data directories, the file switch, the script
// cache and the dictionary table are shared by the whole process, so a case sets up those it
// depends on before it looks anything up. Directories go back when a case ends, and once more
// after the last case. Later cases run a found script through a "GET" and check window templates
// and generated names.
typedef ObjectHelper::ObjectInfo ObjectInfo;

class DbScriptTextsTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    // Filled in initTestCase, because the dictionary is looked up after the environment has
    // started; m_dictionaries needs nothing but its name.
    ObjectInfo m_suppliers;
    const ObjectInfo m_dictionaries{QStringLiteral("dict_tables")};
    // The directories in force after start-up. Cases point the process at temporary directories
    // and use these two to put it back.
    QString m_platformDir;
    QString m_appDir;

    QString lookUp()
    {
        // Without this the text cached by an earlier case would answer, and the files and rows
        // just prepared would not be looked at.
        BaseBusinessLogic::clearScriptTexts();
        return BaseBusinessLogic::getScriptText(BaseBusinessLogic::generateScriptNameByStorageType(0, m_suppliers),
                                                BaseBusinessLogic::generateRelativePathByStorageType(0),
                                                BaseBusinessLogic::generateExtensionsByStorageType(0), m_suppliers,
                                                m_dictionaries);
    }

    // A failing QVERIFY leaves this helper but not its caller: the case is marked failed and still
    // runs on. The file is closed when it goes out of scope, so the text is on disk before the
    // caller looks it up.
    static void write(const QString &path, const QString &text)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(zvbizlogictest::startUp(m_db, &error), qPrintable(error));
        m_suppliers = zvbizlogictest::dictionary(QStringLiteral("Поставщики"));
        // Index 0 is the platform directory and 1 the application's, the same order in which
        // setDataDirs takes them.
        m_platformDir = systemUtils->getDataDir(0);
        m_appDir = systemUtils->getDataDir(1);
    }

    // Repeats the restoring done at the end of the cases, since a failed check returns from a case
    // before its last line. The file switch may also still be off if "files switched off" was the
    // last row run.
    void cleanupTestCase()
    {
        zvtest::setDataDirs(m_platformDir, m_appDir);
        businessLogicHelper->setUseScriptsFromFiles(true);
        BaseBusinessLogic::clearScriptTexts();
    }

    void candidatesInOrder_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<bool>("fromFiles");
        QTest::addColumn<QString>("found");
        // Every source holds its own name as its text, so the text returned tells which source was
        // chosen.
        const QStringList all{"appObject", "platformObject", "appType", "platformType", "rowObject", "rowType"};
        QTest::newRow("all") << all << true << "appObject";
        QTest::newRow("object script of the platform before type script of the application")
            << QStringList{"platformObject", "appType", "platformType"} << true << "platformObject";
        QTest::newRow("type scripts") << QStringList{"appType", "platformType"} << true << "appType";
        QTest::newRow("platform type script") << QStringList{"platformType", "rowType"} << true << "platformType";
        // All six sources exist, but the four files must be passed over, which leaves the object's
        // row ahead of the type's.
        QTest::newRow("files switched off") << all << false << "rowObject";
        QTest::newRow("type row") << QStringList{"rowType"} << true << "rowType";
        QTest::newRow("nothing") << QStringList() << true << "";
    }

    void candidatesInOrder()
    {
        QFETCH(QStringList, present);
        QFETCH(bool, fromFiles);
        QFETCH(QString, found);
        QTemporaryDir platform;
        QTemporaryDir app;
        // The temporary directories are deleted with their contents when the case returns, so no
        // file of one data row is there for the next.
        zvtest::setDataDirs(platform.path(), app.path());
        businessLogicHelper->setUseScriptsFromFiles(fromFiles);
        const QString object = QStringLiteral("/qtscripts/business/Справочник.Поставщики.js");
        const QString type = QStringLiteral("/qtscripts/business/Справочник.js");
        const QMap<QString, QString> files{{"appObject", app.path() + object},
                                           {"platformObject", platform.path() + object},
                                           {"appType", app.path() + type},
                                           {"platformType", platform.path() + type}};
        // The table outlives a data row: a "rowObject" left from "all" would otherwise be found in
        // "type row", which expects "rowType".
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_qt_scripts")));
        // "rowObject" and "rowType" are not keys of the map, so they are skipped here and inserted
        // as table rows below.
        for (const QString &name : present) {
            if (files.contains(name))
                write(files.value(name), name);
        }
        // The alias is the relative path and the script name without the extension, which has a
        // column of its own: "business/Справочник.Поставщики" and "js" stand for the same script
        // as the object's file.
        if (present.contains(QStringLiteral("rowObject")))
            QVERIFY(m_db.runSql(QStringLiteral("INSERT INTO s_content.dict_qt_scripts (object_alias, extension, use_script, "
                                               "overloaded, script_text) VALUES ('business/Справочник.Поставщики', 'js', "
                                               "true, false, 'rowObject')")));
        if (present.contains(QStringLiteral("rowType")))
            QVERIFY(m_db.runSql(QStringLiteral("INSERT INTO s_content.dict_qt_scripts (object_alias, extension, use_script, "
                                               "overloaded, script_text) VALUES ('business/Справочник', 'js', true, "
                                               "false, 'rowType')")));
        QCOMPARE(lookUp(), found);
        zvtest::setDataDirs(m_platformDir, m_appDir);
    }

    // Rows of the dictionary: one without extension matches "script" before
    // any "js" file is looked at; an overloading row wins; a switched-off
    // row is not used; an edit after a look-up is not seen until the cache
    // is cleared.
    void dictionaryRows()
    {
        QTemporaryDir platform;
        QTemporaryDir app;
        zvtest::setDataDirs(platform.path(), app.path());
        businessLogicHelper->setUseScriptsFromFiles(true);
        // This file would win among "js" candidates, as the first case shows, so finding a row
        // instead proves that the extension is tried before the place.
        write(app.path() + QStringLiteral("/qtscripts/business/Справочник.Поставщики.js"), QStringLiteral("file"));
        // Neither flag alone decides: the first row is in use but not overloading, the third
        // overloading but not in use. The second has both and must be the one returned.
        QVERIFY(m_db.runSql(QStringLiteral(
            "DELETE FROM s_content.dict_qt_scripts; "
            "INSERT INTO s_content.dict_qt_scripts (object_alias, extension, use_script, overloaded, script_text) VALUES "
            "('business/Справочник', NULL, true, false, 'any extension'), "
            "('business/Справочник', NULL, true, true, 'overloading'), "
            "('business/Справочник', NULL, false, true, 'switched off')")));
        QCOMPARE(lookUp(), QStringLiteral("overloading"));

        // There is no WHERE, so whichever row is picked after the cache is cleared reads "edited".
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.dict_qt_scripts SET script_text = 'edited'")));
        // Calls getScriptText directly because lookUp() would clear the cache first. The name,
        // path and extension must address the entry that the look-up above filled.
        QCOMPARE(BaseBusinessLogic::getScriptText(QStringLiteral("Справочник"), QStringLiteral("business"),
                                                  QStringLiteral("script"), m_suppliers, m_dictionaries),
                 QStringLiteral("overloading"));
        QCOMPARE(lookUp(), QStringLiteral("edited"));
        zvtest::setDataDirs(m_platformDir, m_appDir);
    }

    // The business-logic script answers first: anything but "IGNORE" (a
    // function returning nothing included) ends "GET" without asking the
    // GUI for "SHOW"; the property "useBusinessLogicScripts" false skips the
    // script; the function called is the first one the text declares.
    void businessScriptAnswersFirst_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("useScripts");
        // How often the GUI is asked for "SHOW". In this table 1 goes with "SUCCESS" and 0 with
        // whatever the script returned.
        QTest::addColumn<int>("shows");
        QTest::addColumn<QString>("result");
        QTest::newRow("ignore") << "function b(o, p) { return \"IGNORE\"; }" << true << 1 << "SUCCESS";
        QTest::newRow("nothing returned") << "function b(o, p) { }" << true << 0 << "";
        // The script gets the operation's name and an object of its properties: "GET" and mark = 7
        // give "GET:7".
        QTest::newRow("an answer") << "function b(o, p) { return o + \":\" + p.mark; }" << true << 0 << "GET:7";
        QTest::newRow("scripts switched off") << "function b(o, p) { return \"x\"; }" << false << 1 << "SUCCESS";
        // The two functions would end differently: running businessLogic would return "IGNORE" and
        // lead to one "SHOW" and "SUCCESS", while running first gives no "SHOW" and "first".
        QTest::newRow("the first declared function runs")
            << "function first(o, p) { return \"first\"; }\nfunction businessLogic(o, p) { return \"IGNORE\"; }" << true
            << 0 << "first";
    }

    void businessScriptAnswersFirst()
    {
        QFETCH(QString, script);
        QFETCH(bool, useScripts);
        QFETCH(int, shows);
        QFETCH(QString, result);
        QTemporaryDir platform;
        QTemporaryDir app;
        zvtest::setDataDirs(platform.path(), app.path());
        businessLogicHelper->setUseScriptsFromFiles(true);
        BaseBusinessLogic::clearScriptTexts();
        // Rows left by dictionaryRows have no extension and would be found before the "js" file
        // written next.
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_qt_scripts")));
        write(app.path() + QStringLiteral("/qtscripts/business/Справочник.Поставщики.js"), script);
        int showCount = 0;
        // The direct connection runs the lambda inside the emit, so the count is complete when the
        // operation returns. The lambda holds a reference to a local variable, and the context
        // object outlives this function, hence the explicit disconnect below.
        const QMetaObject::Connection show = connect(
            businessLogicHelper, &BusinessLogicHelper::executeGuiOperationSignal, this,
            [&showCount](ObjectInfo, ObjectInfo, QString operation, ObjectPropertyList, ObjectOperationResult &) {
                showCount += operation == QLatin1String("SHOW");
            },
            Qt::DirectConnection);
        const QVariant answer = BaseBusinessLogic::executeOperationWithResult(
            m_suppliers, m_dictionaries, QStringLiteral("GET"),
            {BaseBusinessLogic::privateValue(QStringLiteral("mark"), 7),
             BaseBusinessLogic::privateValue(QStringLiteral("useBusinessLogicScripts"), useScripts)});
        // Fetches the logic for the same pair of objects, to read the result it kept from the
        // operation.
        BaseBusinessLogic *logic = businessLogicHelper->findBusinessLogic(m_suppliers, m_dictionaries, QString());
        // Everything shared is put back before the first check, because a failing check returns at
        // once.
        disconnect(show);
        zvtest::setDataDirs(m_platformDir, m_appDir);
        BaseBusinessLogic::clearScriptTexts();
        QVERIFY(logic);
        QCOMPARE(showCount, shows);
        QCOMPARE(logic->lastOperationResult.result, result);
        // The returned value is compared where the script gave a non-empty answer; the other rows
        // are judged by the stored result and the count.
        if (shows == 0 && !result.isEmpty())
            QCOMPARE(answer.toString(), result);
    }

    // The dictionary window: the base template completed with the data
    // source and controller; a hierarchical dictionary gets the tree window.
    void dictionaryWindow_data()
    {
        QTest::addColumn<QString>("dictionary");
        QTest::addColumn<QString>("windowClass");
        QTest::newRow("plain") << "Поставщики" << "dictTableWindow";
        QTest::newRow("hierarchical") << "Номенклатура" << "dictTreeTableWindow";
    }

    void dictionaryWindow()
    {
        QFETCH(QString, dictionary);
        QFETCH(QString, windowClass);
        const ObjectInfo table = zvbizlogictest::dictionary(dictionary);
        // The caller owns the returned tree and frees it with deleteTree at the end.
        ObjectBaseTemplate *window = BaseBusinessLogic::getObjectTemplate(table, m_dictionaries, ObjectPropertyList());
        QVERIFY(window);
        QCOMPARE(window->getObjectClass(), windowClass);
        QStringList children;
        for (const ObjectBaseTemplate *child : window->getChildObjectTemplates())
            children.append(child->getObjectClass() + QLatin1Char(' ') + child->getObjectName());
        // The order counts as well: data source first, then controller. For "Поставщики" the first
        // entry is "baseDataSource baseDataSource_Поставщики".
        QCOMPARE(children, (QStringList{QStringLiteral("baseDataSource baseDataSource_%1").arg(dictionary),
                                        QStringLiteral("baseController baseController_%1").arg(dictionary)}));
        // The window refers to its data source by name, so this value has to equal the name of the
        // first child above.
        QCOMPARE(BaseBusinessLogic::propertyValue(window->getObjectProperties(), QStringLiteral("mainDataSourceTemplate"))
                     .toString(),
                 QStringLiteral("baseDataSource_%1").arg(dictionary));
        ObjectBaseTemplate::deleteTree(window);
    }

    void namesAndPaths()
    {
        QCOMPARE(BaseBusinessLogic::generateExtensionsByStorageType(1), (QStringList{"script", "js"}));
        QCOMPARE(BaseBusinessLogic::generateExtensionsByStorageType(-1), QStringList{"js"});
        QCOMPARE(BaseBusinessLogic::generateRelativePathByStorageType(1), QStringLiteral("subscriptions"));
        QCOMPARE(BaseBusinessLogic::generateScriptNameByStorageType(1, m_suppliers), QString());
        // Access type 1 adds the object's name after a dot, which turns "Справочник" into
        // "Справочник.Поставщики"; type 2 adds nothing.
        QCOMPARE(BaseBusinessLogic::generateSuffixByAccessType(1, m_suppliers, m_dictionaries),
                 QStringLiteral(".Поставщики"));
        QCOMPARE(BaseBusinessLogic::generateSuffixByAccessType(2, m_suppliers, m_dictionaries), QString());
        // With both middle strings empty the separator remains, hence the two slashes, and 7 as
        // first argument yields the platform directory.
        QCOMPARE(BaseBusinessLogic::generateScriptFileName(7, QStringLiteral("n"), QString(), QString(),
                                                           QStringLiteral("js")),
                 systemUtils->getDataDir(0) + QStringLiteral("/qtscripts//n.js"));
    }
};

// Creates a QCoreApplication, so no window can be shown here; the cases check templates and the
// "SHOW" signal instead. The moc file is included below because the Q_OBJECT class is defined in
// this source file.
QTEST_GUILESS_MAIN(DbScriptTextsTest)
#include "tst_db_scripttexts.moc"
