// The report designer's object "QT" on the demo database, without its page
// (the page's scripts go to a sink): the report data the page receives, the
// save of the record and its three part tables in one transaction (and a
// failure in the parameter step that changes nothing and ends the form's
// wait), the uniqueness test, the page's queries (meta rows typed; native
// SQL only with the designer right, read-only and capped), the files a page
// may read, the query handed back from the constructor, the default report
// type, the field tree, the runs handed to the report executor, and the
// page's small services (types by name, ids by uuid, the choice and help).
#include "widgetpluginsenv.h"

#include "bizlogictestenv.h"
#include "testdatabase.h"
#include "formtestutil.h"

#include "reportframe.h"

#include "dictbusinesslogic.h"

#include "datasource/basedatasource.h"
#include "dbutils.h"
#include "businesslogichelper.h"
#include "objectguihelper/objectguihelper.h"
#include "objectproperty.h"
#include "projectsettings.h"
#include "systemutils.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

using namespace zvwidgettest;

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QString json(const QVariantMap &map)
{
    return QString::fromUtf8(QJsonDocument::fromVariant(map).toJson(QJsonDocument::Compact));
}

// What a save stores of a report, as one text per table (psql's view).
struct Stored
{
    QString record;
    QStringList requests;
    QStringList params;
    QStringList usage;
    bool operator==(const Stored &other) const
    {
        return record == other.record && requests == other.requests && params == other.params && usage == other.usage;
    }
};

// The designer frame without its page, under the class the templates name.
class PagelessReportFrameCreator : public ObjectWidgetCreator
{
public:
    PagelessReportFrameCreator() { objectClass = QStringLiteral("reportFrame"); }
    QString getObjectClass() const override { return QStringLiteral("reportFrame"); }
    ObjectBase *construct(const ObjectPropertyList &properties) override { return new ReportFrame(properties, false); }
};

// The report's record form as the designer's form holds it: the frame
// finds its data source through "mainDataSourceTemplate".
const char reportForm[] =
    "<widget class=\"baseDataWindow\" name=\"ФормаОтчета\">"
    "<property name=\"mainDataSourceTemplate\"><string>Отчет</string></property>"
    "<property name=\"mainControllerTemplate\"><string>КонтроллерОтчета</string></property>"
    "<widget class=\"reportFrame\" name=\"РедакторОтчета\"/>"
    "<dataSource class=\"baseDataSource\" name=\"Отчет\"/>"
    "<controller class=\"baseController\" name=\"КонтроллерОтчета\">"
    "<property name=\"mainDataSourceObjectName\"><string>Отчет</string></property></controller>"
    "</widget>";

} // namespace

