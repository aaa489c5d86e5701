// The data of a report page: what the page gets from the report's object
// "QT" for one query (getDataQueries: the parameters put in, the query run,
// a row per record, the answer's JSON) through the web channel as the web
// engine carries it (the channel's own conversion of the answer, the
// program's side handing the message over in Qt's binary JSON form, the
// page's side writing it as the JSON text the page's script parses),
// against a bare QSqlQuery reading the same rows (the same columns, the same
// condition and order, the value bound) in the same rounds, at two sizes a
// decade apart (10,000 and 100,000 stores by default, or the sizes given as
// arguments). The growth per decade is the time at the larger size over the
// time at the smaller one (10 is linear in the rows).
//
// The check: the page's rows are the bare read's rows, and the JSON the page
// parses is, byte for byte, the JSON of the answer as the report object made
// it before (the rows through the query executor's field rows, a map per
// record, the web channel's conversion of the whole answer).
//
// Needs the throwaway server (ZV_TEST_DB_*), as the database tests do.
#include "benchstoresdb.h"
#include "benchtiming.h"

#include "queryexecutor.h"
#include "reportprint.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWebChannel>
#include <QWebChannelAbstractTransport>

#include <vector>

namespace {

using benchtiming::loadAverage;

QString ms(qint64 micros)
{
    return QString::number(double(micros) / 1000.0, 'f', 1);
}

// The answer as the report object made it before: the query executor's
// rows of all fields (value, view and type), a map of the values by field
// alias per record, wrapped as getDataQueries wraps it.
QVariantMap answerBefore(const QString &queryName, const QString &textQuery, const QString &bareText,
                         const QueryBindValueList &binds)
{
    const QueryExecutor::QueryResult result = queryExecutor->execQuery(
        bareText, QueryExecutor::QueryParams(5), false, binds, QueryBindValueList(), true, false,
        DBUtils::defaultConnectionName);
    QVariantList rows;
    const QStringList aliases = result.getFieldMetaAliases();
    for (const QVariant &record : result.records) {
        QVariantMap row;
        for (const QString &alias : aliases)
            row.insert(alias, result.getRecordValue(alias, record));
        rows.append(row);
    }
    return QVariantMap{{queryName, QVariantMap{{QStringLiteral("textQuery"), textQuery},
                                               {QStringLiteral("dataQuery"),
                                                QVariantMap{{QStringLiteral("views"), rows}}}}}};
}

// The page's end of the web channel as the web engine runs it: the
// program's side hands every message to the page's process in Qt's binary
// JSON form, and the page's side writes it as JSON text for qwebchannel.js,
// which parses it and hands the answer to the page's callback.
class PageTransport : public QWebChannelAbstractTransport
{
public:
    void sendMessage(const QJsonObject &message) override
    {
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        const QJsonDocument document(message);
        int size = 0;
        const char *raw = document.rawData(&size);
        const std::vector<char> sent(raw, raw + size);
        text = QJsonDocument::fromRawData(sent.data(), size, QJsonDocument::BypassValidation)
                   .toJson(QJsonDocument::Compact);
        QT_WARNING_POP
        ++received;
    }

