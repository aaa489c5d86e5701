/*
 * Turns a test's first start into a second one: the process is replaced by a shell running the
 * script with the same command line. The environment variable is what tells the second start to
 * carry on, so it must be set by then or the test would restart for ever.
 */
#pragma once

// Window tests need a real X screen with a window manager. Their main()
// starts the test again under run-with-window-manager.sh unless it already
// runs there, and screenshots go to the build tree's "test-screenshots".

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QString>

#include <unistd.h>

#include <vector>

#ifndef ZV_TEST_SOURCE_DIR
#define ZV_TEST_SOURCE_DIR ""
#endif

namespace zvwindowtest {

inline void reexecUnderWindowManager(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("ZV_UNDER_WINDOW_MANAGER"))
        return;
    static QByteArray script = QByteArray(ZV_TEST_SOURCE_DIR) + "/run-with-window-manager.sh";
    std::vector<char *> args;
    args.push_back(const_cast<char *>("/bin/sh"));
    args.push_back(script.data());
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    // execv() returns only on failure. Exiting here keeps the tests from running without a window
    // manager.
    execv("/bin/sh", args.data());
    perror("execv /bin/sh");
    _exit(2);
}

inline QString screenshotPath(const QString &name)
{
    QString dir = qEnvironmentVariable("ZV_BINARY_DIR");
    if (dir.isEmpty())
        dir = QDir::tempPath();
    dir += QStringLiteral("/test-screenshots");
    // QImage::save() creates no directories, so the path is made first.
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

inline bool saveScreenshot(const QImage &image, const QString &name)
{
    return image.save(screenshotPath(name), "PNG");
}

} // namespace zvwindowtest

// The restart comes before QApplication, which would otherwise connect to the display of the first
// start. The including file must itself include QApplication and QtTest.
#define ZV_WINDOW_TEST_MAIN(TestObject)                                  \
    int main(int argc, char **argv)                                      \
    {                                                                    \
        zvwindowtest::reexecUnderWindowManager(argc, argv);              \
        QApplication app(argc, argv);                                    \
        app.setAttribute(Qt::AA_Use96Dpi, true);                         \
        TestObject tc;                                                   \
        QTEST_SET_MAIN_SOURCE_PATH                                       \
        return QTest::qExec(&tc, argc, argv);                            \
    }
