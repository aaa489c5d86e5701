// The report page's object "QT" on the demo database: parameter values
// reach the queries as bound values, parameter sets are stored per user and
// report, the print work file has one JSON row per line, and the files a
// page names stay inside the report's run directory.
#include "objectdatatestenv.h"
#include "testdatabase.h"

#include "reportexecutorprocedure.h"
#include "reportprint.h"
#include "businesslogichelper.h"
#include "objectdatahelper.h"
#include "securityhelper.h"

#include "objecthelper.h"
#include "objectproperty.h"
#include "projectsettings.h"
#include "queryexecutor.h"
#include "systemutils.h"
#include "workbookmembers.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QScriptEngine>
#include <QTemporaryDir>
#include <QWebChannel>
#include <QWebChannelAbstractTransport>
#include <QXmlStreamReader>
#include <QtTest>

#include <cerrno>
#include <cstring>

namespace {

QString typeUuid(zvtest::TestDatabase &db, int typeId)
{
    return db.query(QStringLiteral("SELECT uuid FROM s_content_meta.t_type WHERE id = %1").arg(typeId)).value(0);
}

// The page's parameter descriptions, as JSON text.
QString params(const QList<QVariantMap> &descriptions)
{
    QVariantList list;
    for (const QVariantMap &description : descriptions)
        list.append(description);
    return QString::fromUtf8(QJsonDocument::fromVariant(list).toJson(QJsonDocument::Compact));
}

QVariantMap param(const QString &name, const QString &type, const QString &value)
{
    return QVariantMap{{QStringLiteral("Параметр"), name},
                       {QStringLiteral("Тип"), type},
                       {QStringLiteral("ЗначениеПоУмолчанию"), value}};
}

// The rows of a query in the page's answer (the JSON text the page parses).
QStringList rowsOf(const QString &answer, const QString &query, const QString &field)
{
    QStringList values;
    const QVariantList rows = QJsonDocument::fromJson(answer.toUtf8()).toVariant().toMap().value(query).toMap()
                                  .value(QStringLiteral("dataQuery")).toMap().value(QStringLiteral("views")).toList();
    for (const QVariant &row : rows)
        values.append(row.toMap().value(field).toString());
    return values;
}

// The page's end of a web channel: the last message the program sent.
class PageEnd : public QWebChannelAbstractTransport
{
public:
    void sendMessage(const QJsonObject &message) override { last = message; }
    QJsonObject call(const QJsonObject &message)
    {
        last = QJsonObject();
        emit messageReceived(message, this);
        return last;
    }
    QJsonObject last;
};

// An answer of row maps as the page got it from the web channel.
class MapAnswer : public QObject
{
    Q_OBJECT
public:
    explicit MapAnswer(const QVariantMap &answer) : answer(answer) {}
    Q_INVOKABLE QVariantMap get() const { return answer; }

private:
    QVariantMap answer;
};

// The JSON text the page parsed of a map answer: the web channel's
// conversion of the slot's answer, written compact.
QByteArray throughChannel(const QVariantMap &answer)
{
    MapAnswer object(answer);
    QWebChannel channel;
    channel.registerObject(QStringLiteral("answer"), &object);
    PageEnd page;
    channel.connectTo(&page);
    const QJsonArray methods = page.call(QJsonObject{{QStringLiteral("type"), 3}, {QStringLiteral("id"), 1}})
                                   .value(QStringLiteral("data")).toObject().value(QStringLiteral("answer")).toObject()
                                   .value(QStringLiteral("methods")).toArray();
    for (const QJsonValue &method : methods) {
        if (method.toArray().at(0).toString() != QLatin1String("get"))
            continue;
        const QJsonObject reply = page.call(QJsonObject{{QStringLiteral("type"), 6}, {QStringLiteral("object"), QStringLiteral("answer")},
                                                        {QStringLiteral("method"), method.toArray().at(1)},
                                                        {QStringLiteral("args"), QJsonArray()}, {QStringLiteral("id"), 2}});
        return QJsonDocument(reply.value(QStringLiteral("data")).toObject()).toJson(QJsonDocument::Compact);
    }
    return QByteArray("<no answer>");
}

// Where two texts part: a few characters of each from the first difference.
QString firstDifference(const QByteArray &actual, const QByteArray &expected)
{
    int at = 0;
    while (at < actual.size() && at < expected.size() && actual.at(at) == expected.at(at))
        ++at;
    const int from = qMax(0, at - 40);
    return QStringLiteral("at byte %1: ...%2 | expected ...%3")
        .arg(at)
        .arg(QString::fromUtf8(actual.mid(from, 120)), QString::fromUtf8(expected.mid(from, 120)));
}

// A slot called as the web channel calls it for the page: found by its
// signature among the public slots, the arguments converted to the
// parameters' types, the answer as the JSON the page receives.
QString pageCall(QObject *object, const char *signature, const QVariantList &args)
{
    const QMetaObject *meta = object->metaObject();
    const int index = meta->indexOfMethod(QMetaObject::normalizedSignature(signature).constData());
    if (index < 0)
        return QStringLiteral("<no slot>");
    const QMetaMethod method = meta->method(index);
    if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Public)
        return QStringLiteral("<not a public slot>");
    if (method.returnType() == QMetaType::UnknownType)
        return QStringLiteral("<answer of an unknown type>");
    QVariantList values;
    QGenericArgument arguments[10];
    for (int i = 0; i < args.size() && i < 10; ++i) {
        QVariant value = args.at(i);
        if (!value.convert(method.parameterType(i)))
            return QStringLiteral("<argument %1 not taken>").arg(i);
        values.append(value);
    }
    for (int i = 0; i < values.size(); ++i)
        arguments[i] = QGenericArgument(QMetaType::typeName(method.parameterType(i)), values.at(i).constData());
    QVariant result(method.returnType(), nullptr);
    if (!method.invoke(object, Qt::DirectConnection, QGenericReturnArgument(method.typeName(), result.data()),
                       arguments[0], arguments[1], arguments[2], arguments[3], arguments[4], arguments[5],
                       arguments[6], arguments[7], arguments[8], arguments[9]))
        return QStringLiteral("<not called>");
    return QString::fromUtf8(QJsonDocument(QJsonArray{QJsonValue::fromVariant(result)}).toJson(QJsonDocument::Compact));
}

QStringList linesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no file>")};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

} // namespace

