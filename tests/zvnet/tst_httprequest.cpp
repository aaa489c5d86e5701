#include "cookiejar.h"
#include "httprequest.h"
#include "httpstub.h"
#include "log.h"
#include "networkaccessmanager.h"
#include "systemutils.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkCookie>
#include <QMetaMethod>
#include <QNetworkReply>
#include <QScriptEngine>
#include <QTemporaryDir>
#include <QtTest>

using zvnettest::HttpStub;
using zvnettest::HttpStubRequest;
using zvnettest::HttpStubResponse;

namespace {

// Collects the log lines written while a test runs.
QStringList capturedLog;
QtMessageHandler previousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    capturedLog.append(message);
    if (previousHandler && qEnvironmentVariableIsSet("ZV_TEST_SHOW_LOG"))
        previousHandler(type, context, message);
}

HttpStubResponse json(const QByteArray &body)
{
    HttpStubResponse r;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    r.body = body;
    return r;
}

int logLines(const QString &text)
{
    int n = 0;
    for (const QString &line : capturedLog)
        n += line.contains(text);
    return n;
}

} // namespace

class HttpRequestTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void parametersGoWhereTheMethodSays_data();
    void parametersGoWhereTheMethodSays();
    void formValuesHoldingPercentSignsArriveAsWritten_data();
    void formValuesHoldingPercentSignsArriveAsWritten();
    void parameterNamesArriveAsWritten_data();
    void parameterNamesArriveAsWritten();
    void headersAndContent();
    void aFormBodyCarriesItsOwnLength_data();
    void aFormBodyCarriesItsOwnLength();
    void answersBecomeMaps_data();
    void answersBecomeMaps();
    void integersOfAnAnswerReadBackExactly();
    void answerOfTooManyValuesIsRefused();
    void valuesAreCountedOutsideTexts_data();
    void valuesAreCountedOutsideTexts();
    void fieldsAndParameters();
    void scriptsDriveTheRequestBySlots();
    void aRequestWithoutALimitOfItsOwnEnds();
    void negotiateChallengeWithoutTicket_data();
    void negotiateChallengeWithoutTicket();
    void negotiateOffIsAPlainRequest();
    void serverAsksForCredentials();
    void cookiesAreKeptAcrossRuns();
    void cookieLifetimeRules();
    void unusedJarLeavesTheFileAlone();

private:
    SystemUtils utils;
    QTemporaryDir home;
    HttpStub stub;
};

