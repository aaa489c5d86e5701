#include "httprequest.h"
#include "kerberosrealm.h"
#include "httpstub.h"
#include "log.h"
#include "nettestutil.h"
#include "systemutils.h"

#include <QtTest>

#include <gssapi/gssapi.h>
#include <gssapi/gssapi_krb5.h>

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

// The server's side of the step: the token of an Authorization header
// "Negotiate <Base64>" accepted with the service keys of the realm's key
// table; the client principal it names, or "<refused>" and an empty text
// without a token.
QString acceptedClient(const QByteArray &authorization)
{
    if (!authorization.startsWith("Negotiate "))
        return QString();
    QByteArray token = QByteArray::fromBase64(authorization.mid(10));
    OM_uint32 minor = 0;
    gss_ctx_id_t context = GSS_C_NO_CONTEXT;
    gss_buffer_desc input{size_t(token.size()), token.data()};
    gss_buffer_desc output = GSS_C_EMPTY_BUFFER;
    gss_name_t client = GSS_C_NO_NAME;
    const OM_uint32 major = gss_accept_sec_context(&minor, &context, GSS_C_NO_CREDENTIAL, &input,
                                                   GSS_C_NO_CHANNEL_BINDINGS, &client, nullptr, &output,
                                                   nullptr, nullptr, nullptr);
    QString name = QStringLiteral("<refused>");
    if (major == GSS_S_COMPLETE) {
        gss_buffer_desc text = GSS_C_EMPTY_BUFFER;
        if (!GSS_ERROR(gss_display_name(&minor, client, &text, nullptr)))
            name = QString::fromUtf8(static_cast<const char *>(text.value), int(text.length));
        gss_release_buffer(&minor, &text);
    }
    gss_release_buffer(&minor, &output);
    gss_release_name(&minor, &client);
    gss_delete_sec_context(&minor, &context, GSS_C_NO_BUFFER);
    return name;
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
    QCOMPARE(krb5_gss_register_acceptor_identity(QFile::encodeName(realm.keytabPath()).constData()),
             OM_uint32(GSS_S_COMPLETE));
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
        c.body = "{\"authorization\":\"" + r.headers.value("authorization") + "\",\"client\":\""
                 + acceptedClient(r.headers.value("authorization")).toUtf8() + "\"}";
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
    // The server takes the token with the service's own key and learns the
    // user of the ticket.
    QCOMPARE(answer.value(QStringLiteral("client")).toString(), QStringLiteral("user@ZV.TEST"));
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
    QCOMPARE(answer.value(QStringLiteral("client")).toString(), QString());
    QCOMPARE(stub.requests.size(), 2);
    QCOMPARE(logLines(QStringLiteral("SEC_E_TARGET_UNKNOWN")), 1);
    QCOMPARE(logLines(QStringLiteral("initialize security context.")), 1);
}

QTEST_GUILESS_MAIN(NegotiateTest)
#include "tst_negotiate.moc"
