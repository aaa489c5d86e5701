// The desktop program's start and login, against bare Qt programs doing the
// same work in the same run. The real program (zvapp beside this bench, or
// ZV_BENCH_APP) is started on a demo database made on the test server with
// scripts/create-demo-db.sh, on an X screen of its own (Xvfb through
// scripts/xvfb-private.sh when there is no DISPLAY), with its phase lines on
// (ZV_STARTUP_PHASES) and its login pressed by the program itself
// (ZV_STARTUP_LOGIN, ZV_STARTUP_PASSWORD); it ends itself once its main
// window is up (ZV_STARTUP_QUIT). Measured, the median of the rounds:
//   - start -> login window ready (shown, the users' logins in its list),
//     against bench_startup_bare showing the same window filled the same way;
//   - login pressed -> main window shown and the event loop turned, against
//     the bare login (the user's row read and his password checked, the
//     project settings and the menu read, a plain main window shown);
//   - the resident set after the login, against the bare program's;
//   - the program's phases (milliseconds from the start, and from the press)
//     and its GUI thread's processor time from the press to the event loop;
//   - a list ("Склады") opened from the menu and closed again 3 and 30 times
//     (ZV_BENCH_LISTS sets the larger count): the resident set and the heap in
//     use after each close, the growth per list and per decade of lists.
// One more start with LD_DEBUG=statistics prints the dynamic loader's share.
// What the server receives is counted from its own statement log (the bench
// sets log_statement to "all" on its demo database and reads the server's log
// file, ZV_TEST_DB_SOCKET_DIR/server.log as scripts/pg-throwaway.sh writes it,
// or ZV_BENCH_SERVER_LOG): the statements logged between the press and the
// event loop, printed next to the program's own count; ZV_BENCH_STATEMENTS=1
// lists those of the first round in their order (the server process first).
// Exits 1 when a start or a login fails. ZV_BENCH_ROUNDS (default 3).
#include "benchtiming.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimeZone>
#include <QDateTime>
#include <QVector>

#include <ctime>
#include <unistd.h>

namespace {

qint64 monotonicUs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

struct Phase
{
    QString name;
    qint64 us = 0;  // from the process start
    long residentKb = 0;
    int objects = 0;
    qint64 statements = -1;  // sent to the database so far (the program's phases)
    qint64 cpuUs = -1;  // the GUI thread's processor time so far (the program's phases)
};

struct ListLine
{
    int round = 0;
    long residentKb = 0;
    long heapKb = 0;
    long trimmedKb = 0;
    int windows = 0;  // top-level widgets alive
};

struct Run
{
    bool finished = false;
    int exitCode = -1;
    QVector<Phase> phases;
    QVector<ListLine> lists;
    QString errors;  // the last lines of its output when it failed
    QString loader;  // LD_DEBUG=statistics lines
    qint64 startUs = 0;  // the monotonic clock when it was started

