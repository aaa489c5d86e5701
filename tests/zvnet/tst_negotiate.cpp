#include "httprequest.h"
#include "httpstub.h"
#include "log.h"
#include "nettestutil.h"
#include "systemutils.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using zvnettest::HttpStub;
using zvnettest::HttpStubRequest;
using zvnettest::HttpStubResponse;

namespace {

QStringList capturedLog;
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedLog.append(message);
}

int logLines(const QString &text)
{
    int n = 0;
    for (const QString &line : capturedLog)
        n += line.contains(text);
    return n;
}

QString tool(const QString &name)
{
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                                 QStringLiteral("/sbin"), QStringLiteral("/bin")});
}

bool run(const QString &program, const QStringList &args, const QByteArray &input = QByteArray())
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return false;
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

// The Negotiate step end to end: a Kerberos realm with its KDC on 127.0.0.1
// in a temporary directory, a ticket from kinit, and the loopback HTTP stub
// that challenges with "Negotiate". Skipped when the KDC programs are not
// installed.
class NegotiateTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void tokenGoesWithTheRequestProper();
    void unknownServiceIsReported();

private:
    QVariantMap challengedRequest(const QString &service);

    SystemUtils utils;
    QTemporaryDir dir;
    QProcess kdc;
    HttpStub stub;
    QtMessageHandler previous = nullptr;
};

void NegotiateTest::initTestCase()
{
    const QString kdb = tool(QStringLiteral("kdb5_util"));
    const QString kadmin = tool(QStringLiteral("kadmin.local"));
    const QString kdcProgram = tool(QStringLiteral("krb5kdc"));
    const QString kinit = tool(QStringLiteral("kinit"));
    if (kdb.isEmpty() || kadmin.isEmpty() || kdcProgram.isEmpty() || kinit.isEmpty())
        QSKIP("the Kerberos KDC programs are not installed");
    QVERIFY(dir.isValid());
    const quint16 port = zvnettest::freePort();
    const QString d = dir.path();
    QFile krb(d + QStringLiteral("/krb5.conf"));
    QVERIFY(krb.open(QIODevice::WriteOnly));
    krb.write(QStringLiteral("[libdefaults]\n default_realm = ZV.TEST\n dns_lookup_realm = false\n"
                             " dns_lookup_kdc = false\n rdns = false\n dns_canonicalize_hostname = false\n"
                             " udp_preference_limit = 1\n[realms]\n ZV.TEST = {\n  kdc = 127.0.0.1:%1\n }\n")
                  .arg(port)
                  .toUtf8());
    krb.close();
    QFile kdcConf(d + QStringLiteral("/kdc.conf"));
    QVERIFY(kdcConf.open(QIODevice::WriteOnly));
    kdcConf.write(QStringLiteral("[kdcdefaults]\n kdc_listen = 127.0.0.1:%1\n kdc_tcp_listen = 127.0.0.1:%1\n"
                                 "[realms]\n ZV.TEST = {\n  database_name = %2/principal\n"
                                 "  key_stash_file = %2/stash\n  acl_file = %2/kadm5.acl\n }\n")
                      .arg(port)
                      .arg(d)
                      .toUtf8());
    kdcConf.close();
    qputenv("KRB5_CONFIG", QFile::encodeName(d + QStringLiteral("/krb5.conf")));
    qputenv("KRB5_KDC_PROFILE", QFile::encodeName(d + QStringLiteral("/kdc.conf")));
    qputenv("KRB5CCNAME", QFile::encodeName(QStringLiteral("FILE:") + d + QStringLiteral("/cc")));

    QVERIFY(run(kdb, {QStringLiteral("create"), QStringLiteral("-s"), QStringLiteral("-r"), QStringLiteral("ZV.TEST"),
                      QStringLiteral("-P"), QStringLiteral("master-of-test-realm")}));
    QVERIFY(run(kadmin, {QStringLiteral("-q"), QStringLiteral("addprinc -pw user-of-test-realm user")}));
    QVERIFY(run(kadmin, {QStringLiteral("-q"), QStringLiteral("addprinc -randkey HTTP/app.zv.test")}));
    kdc.start(kdcProgram, {QStringLiteral("-n")});
    QVERIFY(kdc.waitForStarted(10000));
    QVERIFY(QTest::qWaitFor(
        [port] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            return probe.waitForConnected(200);
        },
        10000));
    QVERIFY(run(kinit, {QStringLiteral("user")}, "user-of-test-realm\n"));
    QVERIFY(stub.isListening());
}

void NegotiateTest::cleanupTestCase()
{
    if (kdc.state() != QProcess::NotRunning) {
        kdc.kill();
        kdc.waitForFinished(10000);
    }
}

void NegotiateTest::init()
{
    stub.requests.clear();
    capturedLog.clear();
    logLevel = Log::MaximumWithDebug;
}

QVariantMap NegotiateTest::challengedRequest(const QString &service)
{
    stub.handler = [](const HttpStubRequest &r) {
        HttpStubResponse c;
        if (r.body.isEmpty()) {
            c.status = 401;
            c.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Negotiate")));
            return c;
        }
        c.body = "{\"authorization\":\"" + r.headers.value("authorization") + "\"}";
        return c;
    };
    HttpRequest request(stub.url(QStringLiteral("/app")));
    request.setUseKerberos(true, service);
    request.setContentData("proper");
    previous = qInstallMessageHandler(captureMessage);
    const QVariantMap answer = request.execute();
    qInstallMessageHandler(previous);
    return answer;
}

void NegotiateTest::tokenGoesWithTheRequestProper()
{
    const QVariantMap answer = challengedRequest(QStringLiteral("HTTP/app.zv.test"));
    const QString authorization = answer.value(QStringLiteral("authorization")).toString();
    QVERIFY2(authorization.startsWith(QStringLiteral("Negotiate ")), qPrintable(authorization));
    QVERIFY(QByteArray::fromBase64(authorization.mid(10).toLatin1()).size() > 100);
    QCOMPARE(stub.requests.size(), 2);
    QCOMPARE(stub.requests.at(1).body, QByteArray("proper"));
    QCOMPARE(logLines(QStringLiteral("NetworkAccessManager::Acquire")), 1);
    // Mutual authentication leaves the exchange open: only the line with
    // the full stop, and the token still goes out.
    QCOMPARE(logLines(QStringLiteral("initialize security context.")), 1);
    QCOMPARE(logLines(QStringLiteral("SEC_E_")), 0);
    // The token never reaches the log (the stub's answer, which echoes it,
    // is logged as a response body).
    for (const QString &line : capturedLog)
        if (!line.contains(QStringLiteral("HttpRequest::Response")))
            QVERIFY(!line.contains(authorization.mid(10, 40)));
}

void NegotiateTest::unknownServiceIsReported()
{
    const QVariantMap answer = challengedRequest(QStringLiteral("HTTP/nobody.zv.test"));
    QCOMPARE(answer.value(QStringLiteral("authorization")).toString(), QString());
    QCOMPARE(stub.requests.size(), 2);
    QCOMPARE(logLines(QStringLiteral("SEC_E_TARGET_UNKNOWN")), 1);
    QCOMPARE(logLines(QStringLiteral("initialize security context.")), 1);
}

QTEST_GUILESS_MAIN(NegotiateTest)
#include "tst_negotiate.moc"
