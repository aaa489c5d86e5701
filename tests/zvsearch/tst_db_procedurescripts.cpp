// The search, references and help procedures let the procedure's own
// business-logic script answer an operation before they show their own
// window: the script gets the properties a form would (the help names as
// "settingsMap", the references page as "searchResultHtmlFileURL"), and only
// "IGNORE" lets the window open.
#include "bizlogictestenv.h"
#include "objectdatatestenv.h"
#include "testdatabase.h"
#include "xserver.h"

#include "fulltextfindprocedure.h"
#include "helpindexprocedure.h"
#include "helpviewer.h"
#include "helpviewerprocedure.h"
#include "referencesfinderprocedure.h"

#include "basebusinesslogic.h"
#include "businesslogichelper.h"
#include "dbutils.h"
#include "objecthelper.h"
#include "objectproperty.h"
#include "systemutils.h"

#include <QApplication>
#include <QtTest>

#include <memory>
#include <unistd.h>

using ObjectInfo = ObjectHelper::ObjectInfo;

// Each test stores a script row with setScript, runs executeOperation on a procedure's business
// logic, then checks lastOperationResult.result and which windows are open. The tests share one
// database connection and one QApplication, so stored scripts and open windows would carry over
// from one test to the next. cleanup therefore removes both after each test function and each data
// row.
class DbProcedureScriptsTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;

    static ObjectInfo procedure(const char *alias)
    {
        return objectHelper->getObjectByAlias(QString::fromUtf8(alias), ObjectInfo(QStringLiteral("procedure")),
                                              ObjectInfo(QStringLiteral("procedures")));
    }

    // The procedure's business-logic script, as a row of the scripts
    // dictionary ("business/Процедура.<alias>").
    bool setScript(const char *alias, const QString &script)
    {
        // Script texts already held in memory are dropped first, so that the next operation works
        // from the row written below. Tests replace the script of the same alias halfway through
        // and depend on this.
        BaseBusinessLogic::clearScriptTexts();
        QString quoted = script;
        // The text goes into an SQL literal, so a single quote is doubled: it's becomes it''s.
        quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
        // The DELETE has no condition, so at most one script is stored at a time, whichever alias
        // it belongs to. Both values go through one arg() call, which fills the placeholders in a
        // single pass; a %1 inside the script text would stay as it is.
        return m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_qt_scripts; "
                                          "INSERT INTO s_content.dict_qt_scripts (object_alias, extension, use_script, "
                                          "overloaded, script_text) VALUES ('business/Процедура.%1', 'js', true, "
                                          "false, '%2')")
                               .arg(QString::fromUtf8(alias), quoted));
    }

    static ObjectPropertyPointer info(const QString &name, const ObjectInfo &object)
    {
        return ObjectPropertyPointer(new ObjectInfoProperty(name, object, true));
    }

    // Hidden viewers are left out, so one that was closed but not yet deleted does not count as
    // open.
    static QList<zvhelp::HelpViewer *> helpWindows()
    {
        QList<zvhelp::HelpViewer *> found;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *viewer = qobject_cast<zvhelp::HelpViewer *>(widget))
                if (!viewer->isHidden())
                    found << viewer;
        return found;
    }

    static void closeHelpWindows()
    {
        // The loop walks a list of its own, so closing a viewer does not disturb the iteration.
        for (zvhelp::HelpViewer *viewer : helpWindows()) {
            viewer->close();
            viewer->deleteLater();
        }
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(zvbizlogictest::startUp(m_db, &error, zvbizlogictest::adminId), qPrintable(error));
        // A script that throws is one of the cases below, and nobody is there to dismiss an error
        // message in an unattended run.
        systemUtils->setShowErrorMessages(false);
        QVERIFY(!procedure("Help").isEmpty());
        QVERIFY(!procedure("Search").isEmpty());
        QVERIFY(!procedure("FindLinks").isEmpty());
        // The demo gives the three procedures no form of their own: they
        // show their own windows.
        QVERIFY(!zvhelp::procedureHasOwnForm(zvhelp::procedureKey(QStringLiteral("Help"))));
    }

    // Qt Test calls this even when a check has ended the test function early, so a failed
    // comparison leaves no script or help window behind.
    void cleanup()
    {
        m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_qt_scripts"));
        BaseBusinessLogic::clearScriptTexts();
        closeHelpWindows();
    }

    void cleanupTestCase()
    {
        // Qt Test also gets here when initTestCase failed, so dbUtils may still be null.
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // "Help": the script gets the operation and the module names; its answer
    // ends the operation; "IGNORE" opens the help window.
    void helpAsksTheScriptWithTheModuleNames()
    {
        const ObjectInfo organisations = zvbizlogictest::dictionary(QStringLiteral("Организации"));
        const ObjectPropertyList properties{info(QStringLiteral("objectInfo"), organisations),
                                            info(QStringLiteral("parentObjectInfo"), ObjectInfo(QStringLiteral("dict_tables")))};
        // The expected names are computed from the same properties the operation receives, so the
        // test does not depend on fixed module names.
        const zvhelp::ModuleNames names = zvhelp::moduleNamesOf(properties, true);
        // With an empty name, the comparison below could pass although the script had received
        // nothing useful.
        QVERIFY(!names.moduleName.isEmpty());

        QVERIFY(setScript("Help", QStringLiteral("function businessLogic(operation, p) { return operation + \"|\" "
                                                 "+ p.settingsMap.nameModule + \"|\" + p.settingsMap.primaryNameModule; }")));
        HelpIndexProcedureBusinessLogic logic(procedure("Help"), ObjectInfo(QStringLiteral("procedures")));
        logic.executeOperation(QStringLiteral("GET"), properties);
        QCOMPARE(logic.lastOperationResult.result,
                 QStringLiteral("GET|%1|%2").arg(names.moduleName, names.primaryModuleName));
        QVERIFY(helpWindows().isEmpty());
        // The caller's list still holds its two entries: settingsMap reaches the script without
        // being added here.
        QCOMPARE(properties.size(), 2);

        QVERIFY(setScript("Help", QStringLiteral("function businessLogic(operation, p) { return \"IGNORE\"; }")));
        logic.executeOperation(QStringLiteral("GET"), properties);
        QCOMPARE(helpWindows().size(), 1);
    }

    // "Search" and "FindLinks": an answer of the script ends the operation
    // before the window; "FindLinks" hands it the page it wrote.
    void searchAndReferencesAskTheScriptFirst()
    {
        QVERIFY(setScript("Search", QStringLiteral("function businessLogic(operation, p) { return \"own search\"; }")));
        FullTextFindProcedureBusinessLogic search(procedure("Search"), ObjectInfo(QStringLiteral("procedures")));
        search.executeOperation(QStringLiteral("GET"), ObjectPropertyList());
        QCOMPARE(search.lastOperationResult.result, QStringLiteral("own search"));
        // This must be checked before the IGNORE run, because the same object creates its window
        // there.
        QVERIFY(!search.window());

        QVERIFY(setScript("Search", QStringLiteral("function businessLogic(operation, p) { return \"IGNORE\"; }")));
        search.executeOperation(QStringLiteral("GET"), ObjectPropertyList());
        QVERIFY(search.window());
        QVERIFY(search.window()->isVisible());
        // cleanup closes help viewers only, so the search window is closed here.
        search.window()->close();

        // The script returns the property itself, which makes the page's path visible as the
        // operation's result. Only the file name is compared, since the directory may differ.
        QVERIFY(setScript("FindLinks",
                          QStringLiteral("function businessLogic(operation, p) { return p.searchResultHtmlFileURL; }")));
        const ObjectInfo organisations = zvbizlogictest::dictionary(QStringLiteral("Организации"));
        ReferencesFinderProcedureBusinessLogic links(procedure("FindLinks"), ObjectInfo(QStringLiteral("procedures")));
        links.executeOperation(QStringLiteral("GET"),
                               {info(QStringLiteral("objectInfo"), ObjectInfo(QStringLiteral("dict_item"), 1)),
                                info(QStringLiteral("parentObjectInfo"), organisations)});
        QVERIFY2(links.lastOperationResult.result.endsWith(QLatin1String("foundLinksResults.html")),
                 qPrintable(links.lastOperationResult.result));
        // The window is looked for by object name among all top-level widgets; one that exists but
        // is hidden is accepted.
        for (QWidget *widget : QApplication::topLevelWidgets())
            QVERIFY2(!widget->isVisible() || widget->objectName() != QStringLiteral("ДиалогПоискаСсылокНаОбъект"),
                     "the references window opened although the script answered");
    }

    // "Search" opens under a wait dialog that may be cancelled and does not
    // hold the screen, and closes it however the operation ends: with the
    // script's answer, with the script failing, with the window shown.
    void searchOpensUnderAWaitDialog_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("windowShown");
        QTest::newRow("the script answers") << "function businessLogic(operation, p) { return \"own search\"; }" << false;
        QTest::newRow("the script fails") << "function businessLogic(operation, p) { throw \"broken\"; }" << false;
        QTest::newRow("the window") << "function businessLogic(operation, p) { return \"IGNORE\"; }" << true;
    }

    void searchOpensUnderAWaitDialog()
    {
        QFETCH(QString, script);
        QFETCH(bool, windowShown);
        QStringList calls;
        // This is the context object of both connections. It is declared after calls and so
        // destroyed before it, which disconnects the lambdas before the list they write to is
        // gone.
        QObject watching;
        connect(systemUtils, &SystemUtils::showWaitDialogInGui, &watching,
                [&calls](int, bool canCancel, bool exclusive, QString *) {
                    // A bool is formatted as 1 or 0, so a dialog that can be cancelled and is not
                    // exclusive is recorded as "show 1 0".
                    calls << QStringLiteral("show %1 %2").arg(canCancel).arg(exclusive);
                },
                Qt::DirectConnection);
        connect(systemUtils, &SystemUtils::hideWaitDialogInGui, &watching,
                [&calls](const QString &id, bool autoDelete) {
                    calls << QStringLiteral("hide '%1' %2").arg(id).arg(autoDelete);
                },
                Qt::DirectConnection);
        QVERIFY(setScript("Search", script));
        FullTextFindProcedureBusinessLogic search(procedure("Search"), ObjectInfo(QStringLiteral("procedures")));
        search.executeOperation(QStringLiteral("GET"), ObjectPropertyList());
        // A window that was never created counts as not shown, as does one that is hidden.
        QCOMPARE(search.window() && search.window()->isVisible(), windowShown);
        if (search.window())
            search.window()->close();
        // (A failing script's own message closes the dialog too.)
        QVERIFY2(calls.size() >= 2, qPrintable(calls.join(QLatin1String(", "))));
        QCOMPARE(calls.first(), QStringLiteral("show 1 0"));
        QCOMPARE(calls.last(), QStringLiteral("hide '' 1"));
        // Only one show is allowed, while hides may repeat; that is why the size check asks for at
        // least two calls, and the last must be a hide with an empty id.
        QCOMPARE(calls.count(QStringLiteral("show 1 0")), 1);
    }
};

int main(int argc, char **argv)
{
    // Chromium refuses to start as root with its sandbox on.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    // The variable marks a process already started for the private X server. The first run sets it
    // before handing over, so the second run skips this block instead of starting yet another
    // server.
    if (!qEnvironmentVariableIsSet("ZV_SEARCH_UNDER_XVFB")) {
        qputenv("ZV_SEARCH_UNDER_XVFB", "1");
        qputenv("QT_QPA_PLATFORM", "xcb");
        zvtest::execOnPrivateXServer("1280x1024x24", argc, argv);
    }
    // Qt requires this attribute to be set before the application object is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    DbProcedureScriptsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_db_procedurescripts.moc"
