// The web view against a loopback http server that asks for credentials:
// with Kerberos off a "Negotiate" challenge is left to the page; with a
// service name the view answers it with the token of the Negotiate layer
// (a test realm with its own KDC) or reports the layer's failure; a Basic
// challenge gets the user property's credentials once per load, only over
// https or to this machine, and the password reaches neither the log nor
// the properties handed out.
#include "navigationenv.h"

#include "kerberosrealm.h"
#include "log.h"
#include "platformtestenv.h"
#include "systemutils.h"
#include "webview/basewebview.h"

#include <QAuthenticator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEngineView>
#include <QtTest>

#include <functional>
#include <memory>

using namespace zvnavigationtest;

namespace {

// Answers "/page" with "granted" when grants() accepts the request's
// Authorization header, else 401 with the challenge; records the header of
// every request of the page ("" for none).
class AuthServer : public QTcpServer
{
public:
    QByteArray challenge;
    std::function<bool(const QByteArray &)> grants;
    QList<QByteArray> authorizations;
    QList<QByteArray> methods;

    AuthServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/page").arg(serverPort())); }

private:
    void answer(QTcpSocket *socket)
    {
        QByteArray request = socket->property("request").toByteArray() + socket->readAll();
        socket->setProperty("request", request);
        if (!request.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> lines = request.left(request.indexOf("\r\n\r\n")).split('\n');
        QByteArray authorization;
        for (const QByteArray &line : lines) {
            if (line.toLower().startsWith("authorization:"))
                authorization = line.mid(14).trimmed();
        }
        const bool page = lines.value(0).contains(" /page ");
        if (page) {
            authorizations.append(authorization);
            methods.append(lines.value(0).left(lines.value(0).indexOf(' ')));
        }
        const bool granted = page && grants && grants(authorization);
        const QByteArray body = granted ? "<html><head><title>granted</title></head><body>ok</body></html>"
                                        : "<html><head><title>refused</title></head><body>no</body></html>";
        QByteArray head = granted ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 401 Unauthorized\r\n";
        if (!granted && page)
            head += "WWW-Authenticate: " + challenge + "\r\n";
        // A HEAD request gets the headers alone.
        const bool headOnly = lines.value(0).startsWith("HEAD ");
        socket->write(head + "Content-Type: text/html\r\nContent-Length: " + QByteArray::number(body.size())
                      + "\r\nConnection: close\r\n\r\n" + (headOnly ? QByteArray() : body));
        socket->disconnectFromHost();
    }
};

std::unique_ptr<BaseWebView> makeView(const QList<QPair<QString, QVariant>> &properties)
{
    auto view = std::make_unique<BaseWebView>();
    for (const auto &property : properties)
        view->setObjectProperty(property.first, property.second);
    view->refreshWidget();
    view->getWidget()->resize(400, 200);
    view->getWidget()->show();
    return view;
}

// The page's title once it is one of the server's answers; a text in angle
// brackets when neither came.
QString titleAfterLoad(BaseWebView *view, const QUrl &url)
{
    view->loadWebViewByLink(url.toString());
    const bool answered = QTest::qWaitFor(
        [view] {
            const QString title = view->getWebView()->title();
            return title == QLatin1String("granted") || title == QLatin1String("refused");
        },
        20000);
    if (!answered)
        return QStringLiteral("<no answer from the server: the view shows \"%1\">").arg(view->getWebView()->title());
    return view->getWebView()->title();
}

bool invokeChallenge(BaseWebView *view, const QUrl &url, QAuthenticator *auth)
{
    return QMetaObject::invokeMethod(view, "onAuthenticationRequired", Qt::DirectConnection, Q_ARG(QUrl, url),
                                     Q_ARG(QAuthenticator *, auth));
}

} // namespace

class TestWebViewAuth : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<zvtest::KerberosRealm> realm;

private slots:
    void initTestCase()
    {
        initGlobals();
        QVERIFY(systemUtils);
        zvtest::installLogCapture();
        logLevel = Log::MaximumWithDebug;
    }

