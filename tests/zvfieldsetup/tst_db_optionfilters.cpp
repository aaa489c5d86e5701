// Conditions whose value is a project option, on the demo database: the
// filter element takes an option the user may see as its value, its
// condition refers to the option and counts what psql counts with the
// option's value (quotes in it included); the fields helper rebuilds a
// saved option condition from its reference and leaves out one naming a
// hidden or unknown option or carrying anything beside the reference; the
// editor restores a saved option condition as an option again.
#include "filterframesenv.h"

#include "dbutils.h"
#include "fieldshelper/fieldshelper.h"
#include "hierarchicaltable.h"
#include "objectdatahelper.h"
#include "objectdatatestenv.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "platformtestenv.h"
#include "projectsettings.h"
#include "queryexecutor.h"
#include "securityhelper.h"
#include "systemutils.h"
#include "usersettings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace zvfiltertest;

namespace {

// The same name serves as the fields' table alias, the "tma" of a saved condition and the catalog
// name in the meta queries, so these places must agree for a condition to match its field.
const QString suppliers = QStringLiteral("Поставщики");

// Builds the least the editor needs to offer a field: the alias doubles as its name, meta alias
// and caption. The edit type has to suit the option used with it, text for names and integer for
// the rating.
FieldInfo supplierField(const QString &alias, const QString &editType)
{
    FieldInfo field(alias);
    field.fieldMetaAlias = alias;
    field.tableMetaAlias = suppliers;
    field.comment = alias;
    field.fieldType.editType = editType;
    return field;
}

// Registers an option in the global objectHelper, where the editor, the fields helper and the
// query executor of these tests meet it. The two flags default to false, which gives an option an
// ordinary user may see.
void addOption(const QString &name, const QString &caption, const QString &editType, const QVariant &value,
               bool hidden = false, bool system = false)
{
    // The counter lives as long as the process and is raised before use, so the first option gets
    // id 990001 and no two options added here share one.
    static DBSerial id = 990000;
    ObjectHelper::OptionCache option;
    option.id = ++id;
    option.name = name;
    option.comment = caption;
    option.typeInfo.fieldType.editType = editType;
    option.value = value;
    option.isHiddenForUser = hidden;
    option.isSystem = system;
    objectHelper->addOption(option);
}

// Writes a one-condition setting in the shape {"filters":[{"fo":...,"ch":[element]}]}. With option
// true the content carries "cet":"option" beside its "v"; with false the same text in "v" stands
// as a value the user typed. The tests rely on that marker alone to tell the two apart.
QString optionFilterSetting(const QString &fma, const QString &reference, bool option = true)
{
    // The stored cmSQL and cpSQL are only TRUE, which would let every row through. A condition
    // that counts fewer rows must therefore have been rebuilt from "fma", "fieldO" and "c", not
    // copied from the saved SQL.
    const QVariantMap element{
        {QStringLiteral("fma"), fma},
        {QStringLiteral("tma"), suppliers},
        {QStringLiteral("a"), true},
        {QStringLiteral("fieldO"), QStringLiteral("equal")},
        {QStringLiteral("cmSQL"), QStringLiteral("TRUE")},
        {QStringLiteral("cpSQL"), QStringLiteral("TRUE")},
        {QStringLiteral("c"), QVariantList{option ? QVariantMap{{QStringLiteral("v"), reference},
                                                                {QStringLiteral("cet"), QStringLiteral("option")}}
                                                  : QVariantMap{{QStringLiteral("v"), reference}}}}};
    const QVariantMap root{{QStringLiteral("fo"), QStringLiteral("operatorAnd")},
                           {QStringLiteral("ch"), QVariantList{element}}};
    return QString::fromUtf8(QJsonDocument::fromVariant(QVariantMap{{QStringLiteral("filters"), QVariantList{root}}})
                                 .toJson(QJsonDocument::Compact));
}

// Calls the editor's method by name through Qt's meta-object system and hands back its answer. The
// option goes to the editor's current condition, so callers first drop a field or a free condition
// on the main block.
bool applyOption(ObjectWidget *editor, const QString &name)
{
    // Starts as false, so the result is defined even if the call by name does not go through.
    bool applied = false;
    QMetaObject::invokeMethod(editor, "applyOptionToCurrentElement", Q_RETURN_ARG(bool, applied),
                              Q_ARG(QString, name));
    return applied;
}

} // namespace

