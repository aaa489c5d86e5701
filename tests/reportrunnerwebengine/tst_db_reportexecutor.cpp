// The report executor's window on the demo database, built from the
// storage's component "executorReportsDialog": one tab per report, and a tab
// whose page was never loaded keeps the window's buttons and the other tabs
// disabled while its page loads (the page enables them when it is ready).
#include "widgetpluginsenv.h"

#include "bizlogictestenv.h"
#include "testdatabase.h"
#include "xserver.h"

#include "reportexecutorwidget.h"
#include "reportprint.h"

#include "dbutils.h"
#include "objects/objectcomponent.h"
#include "systemutils.h"

#include <QApplication>
#include <QPointer>
#include <QTabWidget>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <unistd.h>

using namespace zvwidgettest;

namespace {

// The captions the component gives the seven tool buttons of the window.
const QStringList buttonTexts{QStringLiteral("Сформировать"), QStringLiteral("Параметры"), QStringLiteral("Excel"),
                              QStringLiteral("Excel (все)"),  QStringLiteral("Просмотр"),  QStringLiteral("PDF"),
                              QStringLiteral("Печать")};

// The window's seven tool buttons, by their captions; a missing one is null.
QList<QToolButton *> buttonsOf(QWidget *window)
{
    QList<QToolButton *> found;
    for (const QString &text : buttonTexts) {
        QToolButton *button = nullptr;
        for (QToolButton *candidate : window->findChildren<QToolButton *>()) {
            if (candidate->text() == text) {
                button = candidate;
                break;
            }
        }
        found.append(button);
    }
    return found;
}

} // namespace

class TestReportExecutorDb : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(zvbizlogictest::startUp(m_db, &error, zvbizlogictest::adminId), qPrintable(error));
        initGlobals();
        zvbizlogictest::setUser(zvbizlogictest::adminId);
        systemUtils->setShowErrorMessages(false);
        if (!ObjectBaseCreator::getObjectCreator(QStringLiteral("executorReportsDialog")))
            ObjectComponentCreator::loadComponentCreator(
                systemUtils->getTemplatesDir(0) + QStringLiteral("/components/executorReportsDialog.gui"), QString(),
                false);
        QVERIFY(ObjectBaseCreator::getObjectCreator(QStringLiteral("executorReportsDialog")));
    }

    void cleanupTestCase()
    {
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // Two tabs of the demo's first report: the first tab loads its page at
    // once, the second only when it is shown, and while it loads nothing
    // else can be started.
    void unloadedTabDisablesTheButtonsWhileItLoads()
    {
        const QString reportId = m_db.query(QStringLiteral("SELECT min(id) FROM s_content.user_reports")).value(0);
        QVERIFY2(!reportId.isEmpty(), "the demo has no report");
        const QVariantMap entry{{QStringLiteral("idReport"), reportId.toULongLong()}};
        QVariantMap second = entry;
        second.insert(QStringLiteral("nameReport"), QStringLiteral("Второй"));
        QPointer<ReportExecutorWidget> executor = new ReportExecutorWidget(
            QVariantMap{{QStringLiteral("1"), entry}, {QStringLiteral("2"), second}}, QString(), ObjectPropertyList());
        QTabWidget *tabs = executor->tabWidget();
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(1), QStringLiteral("Второй"));
        const QList<ReportPrint *> reports = executor->reports();
        QCOMPARE(reports.size(), 2);
        QVERIFY(reports.at(1)->webPage);
        QVERIFY(reports.at(1)->webPage->url().isEmpty());

        const QList<QToolButton *> buttons = buttonsOf(tabs->window());
        for (int i = 0; i < buttons.size(); ++i)
            QVERIFY2(buttons.at(i), qPrintable(buttonTexts.at(i)));
        // The buttons as the page leaves them once it is ready.
        QVERIFY(QMetaObject::invokeMethod(executor, "enableQTButtons"));
        for (QToolButton *button : buttons)
            QVERIFY2(button->isEnabled(), qPrintable(button->text()));

        tabs->setCurrentIndex(1);
        QVERIFY(reports.at(1)->webPage);
        QVERIFY(!reports.at(1)->webPage->url().isEmpty() || !reports.at(1)->webPage->requestedUrl().isEmpty());
        for (QToolButton *button : buttons)
            QVERIFY2(!button->isEnabled(), qPrintable(button->text()));
        QVERIFY(!tabs->isTabEnabled(0));
        QVERIFY(tabs->isTabEnabled(1));

        // The page, once ready, gives them back.
        QCOMPARE(reports.at(1)->enableQTButtons_(), QStringLiteral("ok"));
        for (QToolButton *button : buttons)
            QVERIFY2(button->isEnabled(), qPrintable(button->text()));
        QVERIFY(tabs->isTabEnabled(0));

        // Back to the first tab, whose page was loaded: nothing to wait for.
        // The tab left gives its page up for a new, empty view at its place
        // under its caption; the first tab keeps its page.
        QWidget *firstView = tabs->widget(0);
        QWidget *secondView = tabs->widget(1);
        tabs->setCurrentIndex(0);
        for (QToolButton *button : buttons)
            QVERIFY2(button->isEnabled(), qPrintable(button->text()));
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(tabs->widget(0), firstView);
        QVERIFY(tabs->widget(1) != secondView);
        QCOMPARE(tabs->widget(1), static_cast<QWidget *>(reports.at(1)->webView));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Второй"));
        QVERIFY(reports.at(1)->webPage->requestedUrl().isEmpty());
        QVERIFY(!reports.at(1)->pageRendered);
        delete executor.data();
    }
};

// The report pages run in the web engine, on an X server of the test's own.
int main(int argc, char **argv)
{
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    if (!qEnvironmentVariableIsSet("ZV_REPORTEXECUTOR_UNDER_XVFB")) {
        qputenv("ZV_REPORTEXECUTOR_UNDER_XVFB", "1");
        qputenv("QT_QPA_PLATFORM", "xcb");
        zvtest::execOnPrivateXServer("1280x1024x24", argc, argv);
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestReportExecutorDb test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_db_reportexecutor.moc"
