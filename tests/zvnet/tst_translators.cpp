/*
 * Checks the Microsoft, Google and Yandex translation clients against a local HTTP stub: what they
 * send, how they read the answers, and when the wait dialog and the error box appear. A test puts
 * bodies into a table keyed by URL path and calls the client; the stub's handler looks the path up
 * as the request arrives, and the test then reads the recorded requests. The GUI signals are
 * turned into counters and strings, so no window is needed. That state is shared by the tests and
 * emptied before each run, while the handler and the connections are set up once. A client's
 * languages have to be filled before it translates or detects, since without them it sends
 * nothing.
 */
#include "googletranslator.h"
#include "httpstub.h"
#include "log.h"
#include "microsofttranslator.h"
#include "projectsettings.h"
#include "systemutils.h"
#include "yandextranslator.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

using zvnettest::HttpStub;
using zvnettest::HttpStubRequest;
using zvnettest::HttpStubResponse;

namespace {

HttpStubResponse answer(const QByteArray &body)
{
    // Only the body is set, so the status stays at the stub's default unless the handler changes
    // it.
    HttpStubResponse r;
    r.body = body;
    return r;
}

// Reads one value from the URL of a recorded request. For "/g/translate?q=a%20b" the mark is at
// index 12, the query is "q=a%20b" and the value for q is "a b". A target without a question mark
// gives a null string.
QString queryValue(const HttpStubRequest &r, const QString &key)
{
    const QByteArray target = r.target;
    const int q = target.indexOf('?');
    return q < 0 ? QString() : QUrlQuery(QString::fromUtf8(target.mid(q + 1))).queryItemValue(key, QUrl::FullyDecoded);
}

// The same lookup in a form-encoded body. A missing key and an empty value both come back as an
// empty string, so this cannot tell them apart; unknownLanguageIsAnEmptyPair looks at the raw
// bytes for that reason.
QString formValue(const HttpStubRequest &r, const QString &key)
{
    return QUrlQuery(QString::fromUtf8(r.body)).queryItemValue(key, QUrl::FullyDecoded);
}

} // namespace

class TranslatorsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void articlesAreRemoved_data();
    void articlesAreRemoved();
    void requestsFollowTheConfiguration();
    void microsoftService();
    void googleService();
    void unknownLanguageIsAnEmptyPair_data();
    void unknownLanguageIsAnEmptyPair();
    void yandexService();
    void serviceErrorsShowTheBox_data();
    void serviceErrorsShowTheBox();
    void noLanguagesNoRequest();
    void silentServiceEnds_data();
    void silentServiceEnds();
    void hostileAnswers_data();
    void hostileAnswers();
    void processTranslatorFromTheConfigurationFile();

private:
    // Builds the settings map of one client with its three operation URLs pointing at the stub.
    QVariantMap config(const QString &type, const QString &prefix, const QString &translateMethod = QString());

    SystemUtils utils;
    // Records the requests in order of arrival; tests index into that list or take its last entry.
    HttpStub stub;
    // Serves as the data directory in the configuration file test and is deleted with the test
    // object.
    QTemporaryDir storage;
    // One entry per error box, in the form text|detailed text|title|type.
    QStringList errorBoxes;
    // Equal counts at the end of an operation mean that no wait dialog was left open, whichever
    // way the operation ended.
    int waitShown = 0;
    int waitHidden = 0;
    // What each path answers next; the silent paths never answer.
    QHash<QByteArray, QByteArray> answers;
    // Holds paths without their query, as the handler cuts it off before looking here.
    QSet<QByteArray> silent;
};