    const Phase *find(const QString &name) const
    {
        for (const Phase &p : phases) {
            if (p.name == name)
                return &p;
        }
        return nullptr;
    }
    // Milliseconds between two phases (from the start when from is empty);
    // -1 when one is missing.
    double between(const QString &from, const QString &to) const
    {
        const Phase *end = find(to);
        if (!end)
            return -1;
        if (from.isEmpty())
            return end->us / 1000.0;
        const Phase *begin = find(from);
        return begin ? (end->us - begin->us) / 1000.0 : -1;
    }
};

Run runProgram(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
               int timeoutMs)
{
    Run run;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardOutputFile(QProcess::nullDevice());
    const qint64 start = monotonicUs();
    run.startUs = start;
    process.start(program, arguments);
    if (!process.waitForStarted(30000)) {
        run.errors = QStringLiteral("did not start: ") + process.errorString();
        return run;
    }
    run.finished = process.waitForFinished(timeoutMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    const QStringList lines = QString::fromUtf8(process.readAllStandardError()).split(QLatin1Char('\n'));
    static const QRegularExpression phaseLine(
        QStringLiteral("^zv-phase (.+?) (\\d+) (-?\\d+) (\\d+)(?: (\\d+) (\\d+))?$"));
    static const QRegularExpression listLine(QStringLiteral("^zv-list (\\d+) (-?\\d+) (-?\\d+) (-?\\d+) (\\d+)$"));
    QStringList other;
    for (const QString &line : lines) {
        const QRegularExpressionMatch p = phaseLine.match(line);
        if (p.hasMatch()) {
            run.phases.append(Phase{p.captured(1), p.captured(2).toLongLong() - start, p.captured(3).toLong(),
                                    p.captured(4).toInt(),
                                    p.captured(5).isEmpty() ? -1 : p.captured(5).toLongLong(),
                                    p.captured(6).isEmpty() ? -1 : p.captured(6).toLongLong()});
            continue;
        }
        const QRegularExpressionMatch l = listLine.match(line);
        if (l.hasMatch()) {
            run.lists.append(ListLine{l.captured(1).toInt(), l.captured(2).toLong(), l.captured(3).toLong(),
                                      l.captured(4).toLong(), l.captured(5).toInt()});
            continue;
        }
        if (line.contains(QLatin1String("runtime linker statistics")) || line.contains(QLatin1String("in dynamic loader"))
            || line.contains(QLatin1String("relocations")) || line.contains(QLatin1String("load objects")))
            run.loader += line.trimmed() + QLatin1Char('\n');
        if (line.startsWith(QLatin1String("zv-list-error")))
            run.errors += line + QLatin1Char('\n');
        other << line;
    }
    if (!run.finished || run.exitCode != 0)
        run.errors += other.mid(qMax(0, other.size() - 25)).join(QLatin1Char('\n'));
    return run;
}

QString ms(double value)
{
    return value < 0 ? QStringLiteral("?") : QString::number(value, 'f', value < 10 ? 1 : 0);
}

QString mb(long kb)
{
    return QString::number(kb / 1024.0, 'f', 1);
}

QString joined(const QVector<double> &values)
{
    QStringList parts;
    for (double v : values)
        parts << ms(v);
    return parts.join(QStringLiteral(", "));
}

bool runScript(const QString &script, const QStringList &arguments, const QProcessEnvironment &environment,
               QString *error)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("bash"), QStringList{script} + arguments);
    if (!process.waitForFinished(300000) || process.exitCode() != 0) {
        *error = QString::fromUtf8(process.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}

// The difference between the wall clock and the monotonic one, in
// microseconds: the server stamps its log lines by the wall clock, the
// phases are on the monotonic one.
qint64 wallMinusMonotonicUs()
{
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    const qint64 wallUs = static_cast<qint64>(wall.tv_sec) * 1000000 + wall.tv_nsec / 1000;
    return wallUs - monotonicUs();
}

// The statements the server logged (log_statement = all): their time by
// the wall clock in milliseconds since the epoch, their process and text.
struct LoggedStatement
{
    qint64 wallMs = 0;
    QString pid;
    QString text;
};

// The lines written between the offsets from and to (to -1: the end).
QVector<LoggedStatement> readStatementLog(const QString &path, qint64 from, qint64 to, const QTimeZone &zone)
{
    QVector<LoggedStatement> statements;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return statements;
    file.seek(from);
    const QByteArray written = to < 0 ? file.readAll() : file.read(qMax<qint64>(0, to - from));
    // The default prefix: "%m [%p] ", then "LOG:  statement: " (a simple
    // query) or "LOG:  execute <name>: " (a prepared one run).
    static const QRegularExpression line(QStringLiteral(
        "^(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}) \\S+ \\[(\\d+)\\] LOG:  (?:statement|execute [^:]*): (.*)$"));
    for (const QString &text : QString::fromUtf8(written).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch()) {
            // A statement of several lines goes on without the prefix.
            if (!statements.isEmpty() && !text.isEmpty() && !text.at(0).isDigit())
                statements.last().text += QLatin1Char(' ') + text.simplified();
            continue;
        }
        QDateTime time = QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        time.setTimeZone(zone);
        statements.append(LoggedStatement{time.toMSecsSinceEpoch(), match.captured(2), match.captured(3)});
    }
    return statements;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out.setCodec("UTF-8");
    const QString sourceDir = qEnvironmentVariableIsSet("ZV_SOURCE_DIR") ? qEnvironmentVariable("ZV_SOURCE_DIR")
                                                                         : QStringLiteral(ZV_BENCH_SOURCE_DIR);
    // An X screen of its own when there is none (the program draws there
    // as on a desktop: GLX, fonts, the window system's round trips).
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
        && !qEnvironmentVariableIsSet("ZV_BENCH_ON_X")) {
        qputenv("ZV_BENCH_ON_X", "1");
        const QByteArray script = (sourceDir + QStringLiteral("/scripts/xvfb-private.sh")).toLocal8Bit();
        QVector<char *> arguments{const_cast<char *>("sh"), const_cast<char *>(script.constData()),
                                  const_cast<char *>("-s"), const_cast<char *>("-screen 0 1280x1024x24")};
        for (int i = 0; i < argc; ++i)
            arguments.append(argv[i]);
        arguments.append(nullptr);
        execvp("sh", arguments.data());
        out << "bench_startup: no X screen (" << script << ")\n";
        return 1;
    }

