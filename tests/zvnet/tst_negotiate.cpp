#include "httprequest.h"
#include "kerberosrealm.h"
#include "httpstub.h"
#include "log.h"
#include "nettestutil.h"
#include "systemutils.h"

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
    zvtest::KerberosRealm realm;
    HttpStub stub;
    QtMessageHandler previous = nullptr;
};

void NegotiateTest::initTestCase()
{
    if (!zvtest::KerberosRealm::available())
        QSKIP("the Kerberos KDC programs are not installed");
    QString error;
    QVERIFY2(realm.start({QStringLiteral("HTTP/app.zv.test")}, &error), qPrintable(error));
    QVERIFY(stub.isListening());
}

void NegotiateTest::cleanupTestCase()
{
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