void TranslatorsTest::initTestCase()
{
    QVERIFY(stub.isListening());
    QVERIFY(storage.isValid());
    // The tables are read at each request, not when the handler is installed, so a test can change
    // an answer between two calls of the same client. A path without an entry is answered with an
    // empty body.
    stub.handler = [this](const HttpStubRequest &r) {
        // Keeps what stands before the question mark, or the whole target if there is none:
        // "/g/translate?q=a" gives "/g/translate".
        const QByteArray path = r.target.left(r.target.indexOf('?') < 0 ? r.target.size() : r.target.indexOf('?'));
        HttpStubResponse response = answer(answers.value(path));
        // Status 0 makes the stub keep the request open without an answer.
        if (silent.contains(path))
            response.status = 0;
        return response;
    };
    // The lambda leaves out the second string and the first number of the signal, so the tests say
    // nothing about them.
    connect(&utils, &SystemUtils::showErrorMessageInGui, this,
            [this](QString text, QString, QString detailed, QString title, int, int type) {
                errorBoxes.append(text + QLatin1Char('|') + detailed + QLatin1Char('|') + title +
                                  QLatin1Char('|') + QString::number(type));
            });
    connect(&utils, &SystemUtils::showWaitDialogInGui, this, [this] { ++waitShown; });
    connect(&utils, &SystemUtils::hideWaitDialogInGui, this, [this] { ++waitHidden; });
}

// Qt Test runs this before each test function and again before each data row, so counts and
// request indexes start from zero in every row.
void TranslatorsTest::init()
{
    stub.requests.clear();
    answers.clear();
    silent.clear();
    errorBoxes.clear();
    waitShown = waitHidden = 0;
}

// With the prefix "/ms/" the operations get the paths "/ms/languages", "/ms/detect" and
// "/ms/translate". Separate prefixes keep the answers of different clients apart.
QVariantMap TranslatorsTest::config(const QString &type, const QString &prefix, const QString &translateMethod)
{
    auto section = [&](const QString &op) {
        return QVariantMap{{QStringLiteral("url"), stub.url(prefix + op)}};
    };
    QVariantMap translate = section(QStringLiteral("translate"));
    // The key is left out rather than set to an empty text, so that the client's own choice of
    // method is what gets tested.
    if (!translateMethod.isEmpty())
        translate.insert(QStringLiteral("method"), translateMethod);
    // The key "k1" stands at the top level and applies to sections that bring no params of their
    // own.
    return {{QStringLiteral("type"), type},
            {QStringLiteral("contentType"), QStringLiteral("application/json")},
            {QStringLiteral("params"), QVariantMap{{QStringLiteral("key"), QStringLiteral("k1")}}},
            {QStringLiteral("getSupportedLanguagesParams"), section(QStringLiteral("languages"))},
            {QStringLiteral("detectLanguageParams"), section(QStringLiteral("detect"))},
            {QStringLiteral("translateParams"), translate}};
}

void TranslatorsTest::articlesAreRemoved_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("the and a") << "The table of a user" << "table of user";
    // Unlike a leading "The", a leading "A" or "An" leaves its space behind, and the expected text
    // keeps it.
    QTest::newRow("leading a") << "A data table" << " data table";
    QTest::newRow("leading an") << "An hour" << " hour";
    // The first " a " takes the space that the second "a" would need in front of it, so one
    // article stays: "x a a y" becomes "x a y", not "x y".
    QTest::newRow("non-overlapping scan") << "x a a y" << "x a y";
    // Words that merely start with the letters of an article are left whole.
    QTest::newRow("words that begin alike") << "another theme" << "another theme";
}

void TranslatorsTest::articlesAreRemoved()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(LanguageTranslator::removeEnglishArticles(text), expected);
}