    const QString socketDir = qEnvironmentVariable("ZV_TEST_DB_SOCKET_DIR");
    const QString port = qEnvironmentVariable("ZV_TEST_DB_PORT");
    const QString dbUser = qEnvironmentVariable("ZV_TEST_DB_USER", QStringLiteral("postgres"));
    if (socketDir.isEmpty() || port.isEmpty()) {
        out << "bench_startup: no test server's socket (ZV_TEST_DB_SOCKET_DIR, ZV_TEST_DB_PORT from "
               "scripts/pg-throwaway.sh); nothing measured\n";
        return 0;
    }
    const QString binDir = QCoreApplication::applicationDirPath();
    const QString program = qEnvironmentVariable("ZV_BENCH_APP", binDir + QStringLiteral("/zvapp"));
    const QString bare = binDir + QStringLiteral("/bench_startup_bare");
    for (const QString &file : {program, bare}) {
        if (!QFileInfo(file).isExecutable()) {
            out << "bench_startup: " << file << " was not built\n";
            return 1;
        }
    }

    // The demo database, with a password of this run for its users.
    const QString database = QStringLiteral("zvbench_startup_%1").arg(QCoreApplication::applicationPid());
    const QString password = QStringLiteral("bench-%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
    QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment server = base;
    server.insert(QStringLiteral("PGHOST"), socketDir);
    server.insert(QStringLiteral("PGPORT"), port);
    server.insert(QStringLiteral("PGUSER"), dbUser);
    server.insert(QStringLiteral("ZV_DEMO_USERS_PASSWORD"), password);
    QString error;
    if (!runScript(sourceDir + QStringLiteral("/scripts/create-demo-db.sh"), QStringList{QStringLiteral("-d"), database},
                   server, &error)) {
        out << "bench_startup: the demo database was not made: " << error << '\n';
        return 1;
    }
    const auto dropDatabase = [&] {
        QProcess psql;
        psql.setProcessEnvironment(server);
        psql.start(QStringLiteral("psql"), QStringList{QStringLiteral("-d"), QStringLiteral("postgres"), QStringLiteral("-qc"),
                                                       QStringLiteral("DROP DATABASE IF EXISTS %1").arg(database)});
        psql.waitForFinished(60000);
    };

    // The server's own count: every statement on the demo database logged.
    const QString serverLog = qEnvironmentVariable("ZV_BENCH_SERVER_LOG", socketDir + QStringLiteral("/server.log"));
    QString logZone;
    {
        QProcess psql;
        psql.setProcessEnvironment(server);
        psql.start(QStringLiteral("psql"),
                   QStringList{QStringLiteral("-d"), database, QStringLiteral("-Atc"),
                               QStringLiteral("ALTER DATABASE %1 SET log_statement = 'all'").arg(database),
                               QStringLiteral("-c"), QStringLiteral("SHOW log_timezone")});
        psql.waitForFinished(60000);
        logZone = QString::fromUtf8(psql.readAllStandardOutput()).split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("\\S"))).value(1).trimmed();
    }
    const QTimeZone zone(logZone.toUtf8());
    const bool serverCount = QFileInfo(serverLog).isReadable() && zone.isValid();
    if (!serverCount)
        out << "bench_startup: the server's log " << serverLog << " (zone \"" << logZone
            << "\") cannot be read: the server's count is left out\n";
    const bool listStatements = qEnvironmentVariableIntValue("ZV_BENCH_STATEMENTS") > 0;
    const qint64 clockOffsetUs = wallMinusMonotonicUs();

    // The program's project list: the one project on that database, logged
    // into as an application user (as scripts/run.sh sets it up).
    QTemporaryDir home;
    const QString projects = home.path() + QStringLiteral("/xdg/Vorn/HALCYON_TQ9");
    QDir().mkpath(projects);
    QDir().mkpath(home.path() + QStringLiteral("/home"));
    {
        QFile file(projects + QStringLiteral("/zvprojects.user.xml"));
        file.open(QIODevice::WriteOnly);
        QTextStream xml(&file);
        xml.setCodec("UTF-8");
        xml << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
               "<Projects version=\"0.1\" lastprojectname=\"Bench\">\n <Project>\n"
               "  <projectName>Bench</projectName>\n  <packageName>DEMO</packageName>\n"
               "  <productName>zvapp</productName>\n  <hostName>"
            << socketDir << "</hostName>\n  <port>" << port
            << "</port>\n  <driver>QPSQL</driver>\n  <databaseName>" << database << "</databaseName>\n  <userName>"
            << dbUser
            << "</userName>\n  <password></password>\n  <modeAuthorization>app</modeAuthorization>\n"
               "  <lastUserName>admin</lastUserName>\n </Project>\n</Projects>\n";
    }
    QProcessEnvironment environment = base;
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/xdg"));
    environment.insert(QStringLiteral("HOME"), home.path() + QStringLiteral("/home"));
    environment.insert(QStringLiteral("ZV_STARTUP_PHASES"), QStringLiteral("1"));
    environment.insert(QStringLiteral("ZV_STARTUP_LOGIN"), QStringLiteral("admin"));
    environment.insert(QStringLiteral("ZV_STARTUP_PASSWORD"), password);
    environment.insert(QStringLiteral("ZV_STARTUP_QUIT"), QStringLiteral("1"));
    // The press as a user's: after the login window's own work while it
    // waits (the program presses once that is done) and a settling time
    // for the other threads, so that no work of the window's wait is
    // counted against the login. The bare program presses at once (it has
    // no such work).
    const QString pressDelay = qEnvironmentVariable("ZV_BENCH_PRESS_DELAY_MS", QStringLiteral("300"));
    environment.insert(QStringLiteral("ZV_STARTUP_PRESS_DELAY_MS"), pressDelay);
    const QStringList bareArguments{socketDir, port, database, dbUser};

    const int rounds = benchtiming::defaultRounds();
    out << "bench_startup: load " << benchtiming::loadAverage() << ", " << rounds << " rounds, platform "
        << (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ? QStringLiteral("xcb") : qEnvironmentVariable("QT_QPA_PLATFORM"))
        << ", " << program << '\n';
    out.flush();

    bool failed = false;
    const auto check = [&](const Run &run, const char *what) {
        if (run.finished && run.exitCode == 0 && run.find(QStringLiteral("event loop")))
            return true;
        out << "  " << what << " FAILED (exit " << run.exitCode << (run.finished ? "" : ", killed") << "):\n"
            << run.errors << '\n';
        failed = true;
        return false;
    };

    // The first start makes the caches' stored start-up forms and the
    // user's files: a user's second start is the one measured.
    check(runProgram(program, {}, environment, 120000), "the first start");
    check(runProgram(bare, bareArguments, environment, 60000), "the first bare start");

    QVector<double> appWindow, bareWindow, appLogin, bareLogin, windowRatios, loginRatios;
    QVector<double> appResident, bareResident;
    QVector<double> statementsAfterPress, statementsBeforePress;
    QVector<double> appLoginCpu;  // the GUI thread's processor time from the press to the event loop
    QVector<double> serverAfterPress, serverBeforePress, serverBareAfterPress;
    QStringList serverStatementTexts;  // after the press, in the first round
    QMap<QString, QVector<double>> phaseTimes;  // from the phase before
    QStringList phaseOrder;
    QMap<QString, QVector<double>> barePhaseTimes;
    QStringList barePhaseOrder;
    int objectsAtWindow = 0;
    int objectsAfterLogin = 0;
    int bareObjectsAtWindow = 0;
    for (int round = 0; round < rounds && !failed; ++round) {
        const qint64 logFrom = serverCount ? QFileInfo(serverLog).size() : 0;
        const Run real = runProgram(program, {}, environment, 120000);
        const qint64 logBetween = serverCount ? QFileInfo(serverLog).size() : 0;
        const Run plain = runProgram(bare, bareArguments, environment, 60000);
        if (!check(real, "the program") || !check(plain, "the bare program"))
            break;
        if (serverCount) {
            // The statements logged from the press to the event loop (by
            // the millisecond the server stamps), and before the press.
            const auto count = [&](const Run &run, qint64 from, qint64 to, bool note) {
                const Phase *pressed = run.find(QStringLiteral("login pressed"));
                const Phase *loop = run.find(QStringLiteral("event loop"));
                int before = 0;
                int after = 0;
                if (!pressed || !loop)
                    return qMakePair(-1, -1);
                const qint64 pressMs = (run.startUs + pressed->us + clockOffsetUs) / 1000;
                const qint64 loopMs = (run.startUs + loop->us + clockOffsetUs) / 1000;
                for (const LoggedStatement &statement : readStatementLog(serverLog, from, to, zone)) {
                    if (statement.wallMs < pressMs) {
                        ++before;
                    } else if (statement.wallMs <= loopMs) {
                        ++after;
                        if (note && serverAfterPress.isEmpty())
                            serverStatementTexts << statement.pid + QLatin1Char(' ') + statement.text.left(200);
                    }
                }
                return qMakePair(before, after);
            };
            const QPair<int, int> program = count(real, logFrom, logBetween, true);
            const QPair<int, int> plainCount = count(plain, logBetween, -1, false);
            serverBeforePress << program.first;
            serverAfterPress << program.second;
            serverBareAfterPress << plainCount.second;
        }
        appWindow << real.between(QString(), QStringLiteral("login window ready"));
        bareWindow << plain.between(QString(), QStringLiteral("login window ready"));
        appLogin << real.between(QStringLiteral("login pressed"), QStringLiteral("event loop"));
        bareLogin << plain.between(QStringLiteral("login pressed"), QStringLiteral("event loop"));
        windowRatios << appWindow.last() / bareWindow.last();
        loginRatios << appLogin.last() / bareLogin.last();
        appResident << real.find(QStringLiteral("event loop"))->residentKb;
        if (const Phase *pressed = real.find(QStringLiteral("login pressed"))) {
            statementsAfterPress << double(real.find(QStringLiteral("event loop"))->statements - pressed->statements);
            statementsBeforePress << double(pressed->statements);
            const Phase *loop = real.find(QStringLiteral("event loop"));
            if (pressed->cpuUs >= 0 && loop->cpuUs >= 0)
                appLoginCpu << (loop->cpuUs - pressed->cpuUs) / 1000.0;
        }
        bareResident << plain.find(QStringLiteral("event loop"))->residentKb;
        objectsAtWindow = real.find(QStringLiteral("login window ready"))->objects;
        objectsAfterLogin = real.find(QStringLiteral("event loop"))->objects;
        bareObjectsAtWindow = plain.find(QStringLiteral("login window ready"))->objects;
        const auto addPhases = [](const Run &run, QMap<QString, QVector<double>> &times, QStringList &order) {
            bool afterPress = false;
            qint64 previous = 0;
            for (const Phase &p : run.phases) {
                if (p.name == QLatin1String("login pressed"))
                    afterPress = true;
                const QString key = (afterPress ? QStringLiteral("+ ") : QString()) + p.name;
                if (!order.contains(key))
                    order << key;
                // Each phase's own time: from the phase before it.
                times[key] << (p.us - previous) / 1000.0;
                previous = p.us;
            }
        };
        addPhases(real, phaseTimes, phaseOrder);
        addPhases(plain, barePhaseTimes, barePhaseOrder);
    }
    if (!appWindow.isEmpty()) {
        const double window = benchtiming::median(appWindow);
        const double plainWindow = benchtiming::median(bareWindow);
        const double login = benchtiming::median(appLogin);
        const double plainLogin = benchtiming::median(bareLogin);
        out << "  start -> login window ready: program " << ms(window) << " ms (" << joined(appWindow) << "), bare "
            << ms(plainWindow) << " ms (" << joined(bareWindow) << "); ratio " << QString::number(window / plainWindow, 'f', 2)
            << " (median of the rounds' ratios " << QString::number(benchtiming::median(windowRatios), 'f', 2) << ")\n";
        out << "  login pressed -> main window shown, event loop turned: program " << ms(login) << " ms ("
            << joined(appLogin) << "), bare " << ms(plainLogin) << " ms (" << joined(bareLogin) << "); ratio "
            << QString::number(login / plainLogin, 'f', 2) << " (median of the rounds' ratios "
            << QString::number(benchtiming::median(loginRatios), 'f', 2) << ")\n";
        if (!appLoginCpu.isEmpty())
            out << "  the program's GUI thread on the processor from the press to the event loop: "
                << ms(benchtiming::median(appLoginCpu)) << " ms (" << joined(appLoginCpu)
                << "); the rest of its login is waits (the statements' answers, the window system)\n";
        const double resident = benchtiming::median(appResident);
        const double plainResident = benchtiming::median(bareResident);
        out << "  statements sent after the press (to the event loop): "
            << QString::number(benchtiming::median(statementsAfterPress), 'f', 0) << " (before it "
            << QString::number(benchtiming::median(statementsBeforePress), 'f', 0) << "); the press came "
            << pressDelay << " ms after the login window's wait work\n";
        if (!serverAfterPress.isEmpty())
            out << "  statements the server received after the press (its statement log): "
                << QString::number(benchtiming::median(serverAfterPress), 'f', 0) << " (" << joined(serverAfterPress)
                << "; before it " << QString::number(benchtiming::median(serverBeforePress), 'f', 0)
                << "); the program's own count " << QString::number(benchtiming::median(statementsAfterPress), 'f', 0)
                << "; the bare login's " << QString::number(benchtiming::median(serverBareAfterPress), 'f', 0) << '\n';
        if (listStatements) {
            for (const QString &text : qAsConst(serverStatementTexts))
                out << "    " << text << '\n';
        }
        out << "  resident after the login: program " << mb(long(resident)) << " MB, bare " << mb(long(plainResident))
            << " MB; ratio " << QString::number(resident / plainResident, 'f', 2) << '\n';
        out << "  shared objects loaded: at the login window " << objectsAtWindow << " (bare " << bareObjectsAtWindow
            << "), after the login " << objectsAfterLogin << '\n';
        out << "  phases of the program, each from the one before (median ms; \"+\" after the press):\n";
        for (const QString &key : qAsConst(phaseOrder)) {
            out << "    " << key << ": " << ms(benchtiming::median(phaseTimes.value(key)));
            if (barePhaseTimes.contains(key))
                out << " (bare " << ms(benchtiming::median(barePhaseTimes.value(key))) << ')';
            out << '\n';
        }
    }

    // The dynamic loader's own statistics of one start (the program's
    // start-up libraries only; those loaded later by dlopen are not in it).
    if (!failed) {
        QProcessEnvironment traced = environment;
        traced.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("statistics"));
        const Run run = runProgram(program, {}, traced, 120000);
        QStringList shown;
        for (const QString &line : run.loader.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QString text = line.section(QLatin1Char(':'), 1).simplified();
            if (text.startsWith(QLatin1String("total startup time")) || text.startsWith(QLatin1String("number of relocations:"))
                || text.startsWith(QLatin1String("number of relative relocations")))
                shown << text;
        }
        out << "  dynamic loader at the start (LD_DEBUG=statistics): " << shown.join(QStringLiteral("; ")) << '\n';
    }

    // A list opened from the menu and closed again: what stays.
    const int lists = qMax(10, qEnvironmentVariableIntValue("ZV_BENCH_LISTS") > 0
                                   ? qEnvironmentVariableIntValue("ZV_BENCH_LISTS")
                                   : 30);
    if (!failed) {
        QProcessEnvironment listing = environment;
        listing.insert(QStringLiteral("ZV_STARTUP_LIST"), QString::fromUtf8("Склады"));
        listing.insert(QStringLiteral("ZV_STARTUP_LIST_ROUNDS"), QString::number(lists));
        const Run run = runProgram(program, {}, listing, 600000);
        if (check(run, "the list run") && run.lists.size() == lists + 1) {
            const ListLine &none = run.lists.at(0);
            const ListLine &first = run.lists.at(1);
            const ListLine &tenth = run.lists.at(lists / 10);
            const ListLine &last = run.lists.at(lists);
            out << "  list " << QString::fromUtf8("\"Склады\"") << " opened and closed " << lists << " times: resident " << mb(none.residentKb)
                << " MB before, " << mb(first.residentKb) << " after 1, " << mb(tenth.residentKb) << " after "
                << lists / 10 << ", " << mb(last.residentKb) << " after " << lists << " (after malloc_trim "
                << mb(none.trimmedKb) << ", " << mb(first.trimmedKb) << ", " << mb(tenth.trimmedKb) << ", "
                << mb(last.trimmedKb) << "); heap in use " << mb(none.heapKb) << ", " << mb(first.heapKb) << ", "
                << mb(tenth.heapKb) << ", " << mb(last.heapKb) << " MB; top-level widgets " << none.windows << ", "
                << first.windows << ", " << tenth.windows << ", " << last.windows << '\n';
            const double perList = double(last.residentKb - first.residentKb) / (lists - 1);
            const double heapPerList = double(last.heapKb - first.heapKb) / (lists - 1);
            const long smallGrowth = tenth.heapKb - first.heapKb;
            const long largeGrowth = last.heapKb - first.heapKb;
            out << "  per list after the first: resident " << QString::number(perList, 'f', 0) << " KB, heap "
                << QString::number(heapPerList, 'f', 0) << " KB; heap added after " << lists / 10 << " lists "
                << smallGrowth << " KB, after " << lists << " " << largeGrowth << " KB (growth per decade "
                << (smallGrowth > 0 ? QString::number(double(largeGrowth) / smallGrowth, 'f', 1) : QStringLiteral("-"))
                << ")\n";
        } else if (!failed) {
            out << "  the list run wrote " << run.lists.size() << " of " << lists + 1 << " lines:\n" << run.errors << '\n';
            failed = true;
        }
    }
    dropDatabase();
    return failed ? 1 : 0;
}
