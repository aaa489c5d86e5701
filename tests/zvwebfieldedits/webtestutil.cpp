#include "webtestutil.h"

#include "webpagescript.h"
#include "xserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtTest>

#include <unistd.h>

namespace zvwebtest {

void prepareWebEngineProcess(int argc, char **argv, const char *marker)
{
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    if (!qEnvironmentVariableIsSet(marker)) {
        qputenv(marker, "1");
        qputenv("QT_QPA_PLATFORM", "xcb");
        zvtest::execOnPrivateXServer("1280x1024x24", argc, argv);
    }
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

} // namespace zvwebtest