// Mixes top-level settings with settings of single sections to fix which of them wins: the
// languages request takes the top level, while detection and translation bring their own values.
void TranslatorsTest::requestsFollowTheConfiguration()
{
    QVariantMap props = config(QStringLiteral("Yandex"), QStringLiteral("/y/"), QStringLiteral("POST"));
    props.insert(QStringLiteral("method"), QStringLiteral("GET"));
    // With the top-level content type gone, the check further down can show that the detect
    // request does not carry application/json.
    props.remove(QStringLiteral("contentType"));
    QVariantMap detect = props.value(QStringLiteral("detectLanguageParams")).toMap();
    // The method is compared with case, so the lower-case "get" ends up as POST.
    detect.insert(QStringLiteral("method"), QStringLiteral("get"));
    // The section's own params take the place of the top-level ones, so detection is expected to
    // send k2 while translation still sends k1.
    detect.insert(QStringLiteral("params"), QVariantMap{{QStringLiteral("key"), QStringLiteral("k2")}});
    detect.insert(QStringLiteral("headers"), QVariantMap{{QStringLiteral("X-Api"), QStringLiteral("h")}});
    props.insert(QStringLiteral("detectLanguageParams"), detect);

    YandexTranslator t(props);
    answers["/y/languages"] = "{\"langs\":{\"ru\":\"Russian\",\"en\":\"English\"}}";
    // This has to come first: it is request 0, and the next two calls would send nothing without
    // languages.
    QVERIFY(t.fillSupportedLanguages());
    // No answer is prepared for detection or translation, so both get an empty body; their results
    // are ignored because only the requests matter here.
    t.detectLanguage(QStringLiteral("текст"));
    t.translate(QStringLiteral("Russian"), QStringLiteral("English"), QStringLiteral("текст"));
    QCOMPARE(stub.requests.size(), 3);
    // Top-level GET; a section's "get" or "POST" is no GET.
    QCOMPARE(stub.requests.at(0).method, QByteArray("GET"));
    QCOMPARE(queryValue(stub.requests.at(0), QStringLiteral("key")), QStringLiteral("k1"));
    QCOMPARE(stub.requests.at(1).method, QByteArray("POST"));
    QCOMPARE(formValue(stub.requests.at(1), QStringLiteral("key")), QStringLiteral("k2"));
    // The stub's header names are looked up in lower case, whatever the spelling in the
    // configuration.
    QCOMPARE(stub.requests.at(1).headers.value("x-api"), QByteArray("h"));
    QVERIFY(stub.requests.at(1).headers.value("content-type") != "application/json");
    QCOMPARE(stub.requests.at(2).method, QByteArray("POST"));
    // The names are mapped to codes through the filled list and joined: Russian and English give
    // "ru-en".
    QCOMPARE(formValue(stub.requests.at(2), QStringLiteral("lang")), QStringLiteral("ru-en"));
    QCOMPARE(formValue(stub.requests.at(2), QStringLiteral("key")), QStringLiteral("k1"));
}

void TranslatorsTest::microsoftService()
{
    MicrosoftTranslator t(config(QStringLiteral("Microsoft"), QStringLiteral("/ms/")));
    // The spy has to exist before the fill, or the signal would be missed.
    QSignalSpy received(&t, &LanguageTranslator::languagesReceived);
    answers["/ms/languages"] =
        "{\"translation\":{\"ru\":{\"name\":\"Russian\"},\"en\":{\"name\":\"English\"},\"xx\":{\"name\":\"English\"}}}";
    QVERIFY(t.fillSupportedLanguages());
    QCOMPARE(received.count(), 1);
    QCOMPARE(t.getSupportedLanguages().value(QStringLiteral("ru")), QStringLiteral("Russian"));
    QCOMPARE(waitShown, 1);
    QCOMPARE(waitHidden, 1);

    answers["/ms/translate"] = "[{\"translations\":[{\"text\":\"The table of a user\",\"to\":\"en\"}]}]";
    // With true as the second argument the articles are taken out of the service's answer, "The
    // table of a user" becoming "table of user".
    QCOMPARE(t.translateFromRusToEng(QStringLiteral("Таблица пользователя"), true), QStringLiteral("table of user"));
    // The reference points into the stub's list and is used only before the next request, which
    // may move the entries.
    const HttpStubRequest &tr = stub.requests.last();
    QCOMPARE(queryValue(tr, QStringLiteral("from")), QStringLiteral("ru"));
    // A name that two codes share gives the code that sorts first.
    QCOMPARE(queryValue(tr, QStringLiteral("to")), QStringLiteral("en"));
    QCOMPARE(queryValue(tr, QStringLiteral("key")), QStringLiteral("k1"));
    // Both sides are compared as parsed JSON, so spacing in the body does not matter.
    QCOMPARE(QJsonDocument::fromJson(tr.body).toVariant(),
             QJsonDocument::fromJson(QStringLiteral("[{\"Text\":\"Таблица пользователя\"}]").toUtf8()).toVariant());

    answers["/ms/detect"] = "[{\"language\":\"ru\",\"score\":1.0}]";
    QCOMPARE(t.detectLanguage(QStringLiteral("Привет")), QStringLiteral("Russian"));
    // The service may name a language that is not in the filled list; without a name for "de" the
    // result is empty, and it is no error.
    answers["/ms/detect"] = "[{\"language\":\"de\"}]";
    QCOMPARE(t.detectLanguage(QStringLiteral("Hallo")), QString());
    // A well-formed answer without any translation gives an empty text and no error box.
    answers["/ms/translate"] = "[]";
    QCOMPARE(t.translate(QStringLiteral("Russian"), QStringLiteral("English"), QStringLiteral("x")), QString());
    QCOMPARE(waitShown, waitHidden);
    QVERIFY(errorBoxes.isEmpty());

    // A later fill with fewer languages keeps the earlier ones.
    answers["/ms/languages"] = "{\"translation\":{\"de\":{\"name\":\"German\"}}}";
    QVERIFY(t.fillSupportedLanguages());
    // The codes ru, en and xx from the first fill, plus de.
    QCOMPARE(t.getSupportedLanguages().size(), 4);
}

