// A bare server engine in a process of its own, hosted the way the daemon
// hosts host theirs (SIGTERM and SIGINT end the loop, then the engine shuts
// down), for the tests and the bench that play hostile peers against it.
//
//   zvnet-testhost --port P [--nofile N] [--log LEVEL] [--registration-ms MS]
//
// It answers "Ping" with "Pong" (index kept), "Big" with "BigAnswer" holding
// 1 MiB of raw bytes, and takes every other command without an answer.
// Prints "listening P" once the server listens.

#include "hostprogram.h"
#include "log.h"
#include "netengine.h"
#include "systemutils.h"

#include <QCoreApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <sys/resource.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zvnet-testhost"));
    QCommandLineParser parser;
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port."), QStringLiteral("port"));
    const QCommandLineOption nofileOption(QStringLiteral("nofile"), QStringLiteral("Descriptor limit."),
                                          QStringLiteral("n"));
    const QCommandLineOption logOption(QStringLiteral("log"), QStringLiteral("Log level."), QStringLiteral("level"));
    const QCommandLineOption registrationOption(QStringLiteral("registration-ms"),
                                                QStringLiteral("Registration time-out."), QStringLiteral("ms"));
    parser.addOptions({portOption, nofileOption, logOption, registrationOption});
    parser.process(app);

    if (parser.isSet(nofileOption)) {
        // The limit a service gets by default, set before any socket.
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = rlim_t(parser.value(nofileOption).toULongLong());
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return 3;
    }
    if (parser.isSet(logOption))
        logLevel = parser.value(logOption).toInt();

    SystemUtils utils;
    zvhost::returnLargeBlocks();
    if (!zvhost::quitOnTermination(app))
        return 2;
    NetEngine engine(1);
    QVariantMap options;
    options.insert(QString::fromUtf8("ИмяСервера"), QStringLiteral("Host"));
    options.insert(QString::fromUtf8("ПортСервера"), parser.value(portOption).toInt());
    options.insert(QString::fromUtf8("АдресПрослушивания"), QStringLiteral("127.0.0.1"));
    if (parser.isSet(registrationOption))
        options.insert(QString::fromUtf8("ТаймаутРегистрации"), parser.value(registrationOption).toInt());
    const QByteArray big(1024 * 1024, 'b');
    QObject::connect(&engine, &NetEngine::processCommand, &engine, [&engine, &big](const Command &cmd) {
        const QString peer = cmd.Origin().isEmpty() ? cmd.Sender() : cmd.Origin();
        if (cmd.Cmd() == QLatin1String("Ping")) {
            engine.sendCommand(Command(QStringLiteral("Host"), peer, cmd.Index(), QStringLiteral("MSG"),
                                       QStringLiteral("Pong")));
        } else if (cmd.Cmd() == QLatin1String("Big")) {
            Command answer(QStringLiteral("Host"), peer, cmd.Index(), QStringLiteral("MSG"),
                           QStringLiteral("BigAnswer"));
            answer.AddRawArgument(QStringLiteral("Data"), big);
            engine.sendCommand(answer);
        }
    });
    QObject::connect(&engine, &NetEngine::started, &app, [&parser, &portOption]() {
        std::printf("listening %s\n", qPrintable(parser.value(portOption)));
        std::fflush(stdout);
    });
    engine.init(options);
    const int code = app.exec();
    engine.shutdown(10000);
    return code;
}