    // A message of the page's script (qwebchannel.js): the answer's text as
    // the page's script receives it, empty when none came.
    QByteArray send(const QJsonObject &message)
    {
        const int before = received;
        text.clear();
        emit messageReceived(message, this);
        for (int i = 0; received == before && i < 1000; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return received == before ? QByteArray() : text;
    }

    QByteArray text;
    int received = 0;
};

// An answer of row maps, as the report object gave it before, on the channel.
class MapAnswer : public QObject
{
    Q_OBJECT
public:
    explicit MapAnswer(const QVariantMap &answer) : answer(answer) {}
    Q_INVOKABLE QVariantMap get() const { return answer; }

private:
    QVariantMap answer;
};

// The index of a method the channel offers an object (its first message to
// the page), -1 when it offers none of the name.
int methodIndex(PageTransport &transport, const QString &object, const QString &name)
{
    const QJsonArray methods = QJsonDocument::fromJson(transport.send(QJsonObject{{QStringLiteral("type"), 3},
                                                                                  {QStringLiteral("id"), 1}}))
                                   .object().value(QStringLiteral("data")).toObject().value(object).toObject()
                                   .value(QStringLiteral("methods")).toArray();
    for (const QJsonValue &entry : methods) {
        if (entry.toArray().at(0).toString() == name)
            return entry.toArray().at(1).toInt();
    }
    return -1;
}

QJsonObject callMessage(const QString &object, int method, const QJsonArray &args, int id)
{
    return QJsonObject{{QStringLiteral("type"), 6}, {QStringLiteral("object"), object},
                       {QStringLiteral("method"), method}, {QStringLiteral("args"), args}, {QStringLiteral("id"), id}};
}

// The answer's JSON as the page's script has it once the page parsed the
// channel's message: the string it carries (the page parses it), or the JSON
// of the object it carries.
QByteArray answerJson(const QByteArray &message)
{
    const QJsonValue data = QJsonDocument::fromJson(message).object().value(QStringLiteral("data"));
    if (data.isString())
        return data.toString().toUtf8();
    return QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact);
}

// The page's script on its side of the channel, timed by node's V8 (the
// engine of the web engine's kind) when node is there: qwebchannel.js parses
// the message, and the page parses a string answer once more
// (queriesOf in the report page). Prints the best of the rounds of each form.
const char *pageScript = R"(
const fs = require('fs');
const [before, now, rounds] = [fs.readFileSync(process.argv[1], 'utf8'), fs.readFileSync(process.argv[2], 'utf8'),
                               Number(process.argv[3])];
const best = (work) => {
    let fastest = Infinity;
    for (let i = 0; i < rounds; ++i) {
        const start = process.hrtime.bigint();
        work();
        fastest = Math.min(fastest, Number(process.hrtime.bigint() - start) / 1e6);
    }
    return fastest;
};
let a, b;
const then = best(() => { a = JSON.parse(before).data; });
const page = best(() => { const data = JSON.parse(now).data; b = typeof data === 'string' ? JSON.parse(data) : data; });
console.log(then.toFixed(1), page.toFixed(1), JSON.stringify(a) === JSON.stringify(b) ? 'same' : 'other');
)";

