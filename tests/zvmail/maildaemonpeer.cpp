// A second instance for the mail daemon tests: its own demo database and
// a mail daemon on 127.0.0.1, driven over stdin.
//
//   maildaemonpeer <daemon port>
//
// Prints "ready" once the daemon listens. Commands, one per line:
//   sql <statement>    runs it on the instance's database, answers "ok" or "error <text>"
//   query <select>     answers the rows, columns joined by "|", rows by ";"
// Ends when stdin closes.

#include "mailtestenv.h"
#include "maildaemon.h"
#include "mailutils.h"
#include "objectdatahelper.h"
#include "objectdatatestenv.h"
#include "objecthelper.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    zvtest::TestDatabase db(QStringLiteral("zvmailpeer"));
    QString error;
    if (!zvmailtest::startInstance(db, &error)) {
        fprintf(stdout, "failed %s\n", qPrintable(error));
        return 1;
    }
    objectHelper->setOptionValue(QString::fromUtf8("ПортСервераПочтовогоДемона"), QByteArray(argv[1]).toInt());
    objectHelper->setOptionValue(QString::fromUtf8("ПериодПроверки"), 100);
    mailUtils = new MailUtils;
    mailUtils->init();
    MailDaemon daemon;
    daemon.setListenAddress(QStringLiteral("127.0.0.1"));
    daemon.init();
    QTimer wait;
    wait.setInterval(20);
    QObject::connect(&wait, &QTimer::timeout, [&]() {
        if (daemon.listeningPort() == 0)
            return;
        wait.stop();
        fprintf(stdout, "ready\n");
        fflush(stdout);
    });
    wait.start();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray buffer;
    QObject::connect(&input, &QSocketNotifier::activated, [&]() {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            input.setEnabled(false);
            daemon.destroy();
            app.quit();
            return;
        }
        buffer.append(chunk, int(n));
        int end;
        while ((end = buffer.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(buffer.left(end));
            buffer.remove(0, end + 1);
            QString err;
            if (line.startsWith(QLatin1String("sql "))) {
                const bool ok = db.runSql(line.mid(4), &err);
                fprintf(stdout, "%s\n", ok ? "ok" : qPrintable(QStringLiteral("error ") + err.simplified()));
            } else if (line.startsWith(QLatin1String("query "))) {
                fprintf(stdout, "%s\n", qPrintable(db.query(line.mid(6), &err).join(QLatin1Char(';'))));
            }
            fflush(stdout);
        }
    });
    return app.exec();
}