void TranslatorsTest::googleService()
{
    // Only translation is set to GET; detection has no method and goes out as POST, which is why
    // its text is later looked for in the body.
    GoogleTranslator t(config(QStringLiteral("Google"), QStringLiteral("/g/"), QStringLiteral("GET")));
    answers["/g/languages"] =
        "{\"data\":{\"languages\":[{\"language\":\"ru\",\"name\":\"Russian\"},{\"language\":\"en\",\"name\":\"English\"}]}}";
    QVERIFY(t.fillSupportedLanguages());
    answers["/g/translate"] = "{\"data\":{\"translations\":[{\"translatedText\":\"Report\"}]}}";
    QCOMPARE(t.translate(QStringLiteral("Russian"), QStringLiteral("English"), QStringLiteral("Отчёт & итог")),
             QStringLiteral("Report"));
    const HttpStubRequest &tr = stub.requests.last();
    QCOMPARE(tr.method, QByteArray("GET"));
    // The ampersand has to be escaped on the way out. Sent as it is, it would end the value and q
    // would come back without "& итог".
    QCOMPARE(queryValue(tr, QStringLiteral("q")), QStringLiteral("Отчёт & итог"));
    QCOMPARE(queryValue(tr, QStringLiteral("source")), QStringLiteral("ru"));
    QCOMPARE(queryValue(tr, QStringLiteral("target")), QStringLiteral("en"));

    answers["/g/detect"] = "{\"data\":{\"detections\":[[{\"language\":\"en\"}]]}}";
    QCOMPARE(t.detectLanguage(QStringLiteral("a b")), QStringLiteral("English"));
    // Compared as raw bytes: the space travels as %20, not as a plus sign, and the text is the
    // only pair in the body.
    QCOMPARE(stub.requests.last().body, QByteArray("q=a%20b"));
    // The inner list is empty, so there is no first detection to read.
    answers["/g/detect"] = "{\"data\":{\"detections\":[[]]}}";
    QCOMPARE(t.detectLanguage(QStringLiteral("x")), QString());
    QCOMPARE(waitShown, waitHidden);
}

// A language missing from the supported names still goes as its pair,
// the name, "=" and an empty value, in the form body as in the URL query.
void TranslatorsTest::unknownLanguageIsAnEmptyPair_data()
{
    QTest::addColumn<QString>("method");
    QTest::newRow("form body") << "POST";
    QTest::newRow("URL query") << "GET";
}

void TranslatorsTest::unknownLanguageIsAnEmptyPair()
{
    QFETCH(QString, method);
    GoogleTranslator t(config(QStringLiteral("Google"), QStringLiteral("/g/"), method));
    answers["/g/languages"] =
        "{\"data\":{\"languages\":[{\"language\":\"ru\",\"name\":\"Russian\"},{\"language\":\"en\",\"name\":\"English\"}]}}";
    QVERIFY(t.fillSupportedLanguages());
    answers["/g/translate"] = "{\"data\":{\"translations\":[{\"translatedText\":\"x\"}]}}";
    t.translate(QStringLiteral("Klingon"), QStringLiteral("English"), QStringLiteral("a"));
    const HttpStubRequest &tr = stub.requests.last();
    QCOMPARE(tr.method, method.toLatin1());
    // The undecoded bytes are needed, because a decoded lookup gives an empty string for
    // "source=", for a bare "source" and for no pair at all.
    const QByteArray wire = method == QLatin1String("GET") ? tr.target.mid(tr.target.indexOf('?') + 1) : tr.body;
    // Splitting whole pairs makes the match exact: "source=&target=en" gives "source=" and
    // "target=en", whereas a search in the full text would also find "source=" in front of a
    // value.
    const QList<QByteArray> pairs = wire.split('&');
    QVERIFY2(pairs.contains("source="), wire.constData());
    QVERIFY2(pairs.contains("target=en"), wire.constData());
    QVERIFY2(!pairs.contains("source"), wire.constData());
}