void HttpRequestTest::initTestCase()
{
    QVERIFY(home.isValid());
    QVERIFY(stub.isListening());
    // The cookie file lies in the data directory; Kerberos finds no ticket
    // and no realm, and asks no name service.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    qputenv("KRB5CCNAME", QFile::encodeName(QStringLiteral("FILE:") + home.filePath(QStringLiteral("no-ticket"))));
    const QString krbConf = home.filePath(QStringLiteral("krb5.conf"));
    QFile conf(krbConf);
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[libdefaults]\n default_realm = ZV.TEST\n dns_lookup_realm = false\n dns_lookup_kdc = false\n"
               " rdns = false\n dns_canonicalize_hostname = false\n[realms]\n ZV.TEST = {\n  kdc = 127.0.0.1:1\n }\n");
    conf.close();
    qputenv("KRB5_CONFIG", QFile::encodeName(krbConf));
    QCoreApplication::setOrganizationName(QStringLiteral("zvtest"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_httprequest"));
    previousHandler = qInstallMessageHandler(captureMessage);
}

void HttpRequestTest::cleanupTestCase()
{
    qInstallMessageHandler(previousHandler);
}

void HttpRequestTest::init()
{
    stub.requests.clear();
    stub.handler = [](const HttpStubRequest &) { return json("{\"ok\":true}"); };
    capturedLog.clear();
    logLevel = Log::MaximumWithDebug;
}

void HttpRequestTest::parametersGoWhereTheMethodSays_data()
{
    QTest::addColumn<bool>("get");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("post form") << false << QByteArray() << "/p" << QByteArray("POST") << QByteArray("/p")
                               << QByteArray("a=1&b=x y&c=p%2Bq%26r%3Ds");
    QTest::newRow("post content, parameters in the query")
        << false << QByteArray("{\"x\":1}") << "/p" << QByteArray("POST")
        << QByteArray("/p?a=1&b=x%20y&c=p%2Bq%26r%3Ds") << QByteArray("{\"x\":1}");
    QTest::newRow("get keeps the query") << true << QByteArray("ignored") << "/g?v=1" << QByteArray("GET")
                                         << QByteArray("/g?v=1&a=1&b=x%20y&c=p%2Bq%26r%3Ds") << QByteArray();
}

void HttpRequestTest::parametersGoWhereTheMethodSays()
{
    QFETCH(bool, get);
    QFETCH(QByteArray, content);
    QFETCH(QString, path);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, body);

    HttpRequest request(stub.url(path));
    request.addParam(QStringLiteral("b"), QStringLiteral("x y"));
    request.addParam(QStringLiteral("a"), 1);
    request.addParam(QStringLiteral("c"), QStringLiteral("p+q&r=s"));
    request.setUseGet(get);
    if (!content.isEmpty())
        request.setContentData(content);
    const QVariantMap answer = request.execute();
    QCOMPARE(answer.value(QStringLiteral("ok")), QVariant(true));
    QCOMPARE(stub.requests.size(), 1);
    QCOMPARE(stub.requests.at(0).method, method);
    QCOMPARE(stub.requests.at(0).target, target);
    QCOMPARE(stub.requests.at(0).body, body);
    // Form text reads back as it was meant where a server decodes it as
    // forms are decoded, "+" as a blank: a "+" of a value went raw and came
    // back a blank ("C++" as "C  ", "1e+21" as "1e 21" in the JSON of an
    // application-server request).
    if (!get && content.isEmpty()) {
        QHash<QString, QString> decoded;
        for (const QByteArray &pair : body.split('&')) {
            const int eq = pair.indexOf('=');
            decoded.insert(QString::fromUtf8(pair.left(eq)),
                           QUrl::fromPercentEncoding(QByteArray(pair.mid(eq + 1)).replace('+', ' ')));
        }
        QCOMPARE(decoded.value(QStringLiteral("b")), QStringLiteral("x y"));
        QCOMPARE(decoded.value(QStringLiteral("c")), QStringLiteral("p+q&r=s"));
    }
    // The content type stays the JSON one, also for form text.
    QCOMPARE(stub.requests.at(0).headers.value("content-type"), QByteArray("application/json"));
}

void HttpRequestTest::formValuesHoldingPercentSignsArriveAsWritten_data()
{
    QTest::addColumn<QString>("value");

    QTest::newRow("a blank written as an escape") << QStringLiteral("скидка 5%20 шт");
    QTest::newRow("a link with escapes") << QStringLiteral("http://host/a%20b%2Bc?q=%41");
    QTest::newRow("an escaped plus") << QStringLiteral("%2B");
    QTest::newRow("a JSON text") << QStringLiteral("{\"t\":\"100%AB + 7%\"}");
    QTest::newRow("a lone percent sign") << QStringLiteral("7% и %zz");
}

// A value holding "%" and two hex digits is text like any other: the form
// text took the pair for an escape and sent its character ("5%20" came
// back "5 ", a link in the JSON of an application-server request lost its
// escapes).
void HttpRequestTest::formValuesHoldingPercentSignsArriveAsWritten()
{
    QFETCH(QString, value);

    HttpRequest request(stub.url(QStringLiteral("/p")));
    request.addParam(QStringLiteral("or"), value);
    request.execute();
    QCOMPARE(stub.requests.size(), 1);
    const QByteArray body = stub.requests.at(0).body;
    QVERIFY2(body.startsWith("or="), body.constData());
    // Decoded as forms are decoded: "+" a blank, then the escapes.
    QCOMPARE(QUrl::fromPercentEncoding(body.mid(3).replace('+', ' ')), value);
}

void HttpRequestTest::parameterNamesArriveAsWritten_data()
{
    QTest::addColumn<bool>("get");
    QTest::addColumn<QString>("name");

    for (const bool get : {true, false}) {
        const QString way = get ? QStringLiteral("in the query, ") : QStringLiteral("in the form, ");
        for (const char *name : {"a b", "a&b", "a=b", "a+b", "a%20b", "ключ поля"})
            QTest::newRow(qPrintable(way + QString::fromUtf8(name))) << get << QString::fromUtf8(name);
    }
}

