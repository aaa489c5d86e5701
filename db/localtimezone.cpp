// The local time zone read once per process.
//
// With the environment variable TZ unset, glibc checks /etc/localtime
// (a stat per call) on every conversion to local time, and the PostgreSQL
// driver converts every timestamp it reads that way: on a page of rows with
// timestamps that was a third of the time of reading them. TZ set to
// ":/etc/localtime" names the same zone, which glibc then reads once. A TZ
// the user set is left as it is. The zone is taken once at start-up: a
// program running across a change of the system's zone keeps the old one
// until it is started again.
#include <QCoreApplication>
#include <QFile>

#include <ctime>

namespace {

void readLocalTimeZoneOnce()
{
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    if (!QFile::exists(QStringLiteral("/etc/localtime")))
        return;
    qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
    tzset();
}

} // namespace

// Runs when the application object is made, before any connection thread
// of this library is started.
Q_COREAPP_STARTUP_FUNCTION(readLocalTimeZoneOnce)