void TranslatorsTest::yandexService()
{
    YandexTranslator t(config(QStringLiteral("Yandex"), QStringLiteral("/y/")));
    answers["/y/languages"] = "{\"langs\":{\"ru\":\"Russian\",\"en\":\"English\"}}";
    QVERIFY(t.fillSupportedLanguages());
    // The pieces of the text array are joined without a separator, so the space has to come from
    // the first piece. The code 200 in the answer is not taken for an error.
    answers["/y/translate"] = "{\"code\":200,\"lang\":\"ru-en\",\"text\":[\"Two \",\"pieces\"]}";
    QCOMPARE(t.translate(QStringLiteral("Russian"), QStringLiteral("English"), QStringLiteral("Два куска")),
             QStringLiteral("Two pieces"));
    QCOMPARE(formValue(stub.requests.last(), QStringLiteral("text")), QStringLiteral("Два куска"));
    answers["/y/detect"] = "{\"lang\":\"en\"}";
    QCOMPARE(t.detectLanguage(QStringLiteral("hello")), QStringLiteral("English"));
    QVERIFY(errorBoxes.isEmpty());
}

void TranslatorsTest::serviceErrorsShowTheBox_data()
{
    QTest::addColumn<QString>("type");
    // A plain literal streamed into a row becomes a QString, so the bodies are wrapped in
    // QByteArray to match this column's type.
    QTest::addColumn<QByteArray>("body");
    // The code as the box is expected to show it, which is not always the way the service wrote
    // it.
    QTest::addColumn<QString>("code");

    QTest::newRow("microsoft, number") << "Microsoft" << QByteArray("{\"code\":401,\"message\":\"bad key\"}") << "401";
    QTest::newRow("microsoft, text code") << "Microsoft" << QByteArray("{\"code\":\"401\",\"message\":\"bad key\"}")
                                          << "401";
    // The number is shown in general floating-point form with six significant digits, so the
    // seven-digit 4000000 appears as 4e+06.
    QTest::newRow("google, large code") << "Google" << QByteArray("{\"code\":4000000,\"message\":\"bad key\"}")
                                        << "4e+06";
    QTest::newRow("yandex, number") << "Yandex" << QByteArray("{\"code\":401,\"message\":\"bad key\"}") << "401";
    // For Yandex a code given as text is shown as 0, where Microsoft shows 401; the answer still
    // counts as an error.
    QTest::newRow("yandex, text code") << "Yandex" << QByteArray("{\"code\":\"401\",\"message\":\"bad key\"}")
                                       << "0";
}