// A parameter's name is text like its value, wherever the parameters go.
// In the URL's query it went raw: a blank made the URL unusable (the
// request went out without its path and parameters, and answered ok), "&"
// and "=" split it, "+" and "%20" came back blanks.
void HttpRequestTest::parameterNamesArriveAsWritten()
{
    QFETCH(bool, get);
    QFETCH(QString, name);

    HttpRequest request(stub.url(QStringLiteral("/p")));
    request.addParam(name, QStringLiteral("1"));
    request.setUseGet(get);
    request.execute();
    QCOMPARE(stub.requests.size(), 1);
    const QByteArray target = stub.requests.at(0).target;
    QByteArray text = stub.requests.at(0).body;
    if (get) {
        QVERIFY2(target.startsWith("/p?"), target.constData());
        text = target.mid(3);
    }
    // Decoded as forms are decoded: one pair, "+" a blank, then the escapes.
    QVERIFY2(!text.contains('&') && text.count('=') == 1, text.constData());
    const QList<QByteArray> pair = text.split('=');
    QCOMPARE(QUrl::fromPercentEncoding(QByteArray(pair.at(0)).replace('+', ' ')), name);
    QCOMPARE(pair.at(1), QByteArray("1"));
}

void HttpRequestTest::headersAndContent()
{
    HttpRequest request(stub.url(QStringLiteral("/h")));
    request.setContentString(QStringLiteral("aGVsbG8gd29ybGQ="), true);
    request.setContentType(QString());
    request.addRawHeaders({{QStringLiteral("X-One"), 1}, {QStringLiteral("X-Two"), QStringLiteral("два")}});
    request.addRawHeader(QStringLiteral("X-One"), QStringLiteral("replaced"));
    request.execute();
    QCOMPARE(stub.requests.size(), 1);
    const HttpStubRequest &r = stub.requests.at(0);
    QCOMPARE(r.body, QByteArray("hello world"));
    QCOMPARE(r.headers.value("content-length"), QByteArray("11"));
    // Without a content type the network stack names its own form type.
    QVERIFY(r.headers.value("content-type") != "application/json");
    QCOMPARE(r.headers.value("x-one"), QByteArray("replaced"));
    QCOMPARE(r.headers.value("x-two"), QStringLiteral("два").toUtf8());
    // No values of parameters or bodies reach the log, only names and sizes.
    QVERIFY(logLines(QStringLiteral("HttpRequest::Exec request")) == 1);
}

// The parameters sent as form text go with the length of that text: a
// length left from emptied content, or set by hand, announced fewer bytes
// than were sent, and the server read the request without its parameters.
void HttpRequestTest::aFormBodyCarriesItsOwnLength_data()
{
    QTest::addColumn<int>("setBy");
    QTest::newRow("content emptied") << 0;
    QTest::newRow("empty content data") << 1;
    QTest::newRow("length set by hand") << 2;
}

void HttpRequestTest::aFormBodyCarriesItsOwnLength()
{
    QFETCH(int, setBy);
    HttpRequest request(stub.url(QStringLiteral("/f")));
    if (setBy == 0)
        request.setContentString(QString());
    else if (setBy == 1)
        request.setContentData(QByteArray());
    else
        request.setContentLength(3);
    request.addParam(QStringLiteral("a"), 1);
    request.addParam(QStringLiteral("b"), QStringLiteral("x y"));
    request.setTimeout(10000);
    request.execute();
    QCOMPARE(stub.requests.size(), 1);
    const HttpStubRequest &r = stub.requests.at(0);
    QCOMPARE(r.body, QByteArray("a=1&b=x y"));
    QCOMPARE(r.headers.value("content-length"), QByteArray("9"));
}

void HttpRequestTest::answersBecomeMaps_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QVariantMap>("expected");
    QTest::newRow("object") << QByteArray("{\"a\":1,\"s\":\"t\"}")
                            << QVariantMap{{QStringLiteral("a"), 1.0}, {QStringLiteral("s"), QStringLiteral("t")}};
    QTest::newRow("array") << QByteArray("[1,2]") << QVariantMap{{QStringLiteral("raw"), QStringLiteral("[1,2]")}};
    QTest::newRow("empty object") << QByteArray("{}") << QVariantMap{{QStringLiteral("raw"), QStringLiteral("{}")}};
    QTest::newRow("plain text") << QByteArray("данные") << QVariantMap{{QStringLiteral("raw"),
                                                                         QStringLiteral("данные")}};
    QTest::newRow("nothing") << QByteArray() << QVariantMap{{QStringLiteral("raw"), QString()}};
}

