// The task scheduler's schedule walk: the minutes of a five-day look-ahead
// for settings whose schedule fields are all "*" (every minute fits, so
// every minute is matched and formatted as its hash), against a bare loop
// over the same minutes with QDateTime::addSecs that formats the same hash.
//
//   bench_taskschedule [settings]   (default 200)

#include "taskdaemon.h"
#include "taskobjects.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int settingsCount = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 200;
    const QDateTime now(QDate(2030, 6, 10), QTime(10, 7, 0));
    const QDateTime end = zvtask::beginOfDay(now.addDays(5));
    TaskSettingObject setting(1);
    setting.month = setting.day = setting.dayOfWeek = setting.hour = setting.minute = QStringLiteral("*");
    setting.startDateTime = now.addDays(-1);

    QElapsedTimer timer;
    timer.start();
    qint64 walked = 0;
    for (int i = 0; i < settingsCount; ++i)
        walked += TaskDaemon::scheduleMinutes(setting, now, end, QStringList(), INT_MAX).size();
    const qint64 walkMs = timer.elapsed();

    timer.restart();
    qint64 bare = 0;
    qint64 hashLength = 0;
    for (int i = 0; i < settingsCount; ++i) {
        for (QDateTime t = now; t < end; t = t.addSecs(60)) {
            hashLength += t.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")).size();
            ++bare;
        }
    }
    const qint64 bareMs = timer.elapsed();

    QTextStream out(stdout);
    out << "settings " << settingsCount << ", minutes per setting " << walked / settingsCount << "\n";
    out << "schedule walk: " << walkMs << " ms for " << walked << " minutes\n";
    out << "bare addSecs loop with the hash: " << bareMs << " ms for " << bare << " minutes (" << hashLength
        << " chars)\n";
    out << "ratio walk / bare: " << QString::number(double(walkMs) / qMax<qint64>(1, bareMs), 'f', 2) << "\n";
    // One setting's minutes against the bare loop's (untimed): the same
    // minutes in the same order.
    const QList<QDateTime> minutes = TaskDaemon::scheduleMinutes(setting, now, end, QStringList(), INT_MAX);
    QList<QDateTime> bareMinutes;
    for (QDateTime t = now; t < end; t = t.addSecs(60))
        bareMinutes << t;
    const bool same = minutes == bareMinutes;
    out << "one setting's minutes against the bare loop's: " << (same ? "the same" : "DIFFERENT") << "\n";
    return walked == bare && same ? 0 : 1;
}
