// The CGI-style request controller behind a web server: its host program
// in the cgi-bin of python's http.server on 127.0.0.1, asked with curl; and
// the host program alone, given a body that does not come.

#include "freeport.h"
#include "dbapplicationclientbasecontroller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

class TestCgiHost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void responseOfTheController();
    void behindAWebServer_data();
    void behindAWebServer();
    void stalledBodyIsAnsweredWithAnError_data();
    void stalledBodyIsAnsweredWithAnError();

private:
    QTemporaryDir root;
    QProcess webServer;
    quint16 port = 0;
};

void TestCgiHost::initTestCase()
{
    const QString host = QStringLiteral(ZV_APPCLIENT_HOST);
    QVERIFY2(QFile::exists(host), qPrintable(host));
    if (QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty())
        QSKIP("curl is not installed (scripts/setup.sh)");
    QVERIFY(root.isValid());
    // Run as root, the web server runs its CGI programs as "nobody", who
    // must reach them (with the group it had) and cannot reach a build
    // under a private home directory (/root is 0700): the host program and
    // the project's libraries it loads are copied beside the web root, and
    // the CGI program is a script that starts the copy on them.
    QVERIFY(QFile::setPermissions(root.path(), QFile::permissions(root.path()) | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("cgi-bin")));
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("program/lib")));
    const QFileDevice::Permissions shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                            | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    for (const QString &dir : {QStringLiteral("cgi-bin"), QStringLiteral("program"), QStringLiteral("program/lib")})
        QVERIFY(QFile::setPermissions(root.filePath(dir), shared));
    const QString program = root.filePath(QStringLiteral("program/h"));
    QVERIFY(QFile::copy(host, program));
    QVERIFY(QFile::setPermissions(program, shared));
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {host});
    QVERIFY(ldd.waitForFinished(20000));
    int copied = 0;
    for (const QString &line : QString::fromLocal8Bit(ldd.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // "libzvsystem.so => /path/build/lib/libzvsystem.so (0x...)": the
        // project's own libraries, not the system's.
        const QString path = line.section(QStringLiteral("=> "), 1).section(QLatin1Char(' '), 0, 0);
        if (!QFileInfo(path).fileName().startsWith(QLatin1String("libzv")))
            continue;
        const QString target = root.filePath(QStringLiteral("program/lib/") + QFileInfo(path).fileName());
        QVERIFY2(QFile::copy(path, target), qPrintable(path));
        QVERIFY(QFile::setPermissions(target, shared));
        ++copied;
    }
    QVERIFY2(copied > 0, "ldd named none of the project's libraries");
    QFile script(root.filePath(QStringLiteral("cgi-bin/h")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nLD_LIBRARY_PATH='%1' exec '%2' \"$@\"\n")
                     .arg(root.filePath(QStringLiteral("program/lib")), program)
                     .toUtf8());
    script.close();
    QVERIFY(QFile::setPermissions(script.fileName(), shared));
    port = zvtest::freePort();
    webServer.setWorkingDirectory(root.path());
    webServer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Debian's Python (scripts/setup.sh), whatever else the PATH offers.
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                             : QStringLiteral("python3");
    webServer.start(python, {QStringLiteral("-m"), QStringLiteral("http.server"),
                                                QStringLiteral("--cgi"), QStringLiteral("--bind"),
                                                QStringLiteral("127.0.0.1"), QString::number(port)});
    QVERIFY(webServer.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(
        [this] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            return socket.waitForConnected(200);
        }(),
        10000);
}

void TestCgiHost::cleanupTestCase()
{
    webServer.terminate();
    webServer.waitForFinished(5000);
}

void TestCgiHost::responseOfTheController()
{
    const QString response = DBApplicationClientBaseController::doRequest(QStringLiteral("a=1"));
    QVERIFY(response.startsWith(QStringLiteral(
        "Content-Type: text/html; charset=utf-8\nAccess-Control-Allow-Origin: *\nAccess-Control-Allow-Methods: GET, "
        "POST, PUT, DELETE, OPTIONS\nAccess-Control-Allow-Headers: Origin, X-Requested-With, Content-Type, "
        "Accept\n\n<html>")));
    QVERIFY(response.endsWith(QStringLiteral("Request string: a=1</body></html>")));
    QVERIFY(DBApplicationClientBaseController::doRequest(QString()).contains(QStringLiteral("Request string: empty<")));
}