void HttpRequestTest::answersBecomeMaps()
{
    QFETCH(QByteArray, body);
    QFETCH(QVariantMap, expected);
    stub.handler = [body](const HttpStubRequest &) {
        HttpStubResponse r;
        r.status = 500; // the status is not read: the content decides
        r.body = body;
        return r;
    };
    const QVariantMap answer = HttpRequest(stub.url()).execute();
    QCOMPARE(answer, expected);
}

// Integers of an answer stay 64-bit integers: read as doubles, an id past
// 2^53 (a record id of the server) came back as its neighbour.
void HttpRequestTest::integersOfAnAnswerReadBackExactly()
{
    stub.handler = [](const HttpStubRequest &) {
        return json("{\"id\":9007199254740993,\"ids\":[9007199254740995],\"share\":1.5}");
    };
    const QVariantMap answer = HttpRequest(stub.url()).execute();
    QCOMPARE(answer.value(QStringLiteral("id")).toULongLong(), 9007199254740993ULL);
    QCOMPARE(answer.value(QStringLiteral("ids")).toList().value(0).toULongLong(), 9007199254740995ULL);
    QCOMPARE(answer.value(QStringLiteral("share")).toDouble(), 1.5);
}

void HttpRequestTest::answerOfTooManyValuesIsRefused()
{
    // Four megabytes on the wire, far inside the byte bound, but two
    // million values: each would cost some fifty bytes once a variant.
    QByteArray body("{\"r\":[0");
    body.reserve(4300000);
    for (int i = 0; i < 2100000; ++i)
        body.append(",0", 2);
    body.append("]}");
    stub.handler = [&body](const HttpStubRequest &) { return json(body); };
    const QVariantMap answer = HttpRequest(stub.url()).execute();
    QVERIFY(!answer.contains(QStringLiteral("r")));
    QCOMPARE(answer, (QVariantMap{{QStringLiteral("raw"), QString()}}));
    // The refusal names the server that sent it.
    const QString server = QUrl(stub.url()).authority();
    QCOMPARE(std::count_if(capturedLog.cbegin(), capturedLog.cend(),
                           [&](const QString &line) {
                               return line.contains(QStringLiteral("refused")) && line.contains(server);
                           }),
             1);
}

void HttpRequestTest::valuesAreCountedOutsideTexts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("count");
    QTest::newRow("object") << QByteArray("{\"a\":1,\"b\":[true,null]}") << qint64(7);
    QTest::newRow("separators inside a text") << QByteArray("{\"a\":\"x,y:[{\"}") << qint64(3);
    QTest::newRow("escaped quote") << QByteArray("{\"a\":\"q\\\",[,\",\"b\":2}") << qint64(5);
    QTest::newRow("escaped backslash") << QByteArray("{\"a\":\"\\\\\",\"b\":2}") << qint64(5);
}

void HttpRequestTest::valuesAreCountedOutsideTexts()
{
    QFETCH(QByteArray, text);
    QFETCH(qint64, count);
    QCOMPARE(HttpRequest::jsonElementCount(text), count);
    // An answer of exactly the bound is taken, one value more is not.
    stub.handler = [text](const HttpStubRequest &) { return json(text); };
    HttpRequest taken(stub.url());
    taken.setMaxAnswerElements(count);
    QCOMPARE(taken.execute(), QJsonDocument::fromJson(text).object().toVariantMap());
    HttpRequest refused(stub.url());
    refused.setMaxAnswerElements(count - 1);
    QCOMPARE(refused.execute(), (QVariantMap{{QStringLiteral("raw"), QString()}}));
}