    // Kerberos off: the view loads the page as it is, with no probe and no
    // token; the server's refusal is the page.
    void withKerberosOffTheChallengeIsLeftToThePage()
    {
        AuthServer server;
        server.challenge = "Negotiate";
        server.grants = [](const QByteArray &authorization) { return authorization.startsWith("Negotiate "); };
        QVERIFY(server.listen(QHostAddress::LocalHost));
        auto view = makeView({});
        QVERIFY(view->kerberosServiceName().isEmpty());
        QSignalSpy failed(view.get(), &BaseWebView::authenticationFailed);
        QCOMPARE(titleAfterLoad(view.get(), server.url()), QStringLiteral("refused"));
        QVERIFY(!server.authorizations.isEmpty());
        QCOMPARE(server.authorizations.first(), QByteArray());
        QVERIFY(!server.authorizations.contains(QByteArray("Negotiate")));
        QCOMPARE(failed.count(), 0);
    }

    // With a service name the probe's challenge is answered with the
    // layer's token; an unknown service is reported with the layer's status
    // and the page shows the server's refusal. The token is never logged.
    void negotiateChallengeIsAnswered_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("reason");
        QTest::newRow("known service") << QStringLiteral("HTTP/app.zv.test") << QStringLiteral("granted") << QString();
        QTest::newRow("unknown service") << QStringLiteral("HTTP/nobody.zv.test") << QStringLiteral("refused")
                                         << QStringLiteral("SEC_E_TARGET_UNKNOWN");
    }

    void negotiateChallengeIsAnswered()
    {
        QFETCH(QString, service);
        QFETCH(QString, title);
        QFETCH(QString, reason);
        if (!zvtest::KerberosRealm::available())
            QSKIP("the Kerberos KDC programs are not installed");
        if (!realm) {
            realm = std::make_unique<zvtest::KerberosRealm>();
            QString error;
            QVERIFY2(realm->start({QStringLiteral("HTTP/app.zv.test")}, &error), qPrintable(error));
        }
        AuthServer server;
        server.challenge = "Negotiate";
        server.grants = [](const QByteArray &authorization) {
            return authorization.startsWith("Negotiate ")
                   && QByteArray::fromBase64(authorization.mid(10)).size() > 100;
        };
        QVERIFY(server.listen(QHostAddress::LocalHost));
        auto view = makeView({{QStringLiteral("webViewServiceName"), service}});
        QCOMPARE(view->kerberosServiceName(), service);
        QSignalSpy failed(view.get(), &BaseWebView::authenticationFailed);
        zvtest::takeLogLines();
        QCOMPARE(titleAfterLoad(view.get(), server.url()), title);
        // The probe (a HEAD) went without a token.
        QCOMPARE(server.authorizations.first(), QByteArray());
        QVERIFY(server.methods.first() == "HEAD");
        if (reason.isEmpty()) {
            QByteArray token;
            for (const QByteArray &authorization : server.authorizations)
                if (authorization.startsWith("Negotiate "))
                    token = authorization.mid(10);
            QVERIFY(!token.isEmpty());
            QCOMPARE(failed.count(), 0);
            // The view's own answer (not the engine's).
            QVERIFY(zvtest::logLines().filter(QStringLiteral("BaseWebView::Negotiate answered")).size() == 1);
            for (const QString &line : zvtest::logLines())
                QVERIFY2(!line.contains(QString::fromLatin1(token.left(40))), qPrintable(line));
        } else {
            QCOMPARE(failed.count(), 1);
            QCOMPARE(failed.first().at(1).toString(), reason);
            QVERIFY(!server.authorizations.contains(QByteArray("Negotiate")));
        }
    }

    // Who gets the user property's credentials: a Basic challenge over
    // https or to this machine, once per load; never a plain http address
    // elsewhere, never without a user.
    void basicChallengeDecision_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<int>("challenges");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("reason");
        QTest::newRow("loopback") << QStringLiteral("reader") << QUrl(QStringLiteral("http://127.0.0.1:8080/a")) << 1
                                  << true << QString();
        QTest::newRow("localhost") << QStringLiteral("reader") << QUrl(QStringLiteral("http://localhost/a")) << 1 << true
                                   << QString();
        QTest::newRow("https elsewhere") << QStringLiteral("reader") << QUrl(QStringLiteral("https://reports.example/a"))
                                         << 1 << true << QString();
        QTest::newRow("plain http elsewhere")
            << QStringLiteral("reader") << QUrl(QStringLiteral("http://reports.example/a")) << 1 << false
            << QStringLiteral("credentials only over https or to this machine");
        QTest::newRow("no user") << QString() << QUrl(QStringLiteral("http://127.0.0.1/a")) << 1 << false
                                 << QStringLiteral("no user");
        QTest::newRow("asked again in the same load")
            << QStringLiteral("reader") << QUrl(QStringLiteral("https://reports.example/a")) << 2 << false
            << QStringLiteral("credentials refused");
    }

    void basicChallengeDecision()
    {
        QFETCH(QString, user);
        QFETCH(QUrl, url);
        QFETCH(int, challenges);
        QFETCH(bool, answered);
        QFETCH(QString, reason);
        auto view = makeView({{QStringLiteral("webViewUserName"), user},
                              {QStringLiteral("webViewUserPass"), QStringLiteral("s3cret-pass")}});
        QSignalSpy failed(view.get(), &BaseWebView::authenticationFailed);
        QAuthenticator auth;
        for (int i = 0; i < challenges; ++i) {
            auth = QAuthenticator();
            auth.setRealm(QStringLiteral("zv"));
            QVERIFY(invokeChallenge(view.get(), url, &auth));
        }
        QCOMPARE(auth.user(), answered ? user : QString());
        QCOMPARE(auth.password(), answered ? QStringLiteral("s3cret-pass") : QString());
        QCOMPARE(failed.count(), answered ? 0 : 1);
        if (!answered)
            QCOMPARE(failed.first().at(1).toString(), reason);
    }

    // End to end: the right credentials open the page; wrong ones are sent
    // once and the refusal is reported. The password is in no log line and
    // not among the properties the view hands out.
    void basicCredentialsOpenThePage()
    {
        const QByteArray expected = "Basic " + QByteArray("reader:s3cret-pass").toBase64();
        AuthServer server;
        server.challenge = "Basic realm=\"zv\"";
        server.grants = [expected](const QByteArray &authorization) { return authorization == expected; };
        QVERIFY(server.listen(QHostAddress::LocalHost));
        zvtest::takeLogLines();
        auto view = makeView({{QStringLiteral("webViewUserName"), QStringLiteral("reader")},
                              {QStringLiteral("webViewUserPass"), QStringLiteral("s3cret-pass")}});
        QVERIFY(view->hasUserPassword());
        QCOMPARE(titleAfterLoad(view.get(), server.url()), QStringLiteral("granted"));
        QVERIFY(server.authorizations.contains(expected));
        for (const ObjectPropertyPointer &property : view->getProperties())
            if (property && property->name == QLatin1String("webViewUserPass"))
                QCOMPARE(property->toVariant().toString(), QString());
        QVERIFY(view->hasUserPassword());

        auto wrong = makeView({{QStringLiteral("webViewUserName"), QStringLiteral("reader")},
                               {QStringLiteral("webViewUserPass"), QStringLiteral("wrong-pass")}});
        QSignalSpy failed(wrong.get(), &BaseWebView::authenticationFailed);
        server.authorizations.clear();
        QCOMPARE(titleAfterLoad(wrong.get(), server.url()), QStringLiteral("refused"));
        QVERIFY(failed.count() >= 1);
        QCOMPARE(failed.last().at(1).toString(), QStringLiteral("credentials refused"));
        QCOMPARE(server.authorizations.count("Basic " + QByteArray("reader:wrong-pass").toBase64()), 1);
        for (const QString &line : zvtest::logLines()) {
            QVERIFY2(!line.contains(QStringLiteral("s3cret-pass")), qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("wrong-pass")), qPrintable(line));
        }
    }
};

ZV_NAVIGATION_TEST_MAIN(TestWebViewAuth)
#include "tst_webviewauth.moc"
