/*
 * Restarts a web test on a private X screen, reads page values by script, and opens and closes the
 * demo with a host widget. Environment settings are made before the restart so that the new
 * process inherits them. The waits spin the event loop instead of blocking, because page answers
 * arrive through it.
 */
#include "webtestutil.h"

#include "dbutils.h"
#include "fieldeditpluginsenv.h"
#include "fieldeditsenv.h"
#include "webpagescript.h"
#include "xserver.h"

#include <QWidget>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtTest>

#include <unistd.h>

namespace zvwebtest {

void prepareWebEngineProcess(int argc, char **argv, const char *marker)
{
    // Chromium refuses to run as root with its sandbox on.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    if (!qEnvironmentVariableIsSet(marker)) {
        qputenv(marker, "1");
        qputenv("QT_QPA_PLATFORM", "xcb");
        zvtest::execOnPrivateXServer("1280x1024x24", argc, argv);
    }
    // Qt needs this set before the application object is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

QVariant pageValue(QWebEnginePage *page, const QString &expression)
{
    QVariant value;
    zvwebfieldedit::runPageScript(page, expression, true, &value);
    return value;
}

QVariant waitForPageValue(QWebEnginePage *page, const QString &expression, const QVariant &expected, int timeLimit)
{
    QElapsedTimer clock;
    clock.start();
    QVariant value = pageValue(page, expression);
    // The page is read once before the limit is tested, so a zero limit still returns a reading.
    while (value != expected && clock.elapsed() < timeLimit) {
        QTest::qWait(50);
        value = pageValue(page, expression);
    }
    return value;
}

void settle(int ms)
{
    QTest::qWait(ms);
}

bool openDemoWithHost(zvtest::TestDatabase &db, FieldEditCreator *creator, const QSize &size, bool show,
                      bool waitExposed, QWidget **host, QString *error)
{
    if (!zvfieldeditplugintest::openDemo(db, {creator}, nullptr, error))
        return false;
    *host = zvfieldeditstest::makeHost(size);
    if (show)
        (*host)->show();
    // The host is already handed out here, so after this failure closeDemo() can still delete it.
    if (waitExposed && !QTest::qWaitForWindowExposed(*host)) {
        if (error)
            *error = QStringLiteral("the editors' host window was not exposed");
        return false;
    }
    return true;
}

void closeDemo(QWidget *host)
{
    delete host;
    if (dbUtils)
        dbUtils->closeDB(DBUtils::defaultConnectionName);
}

} // namespace zvwebtest