void TestCgiHost::behindAWebServer_data()
{
    QTest::addColumn<QStringList>("curlArguments");  // before the URL
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("requestText");  // as the page shows it
    QTest::newRow("GET with a query") << QStringList() << "?a=1" << "a=1";
    QTest::newRow("GET without a query") << QStringList() << "" << "empty";
    QTest::newRow("POST of two lines") << QStringList{QStringLiteral("--data-binary"), QStringLiteral("x\ny\n")} << ""
                                       << "xy";
    // Lines end at "\n" and "\r\n"; a lone carriage return is text.
    QTest::newRow("POST with a lone carriage return")
        << QStringList{QStringLiteral("--data-binary"), QStringLiteral("a\rb\r\nc\nd")} << "" << "a\rbcd";
    // A carriage return that ends the body ends its last line.
    QTest::newRow("POST ending in a carriage return")
        << QStringList{QStringLiteral("--data-binary"), QStringLiteral("a\rb\r")} << "" << "a\rb";
    QTest::newRow("markup in the query is shown, not run")
        << QStringList() << "?<script>alert(1)</script>" << "&lt;script&gt;alert(1)&lt;/script&gt;";
    QTest::newRow("markup in the body") << QStringList{QStringLiteral("--data-binary"), QStringLiteral("<b>\"x\"</b>")}
                                        << "" << "&lt;b&gt;&quot;x&quot;&lt;/b&gt;";
}

void TestCgiHost::behindAWebServer()
{
    QFETCH(QStringList, curlArguments);
    QFETCH(QString, query);
    QFETCH(QString, requestText);
    QProcess curl;
    curl.start(QStringLiteral("curl"), QStringList{QStringLiteral("-s"), QStringLiteral("-i"), QStringLiteral("-g"),
                                                   QStringLiteral("--path-as-is")}
                                           + curlArguments
                                           + QStringList{QStringLiteral("http://127.0.0.1:%1/cgi-bin/h%2").arg(port).arg(query)});
    QVERIFY(curl.waitForFinished(20000));
    QCOMPARE(curl.exitCode(), 0);
    // The web server's own header lines end in "\r\n", the program's in
    // "\n": the first empty line is the program's; the body stays as sent.
    const QString answer = QString::fromUtf8(curl.readAllStandardOutput());
    const int split = answer.indexOf(QStringLiteral("\n\n"));
    QVERIFY2(split > 0, qPrintable(answer));
    const QStringList headers = answer.left(split).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    const QString body = answer.mid(split + 2);
    QVERIFY2(headers.first().contains(QStringLiteral(" 200 ")), qPrintable(headers.first()));
    QVERIFY(headers.contains(QStringLiteral("Content-Type: text/html; charset=utf-8")));
    QVERIFY(headers.contains(QStringLiteral("Access-Control-Allow-Origin: *")));
    QVERIFY(headers.contains(QStringLiteral("Access-Control-Allow-Methods: GET, POST, PUT, DELETE, OPTIONS")));
    QVERIFY(headers.contains(QStringLiteral("Access-Control-Allow-Headers: Origin, X-Requested-With, Content-Type, Accept")));
    QCOMPARE(body, QStringLiteral("<html><body>Can't process request: no handlers founded<br>Request string: %1"
                                  "</body></html>")
                       .arg(requestText));
}

// A body that the input promises and does not send (the pipe left open) is
// waited for until the body's deadline, then answered with an error page;
// a body that has come whole is answered without waiting for the input's
// end.
void TestCgiHost::stalledBodyIsAnsweredWithAnError_data()
{
    QTest::addColumn<QString>("contentLength");  // empty: not set
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("expected");  // a part of the answer
    QTest::newRow("3 of 100 bytes") << "100" << QByteArray("abc") << "Status: 408 Request Timeout\n";
    QTest::newRow("no length, the input left open") << "" << QByteArray("abc") << "Status: 408 Request Timeout\n";
    QTest::newRow("nothing of 10 bytes") << "10" << QByteArray() << "Status: 408 Request Timeout\n";
    QTest::newRow("the whole body") << "3" << QByteArray("abc") << "Request string: abc</body>";
}

void TestCgiHost::stalledBodyIsAnsweredWithAnError()
{
    QFETCH(QString, contentLength);
    QFETCH(QByteArray, sent);
    QFETCH(QString, expected);
    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("REQUEST_METHOD"), QStringLiteral("POST"));
    environment.remove(QStringLiteral("CONTENT_LENGTH"));
    if (!contentLength.isEmpty())
        environment.insert(QStringLiteral("CONTENT_LENGTH"), contentLength);
    // The body's deadline, set by the web server's administrator.
    environment.insert(QStringLiteral("ZV_CGI_BODY_TIMEOUT_MS"), QStringLiteral("300"));
    host.setProcessEnvironment(environment);
    host.start(QStringLiteral(ZV_APPCLIENT_HOST), QStringList());
    QVERIFY(host.waitForStarted());
    if (!sent.isEmpty())
        QCOMPARE(host.write(sent), qint64(sent.size()));
    QVERIFY(host.waitForBytesWritten(5000) || sent.isEmpty());
    // The input stays open: only the program's own deadline ends the wait.
    const bool finished = host.waitForFinished(20000);
    if (!finished) {
        host.kill();
        host.waitForFinished(5000);
    }
    QVERIFY2(finished, "the program still waits for the body");
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    const QString answer = QString::fromUtf8(host.readAllStandardOutput());
    QVERIFY2(answer.contains(expected), qPrintable(answer));
    QVERIFY2(answer.contains(QStringLiteral("Content-Type: text/html; charset=utf-8\n")), qPrintable(answer));
}

QTEST_GUILESS_MAIN(TestCgiHost)
#include "tst_cgihost.moc"