void TranslatorsTest::serviceErrorsShowTheBox()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, body);
    QFETCH(QString, code);
    const QString prefix = QLatin1Char('/') + type + QLatin1Char('/');
    // The factory picks the class by the "type" entry, and the scoped pointer deletes the client
    // even when a check returns early.
    QScopedPointer<LanguageTranslator> t(LanguageTranslator::create(config(type, prefix)));
    answers[(prefix + QStringLiteral("languages")).toUtf8()] =
        type == QLatin1String("Microsoft")
            ? "{\"translation\":{\"ru\":{\"name\":\"Russian\"},\"en\":{\"name\":\"English\"}}}"
            : type == QLatin1String("Google")
                  ? "{\"data\":{\"languages\":[{\"language\":\"ru\",\"name\":\"Russian\"},{\"language\":\"en\","
                    "\"name\":\"English\"}]}}"
                  : "{\"langs\":{\"ru\":\"Russian\",\"en\":\"English\"}}";
    // A good fill comes first, so that translation really sends its request and there are
    // languages to lose in the second half.
    QVERIFY(t->fillSupportedLanguages());
    answers[(prefix + QStringLiteral("translate")).toUtf8()] = body;
    QCOMPARE(t->translate(QStringLiteral("Russian"), QStringLiteral("English"), QStringLiteral("текст")), QString());
    QCOMPARE(errorBoxes.size(), 1);
    // The message and the code of the answer both appear in the detailed text; the last field, 3,
    // is the type number of the signal.
    QCOMPARE(errorBoxes.at(0),
             QStringLiteral("Ошибка выполнение перевода|Ошибка выполнения перевода\nКод ошибки: %1\nТекст ошибки: "
                            "bad key|Ошибка перевода|3")
                 .arg(code));
    // The dialog has to be hidden on the error path too.
    QCOMPARE(waitShown, waitHidden);

    // A failed fill keeps the languages and sends no signal.
    answers[(prefix + QStringLiteral("languages")).toUtf8()] = body;
    // Created after the good fill, so it counts only signals of the failed one.
    QSignalSpy received(t.data(), &LanguageTranslator::languagesReceived);
    QVERIFY(!t->fillSupportedLanguages());
    QCOMPARE(received.count(), 0);
    QCOMPARE(t->getSupportedLanguages().size(), 2);
    // The failed fill adds a second box to the one from the translation.
    QCOMPARE(errorBoxes.size(), 2);
    QVERIFY(errorBoxes.at(1).contains(QStringLiteral("Ошибка получения списка поддерживаемых языков")));
}

// Neither operation fetches the languages by itself. With none filled, both return an empty text
// before they show the wait dialog or reach the network.
void TranslatorsTest::noLanguagesNoRequest()
{
    MicrosoftTranslator t(config(QStringLiteral("Microsoft"), QStringLiteral("/ms/")));
    QCOMPARE(t.translate(QStringLiteral("Russian"), QStringLiteral("English"), QStringLiteral("x")), QString());
    QCOMPARE(t.detectLanguage(QStringLiteral("x")), QString());
    QVERIFY(stub.requests.isEmpty());
    QCOMPARE(waitShown, 0);
}

void TranslatorsTest::silentServiceEnds_data()
{
    // Each row carries a language list in the shape its service uses, as the test needs one fill
    // that succeeds.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("languages");
    QTest::newRow("microsoft") << "Microsoft"
                               << QByteArray("{\"translation\":{\"ru\":{\"name\":\"Russian\"},\"en\":{\"name\":\"English\"}}}");
    QTest::newRow("google") << "Google"
                            << QByteArray("{\"data\":{\"languages\":[{\"language\":\"ru\",\"name\":\"Russian\"},"
                                          "{\"language\":\"en\",\"name\":\"English\"}]}}");
    QTest::newRow("yandex") << "Yandex" << QByteArray("{\"langs\":{\"ru\":\"Russian\",\"en\":\"English\"}}");
}