// Each test sets an expected count, taken with plain SQL on m_db, against the count the program's
// own executor gets for a condition. The tests share the rows, options and user set up once in
// initTestCase, and so none of them may change those.
class DbOptionFiltersTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    // Raised for every fields helper made, it ends the helper's suffix (_typed_1, _option_2 and so
    // on), so that runs do not share a suffix.
    int m_runs = 0;

    int sqlCount(const QString &sql) { return m_db.query(sql).value(0).toInt(); }

    // Counts suppliers under a meta condition, with option references filled in by the executor on
    // the way. A failed statement gives -1, which no real count can equal, so "found nothing" and
    // "did not run" stay apart in the comparisons.
    int metaCount(const QString &condition)
    {
        // Both texts go into one arg() call, so a "%1" inside the condition would not be taken for
        // a place marker, as it could be with chained calls. The brackets keep an OR in the
        // condition within the WHERE.
        const QueryExecutor::QueryResult result = queryExecutor->execQuery(
            QStringLiteral("SELECT COUNT(*) AS Количество FROM Справочник.%1 AS %1 WHERE (%2)").arg(suppliers, condition),
            QueryExecutor::QueryParams(4));
        return result.result ? result.getRecordValue(0).toInt() : -1;
    }

    // Gives an editor the two supplier fields, the table they belong to and, if passed, conditions
    // saved earlier. With the default empty list the editor opens without any condition, which
    // optionsThatAreNotTaken depends on.
    ObjectPropertyList editorProperties(const QVariantList &settingFilters = QVariantList())
    {
        return ObjectPropertyList{
            ObjectPropertyPointer(new ObjectFieldsProperty(
                QStringLiteral("allFields"), QList<FieldInfo>{supplierField(QStringLiteral("Наименование"),
                                                                            QStringLiteral("string")),
                                                              supplierField(QStringLiteral("Рейтинг"),
                                                                            QStringLiteral("integer"))})),
            zvfiltertest::value(QStringLiteral("tableMetaAlias"), suppliers),
            zvfiltertest::value(QStringLiteral("tableTypeMetaAlias"), QStringLiteral("Справочник")),
            zvfiltertest::value(QStringLiteral("filtersTableName"), suppliers),
            zvfiltertest::value(QStringLiteral("settingFilters"), settingFilters)};
    }

