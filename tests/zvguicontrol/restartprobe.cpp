// A program that asks its GUI controller to exit with a restart, for the
// restart test. Every start appends its arguments to the file named by
// ZV_RESTART_MARKER; the restarted instance (the second line) just ends.
#include "baseguicontroller.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QFile marker(qEnvironmentVariable("ZV_RESTART_MARKER"));
    if (!marker.open(QIODevice::ReadWrite | QIODevice::Append))
        return 2;
    marker.write(QCoreApplication::arguments().mid(1).join(QLatin1Char(' ')).toUtf8() + '\n');
    marker.close();
    marker.open(QIODevice::ReadOnly);
    if (marker.readAll().count('\n') > 1)
        return 0;
    marker.close();
    BaseGuiController controller(QStringLiteral("1.2.0"), QStringLiteral("7"), QStringLiteral("ZVTest"),
                                 QStringLiteral("zvrestartprobe"), QStringLiteral("s_content_meta"));
    QTimer::singleShot(0, &controller, [&controller] {
        QMetaObject::invokeMethod(&controller, "exit", Qt::DirectConnection, Q_ARG(bool, true), Q_ARG(bool, true));
    });
    return app.exec();
}