void TranslatorsTest::silentServiceEnds()
{
    // A service that takes the request and never answers: the operation
    // ends at the request's limit (with user input held back and a wait
    // dialog that cannot be cancelled it would otherwise hold the program
    // for ever), the client closing the connection itself. Only as a last
    // resort, so that a wait without a limit fails instead of hanging the
    // test, does the stub close what is still open, long after the limit;
    // a connection it had to close is a request that did not end by its
    // limit.
    QFETCH(QString, type);
    QFETCH(QByteArray, languages);
    const QString prefix = QStringLiteral("/silent") + type + QLatin1Char('/');
    QScopedPointer<LanguageTranslator> t(LanguageTranslator::create(config(type, prefix)));
    // Read before the next line replaces it, so the default limit is checked without waiting for
    // it.
    QCOMPARE(t->getRequestTimeout(), int(LanguageTranslator::DefaultRequestTimeout));
    // Three operations of 300 ms take about 0.9 s, far less than the 10 s of the last resort.
    t->setRequestTimeout(300);
    answers[(prefix + QStringLiteral("languages")).toUtf8()] = languages;
    QVERIFY(t->fillSupportedLanguages());
    // The paths fall silent only after the fill; had they been silent before, there would be no
    // languages and translation and detection would send nothing.
    silent << (prefix + QStringLiteral("translate")).toUtf8() << (prefix + QStringLiteral("detect")).toUtf8()
           << (prefix + QStringLiteral("languages")).toUtf8();
    // Counts the stub's child sockets that are still connected; each comparison adds 0 or 1.
    const auto openConnections = [this] {
        int open = 0;
        for (QTcpSocket *s : stub.findChildren<QTcpSocket *>())
            open += s->state() == QAbstractSocket::ConnectedState;
        return open;
    };
    int closedByStub = 0;
    QTimer lastResort;
    // The count is taken before the connections are dropped, since afterwards there would be
    // nothing left to count.
    connect(&lastResort, &QTimer::timeout, this, [&] {
        closedByStub += openConnections();
        stub.dropConnections();
    });
    lastResort.start(10000);
    // The successful fill is already in the list, so the difference covers the three silent
    // operations alone.
    const int before = stub.requests.size();
    QCOMPARE(t->translate(QStringLiteral("Russian"), QStringLiteral("English"), QStringLiteral("текст")), QString());
    QCOMPARE(t->detectLanguage(QStringLiteral("текст")), QString());
    // A fill that runs into the limit still returns true and keeps the earlier languages; only an
    // error answer makes it return false.
    QVERIFY(t->fillSupportedLanguages());
    // Each of the three went out and was held unanswered, and each
    // connection is closed by the client, not by the stub.
    QCOMPARE(stub.requests.size() - before, 3);
    // The stub learns of a closed connection through the event loop, so the check is repeated
    // while events run instead of being made once.
    QTRY_COMPARE(openConnections(), 0);
    QCOMPARE(closedByStub, 0);
    QCOMPARE(t->getSupportedLanguages().size(), 2);
    QCOMPARE(waitShown, waitHidden);
    QVERIFY(errorBoxes.isEmpty());
}

void TranslatorsTest::hostileAnswers_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("body");
    // True where the body counts as a service error, which decides the return value, the signal
    // and the number of boxes.
    QTest::addColumn<bool>("errorBox");

    // 5000 nested arrays, while Qt's JSON parser stops at 1024 levels.
    const QByteArray deep = QByteArray(5000, '[') + QByteArray(5000, ']');
    // This is valid JSON in the shape of a Yandex translation, so the long text can come through
    // whole; the other two services keep their translations elsewhere.
    const QByteArray huge = "{\"text\":[\"" + QByteArray(8 * 1024 * 1024, 'x') + "\"]}";
    for (const char *type : {"Microsoft", "Google", "Yandex"}) {
        const QString t = QLatin1String(type);
        QTest::newRow(qPrintable(t + ", members of other kinds"))
            << t
            << QByteArray("{\"data\":[1,2],\"translations\":7,\"text\":{\"a\":1},\"lang\":[\"en\"],\"langs\":[\"ru\"],"
                          "\"translation\":\"ru\"}")
            << false;
        QTest::newRow(qPrintable(t + ", arrays of other kinds"))
            << t << QByteArray("[{\"translations\":[7,null,{\"text\":[1]}]},{\"language\":{}}]") << false;
        QTest::newRow(qPrintable(t + ", nesting beyond the reader")) << t << deep << false;
        // A hex escape takes in every hex digit that follows, so these bytes rely on the brace and
        // the backslash after them to end it.
        QTest::newRow(qPrintable(t + ", bytes that are no UTF-8")) << t << QByteArray("\xff\xfe{\"text\":\"\xc3\"}")
                                                                    << false;
        QTest::newRow(qPrintable(t + ", 8 MB piece")) << t << huge << false;
        // A "code" member marks an error for all three clients even when it is an object instead
        // of a number or a text.
        QTest::newRow(qPrintable(t + ", error of other kinds"))
            << t << QByteArray("{\"code\":{\"x\":1},\"message\":[\"a\",\"b\"]}") << true;
    }
}