void HttpRequestTest::fieldsAndParameters()
{
    HttpRequest request;
    request.setUrlString(QStringLiteral("http://127.0.0.1:1/a b"));
    QCOMPARE(request.finalUrl().toString(), QUrl(QStringLiteral("http://127.0.0.1:1/a b")).toString());
    request.addParam(QStringLiteral("k"), 1);
    request.addParam(QStringLiteral("k"), 2);
    QCOMPARE(request.getParam(QStringLiteral("k")), QVariant(2));
    QVERIFY(!request.getParam(QStringLiteral("none")).isValid());

    // Nothing listens at the address: the transport failure gives "raw" empty.
    const quint16 closedPort = [] {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }();
    HttpRequest refused(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort));
    QCOMPARE(refused.execute(), (QVariantMap{{QStringLiteral("raw"), QString()}}));
    QCOMPARE(HttpRequest(QString()).execute(), (QVariantMap{{QStringLiteral("raw"), QString()}}));

    // A server that accepts and never answers: the optional limit ends the wait.
    stub.handler = [](const HttpStubRequest &) {
        HttpStubResponse silent;
        silent.status = 0;
        return silent;
    };
    HttpRequest limited(stub.url(QStringLiteral("/silent")));
    limited.setTimeout(200);
    QCOMPARE(limited.execute(), (QVariantMap{{QStringLiteral("raw"), QString()}}));
    QCOMPARE(stub.requests.size(), 1);
}

// A request whose caller sets no limit of its own (a script's, as the
// "objectGuiHelper" module hands it out) ends on a server that took the
// connection and never answers, by the limit every request starts with:
// with none it waited for ever, the desktop program's input held back. The
// starting limit (120 s) is shortened here.
void HttpRequestTest::aRequestWithoutALimitOfItsOwnEnds()
{
    QCOMPARE(HttpRequest::defaultTimeout(), HttpRequest::DefaultTimeout);
    HttpRequest::setDefaultTimeout(300);
    const auto restored = qScopeGuard([] { HttpRequest::setDefaultTimeout(HttpRequest::DefaultTimeout); });
    stub.handler = [](const HttpStubRequest &) {
        HttpStubResponse silent;
        silent.status = 0;
        return silent;
    };
    QScriptEngine engine;
    HttpRequest request;
    engine.globalObject().setProperty(QStringLiteral("request"),
                                      engine.newQObject(&request, QScriptEngine::QtOwnership));
    engine.globalObject().setProperty(QStringLiteral("address"), stub.url(QStringLiteral("/silent")));
    const QScriptValue answer =
        engine.evaluate(QStringLiteral("request.setUrlString(address); JSON.stringify(request.execute())"));
    QVERIFY2(!engine.hasUncaughtException(), qPrintable(answer.toString()));
    QCOMPARE(answer.toString(), QStringLiteral("{\"raw\":\"\"}"));
    QCOMPARE(stub.requests.size(), 1);
}

// A script holds a request as the "objectGuiHelper" module hands it out (a
// plain wrapper of the object) and calls the operations by name, the limit
// of the wait among them; the slots keep their order, the limit after the rest.
void HttpRequestTest::scriptsDriveTheRequestBySlots()
{
    QStringList slotNames;
    const QMetaObject &meta = HttpRequest::staticMetaObject;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        if (meta.method(i).methodType() == QMetaMethod::Slot && meta.method(i).access() == QMetaMethod::Public)
            slotNames.append(QString::fromLatin1(meta.method(i).methodSignature()));
    QCOMPARE(slotNames, QStringList({"setUrlString(QString)", "setUrl(QUrl)", "setContentType(QString)",
                                     "setContentLength(int)", "addRawHeader(QString,QVariant)",
                                     "addRawHeaders(QVariantMap)", "setContentData(QByteArray)",
                                     "setContentString(QString,bool)", "setContentString(QString)",
                                     "addParam(QString,QVariant)", "addParams(QVariantMap)", "getParam(QString)",
                                     "setUseKerberos(bool,QString)", "setUseGet(bool)", "execute()",
                                     "setTimeout(int)"}));

    QScriptEngine engine;
    HttpRequest request;
    engine.globalObject().setProperty(QStringLiteral("request"),
                                      engine.newQObject(&request, QScriptEngine::QtOwnership));
    engine.globalObject().setProperty(QStringLiteral("address"), stub.url(QStringLiteral("/script")));

    const QScriptValue answer = engine.evaluate(QStringLiteral(
        "request.setUrlString(address); request.setUseGet(true); request.addParam('q', 'a b');"
        "request.execute().ok"));
    QVERIFY2(!engine.hasUncaughtException(), qPrintable(answer.toString()));
    QCOMPARE(answer.toBool(), true);
    QCOMPARE(stub.requests.size(), 1);
    QCOMPARE(stub.requests.first().method, QByteArray("GET"));
    QCOMPARE(stub.requests.first().target, QByteArray("/script?q=a%20b"));

    // A server that accepts and never answers: the script's own limit ends
    // the wait, as after a transport failure.
    stub.handler = [](const HttpStubRequest &) {
        HttpStubResponse silent;
        silent.status = 0;
        return silent;
    };
    const QScriptValue limited = engine.evaluate(QStringLiteral(
        "request.setUrlString(address + '-silent'); request.setTimeout(200); JSON.stringify(request.execute())"));
    QVERIFY2(!engine.hasUncaughtException(), qPrintable(limited.toString()));
    QCOMPARE(limited.toString(), QStringLiteral("{\"raw\":\"\"}"));
    QCOMPARE(stub.requests.size(), 2);
}

