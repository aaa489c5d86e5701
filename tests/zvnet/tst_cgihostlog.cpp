// The CGI host program's diagnostics (standard error) for requests that
// carry a password, by GET and by POST, with a long body: a bounded excerpt
// of the request and of the response, never the password.
#include <QProcess>
#include <QtTest>

class CgiHostLogTest : public QObject
{
    Q_OBJECT

private slots:
    void requestsAreLoggedMaskedAndBounded_data();
    void requestsAreLoggedMaskedAndBounded();
};

void CgiHostLogTest::requestsAreLoggedMaskedAndBounded_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("request");
    const QByteArray filler(20000, 'f');
    QTest::newRow("GET query") << QByteArray("GET") << QByteArray("user=a&password=S3cret-42&x=1");
    QTest::newRow("POST form") << QByteArray("POST") << QByteArray("user=a&passwd=S3cret-42&" + filler);
    QTest::newRow("POST JSON") << QByteArray("POST")
                               << QByteArray("{\"login\":\"a\",\"Password\":\"S3cret-42\",\"f\":\"" + filler + "\"}");
    QTest::newRow("secret beyond the excerpt") << QByteArray("POST")
                                               << QByteArray("f=" + filler + "&token=S3cret-42");
    // The names as the application reads them, percent-decoded.
    QTest::newRow("GET encoded name") << QByteArray("GET") << QByteArray("user=a&%70assword=S3cret-42&x=1");
    QTest::newRow("POST encoded name") << QByteArray("POST") << QByteArray("user=a&p%61ss%77ord=S3cret-42");
    QTest::newRow("POST name encoded twice") << QByteArray("POST") << QByteArray("%2574oken=S3cret-42&u=a");
    QTest::newRow("POST JSON escaped name") << QByteArray("POST")
                                            << QByteArray("{\"login\":\"a\",\"\\u0050assword\":\"S3cret-42\"}");
}

void CgiHostLogTest::requestsAreLoggedMaskedAndBounded()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, request);
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("REQUEST_METHOD"), QString::fromLatin1(method));
    if (method == "GET") {
        env.insert(QStringLiteral("QUERY_STRING"), QString::fromLatin1(request));
    } else {
        env.insert(QStringLiteral("CONTENT_LENGTH"), QString::number(request.size()));
    }
    host.setProcessEnvironment(env);
    host.start(QStringLiteral(ZV_APPCLIENT_HOST), QStringList());
    QVERIFY(host.waitForStarted(10000));
    if (method == "POST")
        host.write(request);
    host.closeWriteChannel();
    QVERIFY(host.waitForFinished(20000));
    QCOMPARE(host.exitCode(), 0);
    const QByteArray log = host.readAllStandardError();
    QVERIFY(log.contains("Do request"));
    QVERIFY2(!log.contains("S3cret"), log.constData());
    // Two excerpts of 512 characters and their notes, not 20,000 bytes.
    QVERIFY2(log.size() < 4096, QByteArray::number(log.size()).constData());
}

QTEST_GUILESS_MAIN(CgiHostLogTest)
#include "tst_cgihostlog.moc"