// The script's times of the message of before and of now ("" without node).
QString pageScriptTimes(const QByteArray &before, const QByteArray &now, int rounds)
{
    const QString node = QStringLiteral("/usr/bin/node");
    QTemporaryDir dir;
    if (!QFileInfo::exists(node) || !dir.isValid())
        return QString();
    QFile then(dir.filePath(QStringLiteral("before.json")));
    QFile page(dir.filePath(QStringLiteral("page.json")));
    if (!then.open(QIODevice::WriteOnly) || then.write(before) != before.size() || !page.open(QIODevice::WriteOnly)
        || page.write(now) != now.size())
        return QString();
    then.close();
    page.close();
    QProcess process;
    process.start(node, {QStringLiteral("-e"), QString::fromUtf8(pageScript), then.fileName(), page.fileName(),
                         QString::number(qMax(rounds, 3))});
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return QStringLiteral("FAILED");
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.size() != 2 || sizes[0] < 10 || sizes[1] <= sizes[0])
        sizes = {10000, 100000};
    const std::unique_ptr<zvtest::TestDatabase> db =
        benchdb::openStoresDemo(QStringLiteral("zvbenchreport"), sizes[0], out);
    if (!db)
        return 1;
    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    QSqlDatabase bare = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bare"));
    bare.setHostName(server.host);
    bare.setPort(server.port);
    bare.setUserName(server.user);
    bare.setPassword(server.password);
    bare.setDatabaseName(db->name());
    if (!bare.open()) {
        out << "bench_reportpage: no bare connection: " << bare.lastError().text() << "\n";
        return 1;
    }

    const QString queryName = QStringLiteral("Склады");
    const QString text = QStringLiteral("SELECT Скл.Код AS Код, Скл.Наименование AS Наименование FROM Склады Скл "
                                        "WHERE Скл.Наименование != '#Имя' ORDER BY Скл.Код");
    const QString bareText = QString(text).replace(QStringLiteral("'#Имя'"), QStringLiteral(":zvParam1"));
    const QueryBindValueList bind{QueryBindValue(QStringLiteral("zvParam1"), QStringLiteral("-"))};
    const QString params = QStringLiteral("[{\"Параметр\": \"Имя\", \"Тип\": \"\", \"ЗначениеПоУмолчанию\": \"-\"}]");
    const int rounds = benchtiming::defaultRounds();
    out << "load average: " << loadAverage() << ", best of " << rounds << " rounds\n";

    QList<qint64> pageTimes, bareTimes;
    for (const int size : sizes) {
        QString error;
        if (!db->runSql(QStringLiteral("INSERT INTO s_content.dict_stores (name) SELECT 'Склад ' || n "
                                       "FROM generate_series((SELECT count(*) FROM s_content.dict_stores) + 1, %1) n;"
                                       "ANALYZE s_content.dict_stores;")
                            .arg(size),
                        &error)) {
            out << "fill: " << error << "\n";
            return 1;
        }
        ReportPrint report(nullptr, nullptr);
        report.requests.insert(queryName, text);
        // The channel as the report executor sets it up, and the page's
        // script's first message (the objects' methods by index).
        QWebChannel channel;
        channel.registerObject(QStringLiteral("QT"), &report);
        PageTransport transport;
        channel.connectTo(&transport);
        const int method = methodIndex(transport, QStringLiteral("QT"), QStringLiteral("getDataQueries"));
        if (method < 0) {
            out << "bench_reportpage: the channel offers no getDataQueries\n";
            return 1;
        }
        int callId = 1;
        QByteArray message;

        // The bare read: the same rows by hand-written SQL, every value read.
        QSqlQuery query(bare);
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("SELECT t.id, t.name FROM s_content.dict_stores t WHERE t.name <> :name "
                                     "ORDER BY t.id"));
        QVector<QVariant> values;
        benchtiming::Interleaved works;
        const int pageWork = works.add([&]() {
            message = transport.send(callMessage(QStringLiteral("QT"), method, QJsonArray{params}, ++callId));
        });
        const int bareWork = works.add([&]() {
            query.bindValue(QStringLiteral(":name"), QStringLiteral("-"));
            query.exec();
            values.clear();
            while (query.next()) {
                values.append(query.value(0));
                values.append(query.value(1));
            }
        });
        // The parts (ZV_BENCH_PARTS): the executor's rows alone, and the
        // report object's answer without the channel, in the same rounds.
        const bool parts = qEnvironmentVariableIsSet("ZV_BENCH_PARTS");
        int rowsWork = -1, answerWork = -1;
        if (parts) {
            rowsWork = works.add([&]() {
                queryExecutor->execQueryRows([](const QueryExecutor::QueryResult &, QueryExecutor::QueryResult::CompactRow &) {},
                                             bareText, QueryExecutor::QueryParams(5), false, bind);
            });
            answerWork = works.add([&]() { report.getDataQueries(params); });
        }
        works.run(rounds);
        const qint64 page = works.best(pageWork);
        const qint64 bareTime = works.best(bareWork);
        const QByteArray json = answerJson(message);

        // The same rows; the same JSON as before.
        const QJsonArray views = QJsonDocument::fromJson(json).object().value(queryName).toObject()
                                     .value(QStringLiteral("dataQuery")).toObject()
                                     .value(QStringLiteral("views")).toArray();
        bool same = views.size() * 2 == values.size() && views.size() >= size;
        for (int i = 0; same && i < views.size(); ++i) {
            const QJsonObject row = views.at(i).toObject();
            same = row.value(QStringLiteral("Код")).toVariant().toString() == values.at(2 * i).toString()
                   && row.value(QStringLiteral("Наименование")).toString() == values.at(2 * i + 1).toString();
        }
        const QString textQuery = QJsonDocument::fromJson(json).object().value(queryName).toObject()
                                      .value(QStringLiteral("textQuery")).toString();
        // The answer of before through the same kind of channel.
        MapAnswer oldAnswer(answerBefore(queryName, textQuery, bareText, bind));
        QWebChannel oldChannel;
        oldChannel.registerObject(QStringLiteral("before"), &oldAnswer);
        PageTransport oldPage;
        oldChannel.connectTo(&oldPage);
        const QByteArray oldMessage = oldPage.send(
            callMessage(QStringLiteral("before"), methodIndex(oldPage, QStringLiteral("before"), QStringLiteral("get")),
                        QJsonArray(), 2));
        const QByteArray before = answerJson(oldMessage);
        if (!same || json != before) {
            out << "rows: the page " << views.size() << ", the bare read " << values.size() / 2
                << (same ? "" : " (other rows)") << (json == before ? "" : "; the JSON is not the one of before")
                << "\n";
            return 1;
        }
        if (parts) {
            out << "  parts: executor rows alone " << ms(works.best(rowsWork)) << " ms, getDataQueries alone "
                << ms(works.best(answerWork)) << " ms, the channel's carrying " << ms(page - works.best(answerWork))
                << " ms\n";
        }
        // The messages the page's script parses, the answer's and the one of
        // before, for a look at the page's side (ZV_BENCH_MESSAGES=<dir>).
        const QString messages = qEnvironmentVariable("ZV_BENCH_MESSAGES");
        if (!messages.isEmpty()) {
            QFile now(QStringLiteral("%1/page-%2.json").arg(messages).arg(size));
            QFile then(QStringLiteral("%1/before-%2.json").arg(messages).arg(size));
            if (!now.open(QIODevice::WriteOnly) || !then.open(QIODevice::WriteOnly)
                || now.write(message) != message.size() || then.write(oldMessage) != oldMessage.size()) {
                out << "bench_reportpage: the messages are not written to " << messages << "\n";
                return 1;
            }
        }
        pageTimes << page;
        bareTimes << bareTime;
        out << "\nrows: " << views.size() << " (" << json.size() / 1024 << " KiB of JSON, the same as before)\n";
        out << "  bare read (QSqlQuery):                       " << ms(bareTime) << " ms\n";
        out << "  report page data (getDataQueries + channel): " << ms(page) << " ms\n";
        out << "  ratio page / bare: " << QString::number(double(page) / double(bareTime), 'f', 2)
            << " (median of the rounds' ratios " << QString::number(works.roundRatio(pageWork, bareWork), 'f', 2)
            << ")\n";
        const QStringList script = pageScriptTimes(oldMessage, message, rounds).split(QLatin1Char(' '));
        if (script.size() == 3) {
            if (script.at(2) != QLatin1String("same")) {
                out << "the page's script reads other objects of the answer than of before\n";
                return 1;
            }
            const double scriptMicros = script.at(1).toDouble() * 1000.0;
            out << "  the page's script (node): " << script.at(0) << " ms the message of before, " << script.at(1)
                << " ms now; page data with it " << QString::number((double(page) + scriptMicros) / double(bareTime), 'f', 2)
                << "x the bare read\n";
        }
    }
    out << "\ngrowth per decade (" << sizes[1] << " rows against " << sizes[0] << "; 10 linear): page "
        << QString::number(double(pageTimes[1]) / double(pageTimes[0]), 'f', 2) << ", bare "
        << QString::number(double(bareTimes[1]) / double(bareTimes[0]), 'f', 2) << "\n";
    out << "load average: " << loadAverage() << "\n";
    return 0;
}

#include "bench_reportpage.moc"