void HttpRequestTest::negotiateChallengeWithoutTicket_data()
{
    QTest::addColumn<QByteArray>("challenge");
    QTest::addColumn<bool>("contextCalled");
    QTest::newRow("bare Negotiate") << QByteArray("Negotiate") << true;
    QTest::newRow("Negotiate with a token") << QByteArray("Negotiate YIIabc==") << false;
    QTest::newRow("several schemes") << QByteArray("Negotiate, Basic realm=\"x\"") << false;
    QTest::newRow("other case") << QByteArray("negotiate") << false;
}

void HttpRequestTest::negotiateChallengeWithoutTicket()
{
    QFETCH(QByteArray, challenge);
    QFETCH(bool, contextCalled);
    // The probe (empty body) is challenged; the request proper is answered.
    stub.handler = [challenge](const HttpStubRequest &r) {
        if (r.body.isEmpty()) {
            HttpStubResponse c;
            c.status = 401;
            c.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray(challenge)));
            c.body = "{\"probe\":1}";
            return c;
        }
        return json("{\"answer\":\"" + r.body + "\"}");
    };
    HttpRequest request(stub.url(QStringLiteral("/app")));
    request.setUseKerberos(true, QStringLiteral("HTTP/app.zv.test"));
    request.setContentData("proper");
    const QVariantMap answer = request.execute();

    QCOMPARE(answer.value(QStringLiteral("answer")).toString(), QStringLiteral("proper"));
    QCOMPARE(stub.requests.size(), 2);
    QCOMPARE(stub.requests.at(0).body, QByteArray());
    QCOMPARE(stub.requests.at(1).body, QByteArray("proper"));
    // Without a ticket no token is sent.
    QVERIFY(!stub.requests.at(1).headers.contains("authorization"));
    const QString context = QStringLiteral("SSPI Error: Something goes wrong in initialize security context");
    QCOMPARE(logLines(QStringLiteral("NetworkAccessManager::Acquire")), contextCalled ? 1 : 0);
    QCOMPARE(logLines(context), contextCalled ? 2 : 0);
    if (contextCalled) {
        QVERIFY(logLines(QStringLiteral("SEC_E_NO_CREDENTIALS")) == 1);
        QVERIFY(logLines(context + QStringLiteral(".")) == 1);
    }
}

void HttpRequestTest::negotiateOffIsAPlainRequest()
{
    HttpRequest request(stub.url());
    request.setUseKerberos(false, QStringLiteral("HTTP/app.zv.test"));
    request.setContentData("body");
    request.execute();
    QCOMPARE(stub.requests.size(), 1);
    QCOMPARE(stub.requests.at(0).body, QByteArray("body"));
    QCOMPARE(logLines(QStringLiteral("NetworkAccessManager::Acquire")), 0);

    // Without the network levels nothing is logged, and the request proper
    // still goes out after the probe.
    logLevel = Log::ErrorMessages;
    stub.requests.clear();
    stub.handler = [](const HttpStubRequest &r) {
        HttpStubResponse c;
        c.status = r.body.isEmpty() ? 401 : 200;
        c.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Negotiate")));
        return c;
    };
    HttpRequest quiet(stub.url());
    quiet.setUseKerberos(true, QStringLiteral("HTTP@app.zv.test"));
    quiet.setContentData("x");
    quiet.execute();
    QCOMPARE(logLines(QStringLiteral("NetworkAccessManager::")), 0);
    QCOMPARE(stub.requests.size(), 2);
    QCOMPARE(stub.requests.at(1).body, QByteArray("x"));
}