void TranslatorsTest::hostileAnswers()
{
    // Whatever a service answers, the operations end with a text (empty or
    // not), the wait dialog hidden and, for an error, the box.
    QFETCH(QString, type);
    QFETCH(QByteArray, body);
    QFETCH(bool, errorBox);
    const QString prefix = QStringLiteral("/hostile") + type + QLatin1Char('/');
    QScopedPointer<LanguageTranslator> t(LanguageTranslator::create(config(type, prefix)));
    QSignalSpy received(t.data(), &LanguageTranslator::languagesReceived);
    answers[(prefix + QStringLiteral("languages")).toUtf8()] = body;
    // An answer that holds nothing usable is still a successful fill; only the error body makes it
    // fail.
    QCOMPARE(t->fillSupportedLanguages(), !errorBox);
    QCOMPARE(received.count(), errorBox ? 0 : 1);
    // Languages of its own for the two other operations.
    if (t->getSupportedLanguages().isEmpty()) {
        // Without a language the two operations would return early and the hostile body would not
        // be tried on them. A single language is enough, because an unknown target name does not
        // stop the request.
        answers[(prefix + QStringLiteral("languages")).toUtf8()] =
            type == QLatin1String("Microsoft") ? "{\"translation\":{\"ru\":{\"name\":\"Russian\"}}}"
            : type == QLatin1String("Google")  ? "{\"data\":{\"languages\":[{\"language\":\"ru\",\"name\":\"Russian\"}]}}"
                                               : "{\"langs\":{\"ru\":\"Russian\"}}";
        QVERIFY(t->fillSupportedLanguages());
    }
    answers[(prefix + QStringLiteral("translate")).toUtf8()] = body;
    answers[(prefix + QStringLiteral("detect")).toUtf8()] = body;
    const QString translated = t->translate(QStringLiteral("Russian"), QStringLiteral("English"), QStringLiteral("x"));
    const QString detected = t->detectLanguage(QStringLiteral("x"));
    // The limit is the length of the longest piece any row sends; each of its ASCII letters is one
    // QChar.
    QVERIFY(translated.size() <= 8 * 1024 * 1024);
    QVERIFY(detected.isEmpty() || detected == QLatin1String("Russian"));
    // One box each for the fill, the translation and the detection. The good fill in between adds
    // none.
    QCOMPARE(errorBoxes.size(), errorBox ? 3 : 0);
    QCOMPARE(waitShown, waitHidden);
}

// Covers the shared client that is built from a file on disk, and the factory's fallback for types
// it does not know.
void TranslatorsTest::processTranslatorFromTheConfigurationFile()
{
    const QString dir = storage.filePath(QStringLiteral("models/language_translator_configs"));
    QVERIFY(QDir().mkpath(dir));
    // The file is named after Microsoft but holds the type Yandex, so the check below shows that
    // the content decides the class.
    QFile file(dir + QStringLiteral("/microsoft.conf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument::fromVariant(config(QStringLiteral("Yandex"), QStringLiteral("/file/"))).toJson());
    // Closing writes out the buffered text before the client reads the file.
    file.close();
    // The directory and the answer have to be in place before the first instance() call, which
    // reads the file and fetches the languages.
    globalProjectSettings.setDataDir(1, storage.path());
    answers["/file/languages"] = "{\"langs\":{\"ru\":\"Russian\"}}";

    LanguageTranslator *t = LanguageTranslator::instance();
    QVERIFY(dynamic_cast<YandexTranslator *>(t));
    // The one request is the language list that instance() fetched by itself.
    QCOMPARE(stub.requests.size(), 1);
    QCOMPARE(t->getSupportedLanguages().size(), 1);
    // A second call returns the same object and sends nothing more. The pointer is not put into a
    // scoped pointer, because later calls hand out the same object.
    QCOMPARE(LanguageTranslator::instance(), t);
    QCOMPARE(stub.requests.size(), 1);

    // Unknown and missing types give the Microsoft client.
    for (const QString &type : {QStringLiteral("yandex"), QString()}) {
        // The type is matched with case, so "yandex" is as unknown as an empty text. A map with
        // nothing but the type is enough to create a client.
        QScopedPointer<LanguageTranslator> other(LanguageTranslator::create({{QStringLiteral("type"), type}}));
        QVERIFY(dynamic_cast<MicrosoftTranslator *>(other.data()));
    }
}

// Runs with a QCoreApplication, which gives the sockets and timers their event loop without
// needing a display.
QTEST_GUILESS_MAIN(TranslatorsTest)
#include "tst_translators.moc"