private slots:
    // The order matters: the database check comes before anything is created, the globals exist
    // before the demo database is opened, and the data units, user, rows and options follow once
    // it is open.
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        zvtest::initObjectDataGlobals(0x00ff0000);
        initGlobals();
        QString error;
        QVERIFY2(zvtest::openObjectDataDemo(m_db, &error), qPrintable(error));
        objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
        UserInfo user = globalProjectSettings.getUser();
        user.id = 1;
        globalProjectSettings.setUser(user);
        // Cleared after the user is set, so that settings cached before the change are not served
        // to the tests.
        globalUserSettings.clearCache();
        // The rows are matched to the options below: two have rating 4, one name holds a quote,
        // and "Бета" and "Секрет" are the values of the hidden and the system option. "Альфа%"
        // shows up a condition that matches by prefix, since equality with "Альфа" must not count
        // it.
        QVERIFY(m_db.runSql(QStringLiteral(
            "INSERT INTO s_content.dict_suppliers (id, name, rating) VALUES "
            "(31, 'Альфа', 4), (32, 'O''Neil', 4), (33, 'Бета', 5), (34, 'Альфа%', 2), (35, 'Секрет', 1)")));
        addOption(QStringLiteral("ТестПоставщик"), QStringLiteral("Поставщик по умолчанию"), QStringLiteral("string"),
                  QStringLiteral("Альфа"));
        addOption(QStringLiteral("ТестКавычка"), QStringLiteral("Поставщик с кавычкой"), QStringLiteral("string"),
                  QStringLiteral("O'Neil"));
        addOption(QStringLiteral("ТестРейтинг"), QStringLiteral("Рейтинг по умолчанию"), QStringLiteral("integer"), 4);
        // The hidden and the system option hold names of existing suppliers on purpose: were such
        // a value filled in where it must not be, a row would be found and the count would no
        // longer be zero.
        addOption(QStringLiteral("ТестСкрытая"), QStringLiteral("Скрытая"), QStringLiteral("string"),
                  QStringLiteral("Бета"), true);
        addOption(QStringLiteral("ТестСистемная"), QStringLiteral("Системная"), QStringLiteral("string"),
                  QStringLiteral("Секрет"), false, true);
    }

    void cleanupTestCase()
    {
        // The pointer is checked because Qt Test calls this slot even when initTestCase stopped
        // early, possibly before the helpers were created.
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // A double click on an option row gives the current condition the
    // option's value: the condition refers to the option and, run as the
    // list runs it, counts the rows psql counts with the option's value.
    void optionValueCountsWhatPsqlCounts_data()
    {
        // The sql column writes the option's value out by hand and never mentions the option, so
        // the expected count does not depend on the code under test.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("sql");
        QTest::newRow("text option") << "Наименование" << "ТестПоставщик"
                                     << "SELECT count(*) FROM s_content.dict_suppliers WHERE name = 'Альфа'";
        // The value O'Neil must reach the SQL as 'O''Neil'. Pasted in as it is, the literal would
        // end after the O and the statement would fail, giving -1.
        QTest::newRow("a quote in the value") << "Наименование" << "ТестКавычка"
                                              << "SELECT count(*) FROM s_content.dict_suppliers WHERE name = 'O''Neil'";
        QTest::newRow("number option") << "Рейтинг" << "ТестРейтинг"
                                       << "SELECT count(*) FROM s_content.dict_suppliers WHERE rating = 4";
    }

    // Follows one condition through its whole path: drop a field, apply the option, save, take the
    // condition out of the sent filters and run it. It then types a plain value to see the option
    // dropped.
    void optionValueCountsWhatPsqlCounts()
    {
        QFETCH(QString, field);
        QFETCH(QString, option);
        QFETCH(QString, sql);
        EditorForm form(editorProperties());
        ObjectWidget *main = mainBlock(form.editor);
        QVERIFY(main && dropOn(main->getWidget(), fieldData(suppliers, field)));
        QVERIFY(applyOption(form.editor, option));
        ObjectWidget *element = elementsOf(main).value(0);
        QVERIFY(element);
        QCOMPARE(element->getValue(QStringLiteral("option"), QString()).toString(), option);
        // The spy has to be in place before save is called, because it records only signals
        // emitted after its creation.
        QSignalSpy sent(form.editor, SIGNAL(sendFilters(QVariantList)));
        bool saved = false;
        QMetaObject::invokeMethod(form.editor, "save", Q_RETURN_ARG(bool, saved));
        QVERIFY2(saved, "the editor's own count of the condition failed");
        // Unwraps the signal step by step: first emission, its first argument (the list of root
        // groups), the first group, its "ch" list and the first condition in it. value(0) yields
        // an empty map if a level is missing, so the checks below fail instead of crashing.
        const QVariantMap info =
            sent.first().first().toList().value(0).toMap().value(QStringLiteral("ch")).toList().value(0).toMap();
        const QString condition = info.value(QStringLiteral("cmSQL")).toString();
        // The condition must still hold the reference, for example @ТестПоставщик@, so that a
        // later change of the option's value changes what the condition finds.
        QVERIFY2(condition.contains(QStringLiteral("@%1@").arg(option)), qPrintable(condition));
        const QVariantMap content = info.value(QStringLiteral("c")).toList().value(0).toMap();
        QCOMPARE(content.value(QStringLiteral("cet")).toString(), QStringLiteral("option"));
        QCOMPARE(content.value(QStringLiteral("v")).toString(), QStringLiteral("@%1@").arg(option));
        QVERIFY(info.value(QStringLiteral("cshow")).toString().contains(QStringLiteral("Значение опции")));
        const int expected = sqlCount(sql);
        // Without this check a wrong condition that finds nothing could pass against an expected
        // count of zero.
        QVERIFY(expected > 0);
        QCOMPARE(metaCount(condition), expected);
        // Typing a value again takes the option away.
        element->setValue(QStringLiteral("value"), QString(), QStringLiteral("Бета"));
        QCOMPARE(element->getValue(QStringLiteral("option"), QString()).toString(), QString());
    }

    // An option the user may not see, an unknown one, a free condition and
    // an editor without a condition take nothing.
    void optionsThatAreNotTaken()
    {
        EditorForm form(editorProperties());
        // Nothing has been dropped yet, so there is no current condition and even a visible option
        // is refused.
        QVERIFY(!applyOption(form.editor, QStringLiteral("ТестПоставщик")));
        ObjectWidget *main = mainBlock(form.editor);
        QVERIFY(main && dropOn(main->getWidget(), fieldData(suppliers, QStringLiteral("Наименование"))));
        ObjectWidget *element = elementsOf(main).value(0);
        element->setValue(QStringLiteral("value"), QString(), QStringLiteral("Бета"));
        // A refused option must also leave the condition as it was, hence the value typed before
        // is compared after each name. The null string covers a call without a name.
        for (const QString &name : {QStringLiteral("ТестСкрытая"), QStringLiteral("НетТакойОпции"), QString()}) {
            QVERIFY2(!applyOption(form.editor, name), qPrintable(name));
            QCOMPARE(element->getValue(QStringLiteral("value"), QString()).toString(), QStringLiteral("Бета"));
        }
        // This drop adds a free condition as the second element. The option applied next is one
        // that a field condition accepts, so the refusal comes from the kind of condition.
        QVERIFY(dropOn(main->getWidget(), QVariantMap{{QStringLiteral("af"), QStringLiteral("af")}}));
        QCOMPARE(elementsOf(main).size(), 2);
        QVERIFY(!applyOption(form.editor, QStringLiteral("ТестПоставщик")));
    }

    // A value typed as "@<name>@" is the user's text, not the option: the
    // condition counts the rows holding that text (none), not those holding
    // the hidden option's value.
    void typedReferenceIsText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("a hidden option") << "@ТестСкрытая@";
        QTest::newRow("a visible option") << "@ТестПоставщик@";
        QTest::newRow("inside other text") << "x@ТестСкрытая@y";
    }

    // Reads the condition straight from the element's filterInfo, without saving.
    void typedReferenceIsText()
    {
        QFETCH(QString, typed);
        EditorForm form(editorProperties());
        ObjectWidget *main = mainBlock(form.editor);
        QVERIFY(main && dropOn(main->getWidget(), fieldData(suppliers, QStringLiteral("Наименование"))));
        ObjectWidget *element = elementsOf(main).value(0);
        element->setValue(QStringLiteral("value"), QString(), typed);
        const QString condition =
            element->getValue(QStringLiteral("filterInfo"), QString()).toMap().value(QStringLiteral("cmSQL")).toString();
        // Zero, not -1, is expected: the statement has to run and find nothing. Had @ТестСкрытая@
        // been replaced by its value, the supplier "Бета" would be counted.
        QCOMPARE(metaCount(condition), 0);
        QCOMPARE(sqlCount(QStringLiteral("SELECT count(*) FROM s_content.dict_suppliers WHERE name = '%1'").arg(typed)), 0);
        // Text with an "@" that names no option stays one literal.
        element->setValue(QStringLiteral("value"), QString(), QStringLiteral("O'Neil@почта"));
        // Two things are checked at once: the quote is doubled and the "@" does not split the
        // text, so O'Neil@почта ends the condition as 'O''Neil@почта'.
        QVERIFY(element->getValue(QStringLiteral("filterInfo"), QString()).toMap().value(QStringLiteral("cmSQL"))
                    .toString().endsWith(QStringLiteral("'O''Neil@почта'")));
    }

    // A condition the user types himself ("Произвольный") is filled only
    // with the options he may read: a system or hidden option's reference
    // stays text (in a literal) or NULL (bare), so neither the rows found
    // nor a failure tell him its value; the administrator's condition is
    // filled with the system options too (a hidden one is no one's). The same text saved as a group and read back by the
    // fields helper is guarded alike.
    void typedConditionsFillOnlyReadableOptions_data()
    {
        // Each row gives one typed text and two queries for the expected counts, one for an
        // ordinary user and one for the administrator.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("userSql");
        QTest::addColumn<QString>("administratorSql");
        const QString all = QStringLiteral("SELECT count(*) FROM s_content.dict_suppliers");
        const QString none = QStringLiteral("SELECT 0");
        // Left empty as a mark: the test turns an empty query into -1, the result metaCount gives
        // for a statement that fails.
        const QString failure;
        QTest::newRow("a system option in a literal")
            << "Поставщики.Наименование = '@ТестСистемная@'" << none
            << "SELECT count(*) FROM s_content.dict_suppliers WHERE name = 'Секрет'";
        // For the administrator the literal becomes 'Секрет', the LIKE holds and 1/0 makes the
        // statement fail. For the user it still begins with "@", so the ELSE branch gives 1 = 1
        // and every row is counted.
        QTest::newRow("a system option letter by letter")
            << "CASE WHEN '@ТестСистемная@' LIKE 'С%' THEN 1/0 ELSE 1 END = 1" << all << failure;
        // With NULL in place of the reference the comparison is never true, so the user gets zero
        // rows. For the administrator the value lands in the SQL without quotes and the statement
        // fails.
        QTest::newRow("a bare reference") << "Поставщики.Наименование = @ТестСистемная@" << none << failure;
        QTest::newRow("the function form") << "Поставщики.Наименование = M_GET_OPTION('ТестСистемная')" << none
                                           << failure;
        // Both expect zero although a supplier named "Бета" exists, since the hidden option is not
        // filled in for the administrator either.
        QTest::newRow("a hidden option") << "Поставщики.Наименование = '@ТестСкрытая@'" << none << none;
        QTest::newRow("his own option")
            << "Поставщики.Наименование = '@ТестПоставщик@'"
            << "SELECT count(*) FROM s_content.dict_suppliers WHERE name = 'Альфа'"
            << "SELECT count(*) FROM s_content.dict_suppliers WHERE name = 'Альфа'";
        // References in one condition are judged one by one: for the user the first becomes
        // "Альфа" while the second stays text that no supplier is named, so only the first name is
        // counted.
        QTest::newRow("his own and a system option")
            << "Поставщики.Наименование IN ('@ТестПоставщик@', '@ТестСистемная@')"
            << "SELECT count(*) FROM s_content.dict_suppliers WHERE name = 'Альфа'"
            << "SELECT count(*) FROM s_content.dict_suppliers WHERE name IN ('Альфа', 'Секрет')";
    }

    // Runs each text along two routes that must give the same count: as a free condition in the
    // editor, and as a saved group read back through a fields helper.
    void typedConditionsFillOnlyReadableOptions()
    {
        QFETCH(QString, typed);
        QFETCH(QString, userSql);
        QFETCH(QString, administratorSql);
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(
            objectHelper->getObjectByAlias(suppliers, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                           ObjectHelper::ObjectInfo(QStringLiteral("dict_tables"))),
            ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
        QVERIFY(unit);
        unit->refresh(false);
        // The user pass puts a default SecurityHelper in the global pointer before the editor and
        // the fields helper are built; the administrator pass works with the helper set up in
        // initTestCase.
        for (const bool administrator : {false, true}) {
            SecurityHelper *former = securityHelper;
            SecurityHelper user;
            if (!administrator)
                securityHelper = &user;
            const QString sql = administrator ? administratorSql : userSql;
            const int expected = sql.isEmpty() ? -1 : sqlCount(sql);
            const char *who = administrator ? "administrator" : "user";

            EditorForm form(editorProperties());
            ObjectWidget *main = mainBlock(form.editor);
            QVERIFY(main && dropOn(main->getWidget(), QVariantMap{{QStringLiteral("af"), QStringLiteral("af")}}));
            ObjectWidget *element = elementsOf(main).value(0);
            QVERIFY(element);
            element->setValue(QStringLiteral("value"), QString(), typed);
            const QVariantMap info = element->getValue(QStringLiteral("filterInfo"), QString()).toMap();
            // The text shown to the user stays exactly what was typed, whatever becomes of the
            // references in the SQL.
            QCOMPARE(info.value(QStringLiteral("cshow")).toString(), typed);
            // QVERIFY2 is used for its message, which tells whether the user or the administrator
            // pass failed; the data row's name alone would not.
            QVERIFY2(metaCount(info.value(QStringLiteral("cmSQL")).toString()) == expected, who);

            HierarchicalTableView view;
            HierarchicalTableModel model;
            view.setModel(&model);
            // The helper is declared after the view and the model it is given, so it is destroyed
            // before them. Keep this order.
            std::unique_ptr<FieldsHelper> helper(FieldsHelper::fillFieldsHelper(
                unit->getDataPurpose(), nullptr, nullptr, &view, &model,
                QStringLiteral("_typed_%1").arg(++m_runs), QString(), nullptr, QList<FieldInfo>(), false, false));
            QVERIFY(helper);
            // The group has no children, so its SQL text is all there is to read; there is no
            // field, operator or value from which to rebuild the condition.
            const QVariantMap group{{QStringLiteral("fo"), QStringLiteral("operatorAnd")},
                                    {QStringLiteral("cmSQL"), QStringLiteral("(%1)").arg(typed)},
                                    {QStringLiteral("cpSQL"), QStringLiteral("(%1)").arg(typed)},
                                    {QStringLiteral("ch"), QVariantList()}};
            const QVariantMap root{{QStringLiteral("fo"), QStringLiteral("operatorAnd")},
                                   {QStringLiteral("ch"), QVariantList{group}}};
            // The setting is stored under the helper's own name for it, and before setupFilters,
            // so that the filters set up next are the ones just written.
            globalUserSettings.setSettingValue(
                helper->getSetting(),
                QString::fromUtf8(QJsonDocument::fromVariant(QVariantMap{{QStringLiteral("filters"), QVariantList{root}}})
                                      .toJson(QJsonDocument::Compact)),
                4);
            helper->setupFilters();
            QVERIFY2(metaCount(helper->filterForSelect()) == expected, who);
            securityHelper = former;
        }
    }

    // A failed statement's details show an option's reference, never the
    // value written in its place: not in the meta query, the SQL nor the
    // database's own message.
    void failureDetailsHideOptionValues()
    {
        // The rating is a number and the option's value is "Альфа", so filling it in makes the
        // database reject the statement. Its message quotes the bad input, which is why the
        // message too needs the value hidden.
        const QueryExecutor::QueryResult result = queryExecutor->execQuery(
            QStringLiteral("SELECT COUNT(*) AS Количество FROM Справочник.%1 AS %1 WHERE %1.Рейтинг = '@ТестПоставщик@'")
                .arg(suppliers),
            QueryExecutor::QueryParams(4), false, QueryBindValueList(), QueryBindValueList(), false);
        QVERIFY(!result.result);
        QVERIFY2(!result.errorDetailStr.contains(QStringLiteral("Альфа")), qPrintable(result.errorDetailStr));
        QVERIFY2(result.errorDetailStr.contains(QStringLiteral("@ТестПоставщик@")), qPrintable(result.errorDetailStr));
        // Three is one for each part of the details: the meta query, the SQL and the database's
        // message. The check before it would be met by a single part.
        QVERIFY2(result.errorDetailStr.count(QStringLiteral("@ТестПоставщик@")) >= 3, qPrintable(result.errorDetailStr));
    }

    // A list whose own conditions name an option and fail: the error box
    // of the count and of the page read shows the reference, not the value
    // (the data unit hands its text to the executor with the references in
    // it, and the executor hides what it fills in).
    void listFailureHidesOptionValues()
    {
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(
            objectHelper->getObjectByAlias(suppliers, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                           ObjectHelper::ObjectInfo(QStringLiteral("dict_tables"))),
            ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
        QVERIFY(unit);
        QStringList details;
        // Collects the text of every error box instead of reading the screen. The lambda holds a
        // reference to the local list, so the connection must be cut before the function ends.
        const QMetaObject::Connection shown = connect(
            systemUtils, &SystemUtils::showErrorMessageInGui, this,
            [&details](const QString &text, const QString &informative, const QString &detailed) {
                details.append(text + QLatin1Char('\n') + informative + QLatin1Char('\n') + detailed);
            });
        unit->refresh(QStringList{QStringLiteral("%1.Рейтинг = '@ТестПоставщик@'").arg(suppliers)}, QStringList(),
                      QStringList(), QStringList(), true);
        // Reads the first page itself, so that its failure is reported apart from that of the
        // count made by refresh.
        unit->loadDataItems(0, 50);
        // Keep the checks below this line: a failing QVERIFY2 returns from the function at once
        // and would leave the lambda connected to a list that is gone.
        disconnect(shown);
        // At least two boxes are required, one for the count and one for the page read; otherwise
        // the loop could pass with a failure that was never shown.
        QVERIFY2(details.size() >= 2, qPrintable(details.join(QStringLiteral("\n====\n"))));
        for (const QString &box : qAsConst(details)) {
            QVERIFY2(!box.contains(QStringLiteral("Альфа")), qPrintable(box));
            QVERIFY2(box.contains(QStringLiteral("@ТестПоставщик@")), qPrintable(box));
        }
    }

    // A saved option condition comes back into the editor as the option,
    // not as the text of its reference.
    void editorRestoresTheOption()
    {
        // Turns the setting's JSON text into the list found under "filters", the form in which
        // editorProperties passes saved conditions to the editor.
        const QVariantList saved =
            QJsonDocument::fromJson(optionFilterSetting(QStringLiteral("Наименование"), QStringLiteral("@ТестПоставщик@"))
                                        .toUtf8())
                .object()
                .toVariantMap()
                .value(QStringLiteral("filters"))
                .toList();
        EditorForm form(editorProperties(saved));
        ObjectWidget *element = elementsOf(mainBlock(form.editor)).value(0);
        QVERIFY(element);
        // The element gives the bare name, without the "@" signs that surround it in the saved
        // reference.
        QCOMPARE(element->getValue(QStringLiteral("option"), QString()).toString(), QStringLiteral("ТестПоставщик"));
        const QVariantMap info = element->getValue(QStringLiteral("filterInfo"), QString()).toMap();
        // The saved cmSQL was TRUE, so a count equal to that of "Альфа" shows that the editor
        // built the condition anew from the option.
        QCOMPARE(metaCount(info.value(QStringLiteral("cmSQL")).toString()),
                 sqlCount(QStringLiteral("SELECT count(*) FROM s_content.dict_suppliers WHERE name = 'Альфа'")));
    }

    // The settings row is rebuilt from the option's reference; a reference
    // to a hidden or unknown option, or one with more beside it, is left
    // out, so the list shows every row; a typed value is kept as its text.
    void savedOptionConditionsAreRebuilt_data()
    {
        // The option column decides whether the saved content carries the "cet" marker. Where a
        // condition should be left out, sql counts the whole table.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("option");
        QTest::newRow("text option") << "Наименование" << "@ТестПоставщик@"
                                     << "SELECT count(*) FROM s_content.dict_suppliers WHERE name = 'Альфа'" << true;
        QTest::newRow("a quote in the value") << "Наименование" << "@ТестКавычка@"
                                              << "SELECT count(*) FROM s_content.dict_suppliers WHERE name = 'O''Neil'" << true;
        QTest::newRow("number option") << "Рейтинг" << "@ТестРейтинг@"
                                       << "SELECT count(*) FROM s_content.dict_suppliers WHERE rating = 4" << true;
        QTest::newRow("hidden option") << "Наименование" << "@ТестСкрытая@"
                                       << "SELECT count(*) FROM s_content.dict_suppliers" << true;
        QTest::newRow("unknown option") << "Наименование" << "@НетТакойОпции@"
                                        << "SELECT count(*) FROM s_content.dict_suppliers" << true;
        // The first reference alone would be accepted, but the text after it makes the whole
        // condition drop out; it is not cut down to its valid part.
        QTest::newRow("two references") << "Наименование" << "@ТестПоставщик@ OR @ТестСкрытая@"
                                        << "SELECT count(*) FROM s_content.dict_suppliers" << true;
        // Marked as an option but holding plain text, the content names no option, so it is left
        // out and not compared as the value "Альфа".
        QTest::newRow("no reference") << "Наименование" << "Альфа"
                                      << "SELECT count(*) FROM s_content.dict_suppliers" << true;
        // A typed value is kept as typed: the text "@…@", never the option.
        QTest::newRow("a typed value naming a hidden option") << "Наименование" << "@ТестСкрытая@"
                                                              << "SELECT 0" << false;
        // The text is the same as in the first row and only the marker differs: there the
        // suppliers named "Альфа" are counted, here none, since no supplier is named
        // @ТестПоставщик@.
        QTest::newRow("a typed value naming a visible option") << "Наименование" << "@ТестПоставщик@"
                                                               << "SELECT 0" << false;
    }

    // Saves one condition as a settings row, lets a new fields helper read it and counts with the
    // filter the helper gives for the list's select.
    void savedOptionConditionsAreRebuilt()
    {
        QFETCH(QString, field);
        QFETCH(QString, reference);
        QFETCH(QString, sql);
        QFETCH(bool, option);
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(
            objectHelper->getObjectByAlias(suppliers, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                           ObjectHelper::ObjectInfo(QStringLiteral("dict_tables"))),
            ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
        QVERIFY(unit);
        unit->refresh(false);
        HierarchicalTableView view;
        HierarchicalTableModel model;
        view.setModel(&model);
        const QString suffix = QStringLiteral("_option_%1").arg(++m_runs);
        std::unique_ptr<FieldsHelper> helper(FieldsHelper::fillFieldsHelper(
            unit->getDataPurpose(), nullptr, nullptr, &view, &model, suffix, QString(), nullptr, QList<FieldInfo>(),
            false, false));
        QVERIFY(helper);
        globalUserSettings.setSettingValue(helper->getSetting(), optionFilterSetting(field, reference, option), 4);
        helper->setupFilters();
        const QString condition = helper->filterForSelect();
        // A condition that was left out makes the filter empty, and empty brackets after WHERE
        // would be a syntax error. TRUE takes its place and counts every row.
        QCOMPARE(metaCount(condition.isEmpty() ? QStringLiteral("TRUE") : condition), sqlCount(sql));
        // Tells a dropped condition from one whose saved SQL was passed on: both would count every
        // row, but only the second leaves TRUE in the filter.
        QVERIFY2(!condition.contains(QLatin1String("TRUE")), qPrintable(condition));
    }
};

// Generates main() with an application object for the widgets. The moc include after it is needed
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(DbOptionFiltersTest)
#include "tst_db_optionfilters.moc"