void HttpRequestTest::serverAsksForCredentials()
{
    NetworkAccessManager manager;
    manager.setUserName(QStringLiteral("user"));
    manager.setUserPass(QStringLiteral("secret"));
    stub.handler = [](const HttpStubRequest &r) {
        if (!r.headers.contains("authorization")) {
            HttpStubResponse c;
            c.status = 401;
            c.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"zv\"")));
            return c;
        }
        return json("{\"auth\":\"" + r.headers.value("authorization") + "\"}");
    };
    QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(stub.url())));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(10000));
    QVERIFY(reply->readAll().contains("Basic " + QByteArray("user:secret").toBase64()));
    delete reply;
    // The password never reaches the log.
    for (const QString &line : capturedLog)
        QVERIFY(!line.contains(QStringLiteral("secret")));
}

void HttpRequestTest::cookiesAreKeptAcrossRuns()
{
    QFile::remove(CookieJar::cookieFilePath());
    stub.handler = [](const HttpStubRequest &r) {
        HttpStubResponse c;
        if (r.target == "/login") {
            c.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("session=abc; Path=/")));
            c.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("other=1; Domain=elsewhere.example; Path=/")));
        }
        c.body = r.headers.value("cookie");
        return c;
    };
    auto fetch = [this](NetworkAccessManager &m, const QString &path) {
        QNetworkReply *reply = m.get(QNetworkRequest(QUrl(stub.url(path))));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        finished.wait(10000);
        const QByteArray body = reply->readAll();
        delete reply;
        return body;
    };
    {
        NetworkAccessManager manager;
        manager.setCookieJar(new CookieJar);
        QCOMPARE(fetch(manager, QStringLiteral("/login")), QByteArray());
        QCOMPARE(fetch(manager, QStringLiteral("/page")), QByteArray("session=abc"));
    }
    QVERIFY(QFile::exists(CookieJar::cookieFilePath()));
    // The session cookie is a secret: the file is the user's alone.
    QCOMPARE(QFile::permissions(CookieJar::cookieFilePath())
                 & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    {
        // A new run reads the file: the cookie without expiry lives 90 days.
        NetworkAccessManager manager;
        auto *jar = new CookieJar;
        manager.setCookieJar(jar);
        QCOMPARE(fetch(manager, QStringLiteral("/page")), QByteArray("session=abc"));
        const QList<QNetworkCookie> all = jar->cookiesForUrl(QUrl(stub.url()));
        QCOMPARE(all.size(), 1);
        const qint64 days = QDateTime::currentDateTime().daysTo(all.at(0).expirationDate());
        QVERIFY(days >= 89 && days <= 90);
        jar->clear();
    }
    NetworkAccessManager manager;
    manager.setCookieJar(new CookieJar);
    QCOMPARE(fetch(manager, QStringLiteral("/page")), QByteArray());
}

void HttpRequestTest::cookieLifetimeRules()
{
    QFile::remove(CookieJar::cookieFilePath());
    const QUrl url(stub.url());
    CookieJar jar;
    QNetworkCookie longLived("long", "1");
    longLived.setExpirationDate(QDateTime::currentDateTime().addYears(1));
    QNetworkCookie expired("gone", "1");
    QVERIFY(jar.setCookiesFromUrl({longLived, QNetworkCookie("gone", "0")}, url));
    QCOMPARE(jar.cookiesForUrl(url).size(), 2);
    expired.setExpirationDate(QDateTime::currentDateTime().addDays(-1));
    QVERIFY(jar.setCookiesFromUrl({expired}, url));
    const QList<QNetworkCookie> left = jar.cookiesForUrl(url);
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.at(0).name(), QByteArray("long"));
    QVERIFY(QDateTime::currentDateTime().daysTo(left.at(0).expirationDate()) <= 90);
    QVERIFY(!jar.setCookiesFromUrl({}, url));

}

void HttpRequestTest::unusedJarLeavesTheFileAlone()
{
    const QString path = CookieJar::cookieFilePath();
    QFile::remove(path);
    {
        CookieJar jar;
        jar.clear();
    }
    QVERIFY(!QFile::exists(path));
}

QTEST_GUILESS_MAIN(HttpRequestTest)
#include "tst_httprequest.moc"