class TestReportPrintDb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        zvtest::initObjectDataGlobals(0);
        QVERIFY2(zvtest::openObjectDataDemo(m_db, &m_error), qPrintable(m_error));
        systemUtils->setShowErrorMessages(false);
        m_db.query(QStringLiteral("INSERT INTO s_content.dict_organizations (name, inn) VALUES "
                                  "('O''Brien', '7701000101'), ('O''Brien Ltd', '7701000102'), ('OBrien', '7701000103')"));
        m_text = typeUuid(m_db, 11);
        m_goods = typeUuid(m_db, 1103);
        QVERIFY(!m_text.isEmpty() && !m_goods.isEmpty());
    }

    // A value with a quote finds exactly its row, and one shaped like SQL
    // finds nothing: the value is bound, never part of the statement.
    void valuesReachTheQueryBound_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("quote") << QStringLiteral("O'Brien") << QStringList{QStringLiteral("O'Brien")};
        QTest::newRow("injection") << QStringLiteral("x' OR '1'='1") << QStringList();
        QTest::newRow("comment") << QStringLiteral("O'Brien'; DELETE FROM s_content.dict_organizations; --")
                                 << QStringList();
    }
    void valuesReachTheQueryBound()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, found);
        ReportPrint report(nullptr, nullptr);
        report.requests.insert(QStringLiteral("Организации"),
                               QStringLiteral("SELECT о.Наименование AS Наименование FROM Организации о "
                                              "WHERE о.Наименование = '#Имя' ORDER BY о.Код"));
        const QString sent = params({param(QStringLiteral("Имя"), m_text, value)});
        const QVariantMap texts = report.replaceParamsValues(report.getRequests(), sent);
        const QString text = texts.value(QStringLiteral("Организации")).toString();
        QVERIFY2(!text.contains(value) && text.contains(QStringLiteral(":zvParam")), qPrintable(text));
        QCOMPARE(rowsOf(report.getDataQueries(sent), QStringLiteral("Организации"), QStringLiteral("Наименование")), found);
        // The page may run the text it was given: its bound value goes with it.
        const QVariantMap again = report.executeQuery(text, QString());
        QCOMPARE(again.value(QStringLiteral("status")).toString(), QStringLiteral("OK"));
        QCOMPARE(again.value(QStringLiteral("views")).toList().size(), found.size());
        QCOMPARE(m_db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_organizations")).value(0),
                 QStringLiteral("5"));
    }

    // The page's answer is, byte for byte, the JSON the page got of the
    // executor's row maps through the web channel: the column types the demo
    // has (texts, ids, links, money, booleans, dates, timestamps) with their
    // NULLs, a name to escape, a query without rows, a failing one (its rows
    // null), a bound parameter, and the queries in the order of their names.
    void answerIsTheJsonOfTheRowMaps()
    {
        ReportPrint report(nullptr, nullptr);
        report.requests.insert(QStringLiteral("Номенклатура"),
                               QStringLiteral("SELECT н.Код AS Код, н.Наименование AS Наименование, н.ИдентификаторРодительскойЗаписи AS ИдентификаторРодительскойЗаписи, "
                                              "н.Цена AS Цена, н.ПризнакГруппы AS ПризнакГруппы FROM Номенклатура н ORDER BY н.Код"));
        // A name to escape (quote, backslash, control characters, a letter
        // outside the basic plane).
        m_db.query(QStringLiteral("INSERT INTO s_content.dict_stores (name) VALUES (E'\"\\\\/\\n\\x01😀 склад')"));
        report.requests.insert(QStringLiteral("Склады"),
                               QStringLiteral("SELECT с.Код AS Код, с.Наименование AS Наименование FROM Склады с ORDER BY с.Код"));
        report.requests.insert(QStringLiteral("Заказы"),
                               QStringLiteral("SELECT з.Номер AS Номер, з.Дата AS Дата, з.Зафиксирован AS Зафиксирован, "
                                              "з.Организация AS Организация FROM Заказы з ORDER BY з.Код"));
        report.requests.insert(QStringLiteral("Пользователи"),
                               QStringLiteral("SELECT п.Наименование AS Наименование, п.Администратор AS Администратор, "
                                              "п.АктивенС AS АктивенС, п.АктивенПо AS АктивенПо FROM Пользователи п "
                                              "ORDER BY п.Код"));
        report.requests.insert(QStringLiteral("Пусто"),
                               QStringLiteral("SELECT н.Код AS Код FROM Номенклатура н WHERE н.Код < 0"));
        report.requests.insert(QStringLiteral("Ошибка"), QStringLiteral("SELECT н.НетТакого AS x FROM Номенклатура н"));
        report.requests.insert(QStringLiteral("Организации"),
                               QStringLiteral("SELECT о.Наименование AS Наименование, о.ИНН AS ИНН FROM Организации о "
                                              "WHERE о.Наименование = '#Имя' ORDER BY о.Код"));
        const QString answer =
            report.getDataQueries(params({param(QStringLiteral("Имя"), m_text, QStringLiteral("O'Brien"))}));

        // The same final texts (their bound values kept by the report) run
        // through the executor's row maps.
        const QVariantMap parsed = QJsonDocument::fromJson(answer.toUtf8()).toVariant().toMap();
        QCOMPARE(parsed.keys(), QStringList(report.requests.keys()));
        QVariantMap before;
        for (auto it = parsed.cbegin(); it != parsed.cend(); ++it) {
            const QString text = it.value().toMap().value(QStringLiteral("textQuery")).toString();
            const QVariantMap rows = report.executeQuery(text, QString());
            const bool ok = rows.value(QStringLiteral("status")).toString() == QLatin1String("OK");
            before.insert(it.key(), QVariantMap{{QStringLiteral("textQuery"), text},
                                                {QStringLiteral("dataQuery"),
                                                 ok ? QVariant(QVariantMap{{QStringLiteral("views"),
                                                                            rows.value(QStringLiteral("views"))}})
                                                    : QVariant()}});
        }
        const QByteArray written = answer.toUtf8();
        const QByteArray expected = throughChannel(before);
        m_db.query(QStringLiteral("DELETE FROM s_content.dict_stores WHERE name LIKE '%😀 склад'"));
        QVERIFY2(written == expected, qPrintable(firstDifference(written, expected)));
        QCOMPARE(rowsOf(answer, QStringLiteral("Организации"), QStringLiteral("Наименование")),
                 QStringList{QStringLiteral("O'Brien")});
        const QStringList stores = rowsOf(answer, QStringLiteral("Склады"), QStringLiteral("Наименование"));
        QVERIFY2(stores.contains(QStringLiteral("\"\\/\n\x01😀 склад")), qPrintable(stores.join(QLatin1Char('|'))));
        for (const QString &name : {QStringLiteral("Номенклатура"), QStringLiteral("Заказы"), QStringLiteral("Пользователи"),
                                    QStringLiteral("Пусто")})
            QVERIFY2(!parsed.value(name).toMap().value(QStringLiteral("dataQuery")).toMap().isEmpty(), qPrintable(name));
        QVERIFY(answer.contains(QStringLiteral("\"Ошибка\":{\"dataQuery\":null,")));
        QVERIFY(answer.contains(QStringLiteral("\"Пусто\":{\"dataQuery\":{\"views\":[]},")));
    }

    // A NULL reaches the page as null whatever its column's type, through
    // each slot that gives the page rows: the demo's wide goods report, whose
    // group «Продукты» has no price (Qt's conversion made it 0) and no
    // parent. A flag stays a boolean and a price a number.
    void emptyValuesReachThePageAsNull_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::newRow("getDataQueries") << QStringLiteral("getDataQueries");
        QTest::newRow("getDataQuery") << QStringLiteral("getDataQuery");
        QTest::newRow("executeQuery") << QStringLiteral("executeQuery");
    }
    void emptyValuesReachThePageAsNull()
    {
        QFETCH(QString, slot);
        const QString text = m_db.query(QStringLiteral("SELECT convert_from(decode(q.query_text, 'base64'), 'UTF8') "
                                                       "FROM s_content.dict_report_queries q "
                                                       "JOIN s_content.dict_reports r ON r.id = q.report_id "
                                                       "WHERE r.alias = 'НоменклатураШирокий' AND q.name = 'Товары'"))
                                 .value(0);
        QVERIFY2(text.contains(QStringLiteral("н.Цена AS Цена")), qPrintable(text));
        ReportPrint report(nullptr, nullptr);
        report.requests.insert(QStringLiteral("Товары"), text);
        QJsonArray rows;
        if (slot == QLatin1String("getDataQueries")) {
            rows = QJsonDocument::fromJson(report.getDataQueries(params({})).toUtf8()).object()
                       .value(QStringLiteral("Товары")).toObject().value(QStringLiteral("dataQuery")).toObject()
                       .value(QStringLiteral("views")).toArray();
        } else {
            const QVariantMap answer = slot == QLatin1String("getDataQuery")
                ? report.getDataQuery(QStringLiteral("Товары"), text).value(QStringLiteral("Товары")).toMap()
                : report.executeQuery(text, QString());
            rows = QJsonDocument::fromJson(throughChannel(answer)).object().value(QStringLiteral("views")).toArray();
        }
        QCOMPARE(rows.size(), 3);
        const QJsonObject group = rows.at(0).toObject();
        QCOMPARE(group.value(QStringLiteral("Наименование")).toString(), QStringLiteral("Продукты"));
        for (const QString &empty : {QStringLiteral("Цена"), QStringLiteral("ЦенаПовтор"), QStringLiteral("Группа")})
            QVERIFY2(group.value(empty).isNull(), qPrintable(QStringLiteral("%1: %2").arg(empty).arg(
                         QString::fromUtf8(QJsonDocument(group).toJson(QJsonDocument::Compact)))));
        QCOMPARE(group.value(QStringLiteral("ЭтоГруппа")), QJsonValue(true));
        const QJsonObject tea = rows.at(1).toObject();
        QCOMPARE(tea.value(QStringLiteral("Цена")), QJsonValue(120.5));
        QCOMPARE(tea.value(QStringLiteral("ЦенаПовтор")), QJsonValue(120.5));
        QCOMPARE(tea.value(QStringLiteral("ЭтоГруппа")), QJsonValue(false));
        QCOMPARE(tea.value(QStringLiteral("Группа")).toString(), QStringLiteral("Продукты"));
    }

    // Placeholders count whole: "#Дата" is no part of "#ДатаКонца", and a
    // value in a longer literal keeps its quotes doubled.
    void placeholdersAreTakenWhole()
    {
        ReportPrint report(nullptr, nullptr);
        QHash<QString, QueryBindValueList> binds;
        const QVariantMap texts = report.substituteParams(
            QVariantMap{{QStringLiteral("q"), QStringLiteral("A '#Дата' B '#ДатаКонца' C '%#Имя%' D #Имя.Код")}},
            params({param(QStringLiteral("Дата"), m_text, QStringLiteral("x")),
                    param(QStringLiteral("ДатаКонца"), m_text, QStringLiteral("y")),
                    param(QStringLiteral("Имя"), m_text, QStringLiteral("O'B"))}),
            &binds);
        QCOMPARE(texts.value(QStringLiteral("q")).toString(),
                 QStringLiteral("A :zvParam1 B :zvParam2 C '%O''B%' D :zvParam3.Код"));
        QStringList values;
        for (const QueryBindValue &bind : binds.value(QStringLiteral("q")))
            values.append(bind.name() + QLatin1Char('=') + bind.value().toString());
        QCOMPARE(values, (QStringList{QStringLiteral("zvParam1=x"), QStringLiteral("zvParam2=y"),
                                      QStringLiteral("zvParam3=O'B")}));
    }

    // A text parameter inside the author's LIKE pattern matches itself: its
    // "%", "_" and "\\" escaped (the pattern's own wildcards stay), where a
    // "%" chosen found every row; a literal that is no LIKE pattern keeps
    // the value as it is, and a placeholder that is the pattern alone is
    // bound (the value is the pattern).
    void likePatternValuesMatchThemselves_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("a percent") << "о.Наименование LIKE '%#Имя%'" << "%" << QStringList();
        QTest::newRow("an underscore") << "о.Наименование LIKE '#Имя%'" << "O_Brien" << QStringList();
        QTest::newRow("a backslash") << "о.Наименование LIKE '%#Имя%'" << "\\" << QStringList();
        QTest::newRow("a part") << "о.Наименование LIKE '%#Имя%'" << "O'Brien" << QStringList{"O'Brien", "O'Brien Ltd"};
        QTest::newRow("ILIKE, a part") << "о.Наименование ilike '%#Имя'" << "brien ltd" << QStringList{"O'Brien Ltd"};
        QTest::newRow("no pattern") << "о.Наименование || '% ' = '#Имя '" << "OBrien%" << QStringList{"OBrien"};
        QTest::newRow("the pattern alone") << "о.Наименование LIKE '#Имя'" << "O_Brien" << QStringList{"O'Brien"};
    }
    void likePatternValuesMatchThemselves()
    {
        QFETCH(QString, condition);
        QFETCH(QString, value);
        QFETCH(QStringList, found);
        ReportPrint report(nullptr, nullptr);
        report.requests.insert(QStringLiteral("Организации"),
                               QStringLiteral("SELECT о.Наименование AS Наименование FROM Организации о WHERE %1 "
                                              "ORDER BY о.Код")
                                   .arg(condition));
        const QString answer = report.getDataQueries(params({param(QStringLiteral("Имя"), m_text, value)}));
        QVERIFY2(!answer.contains(QStringLiteral("\"dataQuery\":null")), qPrintable(answer));
        QCOMPARE(rowsOf(answer, QStringLiteral("Организации"), QStringLiteral("Наименование")), found);
    }

    // A type the metabase does not know makes a string parameter: its value
    // replaces "#Имя", ".Код" stays after it, and no error is shown. The
    // fixed UUIDs of the string and number types that the pages offer are
    // among them: this metabase's types have UUIDs of their own.
    void unknownTypeMakesAStringParameter_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("unknown UUID") << QStringLiteral("0badc0de-0000-4000-8000-000000000000");
        QTest::newRow("the pages' string type") << QStringLiteral("42cae285-8728-a38b-c731-2248d3854d50");
        QTest::newRow("the pages' number type") << QStringLiteral("e20eb66a-097d-3eca-d13a-5352a537c532");
        QTest::newRow("no type") << QString();
    }
    void unknownTypeMakesAStringParameter()
    {
        QFETCH(QString, type);
        QCOMPARE(objectHelper->getTypeIdByUuid(type), DBSerial(0));
        const QString noError = QStringLiteral("no error since");
        systemUtils->showErrorMessage(noError, QString(), QString(), QString(), 0, 3);
        ReportPrint report(nullptr, nullptr);
        QHash<QString, QueryBindValueList> binds;
        const QVariantMap texts = report.substituteParams(
            QVariantMap{{QStringLiteral("q"), QStringLiteral("A #Имя B #Имя.Код")}},
            params({param(QStringLiteral("Имя"), type, QStringLiteral("x"))}), &binds);
        QCOMPARE(texts.value(QStringLiteral("q")).toString(), QStringLiteral("A :zvParam1 B :zvParam2.Код"));
        QCOMPARE(binds.value(QStringLiteral("q")).size(), 2);
        QCOMPARE(binds.value(QStringLiteral("q")).at(1).value().toString(), QStringLiteral("x"));
        QCOMPARE(systemUtils->getLastErrorMessage().text, noError);
    }

    // A date the page sends as dd.MM.yyyy is bound as a date: the server's
    // date style does not turn 15.01 into the first of the fifteenth month.
    void datesAreBoundAsDates()
    {
        // The program's own session reads dates month first.
        QVERIFY(queryExecutor->execQuery(QStringLiteral("NATIVE SET DateStyle = 'ISO, MDY'"), QueryExecutor::QueryParams(), true)
                    .result);
        const QueryExecutor::QueryResult style =
            queryExecutor->execQuery(QStringLiteral("NATIVE SHOW DateStyle"), QueryExecutor::QueryParams(1, 1), true);
        QCOMPARE(style.getRecordValue(0, style.records.value(0)).toString(), QStringLiteral("ISO, MDY"));
        ReportPrint report(nullptr, nullptr);
        report.requests.insert(QStringLiteral("Заказы"),
                               QStringLiteral("SELECT з.Номер AS Номер FROM Заказы з WHERE з.Дата = '#Дата'"));
        const QString answer =
            report.getDataQueries(params({param(QStringLiteral("Дата"), m_text, QStringLiteral("15.01.2026"))}));
        QCOMPARE(rowsOf(answer, QStringLiteral("Заказы"), QStringLiteral("Номер")), QStringList{QStringLiteral("З-0001")});
    }

    // The caller's record: its id into "#Документ.Код", and the stored
    // descriptions of the report with today's date for "current_date".
    void callerObjectsAndDefaults()
    {
        ReportPrint report(nullptr, nullptr);
        report.requests.insert(QStringLiteral("Товар"), QStringLiteral("SELECT н.Наименование AS Наименование FROM "
                                                                      "Номенклатура н WHERE н.Код = #Документ.Код"));
        report.parameterObjects.insert(QStringLiteral("Документ"), ReportPrint::ParameterObject{2, QString(), QStringLiteral("Чай")});
        const QString sent = params({param(QStringLiteral("Документ"), m_goods, QStringLiteral("Чай"))});
        QCOMPARE(rowsOf(report.getDataQueries(sent), QStringLiteral("Товар"), QStringLiteral("Наименование")),
                 QStringList{QStringLiteral("Чай чёрный")});

        report.defaultParams = QVariantMap{
            {QStringLiteral("queryResult"),
             QVariantMap{{QStringLiteral("views"),
                          QVariantList{param(QStringLiteral("С"), m_text, QStringLiteral("current_date")),
                                       param(QStringLiteral("Документ"), m_goods, QString())}}}}};
        const QVariantList described = report.replaceDefaultParamsValues();
        QCOMPARE(described.value(0).toMap().value(QStringLiteral("ЗначениеПоУмолчанию")).toString(),
                 QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
        QCOMPARE(described.value(1).toMap().value(QStringLiteral("ЗначениеПоУмолчанию")).toString(), QStringLiteral("Чай"));
        QCOMPARE(described.value(1).toMap().value(QStringLiteral("ЗначениеПоУмолчаниюКод")).toString(),
                 m_db.query(QStringLiteral("SELECT uuid FROM s_content.dict_goods WHERE id = 2")).value(0));
    }

    // A reference parameter looked up by its record's UUID: a found record
    // gives its id and view; one that is not necessary and whose UUID finds
    // no record gives an empty view and the id 0, so that "= #Документ.Код"
    // finds no row instead of failing on an empty number; a description
    // without a name is passed over (its "#" would be every placeholder).
    void referenceParameterByUuid_data()
    {
        QTest::addColumn<QString>("uuidQuery");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("found") << QStringLiteral("SELECT uuid FROM s_content.dict_goods WHERE id = 2")
                               << QStringLiteral("2") << QStringLiteral("Чай чёрный")
                               << QStringList{QStringLiteral("Чай чёрный")};
        QTest::newRow("no record") << QStringLiteral("SELECT '00000000-0000-0000-0000-000000000000'")
                                   << QStringLiteral("0") << QString() << QStringList();
    }
    void referenceParameterByUuid()
    {
        QFETCH(QString, uuidQuery);
        QFETCH(QString, id);
        QFETCH(QString, view);
        QFETCH(QStringList, found);
        const QString uuid = m_db.query(uuidQuery).value(0);
        QVERIFY(!uuid.isEmpty());
        QVariantMap document = param(QStringLiteral("Документ"), m_goods, QStringLiteral("Чай"));
        document.insert(QStringLiteral("ЗначениеПоУмолчаниюКод"), uuid);
        const QString sent = params({param(QString(), m_text, QStringLiteral("Ч")), document});

        ReportPrint report(nullptr, nullptr);
        QHash<QString, QueryBindValueList> binds;
        const QVariantMap texts = report.substituteParams(
            QVariantMap{{QStringLiteral("q"), QStringLiteral("X #Документ.Код Y #Документ.Представление Z #Документ")}},
            sent, &binds);
        QCOMPARE(texts.value(QStringLiteral("q")).toString(),
                 QStringLiteral("X %1 Y :zvParam1 Z :zvParam2").arg(id));
        QStringList values;
        for (const QueryBindValue &bind : binds.value(QStringLiteral("q")))
            values.append(bind.value().toString());
        QCOMPARE(values, (QStringList{view, QStringLiteral("Чай")}));

        report.requests.insert(QStringLiteral("Товар"), QStringLiteral("SELECT н.Наименование AS Наименование FROM "
                                                                      "Номенклатура н WHERE н.Код = #Документ.Код"));
        const QString answer = report.getDataQueries(sent);
        QVERIFY2(!answer.contains(QStringLiteral("\"Товар\":{\"dataQuery\":null")), qPrintable(answer));
        QCOMPARE(rowsOf(answer, QStringLiteral("Товар"), QStringLiteral("Наименование")), found);
    }

    // A list parameter puts the ids of the records its UUIDs find into the
    // query; a UUID that finds none stands there as 0, so the list stays a
    // list the query takes and the rows found are the others'. Its UUIDs
    // and display texts go into "IN (…)" as well: with nothing chosen each
    // list holds a value that matches nothing, never "IN ()".
    void listParameterIds_data()
    {
        QTest::addColumn<QStringList>("goods");
        QTest::addColumn<QString>("ids");
        QTest::addColumn<QStringList>("found");
        const QString none = QStringLiteral("00000000-0000-0000-0000-000000000000");
        QTest::newRow("one found") << QStringList{"2"} << "2" << QStringList{"Чай чёрный"};
        QTest::newRow("found and not") << QStringList{"2", none} << " 2 , 0" << QStringList{"Чай чёрный"};
        QTest::newRow("none found") << QStringList{none} << "0" << QStringList();
        QTest::newRow("not found, then found") << QStringList{none, "2"} << " 0 , 2" << QStringList{"Чай чёрный"};
        QTest::newRow("two found") << QStringList{"3", "2"} << " 3 , 2" << QStringList{"Чай чёрный", "Кофе молотый"};
        QTest::newRow("nothing chosen") << QStringList() << "0" << QStringList();
    }
    void listParameterIds()
    {
        QFETCH(QStringList, goods);
        QFETCH(QString, ids);
        QFETCH(QStringList, found);
        QVariantList chosen;
        for (const QString &record : goods) {
            const bool missing = record.contains(QLatin1Char('-'));
            const QString uuid = missing ? record
                                         : m_db.query(QStringLiteral("SELECT uuid FROM s_content.dict_goods WHERE id = %1").arg(record))
                                               .value(0);
            const QString name = missing ? QStringLiteral("нет такого")
                                         : m_db.query(QStringLiteral("SELECT name FROM s_content.dict_goods WHERE id = %1").arg(record))
                                               .value(0);
            QVERIFY(!uuid.isEmpty() && !name.isEmpty());
            chosen.append(QVariantMap{{QStringLiteral("raw"), uuid}, {QStringLiteral("display"), name}});
        }
        QVariantMap document = param(QStringLiteral("Документ"), m_goods,
                                     QString::fromUtf8(QJsonDocument::fromVariant(chosen).toJson(QJsonDocument::Compact)));
        document.insert(QStringLiteral("Список"), true);
        const QString sent = params({document});

        ReportPrint report(nullptr, nullptr);
        QHash<QString, QueryBindValueList> binds;
        const QVariantMap texts =
            report.substituteParams(QVariantMap{{QStringLiteral("q"), QStringLiteral("IN (#Документ.Код)")}}, sent, &binds);
        QCOMPARE(texts.value(QStringLiteral("q")).toString(), QStringLiteral("IN (%1)").arg(ids));

        const QString select = QStringLiteral("SELECT н.Наименование AS Наименование FROM Номенклатура н WHERE %1 "
                                              "ORDER BY н.Код");
        const QStringList forms{QStringLiteral("ids"), QStringLiteral("uuids"), QStringLiteral("guids"),
                                QStringLiteral("views")};
        report.requests.insert(forms.at(0), select.arg(QStringLiteral("н.Код IN (#Документ.Код)")));
        report.requests.insert(forms.at(1), select.arg(QStringLiteral("н.УУИД IN (#Документ.uuid)")));
        report.requests.insert(forms.at(2), select.arg(QStringLiteral("н.УУИД IN (#Документ.Гуид)")));
        report.requests.insert(forms.at(3), select.arg(QStringLiteral("н.Наименование IN (#Документ)")));
        const QString answer = report.getDataQueries(sent);
        QStringList ordered = found;
        ordered.sort();
        for (const QString &form : forms) {
            QVERIFY2(!answer.contains(QStringLiteral("\"%1\":{\"dataQuery\":null").arg(form)), qPrintable(form + answer));
            QStringList rows = rowsOf(answer, form, QStringLiteral("Наименование"));
            rows.sort();
            QVERIFY2(rows == ordered, qPrintable(form + QLatin1String(": ") + rows.join(QLatin1Char('|'))));
        }
    }

    // A list parameter's chosen values are bound, whatever the author's
    // quotes around its placeholder: a display text shaped like SQL finds
    // only a record of that very name, one with a quote its own row.
    void listValuesAreBound_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QStringList>("found");
        const QString sql = QStringLiteral(" OR 1=1 OR н.Наименование = ");
        QTest::newRow("own literal, SQL-shaped") << "н.Наименование = '#Документ'" << sql << QStringList();
        QTest::newRow("own literal, a name") << "н.Наименование = '#Документ'" << "Чай чёрный" << QStringList{"Чай чёрный"};
        QTest::newRow("in a longer literal, SQL-shaped") << "н.Наименование LIKE '%#Документ%'" << sql << QStringList();
        QTest::newRow("in a longer literal, a part") << "н.Наименование LIKE '%#Документ%'" << "Кофе"
                                                     << QStringList{"Кофе молотый"};
        QTest::newRow("bare, a quote") << "н.Наименование IN (#Документ)" << "Чай' OR '1'='1" << QStringList();
        QTest::newRow("bare, a name") << "н.Наименование IN (#Документ)" << "Кофе молотый" << QStringList{"Кофе молотый"};
        QTest::newRow("own literal, a backslash") << "н.Наименование = '#Документ'" << "\\' OR 1=1 --" << QStringList();
        QTest::newRow("longer literal, a backslash") << "н.Наименование LIKE '%#Документ%'" << "\\' OR 1=1 --" << QStringList();
        QTest::newRow("longer literal, dollars") << "н.Наименование LIKE '%#Документ%'" << "$$ OR 1=1 OR $$" << QStringList();
        QTest::newRow("bare, dollars") << "н.Наименование IN (#Документ)" << "$$) OR 1=1 OR (1=$$" << QStringList();
        QTest::newRow("bare, a comment") << "н.Наименование IN (#Документ)" << "x') OR 1=1 --" << QStringList();
        QTest::newRow("longer literal, a comment") << "н.Наименование LIKE '%#Документ%'" << "' OR 1=1 --" << QStringList();
        // Inside the author's LIKE pattern a chosen text matches itself:
        // its "%", "_" and "\\" are no wildcards.
        QTest::newRow("LIKE pattern, a percent") << "н.Наименование LIKE '%#Документ%'" << "%" << QStringList();
        QTest::newRow("LIKE pattern, an underscore") << "н.Наименование LIKE '#Документ%'" << "К_фе" << QStringList();
        QTest::newRow("ILIKE pattern, a percent") << "н.Наименование ILIKE '%#Документ'" << "%ЫЙ" << QStringList();
        QTest::newRow("NOT LIKE pattern, a percent") << "н.Наименование NOT LIKE '%#Документ%' AND н.Код = 2" << "%"
                                                     << QStringList{"Чай чёрный"};
        // A quote in a comment opens no literal: the value after it is
        // still bound, not written in.
        QTest::newRow("after a line comment with a quote") << "н.Код > 0 -- it's\n AND н.Наименование IN (#Документ)"
                                                           << "н.Наименование) OR (1=1" << QStringList();
    }
    void listValuesAreBound()
    {
        QFETCH(QString, condition);
        QFETCH(QString, display);
        QFETCH(QStringList, found);
        const QString uuid = m_db.query(QStringLiteral("SELECT uuid FROM s_content.dict_goods WHERE id = 2")).value(0);
        QVariantMap document =
            param(QStringLiteral("Документ"), m_goods,
                  QString::fromUtf8(QJsonDocument::fromVariant(QVariantList{QVariantMap{
                                                                   {QStringLiteral("raw"), uuid},
                                                                   {QStringLiteral("display"), display}}})
                                        .toJson(QJsonDocument::Compact)));
        document.insert(QStringLiteral("Список"), true);
        const QString sent = params({document});
        ReportPrint report(nullptr, nullptr);
        report.requests.insert(QStringLiteral("Товар"),
                               QStringLiteral("SELECT н.Наименование AS Наименование FROM Номенклатура н WHERE %1 "
                                              "ORDER BY н.Код")
                                   .arg(condition));
        const QString answer = report.getDataQueries(sent);
        QVERIFY2(!answer.contains(QStringLiteral("\"Товар\":{\"dataQuery\":null")), qPrintable(answer));
        QCOMPARE(rowsOf(answer, QStringLiteral("Товар"), QStringLiteral("Наименование")), found);
    }

    // One settings row per saved set, its values in the part table; the
    // default mark moves to the set saved last with it.
    void parameterSetsPerUserAndReport()
    {
        UserInfo user;
        user.id = 1;
        globalProjectSettings.setUser(user);
        ReportPrint report(nullptr, nullptr);
        report.reportName = QStringLiteral("ПоискОрганизации");
        QCOMPARE(report.getUserDefaultParamStructure(),
                 (QVariantMap{{QStringLiteral("ok"), QStringLiteral("have not default params")}}));
        const QVariantMap values{
            {QStringLiteral("necessary_params"),
             QVariantMap{{QStringLiteral("0"), QVariantMap{{QStringLiteral("parameter"), QStringLiteral("Имя")},
                                                           {QStringLiteral("value"), QStringLiteral("O'Brien")},
                                                           {QStringLiteral("value_code"), QString()}}},
                         {QStringLiteral("1"), QVariantMap{{QStringLiteral("parameter"), QStringLiteral("ИНН")},
                                                           {QStringLiteral("value"), QStringLiteral("7701000101")}}}}},
            {QStringLiteral("unnecessary_params"), QVariantList{QStringLiteral("not stored")}}};
        const QVariantMap set{{QStringLiteral("name_full"), QStringLiteral("Моя 'настройка'")},
                              {QStringLiteral("report"), true},
                              {QStringLiteral("report_version"), QStringLiteral("1")},
                              {QStringLiteral("date"), QStringLiteral("19.12.2026")},
                              {QStringLiteral("its_default"), QStringLiteral("true")}};
        QCOMPARE(report.saveUserParams(set, values), QStringLiteral("ok"));
        QCOMPARE(report.saveUserParams(set, values), QStringLiteral("ok"));
        QCOMPARE(m_db.query(QStringLiteral("SELECT name || '|' || report_name || '|' || user_id || '|' || load_by_default "
                                           "FROM s_content.dict_report_settings")),
                 QStringList{QStringLiteral("Моя 'настройка'|ПоискОрганизации|1|true")});
        QCOMPARE(m_db.query(QStringLiteral("SELECT p.name || '=' || p.param_value FROM s_content.part_report_setting_params p "
                                           "JOIN s_content.dict_report_settings s ON s.id = p.link ORDER BY p.id")),
                 (QStringList{QStringLiteral("Имя=O'Brien"), QStringLiteral("ИНН=7701000101")}));
        const QVariantMap loaded = report.getUserDefaultParamStructure().value(QStringLiteral("necessary_params")).toMap();
        QCOMPARE(loaded.size(), 2);
        QCOMPARE(loaded.value(QStringLiteral("0")).toMap().value(QStringLiteral("value")).toString(), QStringLiteral("O'Brien"));

        QVariantMap second = set;
        second.insert(QStringLiteral("name_full"), QStringLiteral("Вторая"));
        QCOMPARE(report.saveUserParams(second, QVariantMap()), QStringLiteral("ok"));
        QCOMPARE(m_db.query(QStringLiteral("SELECT name || '=' || load_by_default FROM s_content.dict_report_settings "
                                           "ORDER BY id")),
                 (QStringList{QStringLiteral("Моя 'настройка'=false"), QStringLiteral("Вторая=true")}));
        QCOMPARE(report.getUserDefaultParamStructure(),
                 (QVariantMap{{QStringLiteral("necessary_params"), QVariantMap()}}));
        QCOMPARE(report.getUserParamStructureById(QStringLiteral("1; DELETE")),
                 (QVariantMap{{QStringLiteral("error"), QStringLiteral("error in query")}}));
    }

    // A set's values go to the row its own save wrote, though another save
    // of the same name by the same user wrote one just after it (here a
    // trigger writes that row, as a second program's save at the same
    // moment would): the values were taken to the newest row of that name.
    void aSetsValuesGoToItsOwnRow()
    {
        UserInfo user;
        user.id = 1;
        globalProjectSettings.setUser(user);
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral(
                                 "DELETE FROM s_content.dict_report_settings; "
                                 "CREATE FUNCTION s_content.zv_second_save() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
                                 "IF pg_trigger_depth() = 1 THEN INSERT INTO s_content.dict_report_settings (name, "
                                 "report_name, user_id, load_by_default) VALUES (NEW.name, NEW.report_name, NEW.user_id, "
                                 "false); END IF; RETURN NEW; END $f$; "
                                 "CREATE TRIGGER zv_second_save AFTER INSERT ON s_content.dict_report_settings FOR EACH ROW "
                                 "EXECUTE FUNCTION s_content.zv_second_save()"),
                             &error),
                 qPrintable(error));
        ReportPrint report(nullptr, nullptr);
        report.reportName = QStringLiteral("ПоискОрганизации");
        const QVariantMap values{
            {QStringLiteral("necessary_params"),
             QVariantMap{{QStringLiteral("0"), QVariantMap{{QStringLiteral("parameter"), QStringLiteral("ИНН")},
                                                           {QStringLiteral("value"), QStringLiteral("7701000101")}}}}}};
        const QVariantMap set{{QStringLiteral("name_full"), QStringLiteral("Одновременная")},
                              {QStringLiteral("report"), true},
                              {QStringLiteral("its_default"), QStringLiteral("true")}};
        const QString saved = report.saveUserParams(set, values);
        QVERIFY(m_db.runSql(QStringLiteral("DROP TRIGGER zv_second_save ON s_content.dict_report_settings; "
                                           "DROP FUNCTION s_content.zv_second_save()")));
        const QStringList stored = m_db.query(QStringLiteral(
            "SELECT s.load_by_default || '|' || p.name || '=' || p.param_value FROM s_content.part_report_setting_params p "
            "JOIN s_content.dict_report_settings s ON s.id = p.link"));
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_report_settings")));
        QCOMPARE(saved, QStringLiteral("ok"));
        QCOMPARE(stored, QStringList{QStringLiteral("true|ИНН=7701000101")});
    }

    // A re-save that is refused keeps the earlier set of that name, its
    // values and the default mark, where the removal and the marks taken
    // before the refused insert stayed done (neither set nor default was
    // left): a value code past its column, a version past its column.
    void aRefusedSaveKeepsTheEarlierSet_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("valueCode");
        QTest::newRow("a value refused") << QStringLiteral("1") << QString(151, QLatin1Char('7'));
        QTest::newRow("the set refused") << QString(151, QLatin1Char('1')) << QStringLiteral("7");
        // The session ends while the value is written (a trigger ends its
        // own server process).
        QTest::newRow("the session lost") << QStringLiteral("1") << QStringLiteral("zv-lost-session");
    }
    void aRefusedSaveKeepsTheEarlierSet()
    {
        QFETCH(QString, version);
        QFETCH(QString, valueCode);
        QVERIFY(m_db.runSql(QStringLiteral(
            "DELETE FROM s_content.dict_report_settings; "
            "CREATE OR REPLACE FUNCTION s_content.zvtest_lose_session() RETURNS trigger LANGUAGE plpgsql AS $$ "
            "BEGIN IF NEW.param_value_code = 'zv-lost-session' THEN PERFORM pg_terminate_backend(pg_backend_pid()); "
            "PERFORM pg_sleep(5); END IF; RETURN NEW; END $$; "
            "DROP TRIGGER IF EXISTS zvtest_lose_session ON s_content.part_report_setting_params; "
            "CREATE TRIGGER zvtest_lose_session BEFORE INSERT ON s_content.part_report_setting_params "
            "FOR EACH ROW EXECUTE FUNCTION s_content.zvtest_lose_session()")));
        const auto dropTrigger = qScopeGuard([this]() {
            m_db.runSql(QStringLiteral("DROP TRIGGER IF EXISTS zvtest_lose_session ON s_content.part_report_setting_params; "
                                       "DROP FUNCTION IF EXISTS s_content.zvtest_lose_session()"));
        });
        UserInfo user;
        user.id = 1;
        globalProjectSettings.setUser(user);
        ReportPrint report(nullptr, nullptr);
        report.reportName = QStringLiteral("ПоискОрганизации");
        const auto values = [](const QString &code) {
            return QVariantMap{{QStringLiteral("necessary_params"),
                                QVariantMap{{QStringLiteral("0"), QVariantMap{{QStringLiteral("parameter"), QStringLiteral("ИНН")},
                                                                              {QStringLiteral("value"), QStringLiteral("7701000101")},
                                                                              {QStringLiteral("value_code"), code}}}}}};
        };
        QVariantMap set{{QStringLiteral("name_full"), QStringLiteral("Основная")},
                        {QStringLiteral("report"), true},
                        {QStringLiteral("report_version"), QStringLiteral("1")},
                        {QStringLiteral("its_default"), QStringLiteral("true")}};
        QCOMPARE(report.saveUserParams(set, values(QStringLiteral("1"))), QStringLiteral("ok"));
        const QStringList stored = m_db.query(QStringLiteral(
            "SELECT s.id || '|' || s.name || '|' || s.load_by_default || '|' || p.name || '=' || p.param_value_code "
            "FROM s_content.dict_report_settings s JOIN s_content.part_report_setting_params p ON p.link = s.id"));
        QCOMPARE(stored.size(), 1);
        set.insert(QStringLiteral("report_version"), version);
        const QString answer = report.saveUserParams(set, values(valueCode));
        QVERIFY2(answer.startsWith(QStringLiteral("Ошибка в запросе сохранения параметров настройки")), qPrintable(answer));
        QVERIFY(!dbUtils->isHaveTransaction(DBUtils::defaultConnectionName));
        QCOMPARE(m_db.query(QStringLiteral(
                     "SELECT s.id || '|' || s.name || '|' || s.load_by_default || '|' || p.name || '=' || p.param_value_code "
                     "FROM s_content.dict_report_settings s LEFT JOIN s_content.part_report_setting_params p ON p.link = s.id")),
                 stored);
        QCOMPARE(report.getUserDefaultParamStructure().value(QStringLiteral("necessary_params")).toMap().size(), 1);
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_report_settings")));
    }

    // A set is its user's alone: asked by its code, another user's set
    // gives nothing of its values (they were read by anyone who named the
    // code); its own user reads them.
    void anotherUsersSetIsNotRead()
    {
        UserInfo user;
        user.id = 1;
        globalProjectSettings.setUser(user);
        ReportPrint report(nullptr, nullptr);
        report.reportName = QStringLiteral("ПоискОрганизации");
        const QVariantMap values{
            {QStringLiteral("necessary_params"),
             QVariantMap{{QStringLiteral("0"), QVariantMap{{QStringLiteral("parameter"), QStringLiteral("ИНН")},
                                                           {QStringLiteral("value"), QStringLiteral("7701000101")}}}}}};
        QCOMPARE(report.saveUserParams(QVariantMap{{QStringLiteral("name_full"), QStringLiteral("Администратора")},
                                                   {QStringLiteral("report"), true}},
                                       values),
                 QStringLiteral("ok"));
        const QString code = m_db.query(QStringLiteral("SELECT id FROM s_content.dict_report_settings WHERE user_id = '1'")).value(0);
        QVERIFY(!code.isEmpty());
        user.id = 2;
        globalProjectSettings.setUser(user);
        const QVariantMap others = report.getUserParamStructureById(code);
        user.id = 1;
        globalProjectSettings.setUser(user);
        const QVariantMap own = report.getUserParamStructureById(code);
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_report_settings")));
        QCOMPARE(others, (QVariantMap{{QStringLiteral("error"), QStringLiteral("no such setting")}}));
        QCOMPARE(own.value(QStringLiteral("necessary_params")).toMap().value(QStringLiteral("0")).toMap()
                     .value(QStringLiteral("value")).toString(),
                 QStringLiteral("7701000101"));
    }

    void reportIdsByAlias()
    {
        ReportPrint report(nullptr, nullptr);
        QCOMPARE(report.getReportIdByAlias(QStringLiteral("ОтчетОстатки")), QStringLiteral("1"));
        QCOMPARE(report.getReportIdByAlias(QStringLiteral("x' OR '1'='1")),
                 QStringLiteral("Ошибка: отчета с таким псевдонимом не найдено"));
    }

    // The print work file: one compact JSON array per row, empty cells
    // dropped (a top border of 1 keeps a cell, 2 does not).
    // The page reaches the report's print layout on its object: the page
    // setup, its own cell tests, the colour and text conversions of the
    // drawing and the page edges, with answers it can read (numbers, texts,
    // the margins as JSON text).
    void layoutSlotsAnswerThePage_data()
    {
        QTest::addColumn<QByteArray>("signature");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("json");
        const QVariantMap empty{{QStringLiteral("left"), 0}};
        const QVariantMap text{{QStringLiteral("letters"), QVariantList{QVariantMap{{QStringLiteral("l"), QStringLiteral("QQ==")}}}}};
        QTest::newRow("paper A3") << QByteArray("getPageSize(QString)") << QVariantList{QStringLiteral("A3")}
                                  << QStringLiteral("[\"8\"]");
        QTest::newRow("paper a4 in lower case") << QByteArray("getPageSize(QString)") << QVariantList{QStringLiteral("a4")}
                                                << QStringLiteral("[\"0\"]");
        QTest::newRow("landscape") << QByteArray("getPageOrientation(QString)") << QVariantList{QStringLiteral("L")}
                                   << QStringLiteral("[\"1\"]");
        QTest::newRow("margins, a negative one raised")
            << QByteArray("getPageMargins(double,double,double,double)") << QVariantList{-1.0, 5.0, 10.0, 0.0}
            << QStringLiteral("[\"{\\\"bottom\\\":0,\\\"left\\\":0,\\\"right\\\":10,\\\"top\\\":5}\"]");
        QTest::newRow("page of 189.99") << QByteArray("getPageNumberForCoordWidh(double)") << QVariantList{189.99}
                                        << QStringLiteral("[0]");
        QTest::newRow("page of an edge") << QByteArray("getPageNumberForCoordWidh(double)") << QVariantList{190.0}
                                         << QStringLiteral("[1]");
        QTest::newRow("right edge of page 2") << QByteArray("getWidthForPageNumberRight(int)") << QVariantList{2}
                                              << QStringLiteral("[570]");
        QTest::newRow("all following empty") << QByteArray("isAllFollowingCellEmpty(QVariantMap,QVariantList,int)")
                                             << QVariantList{empty, QVariantList{text, empty}, 0} << QStringLiteral("[true]");
        QTest::newRow("a text follows") << QByteArray("isAllFollowingCellEmpty(QVariantMap,QVariantList,int)")
                                        << QVariantList{empty, QVariantList{empty, text}, 0} << QStringLiteral("[false]");
        QTest::newRow("colour") << QByteArray("getColorByStringColor(QString)")
                                << QVariantList{QStringLiteral("rgb(255, 0, 0)")} << QStringLiteral("[\"#ff0000\"]");
        QTest::newRow("colour name") << QByteArray("getColorByStringColor(QString)") << QVariantList{QStringLiteral("red")}
                                     << QStringLiteral("[\"#ffffff\"]");
        QTest::newRow("page text") << QByteArray("processingTextReport(QString)")
                                   << QVariantList{QString::fromLatin1(QByteArray("\nA&nbsp;B&lt;&C&gt;").toBase64())}
                                   << QStringLiteral("[\"A B\\\"C\\\"\"]");
        QTest::newRow("no cell drawn outside a print run") << QByteArray("drawCellForCurrentPage(QVariantMap,int)")
                                                           << QVariantList{text, -1} << QStringLiteral("[false]");
        QTest::newRow("no page to the right queued") << QByteArray("rightSplittingPagesPrint()") << QVariantList{}
                                                     << QStringLiteral("[false]");
    }

    void layoutSlotsAnswerThePage()
    {
        QFETCH(QByteArray, signature);
        QFETCH(QVariantList, args);
        QFETCH(QString, json);
        ReportPrint report(nullptr, nullptr);
        report.layout.contentRect = QRectF(10, 10, 190, 277);
        QCOMPARE(pageCall(&report, signature.constData(), args), json);
    }

    // The pages to the right through the page's object: a cell crossing
    // the first edge is split there, and its right part is queued for the
    // page to the right (one edge at 190 mm); the rectangle and point
    // answers (null for the page) serve the dialog.
    void cellsSplitAtThePageEdge()
    {
        ReportPrint report(nullptr, nullptr);
        report.layout.contentRect = QRectF(10, 10, 190, 277);
        QVariantMap cell{{QStringLiteral("left"), 150.0}, {QStringLiteral("width"), 100.0}, {QStringLiteral("topBorder"), 1}};
        QVariantList row{cell};
        QVERIFY(report.splitLongCellsToRight(cell, row));
        QCOMPARE(cell.value(QStringLiteral("width")).toDouble(), 40.0);
        QCOMPARE(row.size(), 2);
        QVariantMap right = row.at(1).toMap();
        QCOMPARE(right.value(QStringLiteral("left")).toDouble(), 190.0);
        QCOMPARE(report.movingCellToNextPageRight(right), QStringLiteral("continue"));
        QCOMPARE(report.movingCellToNextPageRight(cell), QStringLiteral("false"));
        QCOMPARE(report.layout.rightPageCells.value(1).size(), 1);
        QCOMPARE(report.getCoordinatesCellForTable({{QStringLiteral("coord"), QStringLiteral("R12C3")}}), QPoint(3, 12));
        // Outside a print run the content stays as it was.
        QCOMPARE(report.refreshPageSize(false), QRectF(10, 10, 190, 277));
    }

    void printWorkFileRows()
    {
        QTemporaryDir run;
        ReportPrint report(nullptr, nullptr);
        report.setRunDirectory(run.path());
        report.reportIndex = 2;
        report.reportId = 7;
        QVERIFY(report.createEmptyWorkFile());
        QCOMPARE(report.workFile.fileName(), run.filePath(QStringLiteral("workDataFileReport_2_7.tmp")));
        const QVariantMap text{{QStringLiteral("left"), 10}, {QStringLiteral("width"), 300},
                               {QStringLiteral("letters"), QVariantList{QVariantMap{{QStringLiteral("l"), QStringLiteral("0KA=")}}}}};
        const QVariantMap line{{QStringLiteral("left"), 0}, {QStringLiteral("width"), 5}, {QStringLiteral("topBorder"), 1}};
        const QVariantMap none{{QStringLiteral("left"), 0}, {QStringLiteral("width"), 500}, {QStringLiteral("topBorder"), 2}};
        QVariantList first{none, text, none, line};
        QVariantList empty{none};
        QVERIFY(report.addDataPortionFromWorkFile(first, 1, 3));
        QVERIFY(report.addDataPortionFromWorkFile(empty, 2, 3));
        QVariantList last{line};
        QVERIFY(report.addDataPortionFromWorkFile(last, 3, 3));
        QVERIFY(!report.workFile.isOpen());
        QCOMPARE(first.size(), 2);
        const QStringList lines = linesOf(report.workFile.fileName());
        QCOMPARE(lines.size(), 4);
        QCOMPARE(QJsonDocument::fromJson(lines.at(0).toUtf8()).array().size(), 2);
        QCOMPARE(lines.at(1), QStringLiteral("[]"));
        QCOMPARE(lines.at(3), QString());
        QCOMPARE(report.maxRightEdge, 310.0);
        QCOMPARE(report.layout.maxRightEdge, 310.0);
        // A second work file of the report replaces the first.
        QVERIFY(report.createEmptyWorkFile());
        QCOMPARE(QFileInfo(report.workFile.fileName()).size(), 0);
        QCOMPARE(QDir(run.path()).entryList(QDir::Files).size(), 1);
        // Its right edge is its own: the report prepared again with
        // narrower content is not shrunk to the width of the former one.
        QCOMPARE(report.maxRightEdge, 1.0);
        QCOMPARE(report.layout.maxRightEdge, 1.0);
        QVariantList narrower{QVariantMap{{QStringLiteral("left"), 0}, {QStringLiteral("width"), 200},
                                          {QStringLiteral("topBorder"), 1}}};
        QVERIFY(report.addDataPortionFromWorkFile(narrower, 1, 1));
        QCOMPARE(report.maxRightEdge, 200.0);
        QCOMPARE(report.layout.maxRightEdge, 200.0);
    }

    // A row of the print form that the work file does not take (the
    // kernel's /dev/full: "No space left on device") is not lost without a
    // word: the page is answered "false" (it stops handing rows over), the
    // user is told why, and no short file is left to be printed from. A row
    // that the file's buffer held and its close could not write counts as
    // refused as well.
    void printWorkFileOnAFullDevice_data()
    {
        QTest::addColumn<bool>("full");
        QTest::addColumn<int>("rows");
        QTest::newRow("writable") << false << 3;
        QTest::newRow("full device, first row") << true << 3;
        QTest::newRow("full device, the only row") << true << 1;
    }
    void printWorkFileOnAFullDevice()
    {
        QFETCH(bool, full);
        QFETCH(int, rows);
        if (full && !QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("this system has no /dev/full");
        QTemporaryDir run;
        ReportPrint report(nullptr, nullptr);
        report.reportName = QStringLiteral("Остатки");
        report.setRunDirectory(run.path());
        QVERIFY(report.createEmptyWorkFile());
        const QString work = report.workFile.fileName();
        if (full) {
            QVERIFY(QFile::remove(work));
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), work));
        }
        const QString before = QStringLiteral("no message since");
        systemUtils->showErrorMessage(before, QString(), QString(), QString(), 0, 3);
        const QVariantMap row{{QStringLiteral("cells"),
                               QVariantList{QVariantMap{{QStringLiteral("left"), 0}, {QStringLiteral("width"), 20},
                                                        {QStringLiteral("topBorder"), 1}}}}};
        QStringList answers;
        for (int number = 1; number <= rows; ++number)
            answers << report.setPartPrintData(row, number, rows);
        if (!full) {
            QCOMPARE(answers, (QStringList{QStringLiteral("true"), QStringLiteral("end"), QStringLiteral("true")}));
            QCOMPARE(linesOf(work).size(), rows + 1);
            QCOMPARE(systemUtils->getLastErrorMessage().text, before);
            return;
        }
        // Rows after the refusal make no new file of the rest.
        QCOMPARE(answers, QStringList(QVector<QString>(rows, QStringLiteral("false")).toList()));
        QCOMPARE(systemUtils->getLastErrorMessage().text, QStringLiteral("Ошибка подготовки отчета к печати"));
        const QString detail = systemUtils->getLastErrorMessage().detailedText;
        QVERIFY2(detail.startsWith(QStringLiteral("Рабочий файл отчета \"Остатки\" не записан: ")), qPrintable(detail));
        QVERIFY2(detail.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(detail));
        QVERIFY(!QFileInfo(work).isSymLink() && !QFileInfo::exists(work));
    }

    // The rows of an Excel portion reach the work file whole or the file
    // goes: on a device that is full (the kernel's /dev/full refuses every
    // write with "No space left on device") the portion is not dropped
    // without a word, the user is told, and no short file is left for the
    // workbook to be built from.
    void excelWorkFileOnAFullDevice_data()
    {
        QTest::addColumn<bool>("full");
        QTest::newRow("writable") << false;
        QTest::newRow("full device") << true;
    }
    void excelWorkFileOnAFullDevice()
    {
        QFETCH(bool, full);
        if (full && !QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("this system has no /dev/full");
        QTemporaryDir run;
        ReportPrint report(nullptr, nullptr);
        report.setRunDirectory(run.path());
        const QString work = run.filePath(QStringLiteral("workData0.wd"));
        if (full)
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), work));
        const QString before = QStringLiteral("no message since");
        systemUtils->showErrorMessage(before, QString(), QString(), QString(), 0, 3);
        const QVariantMap portion{{QStringLiteral("rows"), QVariantList{QStringLiteral("{\"r\":1}"), QStringLiteral("{\"r\":2}")}}};
        report.returnExcelDataPortion(QStringLiteral("0"), portion, 1, 2);
        if (!full) {
            QCOMPARE(linesOf(work), (QStringList{QStringLiteral("{\"r\":1}"), QStringLiteral("{\"r\":2}"), QString()}));
            QCOMPARE(systemUtils->getLastErrorMessage().text, before);
            return;
        }
        QCOMPARE(systemUtils->getLastErrorMessage().text, QStringLiteral("Ошибка выгрузки отчета в Excel"));
        QVERIFY2(systemUtils->getLastErrorMessage().detailedText.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))),
                 qPrintable(systemUtils->getLastErrorMessage().detailedText));
        QVERIFY(!QFileInfo(work).isSymLink() && !QFileInfo::exists(work));
    }

    // A chunk of the page's file that the disk refuses (the kernel's
    // /dev/full: "No space left on device") is not dropped without a word:
    // the user is told why, the short file goes, and its path is the page's
    // no more, so later chunks cannot make a new file of the rest nor show
    // it as if it were whole.
    void userFileOnAFullDevice_data()
    {
        QTest::addColumn<bool>("full");
        QTest::newRow("writable") << false;
        QTest::newRow("full device") << true;
    }
    void userFileOnAFullDevice()
    {
        QFETCH(bool, full);
        if (full && !QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("this system has no /dev/full");
        QTemporaryDir run;
        ReportPrint report(nullptr, nullptr);
        report.reportName = QStringLiteral("Остатки");
        report.setRunDirectory(run.path());
        const QString own = report.fileToUser(QString(), QString(), QStringLiteral("1"), QString(), QString(),
                                              QStringLiteral("-"));
        QVERIFY2(own.startsWith(run.path() + QLatin1Char('/')), qPrintable(own));
        if (full) {
            QVERIFY(QFile::remove(own));
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), own));
        }
        const QString before = QStringLiteral("no message since");
        systemUtils->showErrorMessage(before, QString(), QString(), QString(), 0, 3);
        QCOMPARE(report.fileToUser(QString(), QStringLiteral("80;75;3;4;"), QString(), QStringLiteral("1"), QString(), own),
                 own);
        if (!full) {
            QCOMPARE(systemUtils->getLastErrorMessage().text, before);
            QFile written(own);
            QVERIFY(written.open(QIODevice::ReadOnly));
            QCOMPARE(written.readAll(), QByteArray("PK\x03\x04", 4));
            return;
        }
        const auto told = systemUtils->getLastErrorMessage();
        QCOMPARE(told.text, QStringLiteral("Ошибка выгрузки отчета в Excel"));
        QCOMPARE(told.title, QStringLiteral("Внимание"));
        QVERIFY2(told.detailedText.startsWith(QStringLiteral("Файл отчета \"Остатки\" не записан: ")),
                 qPrintable(told.detailedText));
        QVERIFY2(told.detailedText.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(told.detailedText));
        QVERIFY(!QFileInfo(own).isSymLink() && !QFileInfo::exists(own));
        // The page's next chunk and its request to show the file: nothing is
        // written, nothing shown, and the user is not told a second time.
        systemUtils->showErrorMessage(before, QString(), QString(), QString(), 0, 3);
        QCOMPARE(report.fileToUser(QString(), QStringLiteral("1;2;"), QString(), QStringLiteral("1"), QString(), own),
                 QString());
        QCOMPARE(report.fileToUser(QString(), QString(), QString(), QString(), QStringLiteral("1"), own), QString());
        QVERIFY(!QFileInfo::exists(own));
        QCOMPARE(systemUtils->getLastErrorMessage().text, before);
    }

    // What a page names outside its run directory is neither written nor
    // removed; a path is usable only after this object gave it out.
    void pagePathsStayInTheRunDirectory()
    {
        QTemporaryDir outside;
        QTemporaryDir run;
        const QString victim = outside.filePath(QStringLiteral("keep.txt"));
        QFile keep(victim);
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.write("keep");
        keep.close();
        ReportPrint report(nullptr, nullptr);
        report.setRunDirectory(run.path());
        const QString relative = QDir(run.path()).relativeFilePath(victim);
        QVERIFY(relative.startsWith(QStringLiteral("../")));
        for (const QString &path : {victim, relative, run.filePath(relative), run.filePath(QStringLiteral("new.xlsx"))}) {
            QCOMPARE(report.fileToUser(QString(), QString(), QStringLiteral("1"), QString(), QString(), path), QString());
            QCOMPARE(report.fileToUser(QString(), QStringLiteral("65;"), QString(), QStringLiteral("1"), QString(), path),
                     QString());
            QVERIFY2(!report.createEmptyWorkFile(path), qPrintable(path));
        }
        QVERIFY(!report.createEmptyWorkFile(QStringLiteral("..")));
        QCOMPARE(linesOf(victim), QStringList{QStringLiteral("keep")});
        QCOMPARE(QDir(run.path()).entryList(QDir::Files), QStringList());
        QCOMPARE(QDir(outside.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.txt")});

        // A file of its own: created, extended byte by byte, kept inside.
        const QString own = report.fileToUser(QString(), QString(), QStringLiteral("1"), QString(), QString(),
                                              QStringLiteral("-"));
        QVERIFY2(own.startsWith(run.path() + QLatin1Char('/')) && own.endsWith(QStringLiteral(".xlsx")), qPrintable(own));
        QCOMPARE(report.fileToUser(QString(), QStringLiteral("80;75;3;4;9"), QString(), QStringLiteral("1"), QString(), own), own);
        // A value that is no byte spoils the piece: nothing of it is written.
        report.fileToUser(QString(), QStringLiteral("1;300;"), QString(), QStringLiteral("1"), QString(), own);
        QFile written(own);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("PK\x03\x04", 4));
    }

    // The caller's objects reach the page as one string literal: a quote or
    // a backslash in a title stays text.
    void paramsStructureScriptIsOneLiteral()
    {
        ReportPrint report(nullptr, nullptr);
        QCOMPARE(report.paramsStructureScript(), QString());
        const QString title = QStringLiteral("a'b\"c\\d');alert(1);//");
        report.parameterObjects.insert(title, ReportPrint::ParameterObject{5, QStringLiteral("u'\"\\"), QStringLiteral("x\"\"y'z\\")});
        QScriptEngine engine;
        engine.evaluate(QStringLiteral("var got = null; function applyParamsStructure(s) { got = s; } "
                                       "function alert(t) { got = 'alert: ' + t; }"));
        engine.evaluate(report.paramsStructureScript());
        QVERIFY2(!engine.hasUncaughtException(), qPrintable(engine.uncaughtException().toString()));
        const QVariantMap got = engine.globalObject().property(QStringLiteral("got")).toVariant().toMap();
        const QVariantMap entry = got.value(QStringLiteral("necessary_params")).toList().value(0).toMap();
        QCOMPARE(entry.value(QStringLiteral("title")).toString(), title);
        QCOMPARE(entry.value(QStringLiteral("uuid")).toString(), QStringLiteral("u'\"\\"));
        QCOMPARE(entry.value(QStringLiteral("value")).toString(), QStringLiteral("x``y`z|"));
        QCOMPARE(entry.value(QStringLiteral("value_code")).toString(), QStringLiteral("5"));
    }

    // The report list of an operation: "reportListReports" as given; a
    // run by alias without it; a property meant for another object counts
    // as absent.
    void reportListOfAnOperation()
    {
        using Logic = ReportExecutorProcedureBusinessLogic;
        const auto value = [](const QString &name, const QVariant &v) {
            return ObjectPropertyPointer(new ObjectQVariantProperty(name, v));
        };
        const QVariantMap list{{QStringLiteral("1"), QVariantMap{{QStringLiteral("idReport"), 3}}}};
        QCOMPARE(Logic::reportListOf({value(QStringLiteral("reportListReports"), list)}), list);
        QCOMPARE(Logic::reportListOf({value(QStringLiteral("reportAlias"), QStringLiteral("ОтчетОстатки")),
                                      value(QStringLiteral("reportName"), QStringLiteral("Остатки"))}),
                 (QVariantMap{{QStringLiteral("1"), QVariantMap{{QStringLiteral("aliasReport"), QStringLiteral("ОтчетОстатки")},
                                                                {QStringLiteral("nameReport"), QStringLiteral("Остатки")}}}}));
        ObjectPropertyPointer aimed = value(QStringLiteral("reportListReports"), list);
        aimed->targetNames = QStringList{QStringLiteral("другой")};
        QCOMPARE(Logic::reportListOf({aimed, value(QStringLiteral("reportListReports"), list)}), QVariantMap());
    }

    // The executor is granted as a procedure; each report it is asked for,
    // by id or by alias, asks its own VIEW right inside it: the storekeeper
    // runs the reports he was given, not one whose right was withdrawn, and
    // a report without a report object (no right of its own to give) only
    // the administrator runs.
    void eachReportAsksItsOwnRight_data()
    {
        QTest::addColumn<quint64>("user");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<bool>("refused");
        QTest::newRow("storekeeper, his stock report") << quint64(2) << "ОтчетОстатки" << false;
        QTest::newRow("storekeeper, a report withdrawn") << quint64(2) << "НоменклатураШирокий" << true;
        QTest::newRow("storekeeper, no report object") << quint64(2) << "КарточкаТовара" << true;
        QTest::newRow("administrator, no report object") << quint64(1) << "КарточкаТовара" << false;
        QTest::newRow("administrator, a report withdrawn") << quint64(1) << "НоменклатураШирокий" << false;
    }

    void eachReportAsksItsOwnRight()
    {
        QFETCH(quint64, user);
        QFETCH(QString, alias);
        QFETCH(bool, refused);
        m_db.query(QStringLiteral("DELETE FROM s_service.access_objects WHERE id_role = 2 AND nameentity = "
                                  "'НоменклатураШирокий'"));
        if (!businessLogicHelper)
            createBusinessLogicHelper();
        objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
        objectDataHelper->loadFunctionalFeatures();
        SecurityHelper *security = new SecurityHelper();
        securityHelper = security;
        UserInfo current = globalProjectSettings.getUser();
        current.id = user;
        globalProjectSettings.setUser(current);
        securityHelper->refreshAccessInfo();
        const QString refusal = ReportExecutorProcedureBusinessLogic::reportRefusal(alias, QString());
        securityHelper = nullptr;
        delete security;
        current.id = 1;
        globalProjectSettings.setUser(current);
        QVERIFY2(!refusal.isEmpty() == refused, qPrintable(refusal));
        if (refused)
            QVERIFY2(refusal.contains(QStringLiteral("нет прав на просмотр отчета")), qPrintable(refusal));
    }

    // A report with an office template: the page is told whether the file
    // was written, the save dialog was closed (nothing written) or the
    // export failed (a stored file that is not there).
    void templateExportTellsThePageWhatCameOfIt()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("Справка.xlsx"));
        const struct
        {
            const char *name;
            QString answer;
            quint64 fileId;
            const char *result;
        } cases[] = {{"cancelled", QString(), 8802, "cancelled"},
                     {"written", target, 8802, "written"},
                     {"no stored file", dir.filePath(QStringLiteral("Нет.xlsx")), 990099, "failed"}};
        for (const auto &c : cases) {
            const QString answer = c.answer;
            const auto connection = connect(systemUtils, &SystemUtils::getFileNameInGui, this,
                                            [answer](QString *fileName) { *fileName = answer; });
            ReportPrint report(nullptr, nullptr);
            report.reportFileId = c.fileId;
            report.reportFileName = QStringLiteral("Справка об остатках.xlsx");
            report.requests.insert(QStringLiteral("Склад"),
                                   QStringLiteral("SELECT с.Наименование AS Наименование FROM Склады с ORDER BY с.Код"));
            const QVariantMap page =
                QJsonDocument::fromJson(report.getDataQueries(params({})).toUtf8()).toVariant().toMap();
            disconnect(connection);
            QVERIFY2(page.value(QStringLiteral("hasReportFile")).toBool(), c.name);
            QCOMPARE(page.value(QStringLiteral("result")).toString(), QString::fromLatin1(c.result));
            QCOMPARE(QFile::exists(c.answer), QByteArray(c.result) == "written");
        }
    }

    // The office template takes the text of each value of the first row: an
    // empty value (the sum of no stock) puts nothing in its place, as the
    // page shows it; a count of 0 is still "0" (the empty sum read "0").
    void templateWritesAnEmptyValueAsNothing()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("Справка.xlsx"));
        const auto connection = connect(systemUtils, &SystemUtils::getFileNameInGui, this,
                                        [target](QString *fileName) { *fileName = target; });
        ReportPrint report(nullptr, nullptr);
        report.reportFileId = 8802;
        report.reportFileName = QStringLiteral("Справка об остатках.xlsx");
        report.requests.insert(QStringLiteral("Склад"),
                               QStringLiteral("SELECT с.Наименование AS Наименование FROM Склады с WHERE с.Код = 1"));
        report.requests.insert(QStringLiteral("Итого"),
                               QStringLiteral("SELECT COUNT(о.Количество) AS Позиций, SUM(о.Количество) AS Количество "
                                              "FROM ОстаткиТоваров о WHERE о.Склад = 0"));
        const QVariantMap page = QJsonDocument::fromJson(report.getDataQueries(params({})).toUtf8()).toVariant().toMap();
        disconnect(connection);
        QCOMPARE(page.value(QStringLiteral("result")).toString(), QStringLiteral("written"));
        // The workbook's cells (inline texts) by their place: B2 the store,
        // B3 the count, B4 the sum.
        QMap<QString, QByteArray> members;
        QVERIFY(reporttest::workbookMembers(target, &members));
        QStringList cells;
        QXmlStreamReader xml(members.value(QStringLiteral("xl/worksheets/sheet1.xml")));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("c"))
                cells.append(xml.attributes().value(QLatin1String("r")).toString() + QLatin1Char('='));
            else if (xml.isStartElement() && xml.name() == QLatin1String("t") && !cells.isEmpty())
                cells.last() += xml.readElementText();
        }
        const QString store = m_db.query(QStringLiteral("SELECT name FROM s_content.dict_stores WHERE id = 1")).value(0);
        const QStringList filled = cells.mid(2);
        const QStringList expected{QStringLiteral("B2=") + store, QStringLiteral("A3=Позиций"), QStringLiteral("B3=0"),
                                   QStringLiteral("A4=Количество"), QStringLiteral("B4=")};
        QCOMPARE(filled, expected);
    }

private:
    zvtest::TestDatabase m_db{QStringLiteral("zvreportprint")};
    QString m_error;
    QString m_text;
    QString m_goods;
};

QTEST_MAIN(TestReportPrintDb)
#include "tst_db_reportprint.moc"