class TestReportFrameDb : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    QString m_login;

    Stored stored(quint64 id)
    {
        Stored s;
        s.record = m_db.query(QStringLiteral("SELECT name || '|' || alias || '|' || coalesce(template_text, '') || '|' || "
                                             "coalesce(is_system::text, '') FROM s_content.dict_reports WHERE id = %1")
                                  .arg(id))
                       .join(QLatin1Char(';'));
        // One row a line: the line breaks of a text are shown as "⏎".
        s.requests = m_db.query(QStringLiteral("SELECT name || '|' || replace(convert_from(decode(query_text, 'base64'), "
                                               "'UTF8'), chr(10), '⏎') "
                                               "FROM s_content.dict_report_queries WHERE report_id = %1 ORDER BY id")
                                    .arg(id));
        s.params = m_db.query(QStringLiteral("SELECT name || '|' || coalesce(type_uuid, '') || '|' || required || '|' || "
                                             "is_list FROM s_content.part_report_query_params WHERE link = %1 ORDER BY id")
                                  .arg(id));
        s.usage = m_db.query(QStringLiteral("SELECT user_id || '|' || may_view || '|' || may_edit "
                                            "FROM s_content.part_report_usage WHERE link = %1 ORDER BY id")
                                 .arg(id));
        return s;
    }

    static QVariantMap record(const QString &name, const QString &alias, const QString &rights = QStringLiteral("1"))
    {
        return QVariantMap{{QStringLiteral("name_full"), name},
                           {QStringLiteral("alias"), alias},
                           {QStringLiteral("template_text"), QStringLiteral("{\"title\": \"x\"}")},
                           {QStringLiteral("system"), QString()},
                           {QStringLiteral("WeHaveRightsFields"), rights}};
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(zvbizlogictest::startUp(m_db, &error, zvbizlogictest::adminId), qPrintable(error));
        initGlobals();
        zvbizlogictest::setUser(zvbizlogictest::adminId);
        systemUtils->setShowErrorMessages(false);
        m_login = globalProjectSettings.getUser().userName;
        // A user whose login holds a quote (the demo gives the stock report
        // its type and a usage row).
        m_db.query(QStringLiteral("INSERT INTO s_content.dict_users (id, name, login) VALUES (41, 'Пётр О''Нил', 'o''neil')"));
        // The parameter step fails for a parameter of this name.
        m_db.query(QStringLiteral(
            "CREATE FUNCTION public.zv_refuse_param() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
            "IF NEW.name = 'сбой' THEN RAISE EXCEPTION 'refused parameter'; END IF; RETURN NEW; END $f$; "
            "CREATE TRIGGER zv_refuse_param BEFORE INSERT ON s_content.part_report_query_params "
            "FOR EACH ROW EXECUTE FUNCTION public.zv_refuse_param()"));
    }

    void cleanup()
    {
        zvbizlogictest::setUser(zvbizlogictest::adminId);
        UserInfo user = globalProjectSettings.getUser();
        user.userName = m_login;
        globalProjectSettings.setUser(user);
    }

    void cleanupTestCase()
    {
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // The stock report as the page receives it: the record, the requests
    // decoded from base64 of UTF-8, the parameters, the usage rows (with the
    // user's name), the report type's name and the user found by a login
    // that holds a quote.
    void reportDataOfTheStockReport()
    {
        UserInfo user = globalProjectSettings.getUser();
        user.userName = QStringLiteral("o'neil");
        globalProjectSettings.setUser(user);
        ReportFrame frame(ObjectPropertyList(), false);
        frame.setCurrentReportId(1);
        const QVariantMap data = frame.getReportData();
        QCOMPARE(data.value(QStringLiteral("userLogin")).toString(), QStringLiteral("o'neil"));
        QCOMPARE(data.value(QStringLiteral("userName")).toString(), text("Пётр О'Нил"));
        QCOMPARE(data.value(QStringLiteral("userId")).toString(), QStringLiteral("41"));
        QCOMPARE(data.value(QStringLiteral("name_full")).toString(), text("Остатки товаров"));
        QCOMPARE(data.value(QStringLiteral("alias")).toString(), text("ОтчетОстатки"));
        QCOMPARE(data.value(QStringLiteral("report_type_view")).toString(), text("Системный отчет"));
        QCOMPARE(data.value(QStringLiteral("WeHaveRightsFields")).toString(), QStringLiteral("1"));
        QCOMPARE(data.value(QStringLiteral("WeHaveDataSourcesFields")).toString(), QStringLiteral("1"));
        const QVariantMap request = data.value(QStringLiteral("requests")).toMap().value(QStringLiteral("0")).toMap();
        QCOMPARE(request.value(QStringLiteral("name")).toString(), text("Остатки"));
        // The text as stored, base64 of its UTF-8 bytes.
        const QString requestText =
            QString::fromUtf8(QByteArray::fromBase64(request.value(QStringLiteral("request_text")).toString().toLatin1()));
        QVERIFY2(requestText.startsWith(text("SELECT о.Склад.Наименование")), qPrintable(requestText));
        QCOMPARE(data.value(QStringLiteral("params")).toMap().size(), 0);
        const QVariantMap usage = data.value(QStringLiteral("usage")).toMap().value(QStringLiteral("0")).toMap();
        QCOMPARE(usage.value(QStringLiteral("member")).toULongLong(), 2ULL);
        // The user is kept as his id; the page shows his name.
        QCOMPARE(usage.value(QStringLiteral("member_view")).toString(), text("Кладовщик"));
        QCOMPARE(usage.value(QStringLiteral("view")).toBool(), true);
        QVERIFY(data.value(QStringLiteral("typesData")).toMap().contains(QStringLiteral("2")));

        // The organization search has one parameter; a login nobody has
        // finds no user.
        user.userName = QStringLiteral("x' OR '1'='1");
        globalProjectSettings.setUser(user);
        frame.setCurrentReportId(4);
        const QVariantMap search = frame.getReportData();
        QCOMPARE(search.value(QStringLiteral("userId")).toString(), QStringLiteral("-1"));
        QCOMPARE(search.value(QStringLiteral("userName")).toString(), QString());
        const QVariantMap param = search.value(QStringLiteral("params")).toMap().value(QStringLiteral("0")).toMap();
        QCOMPARE(param.value(QStringLiteral("parameter")).toString(), text("Имя"));
        QCOMPARE(param.value(QStringLiteral("default_value")).toString(), text("ООО «Ромашка»"));
        QCOMPARE(search.value(QStringLiteral("requests")).toMap().size(), 1);
    }

    // A frame without a report and without a form: the user keys, the
    // types and the read-only mark only.
    void reportDataOfANewReportWithoutForm()
    {
        ReportFrame frame(ObjectPropertyList(), false);
        QStringList keys = frame.getReportData().keys();
        keys.sort();
        QCOMPARE(keys, (QStringList{QStringLiteral("readOnly"), QStringLiteral("typesData"), QStringLiteral("userId"),
                                    QStringLiteral("userLogin"), QStringLiteral("userName")}));
    }

    // One save writes the record and its three part tables: rows in the text
    // order of their keys, request texts with quotes and line breaks kept,
    // the flags true exactly for true and "true", an empty "system" stored
    // as false; rows of a data set are their own (a key one row leaves out
    // is not the previous row's). A new report is inserted once and then
    // updated, every row under its id.
    // Record ids are 64-bit: the frame of a report whose id lies past 2^31
    // edits that report. Cut to 32 bits the id 2^32 + 4 named the stock
    // report 4 (its data shown, the save written over it), and 2^31 + 7 a
    // negative id, so that the page's save added a second record.
    void reportOfAWideIdIsTheFormsOwn_data()
    {
        QTest::addColumn<quint64>("id");
        QTest::newRow("2^32 + 4") << Q_UINT64_C(4294967300);
        QTest::newRow("2^31 + 7") << Q_UINT64_C(2147483655);
    }

    void reportOfAWideIdIsTheFormsOwn()
    {
        QFETCH(quint64, id);
        // In place of the plug-in's creator, whose frames start the web engine.
        ObjectBaseCreator::addObjectCreator(QPointer<ObjectBaseCreator>(new PagelessReportFrameCreator()), true);
        m_db.query(QStringLiteral("INSERT INTO s_content.dict_reports (id, name, alias) VALUES (%1, 'Широкий %1', 'Широкий%1')")
                       .arg(id));
        const auto drop = qScopeGuard([&]() {
            m_db.query(QStringLiteral("DELETE FROM s_content.dict_reports WHERE id = %1").arg(id));
        });
        const Stored stock = stored(4);
        const QString reportsBefore = m_db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_reports")).value(0);
        QScopedPointer<ObjectWidget> form(zvformtest::buildForm(QString::fromUtf8(reportForm)));
        QVERIFY(form);
        auto *source = qobject_cast<BaseDataSource *>(form->findObjectInChildObjects(text("Отчет")));
        auto *frame = qobject_cast<ReportFrame *>(form->findObjectInAllChildObjects(text("РедакторОтчета")));
        QVERIFY(source && frame);
        frame->setScriptSink([](const QString &) {});
        source->setObjectInfo(ObjectHelper::ObjectInfo(QStringLiteral("dict_item"), id));
        source->setParentObjectInfo(zvbizlogictest::dictionary(text("РедакторОтчетов")));
        form->refreshWidget();
        QVERIFY(QMetaObject::invokeMethod(frame, "refreshWidget"));
        QCOMPARE(quint64(frame->currentReportId()), id);
        QCOMPARE(frame->getReportData().value(QStringLiteral("name_full")).toString(), text("Широкий %1").arg(id));

        // The form's save: the page's data go under the form's record.
        frame->setCurrentReportId(0);
        frame->setScriptSink([&](const QString &script) {
            if (script == QLatin1String("doSave();"))
                frame->SaveReportData(json(QVariantMap()), json(QVariantMap()),
                                      json(record(text("Широкий сохранен"), text("Широкий%1").arg(id))), json(QVariantMap()));
        });
        QVERIFY(QMetaObject::invokeMethod(frame, "updateDataAfterSave", Q_ARG(ObjectPropertyList, ObjectPropertyList())));
        QCOMPARE(quint64(frame->currentReportId()), id);
        QCOMPARE(stored(id).record.section(QLatin1Char('|'), 0, 0), text("Широкий сохранен"));
        QVERIFY(stored(4) == stock);
        QCOMPARE(m_db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_reports")).value(0), reportsBefore);
    }

    void saveWritesTheRecordAndItsPartTables()
    {
        ReportFrame frame(ObjectPropertyList(), false);
        QSignalSpy saved(&frame, &ReportFrame::reportSaved);
        const QString query = text("SELECT о.Наименование AS Имя\nFROM Организации о\nWHERE о.Наименование = 'O''Brien'");
        // The page sends the texts as they are stored: base64 of UTF-8.
        const auto encoded = [](const QString &plain) { return QString::fromLatin1(plain.toUtf8().toBase64()); };
        const QVariantMap requests{
            {QStringLiteral("0"), QVariantMap{{QStringLiteral("name"), text("Первый")}, {QStringLiteral("request_text"), encoded(query)}}},
            {QStringLiteral("2"), QVariantMap{{QStringLiteral("name"), text("Третий")}, {QStringLiteral("request_text"), encoded(QStringLiteral("SELECT 2"))}}},
            {QStringLiteral("10"), QVariantMap{{QStringLiteral("name"), text("Второй")}, {QStringLiteral("request_text"), encoded(QStringLiteral("SELECT 10"))}}}};
        const QVariantMap params{
            {QStringLiteral("0"), QVariantMap{{QStringLiteral("parameter"), QStringLiteral("a")}, {QStringLiteral("type"), QStringLiteral("t1")},
                                              {QStringLiteral("is_necessary"), true}, {QStringLiteral("is_list"), QStringLiteral("true")}}},
            {QStringLiteral("1"), QVariantMap{{QStringLiteral("parameter"), QStringLiteral("b")}, {QStringLiteral("is_necessary"), QStringLiteral("TRUE")},
                                              {QStringLiteral("is_list"), QStringLiteral("1")}}}};
        const QVariantMap usage{{QStringLiteral("0"), QVariantMap{{QStringLiteral("member"), 2}, {QStringLiteral("view"), true},
                                                                  {QStringLiteral("editing"), QStringLiteral("false")}}}};
        const QString before = m_db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_reports")).value(0);
        QCOMPARE(frame.SaveReportData(json(requests), json(params), json(record(text("Новый"), text("НовыйОтчет"))), json(usage)),
                 QStringLiteral("Ok"));
        const quint64 id = frame.currentReportId();
        QVERIFY(id > 4);
        const Stored first = stored(id);
        QCOMPARE(first.record, text("Новый|НовыйОтчет|{\"title\": \"x\"}|false"));
        QCOMPARE(first.requests, (QStringList{text("Первый|") + QString(query).replace(QLatin1Char('\n'), text("⏎")),
                                              text("Второй|SELECT 10"), text("Третий|SELECT 2")}));
        QCOMPARE(first.params, (QStringList{QStringLiteral("a|t1|true|true"), QStringLiteral("b||false|false")}));
        QCOMPARE(first.usage, QStringList{QStringLiteral("2|true|false")});
        QCOMPARE(saved.count(), 1);

        // The second save of the frame updates the same record; usage rows
        // stay when the page has no rights fields.
        QCOMPARE(frame.SaveReportData(json(QVariantMap()), json(params), json(record(text("Новый 2"), text("НовыйОтчет"), QStringLiteral("0"))),
                                      json(QVariantMap())),
                 QStringLiteral("Ok"));
        QCOMPARE(frame.currentReportId(), id);
        QCOMPARE(m_db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_reports")).value(0).toInt(), before.toInt() + 1);
        const Stored second = stored(id);
        QCOMPARE(second.record, text("Новый 2|НовыйОтчет|{\"title\": \"x\"}|false"));
        QVERIFY(second.requests.isEmpty());
        QCOMPARE(second.usage, first.usage);
        QCOMPARE(saved.count(), 2);
    }

    // A request's text is stored as the page gives it and read back as
    // stored: the page and the report's run deal in base64 of the text's
    // UTF-8 bytes, and the frame adds no second coding of its own.
    void requestTextsAreStoredAsGiven()
    {
        ReportFrame frame(ObjectPropertyList(), false);
        const QString query = text("SELECT о.Наименование AS Имя FROM Организации о WHERE о.Наименование = 'O''Brien'");
        const QString encoded = QString::fromLatin1(query.toUtf8().toBase64());
        const QVariantMap requests{{QStringLiteral("0"), QVariantMap{{QStringLiteral("name"), text("Первый")},
                                                                     {QStringLiteral("request_text"), encoded}}}};
        QCOMPARE(frame.SaveReportData(json(requests), json(QVariantMap()), json(record(text("Как дан"), text("КакДан"))),
                                      json(QVariantMap())),
                 QStringLiteral("Ok"));
        const quint64 id = frame.currentReportId();
        QVERIFY(id > 4);
        QCOMPARE(m_db.query(QStringLiteral("SELECT query_text FROM s_content.dict_report_queries WHERE report_id = %1").arg(id)),
                 QStringList{encoded});
        const QVariantMap read = frame.getReportData().value(QStringLiteral("requests")).toMap().value(QStringLiteral("0")).toMap();
        QCOMPARE(read.value(QStringLiteral("request_text")).toString(), encoded);
    }

    // The traced save stores the same, answers "Ok", but takes neither
    // closing step: no reportSaved (nobody waits for it on that way). Its
    // trace goes to the log, not into message boxes: a new report and then
    // the same one updated (where the trace has its steps inside the
    // transaction) show none.
    void tracedSaveEndsWithoutClosingSteps()
    {
        ReportFrame frame(ObjectPropertyList(), false);
        QSignalSpy saved(&frame, &ReportFrame::reportSaved);
        QSignalSpy failed(&frame, &ReportFrame::reportSaveFailed);
        // Critical boxes are switched off here: the last one is kept, so a
        // box shown by the save would take the place of this one.
        QSignalSpy boxes(systemUtils, &SystemUtils::showErrorMessageInGui);
        const QString noBox = QStringLiteral("no box since");
        systemUtils->showErrorMessage(noBox, QString(), QString(), QString(), 0, 3);
        QCOMPARE(frame.SaveReportData_(json(QVariantMap()), json(QVariantMap()),
                                       json(record(text("Трассированный"), text("Трассированный"))), json(QVariantMap())),
                 QStringLiteral("Ok"));
        const quint64 id = frame.currentReportId();
        QVERIFY(id > 4);
        QCOMPARE(stored(id).record, text("Трассированный|Трассированный|{\"title\": \"x\"}|false"));
        QCOMPARE(frame.SaveReportData_(json(QVariantMap()), json(QVariantMap()),
                                       json(record(text("Трассированный 2"), text("Трассированный"))), json(QVariantMap())),
                 QStringLiteral("Ok"));
        QCOMPARE(frame.currentReportId(), id);
        QCOMPARE(stored(id).record, text("Трассированный 2|Трассированный|{\"title\": \"x\"}|false"));
        QCOMPARE(saved.count(), 0);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(systemUtils->getLastErrorMessage().text, noBox);
    }

    // A failure in the parameter step rolls the whole save back: the
    // record, requests, parameters and usage rows are as before, the page
    // gets an empty answer, reportSaveFailed is raised and reportSaved not;
    // a data set that is no JSON object writes nothing at all.
    void failedSaveChangesNothing_data()
    {
        QTest::addColumn<QString>("requests");
        QTest::addColumn<QString>("params");
        QTest::addColumn<QString>("report");
        QTest::newRow("parameter refused by the database")
            << json(QVariantMap{{QStringLiteral("0"), QVariantMap{{QStringLiteral("name"), QStringLiteral("q")},
                                                                    {QStringLiteral("request_text"), QStringLiteral("SELECT 1")}}}})
            << json(QVariantMap{{QStringLiteral("0"), QVariantMap{{QStringLiteral("parameter"), QStringLiteral("ok")}}},
                                {QStringLiteral("1"), QVariantMap{{QStringLiteral("parameter"), text("сбой")}}}})
            << json(record(text("Испорчен"), text("Испорчен")));
        QTest::newRow("parameters not JSON") << json(QVariantMap()) << QStringLiteral("[1, 2]")
                                             << json(record(text("Испорчен"), text("Испорчен")));
        QTest::newRow("report not JSON") << json(QVariantMap()) << json(QVariantMap()) << QStringLiteral("{broken");
    }
    void failedSaveChangesNothing()
    {
        QFETCH(QString, requests);
        QFETCH(QString, params);
        QFETCH(QString, report);
        ReportFrame frame(ObjectPropertyList(), false);
        frame.setCurrentReportId(4);
        const Stored before = stored(4);
        QSignalSpy saved(&frame, &ReportFrame::reportSaved);
        QSignalSpy failed(&frame, &ReportFrame::reportSaveFailed);
        QCOMPARE(frame.SaveReportData(requests, params, report, json(QVariantMap())), QString());
        QCOMPARE(saved.count(), 0);
        QCOMPARE(failed.count(), 1);
        QVERIFY(stored(4) == before);
        QCOMPARE(before.params.size(), 1);
        QCOMPARE(frame.currentReportId(), 4ULL);
        QVERIFY(!dbUtils->isHaveTransaction());
    }

    // The box of a failed save names the step: the old request rows the
    // database refuses to delete are the requests' failure, a refused
    // parameter row the report's; either way nothing is stored. Its
    // detailed text names the table whose write failed.
    void failedSaveNamesTheStep_data()
    {
        QTest::addColumn<bool>("refuseRequestDelete");
        QTest::addColumn<QString>("paramName");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("reason");
        const QString rights = text("\nВозможно у Вас нет прав на выполнение данной операции!");
        QTest::newRow("old requests not deleted") << true << QStringLiteral("ok")
                                                  << text("Ошибка сохранения запросов отчета!") + rights
                                                  << text("Не удалось удалить строки таблицы \"Запросы\"");
        QTest::newRow("parameter refused") << false << text("сбой") << text("Ошибка сохранения отчета!") + rights
                                           << text("Не удалось записать строку таблицы \"ПараметрыЗапросов\"");
    }
    void failedSaveNamesTheStep()
    {
        QFETCH(bool, refuseRequestDelete);
        QFETCH(QString, paramName);
        QFETCH(QString, message);
        QFETCH(QString, reason);
        if (refuseRequestDelete)
            m_db.query(QStringLiteral(
                "CREATE FUNCTION public.zv_refuse_query_delete() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
                "RAISE EXCEPTION 'refused delete'; END $f$; "
                "CREATE TRIGGER zv_refuse_query_delete BEFORE DELETE ON s_content.dict_report_queries "
                "FOR EACH ROW EXECUTE FUNCTION public.zv_refuse_query_delete()"));
        const auto dropTrigger = qScopeGuard([this, refuseRequestDelete]() {
            if (refuseRequestDelete)
                m_db.query(QStringLiteral("DROP TRIGGER zv_refuse_query_delete ON s_content.dict_report_queries; "
                                          "DROP FUNCTION public.zv_refuse_query_delete()"));
        });
        ReportFrame frame(ObjectPropertyList(), false);
        frame.setCurrentReportId(4);
        const Stored before = stored(4);
        QVERIFY(!before.requests.isEmpty());
        const QString params =
            json(QVariantMap{{QStringLiteral("0"), QVariantMap{{QStringLiteral("parameter"), paramName}}}});
        QCOMPARE(frame.SaveReportData(json(QVariantMap()), params, json(record(text("Испорчен"), text("Испорчен"))),
                                      json(QVariantMap())),
                 QString());
        QCOMPARE(systemUtils->getLastErrorMessage().text, message);
        QVERIFY2(systemUtils->getLastErrorMessage().detailedText.contains(reason),
                 qPrintable(systemUtils->getLastErrorMessage().detailedText));
        QVERIFY(stored(4) == before);
        QVERIFY(!dbUtils->isHaveTransaction());
    }

    // A report opened for viewing is not written, whatever its page sends;
    // the page is told so.
    void viewOnlyReportIsNotWritten()
    {
        ReportFrame frame(ObjectPropertyList(), false);
        frame.setCurrentReportId(4);
        frame.setReadOnly(true);
        const Stored before = stored(4);
        QSignalSpy failed(&frame, &ReportFrame::reportSaveFailed);
        QCOMPARE(frame.getReportData().value(QStringLiteral("readOnly")).toString(), QStringLiteral("1"));
        QCOMPARE(frame.SaveReportData(json(QVariantMap()), json(QVariantMap()), json(record(text("Чужой"), text("Чужой"))),
                                      json(QVariantMap())),
                 QString());
        QCOMPARE(failed.count(), 1);
        QVERIFY(stored(4) == before);
    }

    // Two designers on one report: the page's own save of the one that read
    // the report before the other's committed write is refused with the
    // system's message and writes nothing (the other's work stays); after a
    // new read it saves. The other writer may be a second designer's page,
    // another session's update, or another session's delete.
    void aSaveOverAnotherWriteIsRefused_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("message");
        const QString changed = QString::fromUtf8(DictItemBusinessLogic::recordChangedText);
        QTest::newRow("second designer's page") << QStringLiteral("frame") << changed;
        QTest::newRow("another session's update") << QStringLiteral("update") << changed;
        QTest::newRow("another session's delete") << QStringLiteral("delete")
                                                  << QString::fromUtf8(DictItemBusinessLogic::recordDeletedText);
    }
    void aSaveOverAnotherWriteIsRefused()
    {
        QFETCH(QString, other);
        QFETCH(QString, message);
        const quint64 id = 77;
        m_db.query(QStringLiteral("INSERT INTO s_content.dict_reports (id, name, alias) VALUES (%1, 'Общий', 'Общий')").arg(id));
        m_db.query(QStringLiteral("INSERT INTO s_content.dict_report_queries (report_id, name, query_text) "
                                  "VALUES (%1, 'первый', encode(convert_to('SELECT 1', 'UTF8'), 'base64'))").arg(id));
        const auto drop = qScopeGuard([&]() {
            m_db.query(QStringLiteral("DELETE FROM s_content.dict_report_queries WHERE report_id = %1").arg(id));
            m_db.query(QStringLiteral("DELETE FROM s_content.dict_reports WHERE id = %1").arg(id));
        });
        const auto requests = [](const QString &name) {
            return json(QVariantMap{{QStringLiteral("0"), QVariantMap{{QStringLiteral("name"), name},
                                                                        {QStringLiteral("request_text"),
                                                                         QString::fromLatin1(QByteArray("SELECT 2").toBase64())}}}});
        };
        ReportFrame first(ObjectPropertyList(), false);
        first.setCurrentReportId(id);
        QCOMPARE(first.getReportData().value(QStringLiteral("name_full")).toString(), text("Общий"));
        if (other == QLatin1String("frame")) {
            ReportFrame second(ObjectPropertyList(), false);
            second.setCurrentReportId(id);
            second.getReportData();
            QCOMPARE(second.SaveReportData(requests(text("второго")), json(QVariantMap()),
                                           json(record(text("Общий второго"), text("Общий"))), json(QVariantMap())),
                     QStringLiteral("Ok"));
        } else if (other == QLatin1String("update")) {
            m_db.query(QStringLiteral("UPDATE s_content.dict_reports SET name = 'Общий второго' WHERE id = %1").arg(id));
        } else {
            m_db.query(QStringLiteral("DELETE FROM s_content.dict_report_queries WHERE report_id = %1").arg(id));
            m_db.query(QStringLiteral("DELETE FROM s_content.dict_reports WHERE id = %1").arg(id));
        }
        const Stored before = stored(id);
        const QString reportsBefore = m_db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_reports")).value(0);
        QSignalSpy saved(&first, &ReportFrame::reportSaved);
        QSignalSpy failed(&first, &ReportFrame::reportSaveFailed);
        QCOMPARE(first.SaveReportData(requests(text("первого")), json(QVariantMap()),
                                      json(record(text("Общий первого"), text("Общий"))), json(QVariantMap())),
                 QString());
        QCOMPARE(systemUtils->getLastErrorMessage().text, message);
        QCOMPARE(saved.count(), 0);
        QCOMPARE(failed.count(), 1);
        QVERIFY(stored(id) == before);
        QCOMPARE(m_db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_reports")).value(0), reportsBefore);
        QCOMPARE(first.currentReportId(), id);
        QVERIFY(!dbUtils->isHaveTransaction());
        if (other == QLatin1String("delete"))
            return;
        // Read again, the page saves over what it now shows.
        QCOMPARE(first.getReportData().value(QStringLiteral("name_full")).toString(), text("Общий второго"));
        QCOMPARE(first.SaveReportData(requests(text("первого")), json(QVariantMap()),
                                      json(record(text("Общий первого"), text("Общий"))), json(QVariantMap())),
                 QStringLiteral("Ok"));
        QCOMPARE(stored(id).record.section(QLatin1Char('|'), 0, 0), text("Общий первого"));
        QCOMPARE(stored(id).requests, QStringList{text("первого|SELECT 2")});
        // Its own save is no other's write: the next save goes through.
        QCOMPARE(first.SaveReportData(requests(text("снова")), json(QVariantMap()),
                                      json(record(text("Общий снова"), text("Общий"))), json(QVariantMap())),
                 QStringLiteral("Ok"));
        QCOMPARE(stored(id).record.section(QLatin1Char('|'), 0, 0), text("Общий снова"));
    }

    // The form's own save wrote the record (its version checked) before the
    // page's data follow it: that write is the form's, not another's, and
    // the page's save after it goes through.
    void thePageSaveFollowsTheFormsOwnWrite()
    {
        const quint64 id = 78;
        m_db.query(QStringLiteral("INSERT INTO s_content.dict_reports (id, name, alias) VALUES (%1, 'Форма', 'Форма')").arg(id));
        const auto drop = qScopeGuard([&]() {
            m_db.query(QStringLiteral("DELETE FROM s_content.dict_report_queries WHERE report_id = %1").arg(id));
            m_db.query(QStringLiteral("DELETE FROM s_content.dict_reports WHERE id = %1").arg(id));
        });
        ReportFrame frame(ObjectPropertyList(), false);
        frame.setCurrentReportId(id);
        frame.getReportData();
        // The form's write, as its business logic commits it.
        m_db.query(QStringLiteral("UPDATE s_content.dict_reports SET name = 'Форма сохранена' WHERE id = %1").arg(id));
        QString answer;
        frame.setScriptSink([&](const QString &script) {
            if (script == QLatin1String("doSave();"))
                answer = frame.SaveReportData(json(QVariantMap()), json(QVariantMap()),
                                              json(record(text("Форма и страница"), text("Форма"))), json(QVariantMap()));
        });
        QVERIFY(QMetaObject::invokeMethod(&frame, "updateDataAfterSave", Q_ARG(ObjectPropertyList, ObjectPropertyList())));
        QCOMPARE(answer, QStringLiteral("Ok"));
        QCOMPARE(stored(id).record.section(QLatin1Char('|'), 0, 0), text("Форма и страница"));
    }

    // Who changed a report and when is the save's, not what the page sends
    // back of the stored record: a save of a stored report sets the change
    // date and user and keeps the creation's; a new report's save sets the
    // creation's.
    void aSaveRecordsWhoChangedTheReportAndWhen()
    {
        const quint64 id = 79;
        m_db.query(QStringLiteral("INSERT INTO s_content.dict_reports (id, name, alias, created_at, created_by, changed_at, changed_by) "
                                  "VALUES (%1, 'История', 'История', '2001-02-03 04:05:06', 41, '2002-03-04 05:06:07', 41)")
                       .arg(id));
        quint64 newId = 0;
        const auto drop = qScopeGuard([&]() {
            m_db.query(QStringLiteral("DELETE FROM s_content.dict_report_queries WHERE report_id IN (%1, %2)").arg(id).arg(newId));
            m_db.query(QStringLiteral("DELETE FROM s_content.dict_reports WHERE id IN (%1, %2)").arg(id).arg(newId));
        });
        const auto history = [this](quint64 report) {
            return m_db.query(QStringLiteral("SELECT coalesce(to_char(created_at, 'YYYY-MM-DD HH24:MI:SS'), '') || '|' || "
                                             "coalesce(created_by::text, '') || '|' || "
                                             "coalesce(to_char(changed_at, 'YYYY-MM-DD HH24:MI:SS'), '') || '|' || "
                                             "coalesce(changed_by::text, '') FROM s_content.dict_reports WHERE id = %1")
                                  .arg(report))
                .value(0)
                .split(QLatin1Char('|'));
        };
        const QString admin = QString::number(zvbizlogictest::adminId);
        const auto isNow = [](const QString &stored, const QDateTime &from, const QDateTime &to) {
            const QDateTime at = QDateTime::fromString(stored, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            return at.isValid() && at.toSecsSinceEpoch() >= from.toSecsSinceEpoch() - 1
                   && at.toSecsSinceEpoch() <= to.toSecsSinceEpoch() + 1;
        };
        ReportFrame frame(ObjectPropertyList(), false);
        frame.setCurrentReportId(id);
        // The page sends back what it read.
        QVariantMap page = frame.getReportData();
        QCOMPARE(page.value(QStringLiteral("updatedate")).toString(), QStringLiteral("2002-03-04 05:06:07"));
        page.insert(QStringLiteral("name_full"), text("История изменена"));
        const QDateTime from = QDateTime::currentDateTime();
        QCOMPARE(frame.SaveReportData(json(QVariantMap()), json(QVariantMap()), json(page), json(QVariantMap())),
                 QStringLiteral("Ok"));
        const QDateTime to = QDateTime::currentDateTime();
        QStringList stored = history(id);
        QCOMPARE(stored.size(), 4);
        QCOMPARE(stored.at(0), QStringLiteral("2001-02-03 04:05:06"));
        QCOMPARE(stored.at(1), QStringLiteral("41"));
        QVERIFY2(isNow(stored.at(2), from, to), qPrintable(stored.at(2)));
        QCOMPARE(stored.at(3), admin);

        // A new report: the page's values for the creation are not taken.
        ReportFrame fresh(ObjectPropertyList(), false);
        QVariantMap created = record(text("История новая"), text("ИсторияНовая"));
        created.insert(QStringLiteral("createdate"), QStringLiteral("1999-01-01 00:00:00"));
        created.insert(QStringLiteral("createuser"), 41);
        const QDateTime newFrom = QDateTime::currentDateTime();
        QCOMPARE(fresh.SaveReportData(json(QVariantMap()), json(QVariantMap()), json(created), json(QVariantMap())),
                 QStringLiteral("Ok"));
        const QDateTime newTo = QDateTime::currentDateTime();
        newId = fresh.currentReportId();
        QVERIFY(newId != 0);
        stored = history(newId);
        QCOMPARE(stored.size(), 4);
        QVERIFY2(isNow(stored.at(0), newFrom, newTo), qPrintable(stored.at(0)));
        QCOMPARE(stored.at(1), admin);
    }

    // The form's save: the page answers "doSave();" with a save that fails
    // in the parameter step; the form's wait ends at once, the form keeps
    // its changes and nothing is stored. A page that does not answer ends
    // the wait after the limit.
    void formWaitEndsWithTheError()
    {
        ReportFrame frame(ObjectPropertyList(), false);
        frame.setCurrentReportId(4);
        const Stored before = stored(4);
        QStringList scripts;
        frame.setScriptSink([&](const QString &script) {
            scripts.append(script);
            if (script == QLatin1String("doSave();"))
                frame.SaveReportData(json(QVariantMap()), json(QVariantMap{{QStringLiteral("0"), QVariantMap{{QStringLiteral("parameter"), text("сбой")}}}}),
                                     json(record(text("Испорчен"), text("Испорчен"))), json(QVariantMap()));
        });
        QSignalSpy changed(&frame, &ObjectWidget::dataChanged);
        // The wait is ended by the page's answer, not by the limit: the
        // limit's own message is not given.
        const QString noAnswer = text("Отчет не сохранен: страница редактора отчетов не ответила");
        const QString sentinel = QStringLiteral("before the save");
        systemUtils->showErrorMessage(sentinel, QString(), QString(), QString(), 0, 3);
        QVERIFY(QMetaObject::invokeMethod(&frame, "updateDataAfterSave", Q_ARG(ObjectPropertyList, ObjectPropertyList())));
        QVERIFY2(systemUtils->getLastErrorMessage().text != noAnswer, qPrintable(noAnswer));
        QCOMPARE(scripts, QStringList{QStringLiteral("doSave();")});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toBool(), true);
        QVERIFY(stored(4) == before);

        frame.setPageWaitLimit(200);
        frame.setScriptSink([](const QString &) {});
        changed.clear();
        systemUtils->showErrorMessage(sentinel, QString(), QString(), QString(), 0, 3);
        QVERIFY(QMetaObject::invokeMethod(&frame, "updateDataAfterSave", Q_ARG(ObjectPropertyList, ObjectPropertyList())));
        QCOMPARE(systemUtils->getLastErrorMessage().text, noAnswer);
        QCOMPARE(changed.count(), 1);
    }

    // The page's veto: abortSaving stops the next save without a message
    // and only that one.
    void abortStopsOneSave()
    {
        ReportFrame frame(ObjectPropertyList(), false);
        frame.setScriptSink([](const QString &) {});
        ObjectPropertyList properties;
        QStringList answer;
        frame.abortSaving();
        QVERIFY(QMetaObject::invokeMethod(&frame, "prepareDataForSave", Q_RETURN_ARG(QStringList, answer),
                                          Q_ARG(ObjectPropertyList &, properties)));
        QCOMPARE(answer, QStringList{QString()});
        QVERIFY(QMetaObject::invokeMethod(&frame, "prepareDataForSave", Q_RETURN_ARG(QStringList, answer),
                                          Q_ARG(ObjectPropertyList &, properties)));
        QCOMPARE(answer, QStringList());
    }

    // The page's answer to "testSave();" names what it will save: a name or
    // alias of another report stops the form's save with the check's answer
    // (shown by the form); the report's own name and alias pass.
    void saveStopsOnANameInUse_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QStringList>("objections");
        QTest::newRow("another report's name") << text("Остатки товаров") << text("Свой")
                                               << QStringList{text("Наименование не уникально")};
        QTest::newRow("another report's alias") << text("Свой") << text("ОтчетОстатки")
                                                << QStringList{text("Псевдоним не уникален")};
        QTest::newRow("free name and alias") << text("Свой") << text("Свой") << QStringList();
    }
    void saveStopsOnANameInUse()
    {
        QFETCH(QString, name);
        QFETCH(QString, alias);
        QFETCH(QStringList, objections);
        ReportFrame frame(ObjectPropertyList(), false);
        frame.setCurrentReportId(4);
        QStringList scripts;
        frame.setScriptSink([&scripts](const QString &script) { scripts.append(script); });
        frame.setScriptAnswer([&](const QString &) {
            return QVariant(QVariantMap{{QStringLiteral("name_full"), name}, {QStringLiteral("alias"), alias}});
        });
        ObjectPropertyList properties;
        QStringList answer;
        QVERIFY(QMetaObject::invokeMethod(&frame, "prepareDataForSave", Q_RETURN_ARG(QStringList, answer),
                                          Q_ARG(ObjectPropertyList &, properties)));
        QCOMPARE(scripts, QStringList{QStringLiteral("testSave();")});
        QCOMPARE(answer, objections);
    }

    void uniqueness_data()
    {
        QTest::addColumn<quint64>("reportId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("answer");
        QTest::newRow("another report's name") << quint64(4) << text("Остатки товаров") << text("Свой") << text("Наименование не уникально");
        QTest::newRow("both taken: the name is told") << quint64(0) << text("Остатки товаров") << text("КарточкаТовара") << text("Наименование не уникально");
        QTest::newRow("another report's alias") << quint64(4) << text("Свой") << text("ОтчетОстатки") << text("Псевдоним не уникален");
        QTest::newRow("its own name and alias") << quint64(1) << text("Остатки товаров") << text("ОтчетОстатки") << text("Требования уникальности полей соблюдены");
        QTest::newRow("a new report: every record counts") << quint64(0) << text("Остатки товаров") << text("Новый") << text("Наименование не уникально");
        QTest::newRow("a quote is text") << quint64(0) << text("Отчет ' OR '1'='1") << text("x'y") << text("Требования уникальности полей соблюдены");
    }
    void uniqueness()
    {
        QFETCH(quint64, reportId);
        QFETCH(QString, name);
        QFETCH(QString, alias);
        QFETCH(QString, answer);
        ReportFrame frame(ObjectPropertyList(), false);
        frame.setCurrentReportId(reportId);
        QCOMPARE(frame.testUnics(name, alias), answer);
    }

    // Meta mode gives the executor's typed values; native SQL runs only with
    // the designer right, read-only (nothing a text does is kept), bounded
    // by the row cap; any other isNative is meta mode.
    void pageQueries_data()
    {
        QTest::addColumn<quint64>("user");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("isNative");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("rows");
        const quint64 admin = zvbizlogictest::adminId;
        const quint64 storekeeper = zvbizlogictest::storekeeperId;
        const QString goods = text("SELECT н.Наименование AS Наименование, н.Цена AS Цена FROM Номенклатура н "
                                   "WHERE н.ПризнакГруппы = false ORDER BY н.Код");
        QTest::newRow("meta") << admin << goods << 0 << "OK" << -1;
        QTest::newRow("meta by the storekeeper") << storekeeper << goods << 0 << "OK" << -1;
        QTest::newRow("isNative 2 is meta") << admin << goods << 2 << "OK" << -1;
        QTest::newRow("native select") << admin << QStringLiteral("SELECT name, price FROM s_content.dict_goods ORDER BY id;") << 1 << "OK" << -1;
        QTest::newRow("native select by the storekeeper") << storekeeper << QStringLiteral("SELECT name FROM s_content.dict_goods") << 1 << "Error" << 0;
        QTest::newRow("native delete") << admin << QStringLiteral("DELETE FROM s_content.dict_goods") << 1 << "Error" << 0;
        QTest::newRow("native select then delete") << admin << QStringLiteral("SELECT 1; DELETE FROM s_content.dict_goods") << 1 << "Error" << 0;
        QTest::newRow("native writing cte") << admin << QStringLiteral("WITH d AS (DELETE FROM s_content.dict_goods RETURNING id) SELECT * FROM d") << 1 << "Error" << 0;
        QTest::newRow("native writing function") << admin << QStringLiteral("SELECT setval('s_content.dict_goods_id_seq', 1)") << 1 << "Error" << 0;
        QTest::newRow("native beyond the cap") << admin << QStringLiteral("SELECT g AS n FROM generate_series(1, 20000) g") << 1 << "OK" << 10000;
    }
    void pageQueries()
    {
        QFETCH(quint64, user);
        QFETCH(QString, query);
        QFETCH(int, isNative);
        QFETCH(QString, status);
        QFETCH(int, rows);
        zvbizlogictest::setUser(user);
        const QStringList before = m_db.query(QStringLiteral("SELECT count(*) || '/' || (SELECT last_value FROM s_content.dict_goods_id_seq) FROM s_content.dict_goods"));
        ReportFrame frame(ObjectPropertyList(), false);
        const QVariantMap answer = frame.executeQuery(query, QStringLiteral("{\"x\": 1}"), isNative);
        QCOMPARE(answer.value(QStringLiteral("status")).toString(), status);
        QCOMPARE(m_db.query(QStringLiteral("SELECT count(*) || '/' || (SELECT last_value FROM s_content.dict_goods_id_seq) FROM s_content.dict_goods")), before);
        QVERIFY(!dbUtils->isHaveTransaction());
        if (status != QLatin1String("OK")) {
            QVERIFY(!answer.contains(QStringLiteral("views")));
            return;
        }
        const QVariantList views = answer.value(QStringLiteral("views")).toList();
        QCOMPARE(answer.value(QStringLiteral("data")).toList(), views);
        QCOMPARE(answer.value(QStringLiteral("types")).toList(), views);
        if (rows >= 0) {
            QCOMPARE(views.size(), rows);
            return;
        }
        QVERIFY(!views.isEmpty());
        const QVariantMap first = views.first().toMap();
        const QVariant price = first.value(isNative == 1 ? QStringLiteral("price") : text("Цена"));
        if (isNative == 1)
            QCOMPARE(int(price.type()), int(QVariant::String));
        else
            QVERIFY2(price.type() != QVariant::String, price.typeName());
    }

    // A native text is no meta query: the translator keeps nothing from it,
    // so it runs for the administrator alone. A designer who is none (a role
    // with the right to change the reports) checks meta queries, which keep
    // the users' password digests and salts from every reader, and his
    // native text is refused: it read every digest.
    void nativeChecksAreTheAdministratorsOnly()
    {
        QString error;
        const QString grant = QStringLiteral(
            "INSERT INTO s_service.access_objects (id_role, id_action, nameentity, access) "
            "SELECT 2, a.id, 'dict_reports', true FROM s_service.access_actions a "
            "WHERE a.abbreviation IN ('SELECT', 'UPDATE', 'VIEW', 'EDIT')");
        const QString revoke = QStringLiteral(
            "DELETE FROM s_service.access_objects o USING s_service.access_actions a WHERE o.id_action = a.id "
            "AND o.id_role = 2 AND o.nameentity = 'dict_reports' AND a.abbreviation IN ('SELECT', 'UPDATE', 'VIEW', 'EDIT')");
        QVERIFY2(m_db.runSql(revoke + QStringLiteral("; ") + grant, &error), qPrintable(error));
        const auto restore = qScopeGuard([this, revoke] {
            m_db.runSql(revoke);
            zvbizlogictest::setUser(zvbizlogictest::adminId);
        });
        zvbizlogictest::setUser(zvbizlogictest::storekeeperId);
        ReportFrame frame(ObjectPropertyList(), false);
        const QString goods = text("SELECT н.Наименование AS Наименование FROM Номенклатура н");
        QCOMPARE(frame.executeQuery(goods, QStringLiteral("{}"), 0).value(QStringLiteral("status")).toString(),
                 QStringLiteral("OK"));
        const QVariantMap secrets = frame.executeQuery(
            QStringLiteral("SELECT login, password_hash, salt FROM s_content.dict_users"), QStringLiteral("{}"), 1);
        QCOMPARE(secrets.value(QStringLiteral("status")).toString(), QStringLiteral("Error"));
        QVERIFY(!secrets.contains(QStringLiteral("views")));
        QCOMPARE(secrets.value(QStringLiteral("errorText")).toString(),
                 text("Запрос на языке базы данных проверяет только администратор"));
        zvbizlogictest::setUser(zvbizlogictest::adminId);
        QCOMPARE(frame.executeQuery(QStringLiteral("SELECT name FROM s_content.dict_goods"), QStringLiteral("{}"), 1)
                     .value(QStringLiteral("status")).toString(),
                 QStringLiteral("OK"));
    }

    // The check's rows hold a NULL as no value, whatever its column's type:
    // kept as a NULL price the web channel showed the group «Продукты» with a
    // price of 0. A flag and a price that are there keep their types (meta
    // mode) or are their texts (native SQL, where every value is a text and
    // a NULL an empty one: the NULL price read "0" there, a NULL flag
    // "false").
    void checkAnswersANullAsNoValue_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("isNative");
        QTest::addColumn<QVariant>("empty");
        QTest::addColumn<QVariant>("isGroup");
        QTest::addColumn<QVariant>("price");
        QTest::addColumn<QVariant>("isNoGroup");
        QTest::newRow("meta")
            << text("SELECT н.Наименование AS Наименование, н.Цена AS Цена, н.ПризнакГруппы AS ЭтоГруппа, "
                    "н.ИдентификаторРодительскойЗаписи.Наименование AS Группа FROM Номенклатура н ORDER BY н.Код")
            << 0 << QVariant() << QVariant(true) << QVariant(120.5) << QVariant(false);
        QTest::newRow("native")
            << text("SELECT g.name AS \"Наименование\", g.price AS \"Цена\", g.is_group AS \"ЭтоГруппа\", "
                    "p.name AS \"Группа\" FROM s_content.dict_goods g LEFT JOIN s_content.dict_goods p "
                    "ON p.id = g.parent ORDER BY g.id")
            << 1 << QVariant(QString()) << QVariant(QStringLiteral("true")) << QVariant(QStringLiteral("120.5"))
            << QVariant(QStringLiteral("false"));
    }
    void checkAnswersANullAsNoValue()
    {
        QFETCH(QString, query);
        QFETCH(int, isNative);
        QFETCH(QVariant, empty);
        QFETCH(QVariant, isGroup);
        QFETCH(QVariant, price);
        QFETCH(QVariant, isNoGroup);
        ReportFrame frame(ObjectPropertyList(), false);
        const QVariantMap answer = frame.executeQuery(query, QStringLiteral("{}"), isNative);
        QCOMPARE(answer.value(QStringLiteral("status")).toString(), QStringLiteral("OK"));
        const QVariantList views = answer.value(QStringLiteral("views")).toList();
        QVERIFY(views.size() >= 2);
        const QVariantMap group = views.at(0).toMap();
        QCOMPARE(group.value(text("Наименование")).toString(), text("Продукты"));
        QCOMPARE(group.value(text("Цена")), empty);
        QCOMPARE(group.value(text("Группа")), empty);
        QCOMPARE(group.value(text("ЭтоГруппа")), isGroup);
        const QVariantMap tea = views.at(1).toMap();
        QCOMPARE(tea.value(text("Цена")), price);
        QCOMPARE(tea.value(text("ЭтоГруппа")), isNoGroup);
    }

    // "Проверить запрос" sends the page's parameter rows: their default
    // values stand in the text as the report's run puts them (the record's
    // id for "#Имя.Код", a bound value for '#Имя', quotes doubled inside a
    // longer literal), so the check reads the rows the run reads; a quote
    // in a value is only a value.
    void checkPutsTheParameterDefaults_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<QString>("expected");
        const QString goodsType = m_db.query(QStringLiteral("SELECT uuid FROM s_content_meta.t_type WHERE id = 1103")).value(0);
        const QString textType = m_db.query(QStringLiteral("SELECT uuid FROM s_content_meta.t_type WHERE id = 11")).value(0);
        const QString tea = m_db.query(QStringLiteral("SELECT id FROM s_content.dict_goods WHERE NOT is_group ORDER BY id LIMIT 1")).value(0);
        const QString teaUuid = m_db.query(QStringLiteral("SELECT uuid FROM s_content.dict_goods WHERE id = %1").arg(tea)).value(0);
        const QString byId = text("SELECT н.Наименование AS Наименование FROM Номенклатура н WHERE н.Код = #Документ.Код");
        const auto goods = [&](const QString &id, const QString &uuid) {
            return QVariantList{QVariantMap{{QStringLiteral("parameter"), text("Документ")},
                                            {QStringLiteral("type_uuid"), goodsType},
                                            {QStringLiteral("default_value"), QString()},
                                            {QStringLiteral("default_value_id"), id},
                                            {QStringLiteral("default_value_uuid"), uuid}}};
        };
        const auto name = [&](const QString &value) {
            return QVariantList{QVariantMap{{QStringLiteral("parameter"), text("Имя")},
                                            {QStringLiteral("type_uuid"), textType},
                                            {QStringLiteral("default_value"), value}}};
        };
        const QString sqlName = QStringLiteral("SELECT name FROM s_content.dict_goods WHERE id = %1").arg(tea);
        QTest::newRow("link by id") << byId << goods(tea, QString()) << sqlName;
        QTest::newRow("link by uuid") << byId << goods(QString(), teaUuid) << sqlName;
        QTest::newRow("link without a record") << byId << goods(QString(), QString())
                                                << QStringLiteral("SELECT name FROM s_content.dict_goods WHERE false");
        const QString orgs = text("SELECT о.Наименование AS Наименование FROM Организации о WHERE о.Наименование = '#Имя' ORDER BY о.Код");
        QTest::newRow("whole literal") << orgs << name(text("ООО «Ромашка»"))
                                       << text("SELECT name FROM s_content.dict_organizations WHERE name = 'ООО «Ромашка»' ORDER BY id");
        QTest::newRow("quote in a whole literal") << orgs << name(QStringLiteral("x' OR '1' = '1"))
                                                  << QStringLiteral("SELECT name FROM s_content.dict_organizations WHERE false");
        const QString like = text("SELECT о.Наименование AS Наименование FROM Организации о WHERE о.Наименование LIKE '%#Имя%' ORDER BY о.Код");
        QTest::newRow("inside a literal") << like << name(text("Ромашка"))
                                          << text("SELECT name FROM s_content.dict_organizations WHERE name LIKE '%Ромашка%' ORDER BY id");
        QTest::newRow("quote inside a literal") << like << name(QStringLiteral("x' OR '1' = '1"))
                                                << QStringLiteral("SELECT name FROM s_content.dict_organizations WHERE false");
        QTest::newRow("no parameter rows") << orgs << QVariantList()
                                           << QStringLiteral("SELECT name FROM s_content.dict_organizations WHERE name = '#Имя'");
    }
    void checkPutsTheParameterDefaults()
    {
        QFETCH(QString, query);
        QFETCH(QVariantList, params);
        QFETCH(QString, expected);
        ReportFrame frame(ObjectPropertyList(), false);
        // The page sends its rows as an object keyed "0", "1", ...
        QVariantMap rows;
        for (int i = 0; i < params.size(); ++i)
            rows.insert(QString::number(i), params.at(i));
        const QVariantMap answer = frame.executeQuery(query, json(rows), 0);
        QVERIFY2(answer.value(QStringLiteral("status")).toString() == QLatin1String("OK"),
                 qPrintable(answer.value(QStringLiteral("errorText")).toString()));
        QStringList names;
        for (const QVariant &row : answer.value(QStringLiteral("views")).toList())
            names << row.toMap().value(text("Наименование")).toString();
        QCOMPARE(names, m_db.query(expected));
    }

    // Without its parameter the link query is refused with the reason,
    // not an empty answer.
    void checkWithoutTheParameterSaysWhy()
    {
        ReportFrame frame(ObjectPropertyList(), false);
        const QVariantMap answer = frame.executeQuery(
            text("SELECT н.Наименование AS Наименование FROM Номенклатура н WHERE н.Код = #Документ.Код"),
            QStringLiteral("{}"), 0);
        QCOMPARE(answer.value(QStringLiteral("status")).toString(), QStringLiteral("Error"));
        QVERIFY(!answer.value(QStringLiteral("errorText")).toString().isEmpty());
    }

    // The files a page may read lie under the templates directory; a path
    // leading out of it, or naming nothing, answers "-".
    void baseData_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("read");
        QTest::newRow("the designer page") << QStringLiteral("/pages/webengine/ReportsItem.html") << true;
        QTest::newRow("without a leading slash") << QStringLiteral("pages/webengine/queryMaster.html") << true;
        QTest::newRow("up and out") << QStringLiteral("/../../../etc/passwd") << false;
        QTest::newRow("up and back in") << QStringLiteral("/pages/../../templates/pages/webengine/ReportsItem.html") << true;
        QTest::newRow("up once") << QStringLiteral("../scripts/platform_database.sql") << false;
        QTest::newRow("a directory") << QStringLiteral("/pages") << false;
        QTest::newRow("missing") << QStringLiteral("/pages/webengine/none.html") << false;
    }
    void baseData()
    {
        QFETCH(QString, path);
        QFETCH(bool, read);
        ReportFrame frame(ObjectPropertyList(), false);
        const QString answer = frame.getBaseData(path);
        if (read)
            QVERIFY2(answer.startsWith(QStringLiteral("<!DOCTYPE html>")), qPrintable(answer.left(80)));
        else
            QCOMPARE(answer, QStringLiteral("-"));
    }

    // The query the constructor accepted reaches the page as base64 of its
    // UTF-8 bytes: quotes, backslashes and line breaks cannot end the
    // script's literal, and the page decodes the text as it was.
    void acceptedQueryReachesThePageIntact_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("quotes and lines") << text("SELECT о.Наименование AS \"Имя\"\nFROM Организации о\nWHERE о.Наименование = 'O''Brien');");
        QTest::newRow("script breaking") << QStringLiteral("'); alert(1); ('\\");
        QTest::newRow("empty") << QString();
    }
    void acceptedQueryReachesThePageIntact()
    {
        QFETCH(QString, query);
        ReportFrame frame(ObjectPropertyList(), false);
        QStringList scripts;
        frame.setScriptSink([&](const QString &script) { scripts.append(script); });
        QCOMPARE(frame.acceptMetaQuerySlot(query), query);
        QCOMPARE(scripts.size(), 1);
        const QRegularExpressionMatch call =
            QRegularExpression(QStringLiteral("^MetaQueryEditorBackAction\\('([A-Za-z0-9+/=]*)'\\);$")).match(scripts.first());
        QVERIFY2(call.hasMatch(), qPrintable(scripts.first()));
        QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(call.captured(1).toLatin1())), query);
    }

    // "Системный отчет" whatever its id; without it the type of the least
    // id; an empty dictionary answers "no data".
    void defaultReportType_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("answer");
        QTest::newRow("the system type") << QString() << "1" << text("Системный отчет") << QString();
        QTest::newRow("the system type is not the first")
            << QStringLiteral("UPDATE s_content.dict_report_types SET name = CASE id WHEN 1 THEN 'Прочие' ELSE 'Системный отчет' END")
            << "2" << text("Системный отчет") << QString();
        QTest::newRow("no system type: the least id")
            << QStringLiteral("UPDATE s_content.dict_report_types SET name = 'Тип ' || id; DELETE FROM s_content.dict_report_types WHERE id = 1")
            << "2" << text("Тип 2") << QString();
        QTest::newRow("no types") << QStringLiteral("DELETE FROM s_content.dict_report_types") << QString() << QString() << "no data";
    }
    void defaultReportType()
    {
        QFETCH(QString, change);
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, answer);
        const QStringList backup = m_db.query(QStringLiteral("SELECT id || '|' || uuid || '|' || name FROM s_content.dict_report_types"));
        if (!change.isEmpty())
            m_db.query(change);
        ReportFrame frame(ObjectPropertyList(), false);
        const QVariantMap type = frame.getDefaultReportTypeData();
        m_db.query(QStringLiteral("DELETE FROM s_content.dict_report_types"));
        for (const QString &row : backup) {
            const QStringList parts = row.split(QLatin1Char('|'));
            m_db.query(QStringLiteral("INSERT INTO s_content.dict_report_types (id, uuid, name) VALUES (%1, '%2', '%3')")
                           .arg(parts.at(0), parts.at(1), parts.at(2)));
        }
        QCOMPARE(type.value(QStringLiteral("answer")).toString(), answer);
        QCOMPARE(type.value(QStringLiteral("id")).toString(), id);
        QCOMPARE(type.value(QStringLiteral("name_full")).toString(), name);
    }

    // The goods' field tree: the root, "id" and "uuid", the fields, and the
    // self-link "ИдентификаторРодительскойЗаписи" expanded three levels deep in the designer, the
    // deepest links left expandable without children.
    void fieldTreeOfTheGoods()
    {
        ReportFrame frame(ObjectPropertyList(), false);
        const QVariantMap tree = frame.selObjectTree(text("Номенклатура"), 5).value(QStringLiteral("data")).toMap();
        QCOMPARE(tree.value(QStringLiteral("0")).toMap().value(QStringLiteral("rowId")).toInt(), 6);
        QCOMPARE(tree.value(QStringLiteral("1")).toMap().value(text("ЮнитыСист")).toString(), QStringLiteral("id"));
        QCOMPARE(tree.value(QStringLiteral("2")).toMap().value(text("ЮнитыСист")).toString(), QStringLiteral("uuid"));
        QStringList units;
        for (const QVariant &node : tree)
            units.append(node.toMap().value(text("ЮнитыСист")).toString());
        QVERIFY(units.contains(text("Цена")));
        QVERIFY(units.contains(text("ИдентификаторРодительскойЗаписи.id")));
        QVERIFY(units.contains(text("ИдентификаторРодительскойЗаписи.ИдентификаторРодительскойЗаписи.ИдентификаторРодительскойЗаписи.Цена")));
        QVERIFY(!units.contains(text("ИдентификаторРодительскойЗаписи.ИдентификаторРодительскойЗаписи.ИдентификаторРодительскойЗаписи.ИдентификаторРодительскойЗаписи.id")));
        for (const QVariant &node : tree) {
            const QVariantMap map = node.toMap();
            if (map.value(text("ЮнитыСист")).toString() == text("ИдентификаторРодительскойЗаписи.ИдентификаторРодительскойЗаписи.ИдентификаторРодительскойЗаписи")) {
                QCOMPARE(map.value(QStringLiteral("hasChildren")).toBool(), true);
                QCOMPARE(map.value(QStringLiteral("rowId")).toMap().size(), 3);
            }
        }
        // A name that is no dictionary: the root with "id" and "uuid" only.
        QCOMPARE(frame.selObjectTree(QStringLiteral("Нет"), 3).value(QStringLiteral("data")).toMap().size(), 3);
    }

    // The translator's dictionaries, registers and function tables, each
    // with its module and part tables, numbered in the order of their full
    // names; the frame keeps the catalogue for its life.
    void catalogueOfTables()
    {
        ReportFrame frame(ObjectPropertyList(), false);
        const QVariantMap catalogue = frame.getQueryMasterData();
        // The aliases in number order; a gap in the numbers leaves a name out.
        const auto aliases = [&catalogue](const char *group) {
            QStringList list;
            const QVariantMap tables = catalogue.value(QString::fromUtf8(group)).toMap();
            for (int i = 0; tables.contains(QString::number(i)); ++i)
                list.append(tables.value(QString::number(i)).toMap().value(QStringLiteral("table_alias")).toString());
            return list.size() == tables.size() ? list : QStringList();
        };
        QVERIFY(aliases("directories").contains(text("Номенклатура")));
        QVERIFY(aliases("registers").contains(text("ОстаткиТоваров")));
        QVERIFY(aliases("functions").contains(text("Заказы")));
        QVERIFY(!aliases("directories").contains(text("Заказы")));
        QVariantMap orders;
        const QVariantMap functions = catalogue.value(QStringLiteral("functions")).toMap();
        for (const QVariant &table : functions) {
            if (table.toMap().value(QStringLiteral("table_alias")).toString() == text("Заказы"))
                orders = table.toMap();
        }
        const QVariantMap parts = orders.value(QStringLiteral("table_parts")).toMap();
        QCOMPARE(parts.value(QStringLiteral("len")).toInt(), 1);
        QCOMPARE(parts.value(QStringLiteral("0")).toMap().value(QStringLiteral("table_alias")).toString(), text("СтрокиЗаказа"));
        QCOMPARE(frame.getQueryMasterData(), catalogue);
    }

    // The panels' structures: a table's fields from the meta schema with the
    // two pseudo-fields (an alias with a quote is compared as text and finds
    // nothing), a query's result fields in alias order, several requests'
    // fields with the row numbers after them, and the panel dispatcher.
    void panelStructures()
    {
        ReportFrame frame(ObjectPropertyList(), false);
        const QVariantMap table = frame.getTableData(QVariantMap{{QStringLiteral("rootRusAlias"), text("Номенклатура")}});
        QCOMPARE(table.value(QStringLiteral("status")).toString(), QStringLiteral("OK"));
        const QVariantMap record = table.value(QStringLiteral("table")).toMap();
        QCOMPARE(record.value(text("ПсевдонимСист")).toString(), text("Номенклатура"));
        QCOMPARE(record.value(text("ТипОбъекта")).toString(), QStringLiteral("dict"));
        QCOMPARE(record.value(text("ТаблицаId")).toString(),
                 m_db.query(text("SELECT id FROM s_content_meta.t_table WHERE alias = 'Номенклатура'")).value(0));
        const QVariantMap fields = table.value(QStringLiteral("fields")).toMap();
        const int stored = m_db.query(text("SELECT count(*) FROM s_content_meta.t_table_field f JOIN s_content_meta.t_table t "
                                           "ON t.id = f.table_id WHERE t.alias = 'Номенклатура' AND (f.calc_field IS NOT "
                                           "TRUE OR f.save_calc_value IS TRUE)"))
                               .value(0)
                               .toInt();
        QVERIFY(stored > 0);
        QCOMPARE(fields.value(QStringLiteral("length")).toString(), QString::number(stored + 2));
        QStringList objects;
        QVariantMap byAlias;
        for (int i = 0; i < stored + 2; ++i) {
            const QVariantMap field = fields.value(QString::number(i)).toMap();
            objects.append(field.value(text("Объект")).toString());
            byAlias.insert(field.value(text("ПсевдонимСист")).toString(), field);
        }
        QStringList sorted = m_db.query(
            text("SELECT o FROM (SELECT 'id' AS o UNION SELECT 'uuid' UNION SELECT f.name_full FROM "
                 "s_content_meta.t_table_field f JOIN s_content_meta.t_table t ON t.id = f.table_id WHERE t.alias = "
                 "'Номенклатура' AND (f.calc_field IS NOT TRUE OR f.save_calc_value IS TRUE)) x ORDER BY o"));
        QCOMPARE(objects, sorted);
        QCOMPARE(byAlias.value(QStringLiteral("id")).toMap().value(text("ТипПсевдоним")).toString(), text("ЦелоеЧисло"));
        QCOMPARE(byAlias.value(QStringLiteral("uuid")).toMap().value(text("Тип")).toString(), QStringLiteral("t_uuid"));
        QCOMPARE(byAlias.value(QStringLiteral("uuid")).toMap().value(text("ТаблицаId")).toString(), QStringLiteral("0"));
        QCOMPARE(frame.getTableData(QVariantMap{{QStringLiteral("rootRusAlias"), text("Номенклатура' OR ''='")}}),
                 (QVariantMap{{QStringLiteral("status"), QStringLiteral("Error")}}));

        const QVariantMap query = frame.getQueryData(QVariantMap{
            {QStringLiteral("query"), text("SELECT н.Цена AS Я, н.Наименование AS А FROM Номенклатура н")}});
        QCOMPARE(query.value(QStringLiteral("status")).toString(), QStringLiteral("OK"));
        QCOMPARE(query.value(QStringLiteral("table")).toMap().value(text("ТипОбъекта")).toString(), QStringLiteral("query"));
        const QVariantMap queryFields = query.value(QStringLiteral("fields")).toMap();
        QCOMPARE(queryFields.value(QStringLiteral("length")).toString(), QStringLiteral("2"));
        QCOMPARE(queryFields.value(QStringLiteral("0")).toMap().value(text("ПсевдонимСист")).toString(), text("А"));
        QCOMPARE(queryFields.value(QStringLiteral("1")).toMap().value(text("ТипId")).toString(), QStringLiteral("11"));
        QCOMPARE(frame.getQueryData(QVariantMap{{QStringLiteral("query"), QString()}})
                     .value(QStringLiteral("fields")).toMap(),
                 (QVariantMap{{QStringLiteral("length"), QStringLiteral("0")}}));

        const QVariantMap requests{
            {QStringLiteral("0"), QVariantMap{{QStringLiteral("request_name"), text("Товары")},
                                              {QStringLiteral("request_text"),
                                               text("SELECT н.Наименование AS Наименование FROM Номенклатура н")}}},
            {QStringLiteral("1"), QVariantMap{{QStringLiteral("request_name"), text("Сломан")},
                                              {QStringLiteral("request_text"), text("SELECT FROM")}}}};
        const QVariantMap total = frame.getRequestsFields(requests, 0)
                                      .value(QStringLiteral("data")).toMap()
                                      .value(QStringLiteral("total_arr")).toMap();
        QCOMPARE(total.value(QStringLiteral("length")).toString(), QStringLiteral("2"));
        const QVariantMap goods = total.value(QStringLiteral("0")).toMap();
        QCOMPARE(goods.value(QStringLiteral("request_name")).toString(), text("Товары"));
        QStringList names;
        for (const QVariant &entry : goods.value(QStringLiteral("arr")).toMap())
            names.append(entry.toMap().value(QStringLiteral("FieldMetaAlias")).toString());
        QCOMPARE(names, (QStringList{text("Наименование"), text("НомерПоПорядку"), text("НомерПоПорядкуОбратный")}));
        QVERIFY(total.value(QStringLiteral("1")).toMap().value(QStringLiteral("arr")).toMap().isEmpty());

        const QVariantMap panel = frame.execPanelAjaxRequest(
            QVariantMap{{QStringLiteral("command"), QStringLiteral("getTableStruct")},
                        {QStringLiteral("rootRusAlias"), text("Номенклатура")}});
        QCOMPARE(panel.value(QStringLiteral("status")).toString(), QStringLiteral("OK"));
        QCOMPARE(panel.value(QStringLiteral("data")).toMap().value(QStringLiteral("fields")), table.value(QStringLiteral("fields")));
        QCOMPARE(frame.execPanelAjaxRequest(QVariantMap{{QStringLiteral("command"), QStringLiteral("getTableStruct")},
                                                        {QStringLiteral("rootRusAlias"), text("Нет")}}),
                 (QVariantMap{{QStringLiteral("status"), QStringLiteral("Error")},
                              {QStringLiteral("message"), text("Не удалось получить данные таблицы")}}));
        QCOMPARE(frame.execPanelAjaxRequest(QVariantMap{{QStringLiteral("command"), QStringLiteral("other")}}),
                 QVariantMap());
    }

    // Each request of the panel is read on its own keys: one that the page
    // sends without a text has no fields (not the fields of the request
    // before it), one without a name has no name (not the name before it).
    void requestsAreReadEachOnItsOwn()
    {
        ReportFrame frame(ObjectPropertyList(), false);
        const QVariantMap requests{
            {QStringLiteral("0"), QVariantMap{{QStringLiteral("request_name"), text("Товары")},
                                              {QStringLiteral("request_text"),
                                               text("SELECT н.Наименование AS Наименование FROM Номенклатура н")}}},
            {QStringLiteral("1"), QVariantMap{{QStringLiteral("request_text"),
                                               text("SELECT н.Цена AS Цена FROM Номенклатура н")}}},
            {QStringLiteral("2"), QVariantMap{{QStringLiteral("request_name"), text("Новый")}}}};
        const QVariantMap total = frame.getRequestsFields(requests, 3)
                                      .value(QStringLiteral("data")).toMap()
                                      .value(QStringLiteral("total_arr")).toMap();
        QCOMPARE(total.value(QStringLiteral("length")).toString(), QStringLiteral("3"));
        const auto fieldsOf = [&total](int i) {
            QStringList names;
            for (const QVariant &entry :
                 total.value(QString::number(i)).toMap().value(QStringLiteral("arr")).toMap())
                names.append(entry.toMap().value(QStringLiteral("FieldMetaAlias")).toString());
            return names;
        };
        const auto nameOf = [&total](int i) {
            return total.value(QString::number(i)).toMap().value(QStringLiteral("request_name")).toString();
        };
        QCOMPARE(nameOf(1), QString());
        QCOMPARE(fieldsOf(1), (QStringList{text("Цена"), text("НомерПоПорядку"), text("НомерПоПорядкуОбратный")}));
        QCOMPARE(nameOf(2), text("Новый"));
        QCOMPARE(fieldsOf(2), QStringList());
    }

    // A list parameter's choice: each chosen record of the entity's
    // dictionary with its uuid and the text of the dictionary's own view
    // field (the classifiers' catalogue has no "Наименование"); nothing
    // chosen gives an empty map.
    void listChoiceGivesEachRecordsView()
    {
        const QStringList rows = m_db.query(QStringLiteral(
            "SELECT id || '|' || uuid || '|' || name FROM s_content.dict_classifiers ORDER BY id LIMIT 2"));
        QCOMPARE(rows.size(), 2);
        QList<DBSerial> ids;
        for (const QString &row : rows)
            ids.append(row.section(QLatin1Char('|'), 0, 0).toULongLong());
        QList<DBSerial> answer;
        const QMetaObject::Connection connection = connect(
            objectGuiHelper, &ObjectGuiHelper::executeOperationSignal, this,
            [&answer](ObjectHelper::ObjectInfo, ObjectHelper::ObjectInfo, QString, ObjectPropertyList,
                      ObjectOperationResult &) {
                // The selection form: the records picked, then closed.
                QMetaObject::invokeMethod(objectGuiHelper, "setDictItemsId", Q_ARG(QList<DBSerial>, answer));
                emit objectGuiHelper->closeSelectItemsFromDict();
            });
        ReportFrame frame(ObjectPropertyList(), false);
        answer = ids;
        const QVariantMap chosen = frame.openChooseListParamArray(QStringLiteral("dict_classifiers"));
        answer.clear();
        const QVariantMap none = frame.openChooseListParamArray(QStringLiteral("dict_classifiers"));
        disconnect(connection);
        QCOMPARE(chosen.size(), 2);
        for (int i = 0; i < rows.size(); ++i) {
            const QVariantMap entry = chosen.value(QString::number(i)).toMap();
            QCOMPARE(entry.value(QStringLiteral("raw")).toString(), rows.at(i).section(QLatin1Char('|'), 1, 1));
            QCOMPARE(entry.value(QStringLiteral("value")).toString(), rows.at(i).section(QLatin1Char('|'), 1, 1));
            QCOMPARE(entry.value(QStringLiteral("view")).toString(), rows.at(i).section(QLatin1Char('|'), 2));
            QCOMPARE(entry.value(QStringLiteral("display")).toString(), rows.at(i).section(QLatin1Char('|'), 2));
            QCOMPARE(entry.value(QStringLiteral("formAddress")).toString(), QString());
        }
        QVERIFY(none.isEmpty());
    }

    // Runs go to the report executor's procedure: the edited report by id
    // (nothing for a report never stored), any report by alias.
    void runsGoToTheExecutor()
    {
        QVariantList seen;
        const QMetaObject::Connection connection = connect(
            objectGuiHelper, &ObjectGuiHelper::executeOperationSignal, this,
            [&seen](ObjectHelper::ObjectInfo object, ObjectHelper::ObjectInfo parent, QString operation,
                    ObjectPropertyList properties, ObjectOperationResult &result) {
                Q_UNUSED(result)
                QVariantMap call{{QStringLiteral("operation"), operation},
                                 {QStringLiteral("object"), object.objectId},
                                 {QStringLiteral("parent"), parent.objectPurpose}};
                for (const ObjectPropertyPointer &property : properties) {
                    if (const auto value = qSharedPointerObjectCast<ObjectQVariantProperty>(property))
                        call.insert(property->name, value->value);
                }
                seen.append(call);
            });
        ReportFrame frame(ObjectPropertyList(), false);
        frame.runReport();
        QCOMPARE(seen.size(), 0);
        frame.setCurrentReportId(1);
        frame.runReport();
        QCOMPARE(frame.runRep(text("ПоискОрганизации")), QString());
        disconnect(connection);
        QCOMPARE(seen.size(), 2);
        const QVariantMap byId = seen.at(0).toMap();
        QCOMPARE(byId.value(QStringLiteral("operation")).toString(), QStringLiteral("GET"));
        QVERIFY(byId.value(QStringLiteral("object")).toULongLong() != 0);
        QCOMPARE(byId.value(QStringLiteral("reportListReports")).toMap().value(QStringLiteral("1")).toMap()
                     .value(QStringLiteral("idReport")).toULongLong(),
                 1ULL);
        QCOMPARE(byId.value(QStringLiteral("parent")).toString(), QStringLiteral("procedures"));
        // By alias the same procedure is found and run under a parent of no
        // purpose (the lookup and the operation the same parent).
        const QVariantMap byAlias = seen.at(1).toMap();
        QCOMPARE(byAlias.value(QStringLiteral("object")), byId.value(QStringLiteral("object")));
        QCOMPARE(byAlias.value(QStringLiteral("parent")).toString(), QString());
        QCOMPARE(byAlias.value(QStringLiteral("reportAlias")).toString(), text("ПоискОрганизации"));
    }

    // Each run asks the executor's right of the user as it reaches the
    // gate: by alias and by id alike, let through for a user with the right
    // and refused for one without it.
    void runsAskTheExecutorsRight()
    {
        QStringList refusals;
        const QMetaObject::Connection connection = connect(
            objectGuiHelper, &ObjectGuiHelper::executeOperationSignal, this,
            [&refusals](ObjectHelper::ObjectInfo object, ObjectHelper::ObjectInfo parent, QString,
                        ObjectPropertyList, ObjectOperationResult &) {
                refusals << businessLogicHelper->refusalFor(object, parent);
            });
        const struct {
            const char *who;
            quint64 id;
            bool allowed;
        } cases[] = {{"the storekeeper, with the right", 2, true}, {"a user of no role", 6400, false}};
        for (const auto &c : cases) {
            zvbizlogictest::setUser(c.id);
            refusals.clear();
            ReportFrame frame(ObjectPropertyList(), false);
            frame.setCurrentReportId(1);
            frame.runReport();
            frame.runRep(text("ПоискОрганизации"));
            QVERIFY2(refusals.size() == 2, c.who);
            QVERIFY2(refusals.at(0).isEmpty() == c.allowed, qPrintable(QString::fromUtf8(c.who) + ": " + refusals.at(0)));
            QVERIFY2(refusals.at(1) == refusals.at(0), qPrintable(QString::fromUtf8(c.who) + ": " + refusals.join(" | ")));
        }
        disconnect(connection);
    }

    // The page's small services: where it runs and where its pages are,
    // the order of types by name, a record's id by its uuid, a choice from
    // a type no table belongs to (the error names the uuid, the wait dialog
    // is hidden again, nothing is chosen) and the help, opened for the
    // query editor's module whatever the page names.
    void typesOrderByName_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("less");
        QTest::newRow("no names") << QString() << QString() << false;
        QTest::newRow("capital before small") << text("Б") << text("а") << true;
        QTest::newRow("small after capital") << text("а") << text("Б") << false;
        QTest::newRow("by code unit, not by locale") << text("Ё") << text("А") << true;
        QTest::newRow("a name before none") << QString() << text("а") << true;
    }
    void typesOrderByName()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, less);
        const auto type = [](const QString &name) {
            return name.isNull() ? QVariantMap() : QVariantMap{{QStringLiteral("name_full"), name}};
        };
        ReportFrame frame(ObjectPropertyList(), false);
        QCOMPARE(frame.lessThenByOrder(type(first), type(second)), less);
    }

    void pageServices()
    {
        ReportFrame frame(ObjectPropertyList(), false);
        QCOMPARE(frame.isQTMode(), QStringLiteral("1"));
        QCOMPARE(frame.isLinux(), QStringLiteral("0"));
        QCOMPARE(frame.getPagesFolderPath(), systemUtils->getTemplatesDir(0) + QStringLiteral("/pages"));

        // The stores' type and a store by its uuid.
        QString storesType;
        const auto types = objectHelper->getTypeCaches();
        for (const ObjectHelper::TypeCache &type : types) {
            if (type.tableAlias == text("Склады"))
                storesType = type.uuid;
        }
        QVERIFY(!storesType.isEmpty());
        const QStringList store = m_db.query(QStringLiteral("SELECT id || '|' || uuid FROM s_content.dict_stores ORDER BY id LIMIT 1"))
                                      .value(0)
                                      .split(QLatin1Char('|'));
        QCOMPARE(store.size(), 2);
        QCOMPARE(frame.getValueIdByUuid(storesType, store.at(1)), store.at(0));
        QCOMPARE(frame.getValueIdByUuid(storesType, QStringLiteral("00000000-0000-0000-0000-000000000000")), QStringLiteral("0"));
        QCOMPARE(frame.getValueIdByUuid(QStringLiteral("no-such-type"), store.at(1)), QStringLiteral("0"));

        int waitShown = 0;
        int waitHidden = 0;
        QObject watching;
        connect(systemUtils, &SystemUtils::showWaitDialogInGui, &watching, [&waitShown] { ++waitShown; }, Qt::DirectConnection);
        connect(systemUtils, &SystemUtils::hideWaitDialogInGui, &watching, [&waitHidden] { ++waitHidden; }, Qt::DirectConnection);
        const QString unknown = QStringLiteral("0badc0de-0000-0000-0000-000000000001");
        QCOMPARE(frame.chooseValue(unknown), QVariantMap());
        QCOMPARE(systemUtils->getLastErrorMessage().text, text("Не удается открыть для выбора таблицу с uuid типа = ") + unknown);
        QVERIFY(waitShown > 0);
        QCOMPARE(waitHidden, 1);
        // By entity name the same: the wait shown while the type is looked
        // for, the message, the wait closed, no map.
        waitShown = 0;
        waitHidden = 0;
        QCOMPARE(frame.chooseValueByNameEntity(QStringLiteral("no_such_entity")), QVariantMap());
        QCOMPARE(systemUtils->getLastErrorMessage().text,
                 text("Не удается открыть для выбора таблицу с наименованием сущности = ") + QStringLiteral("no_such_entity"));
        QVERIFY(waitShown > 0);
        QCOMPARE(waitHidden, 1);

        QStringList helped;
        const QMetaObject::Connection connection = connect(
            objectGuiHelper, &ObjectGuiHelper::executeOperationSignal, this,
            [&helped](ObjectHelper::ObjectInfo object, ObjectHelper::ObjectInfo parent, QString operation,
                      ObjectPropertyList properties, ObjectOperationResult &result) {
                Q_UNUSED(object)
                Q_UNUSED(parent)
                Q_UNUSED(result)
                QString call = operation;
                for (const ObjectPropertyPointer &property : properties) {
                    if (const auto value = qSharedPointerObjectCast<ObjectQVariantProperty>(property))
                        call += QLatin1Char('|') + property->name + QLatin1Char('=') + value->value.toString();
                }
                helped.append(call);
            });
        QCOMPARE(frame.showHelpByUrl(QStringLiteral("help/other.html")), QString());
        QCOMPARE(frame.showHelpByUrl(QString()), QString());
        disconnect(connection);
        const QString help = QStringLiteral("GET|moduleName=") + text("Процедура.РедакторЗапросов") + QStringLiteral("|modal=false");
        QCOMPARE(helped, (QStringList{help, help}));
    }

    // A record's form from the designer page: by the type's alias or by its
    // table's entity name, "GET" with the record's id, modal; no record
    // (id 0 or below) opens nothing, since a "GET" without an id opens the
    // form of a new record.
    void openElementFormAsksForTheRecord()
    {
        ReportFrame frame(ObjectPropertyList(), false);
        QString storesAlias;
        QString storesEntity;
        const auto types = objectHelper->getTypeCaches();
        for (const ObjectHelper::TypeCache &type : types) {
            if (type.tableAlias == text("Склады")) {
                storesAlias = type.alias;
                storesEntity = type.tableNameEntity;
            }
        }
        QVERIFY2(storesAlias.startsWith(text("СсылкаНа")), qPrintable(storesAlias));
        QVERIFY(!storesEntity.isEmpty());

        QStringList calls;
        QList<DBSerial> tables;
        QString answer = QStringLiteral("SUCCESS");
        QObject watching;
        connect(objectGuiHelper, &ObjectGuiHelper::executeChildOperationSignal, &watching,
                [&](ObjectHelper::ObjectInfo object, ObjectHelper::ObjectInfo, ObjectHelper::ObjectOperation operation,
                    ObjectPropertyList properties, ObjectOperationResult &result) {
                    QStringList values;
                    for (const ObjectPropertyPointer &property : properties) {
                        const auto value = qSharedPointerObjectCast<ObjectQVariantProperty>(property);
                        values << property->name + QLatin1Char('=') + (value ? value->value.toString() : QString());
                    }
                    calls << QStringList{object.objectPurpose, operation, values.join(QLatin1Char(','))}.join(
                        QLatin1Char('|'));
                    tables << object.objectId;
                    result.result = answer;
                },
                Qt::DirectConnection);

        QCOMPARE(frame.openElementForm(7, storesAlias, QString()), QStringLiteral("SUCCESS"));
        answer = QStringLiteral("FAIL");
        QCOMPARE(frame.openElementForm(9, QString(), storesEntity), QStringLiteral("FAIL"));
        QCOMPARE(frame.openElementForm(0, storesAlias, QString()), QString());
        QCOMPARE(frame.openElementForm(-3, QString(), storesEntity), QString());
        QCOMPARE(calls, (QStringList{QStringLiteral("dict_table|GET|objectId=7,modal=true"),
                                     QStringLiteral("dict_table|GET|objectId=9,modal=true")}));
        QVERIFY(tables.at(0) != 0);
        QCOMPARE(tables.at(1), tables.at(0));
    }
};

QTEST_MAIN(TestReportFrameDb)
#include "tst_db_reportframe.moc"
