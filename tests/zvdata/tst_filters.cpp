/*
 * Feeds fixture XML files and hand-made field descriptions to FieldInfo and DataHelper and
 * compares the returned lists, maps and SQL texts with literal expectations. Before each test
 * function and each data row, init() points the two global data directories at the fixtures and
 * empties both message buffers, so a test that needs other storages switches them itself and
 * restores nothing. Log output arrives in logLines through a Qt message handler, and messages for
 * the user arrive in shownMessages through a signal, so a test can check how a failure is reported
 * as well as its result. A function whose name ends in _data supplies the rows that its namesake
 * fetches by column name.
 */
#include "datahelper.h"
#include "fieldinfo.h"

#include "log.h"
#include "projectsettings.h"
#include "systemutils.h"
#include "testdatabase.h"

#include <QTemporaryDir>
#include <QtTest>

// Operator tables and the edit type catalogue read from the data storages,
// the selection of an operator by sign form and edit type, and the filter
// maps built from them. The storages are the fixtures of this directory,
// made to show the selection rules.
namespace {

// Kept at namespace scope because the message handler is a plain function and has no test object
// to reach.
QStringList logLines;

// The message type and context are dropped, so a debug line and a warning are stored alike. Once
// installed, this replaces the handler that was active before, and messages are collected here
// without being printed.
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    logLines.append(message);
}

// The macro has to expand to a string literal, since QStringLiteral builds its data at compile
// time and accepts no variable.
const QString fixtures = QStringLiteral(ZVDATA_FIXTURES_DIR);

} // namespace

// Qt Test finds the functions to run through the meta-object and runs the private slots in the
// order of their declaration. A new test therefore belongs under the slots section, and the
// helpers stay above it so that they are not run as tests.
class TestFilters : public QObject
{
    Q_OBJECT

private:
    // Filled by the lambda connected in initTestCase() and emptied by init(), so its size is the
    // number of messages shown since the current test or row began, unless the test clears it
    // itself.
    QStringList shownMessages;

    // Index 0 takes the platform storage and index 1 the application storage, whose files are
    // preferred. The setting is global and stays in force until the next call, which init() makes
    // at the latest.
    static void useStorages(const QString &platform, const QString &app)
    {
        globalProjectSettings.setDataDir(0, platform);
        globalProjectSettings.setDataDir(1, app);
    }

    // The expected SQL texts below are put together from these arguments: "Люди" and metaAlias
    // give "Люди.Имя", while "t" and name give "t_name". "Строка" is the type that appears after
    // "::" when a test passes none. The constructor takes its arguments by position, and metaAlias
    // goes in twice.
    static FieldInfo field(const QString &editType, const QString &name = QStringLiteral("name"),
                           const QString &metaAlias = QStringLiteral("Имя"))
    {
        FieldInfo result(name, metaAlias, QStringLiteral("s_content"), QStringLiteral("t"), QStringLiteral("Люди"),
                         QStringLiteral("dict_table"), metaAlias, QString(), FieldType(editType), true, true,
                         QVariant(), QString(), QStringLiteral("Строка"), false, false, QString(), QString(),
                         QString(), 0, false, false, false, 0, QString(), QString(), QString(), false, QString(),
                         false, false, false, 100);
        return result;
    }

    // Returns the first entry of the filter's condition list. A filter without "c", or with an
    // empty list, gives an empty map, so a comparison on it fails with a readable message and
    // nothing is read out of range.
    static QVariantMap element(const QVariantMap &filter)
    {
        return filter.value(QStringLiteral("c")).toList().value(0).toMap();
    }

    // Looks for a part of a line, so whatever the logger puts around the text does not matter. It
    // sees everything since the last clear, and a test that must tie a line to one particular call
    // clears logLines just before it.
    static bool logged(const QString &text)
    {
        for (const QString &line : qAsConst(logLines)) {
            if (line.contains(text))
                return true;
        }
        return false;
    }

    // Missing parent directories are created, and an existing file is replaced, which
    // editTypeCatalogue() relies on when it writes the same path twice. The file is closed when
    // the function ends, so its content is there for the next read. QVERIFY leaves only this
    // helper: a failed open is recorded as a failure, but the calling test carries on.
    static void writeFile(const QString &path, const QByteArray &content)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

private slots:
    // The handler goes in first so that messages from the following steps are collected too. The
    // SystemUtils object is not kept here, only given this test as its parent, and the connection
    // is made through the global systemUtils, so the creation has to come before it.
    void initTestCase()
    {
        qInstallMessageHandler(captureMessage);
        logLevel = Log::Messages | Log::ErrorMessages | Log::Objects;
        new SystemUtils(this);
        connect(systemUtils, &SystemUtils::showErrorMessageInGui, this,
                [this](QString text) { shownMessages.append(text); });
    }

    // Also runs between the rows of a data-driven test, so a row cannot see the storages or
    // messages of the one before it. It does not run between the steps inside one function, and
    // those clear the buffers by hand.
    void init()
    {
        useStorages(fixtures + QStringLiteral("/platform"), fixtures + QStringLiteral("/app"));
        logLines.clear();
        shownMessages.clear();
    }

    // Expects the records in the order of the fixture, which the checks by index below depend on:
    // 0 is "equal", 4 is "unsigned" and 5 is "repeated". A record inserted into the fixture shifts
    // them.
    void operatorRecords()
    {
        const QList<FilterOperatorInfo> list = FieldInfo::getFilterOperatorInfoList("operators.xml", false);
        QStringList aliases;
        for (const FilterOperatorInfo &info : list)
            aliases << info.alias;
        QCOMPARE(aliases, (QStringList{"equal", "less", "between", "inList", "unsigned", "repeated", "arbitrary"}));
        QCOMPARE(list.at(0).condition, QStringLiteral("@tableAndFieldMetaAlias@ = '@value@'"));
        QCOMPARE(list.at(0).description, QStringLiteral("Равно"));
        QCOMPARE(list.at(0).properties, (QVariantMap{{"needValue", true}}));
        QVERIFY(list.at(4).signForm.isEmpty());
        // The last non-empty child of a repeated name wins; properties that are no JSON object are empty.
        QCOMPARE(list.at(5).signForm, QStringLiteral("второй"));
        QVERIFY(list.at(5).properties.isEmpty());
        QVERIFY(logged(QStringLiteral("FieldInfo::Loading field filter-operators info from data storage \"HALCYON\"")));
        QVERIFY(shownMessages.isEmpty());
    }

    // QVariantMap sorts its keys, so the key lists here are alphabetical and say nothing about the
    // order in the XML. The lists of aliases under a key do keep an order of their own, and it is
    // compared.
    void editTypeOperatorTables()
    {
        const QVariantMap info = FieldInfo::getFilterFieldOperatorsInfo("fieldedittypes_operators.xml");
        QCOMPARE(info.keys(), (QStringList{"fieldEditOperators", "fieldEditTypeMatchingInfo"}));
        const QVariantMap operators = info.value("fieldEditOperators").toMap();
        QCOMPARE(operators.keys(), (QStringList{"blank", "bool", "commas", "integer", "string"}));
        QCOMPARE(operators.value("integer").toStringList(), (QStringList{"equal", "less", "inList", "unsigned"}));
        // The comma is part of the one entry and does not split it. No operator has the alias
        // "equal,less", which is why the edit type "commas" ends at the fallback in
        // operatorSelection_data().
        QCOMPARE(operators.value("commas").toStringList(), QStringList{"equal,less"});
        // The key exists with an empty list, unlike "json", which has no key at all. For the
        // selection both come to the same: no operator is found, not even the fallback.
        QCOMPARE(operators.value("blank").toStringList(), QStringList());
        QCOMPARE(operators.value("bool").toStringList(), QStringList{"equal"});
        const QVariantMap matching = info.value("fieldEditTypeMatchingInfo").toMap();
        QCOMPARE(matching.keys(), (QStringList{"integer", "string"}));
        // The matching table runs from parent to children: "html" is listed under "string" and so
        // borrows its operators.
        QCOMPARE(matching.value("string").toStringList(), (QStringList{"html", "money", "text"}));
    }

    // The column "applies" tells whether the returned record has a sign form. An alias alone is
    // not enough, as the row for the operator without sign form shows.
    void operatorSelection_data()
    {
        QTest::addColumn<QString>("signForm");
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<bool>("applies");

        QTest::newRow("listed") << "=" << "string" << "equal" << true;
        QTest::newRow("child takes the parent's") << "=" << "html" << "equal" << true;
        // "money" stands under "integer" as well as "string". "integer" comes first by name and
        // lists "less", so "<" finds it. Had "string" been taken, the result would be "arbitrary",
        // as in the next row.
        QTest::newRow("two parents: the first by name") << "<" << "money" << "less" << true;
        QTest::newRow("other sign: arbitrary fallback") << "<" << "string" << "arbitrary" << true;
        QTest::newRow("unlisted edit type: nothing") << "=" << "json" << "" << false;
        QTest::newRow("edit types compared exactly") << "=" << "String" << "" << false;
        QTest::newRow("alias holding a comma") << "=" << "commas" << "arbitrary" << true;
        QTest::newRow("separators only: nothing") << "=" << "blank" << "" << false;
        // The list for "bool" holds only "equal", so this row finds it, and the next row, asking
        // for "<", drops to the fallback. The two together show that entries under one name are
        // not merged.
        QTest::newRow("later entry replaces") << "=" << "bool" << "equal" << true;
        QTest::newRow("replaced entry is gone") << "<" << "bool" << "arbitrary" << true;
        // An empty sign form matches the record whose own sign form is empty, so an alias comes
        // back although nothing applies. In the other rows with false the alias is empty too.
        QTest::newRow("operator without sign form") << "" << "integer" << "unsigned" << false;
        QTest::newRow("additional file not consulted") << "начинается" << "string" << "arbitrary" << true;
        // Without an edit type the operator tables play no part, and the sign form is looked up
        // among all the records.
        QTest::newRow("empty edit type: whole list") << "<" << "" << "less" << true;
        // Here the blanks count. getFieldFilterByValueWithOperator() is more lenient, since
        // fieldFilterFromAnOperator() passes an equal sign between blanks and still gets "equal".
        QTest::newRow("sign forms compared untrimmed") << " = " << "string" << "arbitrary" << true;
        QTest::newRow("repeated element") << "второй" << "string" << "repeated" << true;
    }

    void operatorSelection()
    {
        QFETCH(QString, signForm);
        QFETCH(QString, editType);
        QFETCH(QString, alias);
        QFETCH(bool, applies);
        const FilterOperatorInfo info = FieldInfo::getFilterOperatorBySignForm(signForm, editType);
        QCOMPARE(info.alias, alias);
        // A search without result gives a record with empty members, so the sign form serves as
        // the mark of a usable operator.
        QCOMPARE(!info.signForm.isEmpty(), applies);
    }

    // The placeholders for table and field do not count as elements. In the first row they leave "
    // = @value@", and the name is what stands between the at signs: "value".
    void elementNames_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("name");
        QTest::newRow("qualified field") << "@tableAndFieldMetaAlias@ = @value@" << "value";
        QTest::newRow("field alias") << "@fieldMetaAlias@=@value@" << "value";
        QTest::newRow("words only") << "@tableAndFieldMetaAlias@ не заполнено" << "";
        QTest::newRow("table and field only") << "@tableMetaAlias@ и @fieldMetaAlias@" << "";
        // The name runs from the first at sign to the last, not to the next one, so a template
        // with two elements gives both names with the text between them.
        QTest::newRow("two elements") << "@from@ и @to@" << "from@ и @to";
        // A single at sign encloses nothing, and the name is empty.
        QTest::newRow("one at sign") << "@x" << "";
    }

    void elementNames()
    {
        QFETCH(QString, format);
        QFETCH(QString, name);
        QCOMPARE(FieldInfo::getFilterFormatElementName(format), name);
    }

    // An empty rule map means the default rule, which turns "M_EXEC(" into "(". The search is
    // case-sensitive, so "m_exec(" stays as it is.
    void allowedExpressions()
    {
        const QString expression = QStringLiteral("a M_EXEC(b) M_EXEC(c) m_exec(d)");
        QCOMPARE(FieldInfo::getAllowedExpression(expression, {}), QStringLiteral("a (b) (c) m_exec(d)"));
        // The caller's text must be untouched; the replacement works on a copy.
        QCOMPARE(expression, QStringLiteral("a M_EXEC(b) M_EXEC(c) m_exec(d)"));
        // The default rule also catches text that a given rule has just brought in: "x y" becomes
        // "x M_EXEC(" and then "x (".
        QCOMPARE(FieldInfo::getAllowedExpression("x y", {{"y", "M_EXEC("}}), QStringLiteral("x ("));
        QCOMPARE(FieldInfo::getDefaultExpressionRules(), (QMap<QString, QString>{{"M_EXEC(", "("}}));
    }

    // An application file takes the place of the platform file of the same name as a whole. The
    // result has one record, not that record added to the seven of the fixture. The choice is made
    // for each file separately.
    void fileInTheApplicationStorageWins()
    {
        // The directory is deleted when the function returns, while the global setting still names
        // it. The next init() sets valid paths again before anything reads them.
        QTemporaryDir app;
        writeFile(app.path() + "/models/operators.xml",
                  "<Operators><Operator alias=\"own\"><signForm>=</signForm></Operator></Operators>");
        useStorages(fixtures + "/platform", app.path());
        const QList<FilterOperatorInfo> list = FieldInfo::getFilterOperatorInfoList("operators.xml", false);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().alias, QStringLiteral("own"));
        QVERIFY(logged(QStringLiteral("from data storage \"APP\" from path \"%1/models/operators.xml\"").arg(app.path())));
        // The edit type table is still the platform's.
        QCOMPARE(FieldInfo::getFilterFieldOperatorsInfo("fieldedittypes_operators.xml")
                     .value("fieldEditOperators").toMap().size(),
                 5);
    }

    // Goes through three stages in one function: no file with the message suppressed, no file with
    // the message shown, and a file that cannot be parsed. The counts of shownMessages build up
    // from step to step until they are cleared.
    void missingAndBrokenFiles()
    {
        QTemporaryDir empty;
        useStorages(empty.path() + "/platform", empty.path() + "/app");
        // The second argument true keeps the failure from the user, but the log still records it.
        // With false, as below, the same failure also reaches shownMessages.
        QVERIFY(FieldInfo::getFilterOperatorInfoList("operators.xml", true).isEmpty());
        QVERIFY(shownMessages.isEmpty());
        QVERIFY(logged(QStringLiteral("FieldInfo::Can't open file")));

        QVERIFY(FieldInfo::getFilterOperatorInfoList("operators.xml", false).isEmpty());
        QCOMPARE(shownMessages.size(), 1);
        QVERIFY(shownMessages.first().startsWith(QStringLiteral("Невозможно открыть файл ")));

        const QVariantMap info = FieldInfo::getFilterFieldOperatorsInfo("fieldedittypes_operators.xml");
        // Both keys are present even after a failure, each with an empty map. The count below
        // rises by one only, so the two tables share one message.
        QCOMPARE(info, (QVariantMap{{"fieldEditOperators", QVariantMap()}, {"fieldEditTypeMatchingInfo", QVariantMap()}}));
        QCOMPARE(shownMessages.size(), 2);

        // Without the tables no operator applies and the filter falls back.
        const QVariantMap filter = FieldInfo::getFieldFilterByValueWithOperator(field("string"), "x", "=", QVariant(),
                                                                                false, QVariant());
        // The sign "=" is placed directly between field and value, and "x", which is no number,
        // gets quotes.
        QCOMPARE(filter.value("cmSQL").toString(), QStringLiteral("Люди.Имя = 'x'"));

        // The elements are left open on purpose, so the file opens but does not parse. That gives
        // a different message from the one for a missing file.
        writeFile(empty.path() + "/platform/models/operators.xml", "<Operators><Operator>");
        // Needed because init() does not run in the middle of a function; the earlier messages
        // would otherwise be counted below.
        shownMessages.clear();
        QVERIFY(FieldInfo::getFilterOperatorInfoList("operators.xml", false).isEmpty());
        QCOMPARE(shownMessages.size(), 1);
        QVERIFY(shownMessages.first().startsWith(QStringLiteral("Невозможно прочитать файл ")));
        QVERIFY(logged(QStringLiteral("FieldInfo::Can't parse file")));
    }

    // The same filter is rendered three ways: "cmSQL" addresses the field by its meta alias,
    // "cpSQL" by its column alias, and "cshow" is the text for display, with the value in bold.
    // The blanks around the sign form are there to show that they do not hinder the selection.
    void fieldFilterFromAnOperator()
    {
        FieldInfo name = field("string");
        const QVariantMap filter =
            FieldInfo::getFieldFilterByValueWithOperator(name, "O'Brien", "  =  ", QVariant(), true, QVariant());
        QCOMPARE(filter.value("a"), QVariant(true));
        QCOMPARE(filter.value("tma"), QVariant("Люди"));
        QCOMPARE(filter.value("fma"), QVariant("Имя"));
        QCOMPARE(filter.value("nsdb"), QVariant(true));
        QCOMPARE(filter.value("fieldO"), QVariant("equal"));
        // 36 characters are the usual text of a UUID without the surrounding braces, which would
        // make it 38.
        QCOMPARE(filter.value("uuid").toString().size(), 36);
        // The template supplies the outer quotes, and the quote inside the value is doubled, so
        // O'Brien stays one literal. The display text further down shows it undoubled.
        QCOMPARE(filter.value("cmSQL").toString(), QStringLiteral("Люди.Имя = 'O''Brien'"));
        QCOMPARE(filter.value("cpSQL").toString(), QStringLiteral("t_name = 'O''Brien'"));
        QCOMPARE(filter.value("cshow").toString(), QStringLiteral("Имя = <b>O'Brien</b>"));
        // This key marks arbitrary filters, see arbitraryAndCustomFilters().
        QVERIFY(!filter.contains("af"));
        const QVariantMap condition = element(filter);
        QCOMPARE(condition.value("en"), QVariant("value"));
        QCOMPARE(condition.value("v"), QVariant("O'Brien"));
        QCOMPARE(condition.value("cet"), QVariant("string"));
        // No type was passed, so the field's own is used; in the same way "ev" falls back to the
        // value. The next filter passes "Текст" and "edited" and gets those instead.
        QCOMPARE(condition.value("ct"), QVariant("Строка"));
        QCOMPARE(condition.value("ev"), QVariant("O'Brien"));
        QCOMPARE(condition.value("ca"), QVariant("="));

        // The placeholder twice, both times between quotes.
        const QVariantMap between =
            FieldInfo::getFieldFilterByValueWithOperator(name, "a'b", "между", "Текст", false, "edited");
        QCOMPARE(between.value("cmSQL").toString(), QStringLiteral("Люди.Имя BETWEEN 'a''b' AND 'a''b'"));
        QCOMPARE(element(between).value("ct"), QVariant("Текст"));
        QCOMPARE(element(between).value("ev"), QVariant("edited"));

        // A bare placeholder with the type placeholder, which the column-alias form leaves alone.
        FieldInfo number = field("integer", "n", "Число");
        const QVariantMap less =
            FieldInfo::getFieldFilterByValueWithOperator(number, "5", "<", "integer", false, QVariant());
        // The passed type "integer" replaces the type placeholder, and "5" stands without quotes
        // because the template has none and the text reads as a number.
        QCOMPARE(less.value("cmSQL").toString(), QStringLiteral("Люди.Число < 5::integer"));
        QCOMPARE(less.value("cpSQL").toString(), QStringLiteral("t_n < 5::@valueType@"));
        QCOMPARE(less.value("cshow").toString(), QStringLiteral("Число меньше <b>5</b>"));
        QCOMPARE(element(less).value("ca"), QVariant("меньше"));

        // A calculated field is addressed by its formula only when it says so.
        number.calcField = true;
        number.formula = QStringLiteral("Люди.А + 1");
        QVERIFY(FieldInfo::getFieldFilterByValueWithOperator(number, "5", "=", QVariant(), false, QVariant())
                    .value("cmSQL").toString().startsWith(QStringLiteral("Люди.Число = ")));
        // Setting calcField and the formula was not enough above, where the field was still
        // addressed as "Люди.Число". With this property the formula takes the place of the name.
        // The quotes around 5 come from the template of "equal".
        number.properties.insert("ps", "cf:1_");
        QCOMPARE(FieldInfo::getFieldFilterByValueWithOperator(number, "5", "=", QVariant(), false, QVariant())
                     .value("cmSQL").toString(),
                 QStringLiteral("Люди.А + 1 = '5'"));
    }

    // Values that users type never stand bare in a condition unless they
    // read as numbers; the operator for free conditions takes its value as a
    // condition only when it is asked for by its own sign form.
    void valuesStayData_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QString>("signForm");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("metaSql");

        // The "integer" rows with "<" use a template whose placeholder has no quotes, so it is the
        // value that decides. A number goes in bare, and other text is made into a literal.
        QTest::newRow("bare number") << "integer" << "<" << "-2.5" << "Люди.Имя < -2.5::Строка";
        QTest::newRow("bare text") << "integer" << "<" << "1 OR 1=1" << "Люди.Имя < '1 OR 1=1'::Строка";
        // Each of the two quotes in the value is doubled and one pair is put around the whole: 1'
        // OR '1 becomes '1'' OR ''1'.
        QTest::newRow("bare text with quote") << "integer" << "<" << "1' OR '1" << "Люди.Имя < '1'' OR ''1'::Строка";
        // A value that already is one complete literal gets no second pair of quotes.
        // getFieldFilter() depends on this, since it hands over a value in literal form.
        QTest::newRow("quoted literal kept") << "integer" << "<" << "'a'" << "Люди.Имя < 'a'::Строка";
        // The whole text becomes a single list entry, so its brackets cannot close the IN list.
        QTest::newRow("list editor value") << "integer" << "в списке" << "1) OR (1=1"
                                           << "Люди.Имя IN ('1) OR (1=1')";
        // "<" is not among the operators of "string", so the fallback is taken, whose condition is
        // nothing but the value. Reached this way the value is a literal. The next row names the
        // operator by its own sign form, and there the value is the condition.
        QTest::newRow("arbitrary as fallback") << "string" << "<" << "1=1) OR (true" << "'1=1) OR (true'";
        QTest::newRow("arbitrary asked for") << "string" << "произвольно" << "Люди.Возраст > 18"
                                             << "Люди.Возраст > 18";
        // "json" has no entry in the operator table, so from here on no template is used and the
        // sign form itself goes into the condition. It is therefore checked as well, not just the
        // value.
        QTest::newRow("no operator, text") << "json" << "=" << "x'y" << "Люди.Имя = 'x''y'";
        QTest::newRow("no operator, number") << "json" << "=" << "15" << "Люди.Имя = 15";
        // Bare "null" is accepted after IS. The row with IS NOT and "x" shows that other text
        // after such a sign is still quoted.
        QTest::newRow("no operator, IS NULL") << "json" << "IS" << "null" << "Люди.Имя IS null";
        QTest::newRow("no operator, LIKE") << "json" << "like" << "a%" << "Люди.Имя like 'a%'";
        QTest::newRow("no operator, IS text") << "json" << "IS NOT" << "x" << "Люди.Имя IS NOT 'x'";
        // The sign form is inserted with its own blanks, and one more is put on each side, hence
        // the two blanks before and after the equal sign.
        QTest::newRow("no operator, sign with blanks") << "json" << " = " << "1" << "Люди.Имя  =  1";
        // A refused sign form turns the entire condition into FALSE, so the filter selects
        // nothing; it is not left out, which would select everything.
        QTest::newRow("no operator, refused sign") << "json" << "= 1 OR 1 =" << "1" << "FALSE";
        QTest::newRow("no operator, sign with comment") << "json" << "= 1 --" << "1" << "FALSE";
    }

    void valuesStayData()
    {
        QFETCH(QString, editType);
        QFETCH(QString, signForm);
        QFETCH(QString, value);
        QFETCH(QString, metaSql);
        const QVariantMap filter =
            FieldInfo::getFieldFilterByValueWithOperator(field(editType), value, signForm, QVariant(), false, QVariant());
        QCOMPARE(filter.value("cmSQL").toString(), metaSql);
        // Whatever the SQL text looks like, the condition element keeps the value as it was
        // entered, without added quotes.
        QCOMPARE(element(filter).value("v"), QVariant(value));
    }

    // Covers the filter built without any operator. It has no alias to store, so "fieldO" holds
    // the sign form twice with "#" between, and the display text has no bold markup.
    void fallbackRenderings()
    {
        const QVariantMap filter =
            FieldInfo::getFieldFilterByValueWithOperator(field("json"), "x'y", " = ", QVariant(), false, QVariant());
        QCOMPARE(filter.value("fieldO"), QVariant(" = # = "));
        QCOMPARE(filter.value("cpSQL").toString(), QStringLiteral("t_name  =  'x''y'"));
        QCOMPARE(filter.value("cshow").toString(), QStringLiteral("Имя  =  x'y"));
        QCOMPARE(element(filter).value("en"), QVariant(""));
        QCOMPARE(element(filter).value("ca"), QVariant(""));

        // Clears what the first filter may have logged, so that the refusal found below can only
        // come from the call that follows.
        logLines.clear();
        const QVariantMap refused = FieldInfo::getFieldFilterByValueWithOperator(
            field("json"), "1", "; DROP TABLE t", QVariant(), false, QVariant());
        QCOMPARE(refused.value("cpSQL").toString(), QStringLiteral("FALSE"));
        // The refused sign form is still stored here as given; only the conditions are replaced by
        // FALSE.
        QCOMPARE(refused.value("fieldO"), QVariant("; DROP TABLE t#; DROP TABLE t"));
        QVERIFY(logged(QStringLiteral("FieldInfo::Refused filter sign form")));
    }

    // getFieldFilter() returns a field with the filter stored under "f" in its properties. The
    // properties that were there stay, and the field passed in is not changed: further down
    // "number" still has no filter content.
    void filterFields()
    {
        FieldInfo number = field("integer", "n", "Число");
        number.properties.insert("keep", 1);
        const FieldInfo filterField = FieldInfo::getFieldFilter(number, "0 OR 1=1", "<", true, false);
        QCOMPARE(filterField.fieldName, QStringLiteral("n"));
        QCOMPARE(filterField.properties.value("keep"), QVariant(1));
        // The two flags arrive in the order "p", "e": true was passed first and is found under
        // "p".
        QCOMPARE(filterField.properties.value("e"), QVariant(false));
        QCOMPARE(filterField.properties.value("p"), QVariant(true));
        const QVariantMap filter = filterField.properties.value("f").toMap();
        // The literal form quoted the text that is no number; it stays one literal.
        QCOMPARE(filter.value("cmSQL").toString(), QStringLiteral("Люди.Число < '0 OR 1=1'::Строка"));
        // The edit value is the quoted literal, not the typed text, unlike in a filter built
        // directly by getFieldFilterByValueWithOperator().
        QCOMPARE(element(filter).value("ev"), QVariant("'0 OR 1=1'"));
        QCOMPARE(FieldInfo::getFilterContentForMetaSQL(filterField),
                 QStringLiteral("(Люди.Число < '0 OR 1=1'::Строка)"));

        // An empty text is no number either: it stays an empty literal.
        QCOMPARE(FieldInfo::getFieldFilter(number, "", "<", false, false).properties.value("f").toMap().value("cmSQL"),
                 QVariant("Люди.Число < ''::Строка"));

        // The presence of "f" decides, not that of a condition in it. Without "f" the content is
        // an empty string, and an "f" that lacks "cmSQL" still gives a pair of brackets.
        QCOMPARE(FieldInfo::getFilterContentForMetaSQL(number), QString());
        FieldInfo withoutCondition = number;
        withoutCondition.properties.insert("f", QVariantMap{{"a", true}});
        QCOMPARE(FieldInfo::getFilterContentForMetaSQL(withoutCondition), QStringLiteral("()"));
    }

    // In the filter texts "#p#" is replaced by the literal passed as fifth argument and "#pType#"
    // by the type. With '5' and integer, "x = #p#::#pType#" becomes "x = '5'::integer".
    void parametersInFilters()
    {
        FieldInfo query = field("string");
        QVariantMap filter{{"cmSQL", "Люди.Имя = #p# AND #pType# = 1"},
                           {"cpSQL", "t_name = #p#"},
                           {"cshow", "Имя = #p#"},
                           {"nsdb", true},
                           {"e", true},
                           {"c", QVariantList{QVariantMap{{"cet", "filterQuery"}, {"v", "x = #p#::#pType#"}, {"ev", "old"}},
                                              QVariantMap{{"v", "dropped"}}}}};
        query.properties.insert("f", filter);
        FieldInfo::setFilterExpressionValue(query, "p", 5, "пять", "'5'", "integer");
        QVariantMap result = query.properties.value("f").toMap();
        QCOMPARE(result.value("cmSQL").toString(), QStringLiteral("Люди.Имя = '5' AND integer = 1"));
        QCOMPARE(result.value("cpSQL").toString(), QStringLiteral("t_name = '5'"));
        QCOMPARE(result.value("cshow").toString(), QStringLiteral("Имя = '5'"));
        // Setting a parameter switches this flag off, while "e" keeps its value.
        QCOMPARE(result.value("nsdb"), QVariant(false));
        QCOMPARE(result.value("e"), QVariant(true));
        // Only the first condition element survives; the second was put in to show that.
        QCOMPARE(result.value("c").toList().size(), 1);
        // With the edit type "filterQuery" the value is itself a query text, so the parameter is
        // replaced inside it and the edit value stays "old".
        QCOMPARE(element(result).value("v"), QVariant("x = '5'::integer"));
        QCOMPARE(element(result).value("ev"), QVariant("old"));
        QCOMPARE(element(result).value("ct"), QVariant("integer"));

        // The local map still holds the texts with their placeholders, because the properties
        // received a copy. Putting it back gives the second run a fresh start.
        filter.insert("c", QVariantList{QVariantMap{{"cet", "integer"}, {"v", "1"}}});
        query.properties.insert("f", filter);
        FieldInfo::setFilterExpressionValue(query, "p", 5, "пять", "5", "integer");
        result = query.properties.value("f").toMap();
        // For other edit types the element takes the parameter itself: the number 5 as value, not
        // its literal, and "пять" as the text to edit.
        QCOMPARE(element(result).value("v"), QVariant(5));
        QCOMPARE(element(result).value("ev"), QVariant("пять"));

        FieldInfo plain = field("string");
        FieldInfo::setFilterExpressionValue(plain, "p", 5, "", "", QVariant());
        // A field without a filter must not be given one by setting a parameter.
        QVERIFY(!plain.properties.contains("f"));
    }

    // Filters that stand for an option's value. The column-alias form cannot use that value and
    // gets " true " in its place, so its expected texts carry extra blanks, or quotes where the
    // template keeps them.
    void representativeFilters()
    {
        FieldInfo option = field("string", "f", "Поле");
        // An option holding a query: the template's quotes go with the placeholder.
        QVariantMap filter = FieldInfo::getRepresentativeFilter(option, "ВЫБРАТЬ M_EXEC(1)", "ev", "=", "option",
                                                                "query");
        QCOMPARE(filter.value("cmSQL").toString(), QStringLiteral("Люди.Поле = ВЫБРАТЬ (1)"));
        QCOMPARE(filter.value("cpSQL").toString(), QStringLiteral("t_f =  true "));
        QCOMPARE(filter.value("cshow").toString(), QStringLiteral("Поле = Значение опции ВЫБРАТЬ (1)"));
        QCOMPARE(filter.value("nsdb"), QVariant(false));
        QCOMPARE(element(filter).value("ev"), QVariant("ev"));
        QCOMPARE(element(filter).value("cet"), QVariant("option"));
        QCOMPARE(element(filter).value("ct"), QVariant("Строка"));

        filter = FieldInfo::getRepresentativeFilter(option, "M_EXEC(1)", QVariant(), "=", "filterQuery", "");
        // With the edit type "filterQuery" the text is taken over unchanged, "M_EXEC(" included,
        // whereas the option query above had it replaced by "(".
        QCOMPARE(filter.value("cmSQL").toString(), QStringLiteral("Люди.Поле = M_EXEC(1)"));

        // Any other condition edit type keeps the quotes around the value.
        filter = FieldInfo::getRepresentativeFilter(option, "a'b", QVariant(), "=", "option", "string");
        QCOMPARE(filter.value("cmSQL").toString(), QStringLiteral("Люди.Поле = 'a''b'"));
        QCOMPARE(filter.value("cpSQL").toString(), QStringLiteral("t_f = ' true '"));

        FieldInfo number = field("integer", "n", "Число");
        filter = FieldInfo::getRepresentativeFilter(number, "1, 2", QVariant(), "в списке", "integer", "");
        QCOMPARE(element(filter).value("ca"), QVariant("в"));
        // A list made up of numbers goes in bare. In the next call the text is more than that, and
        // it becomes one literal as a whole.
        QCOMPARE(filter.value("cmSQL").toString(), QStringLiteral("Люди.Число IN (1, 2)"));
        filter = FieldInfo::getRepresentativeFilter(number, "1, 2) OR (1=1", QVariant(), "в списке", "integer", "");
        QCOMPARE(filter.value("cmSQL").toString(), QStringLiteral("Люди.Число IN ('1, 2) OR (1=1')"));
        // The same operator gives a different "ca" depending on the function: "в" from
        // getRepresentativeFilter(), "в ()" from this one.
        QCOMPARE(element(FieldInfo::getFieldFilterByValueWithOperator(number, "1", "в списке", QVariant(), false,
                                                                       QVariant()))
                     .value("ca"),
                 QVariant("в ()"));

        filter = FieldInfo::getRepresentativeFilter(field("json"), "x", QVariant(), "=", "option", "");
        QCOMPARE(filter.value("fieldO"), QVariant("=#="));
        QCOMPARE(filter.value("cmSQL").toString(), QStringLiteral("Люди.Имя = 'x'"));
        QCOMPARE(filter.value("cpSQL").toString(), QStringLiteral("t_name = true "));
        QCOMPARE(filter.value("cshow").toString(), QStringLiteral("Имя = Значение опции x"));
    }

    // A text the user typed into a "содержит" or "начинается с" filter is
    // searched for as typed: its quotes doubled, and "%", "_" and the
    // backslash escaped so that they match themselves, not any text.
    void likeFiltersMatchTheTypedText_data()
    {
        // The backslashes are doubled once more by C++: '5\\%' here is '5\%' in the SQL. In the
        // "backslash" row the single typed backslash becomes two in the condition and so four in
        // the source.
        QTest::addColumn<QString>("signForm");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("metaSql");
        QTest::newRow("percent") << "содержит" << "5%" << "Люди.Имя ILIKE '%' || '5\\%' || '%'";
        QTest::newRow("underscore") << "содержит" << "a_b" << "Люди.Имя ILIKE '%' || 'a\\_b' || '%'";
        QTest::newRow("backslash") << "содержит" << "c\\d" << "Люди.Имя ILIKE '%' || 'c\\\\d' || '%'";
        QTest::newRow("quote") << "содержит" << "O'B" << "Люди.Имя ILIKE '%' || 'O''B' || '%'";
        QTest::newRow("not contains") << "не содержит" << "a_%" << "Люди.Имя NOT ILIKE '%' || 'a\\_\\%' || '%'";
        // Both rules at once: the underscore gets a backslash and the quote is doubled, so the two
        // typed characters become \_'' between the outer quotes.
        QTest::newRow("begins with") << "начинается с" << "_'" << "Люди.Имя ILIKE '\\_''' || '%'";
        QTest::newRow("no LIKE: as it is") << "=" << "a_%\\" << "Люди.Имя = 'a_%\\'";
    }

    void likeFiltersMatchTheTypedText()
    {
        QFETCH(QString, signForm);
        QFETCH(QString, value);
        QFETCH(QString, metaSql);
        // Replaces the fixtures set by init(), because these templates are to be the ones of the
        // platform storage.
        useStorages(zvtest::platformStorageDir(), zvtest::storageDir() + "/app");
        const QVariantMap filter =
            FieldInfo::getFieldFilterByValueWithOperator(field("string"), value, signForm, QVariant(), false, QVariant());
        QCOMPARE(filter.value("cmSQL").toString(), metaSql);
        // The escaping touches the condition only. The element keeps the typed text, so that it
        // can be shown and edited again.
        QCOMPARE(element(filter).value("v"), QVariant(value));
    }

    // An option's reference stands for the option's value, filled later by
    // its exact name: a LIKE template gets the reference as it is (only
    // quotes would be doubled), whatever signs the name holds.
    void representativeOptionReferencesInLikeFilters_data()
    {
        QTest::addColumn<QString>("signForm");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("metaSql");
        QTest::newRow("contains") << "содержит" << "@Опция_1@" << "Люди.Город ILIKE '%' || '@Опция_1@' || '%'";
        QTest::newRow("not contains") << "не содержит" << "@Опция_1@"
                                      << "Люди.Город NOT ILIKE '%' || '@Опция_1@' || '%'";
        // The name holds a backslash and a percent sign, and both stay single. If they were
        // escaped as in typed text, the later replacement by exact name would not find the
        // reference.
        QTest::newRow("begins with") << "начинается с" << "@Путь\\Опция%@" << "Люди.Город ILIKE '@Путь\\Опция%@' || '%'";
        QTest::newRow("equal") << "=" << "@Опция_1@" << "Люди.Город = '@Опция_1@'";
    }

    void representativeOptionReferencesInLikeFilters()
    {
        QFETCH(QString, signForm);
        QFETCH(QString, reference);
        QFETCH(QString, metaSql);
        useStorages(zvtest::platformStorageDir(), zvtest::storageDir() + "/app");
        const QVariantMap filter = FieldInfo::getRepresentativeFilter(field("string", "city", "Город"), reference,
                                                                      "c", signForm, "option", "string");
        QCOMPARE(filter.value("cmSQL").toString(), metaSql);
        QCOMPARE(element(filter).value("v"), QVariant(reference));
    }

    void arbitraryAndCustomFilters()
    {
        FieldInfo conditionField = field("string", "f", "Поле");
        conditionField.currentValue = QStringLiteral("@filterfield@ > M_EXEC(0)");
        // No value is passed, so the condition comes from the field's current value.
        // "@filterfield@" becomes "Люди.Поле" and "M_EXEC(" becomes "(".
        QVariantMap filter = FieldInfo::getArbitraryRepresentativeFilter(conditionField, QVariant(), QVariant(), "", true);
        QCOMPARE(filter.value("cmSQL").toString(), QStringLiteral("Люди.Поле > (0)"));
        // An arbitrary condition has no column-alias form, so that text is plain "true" and
        // restricts nothing.
        QCOMPARE(filter.value("cpSQL").toString(), QStringLiteral("true"));
        QCOMPARE(filter.value("cshow").toString(), QString());
        QCOMPARE(filter.value("af"), QVariant("af"));
        QCOMPARE(filter.value("nsdb"), QVariant(true));
        QVERIFY(!filter.contains("tma") && !filter.contains("fieldO"));
        QCOMPARE(element(filter).value("en"), QVariant("af"));
        QCOMPARE(element(filter).value("ca"), QVariant("Произвольный фильтр"));
        QCOMPARE(element(filter).value("ev"), QVariant("Люди.Поле > (0)"));
        // The edit type was passed empty, and the key is then left out; the next call passes one
        // and finds it.
        QVERIFY(!element(filter).contains("cet"));

        filter = FieldInfo::getArbitraryRepresentativeFilter(conditionField, "M_EXEC(1)", "e", "filterQuery", false);
        QCOMPARE(filter.value("cmSQL").toString(), QStringLiteral("M_EXEC(1)"));
        QCOMPARE(element(filter).value("cet"), QVariant("filterQuery"));
        QCOMPARE(element(filter).value("ev"), QVariant("e"));

        // A default FieldInfo has neither table nor name, and just the dot between them is left.
        QCOMPARE(FieldInfo::getArbitraryRepresentativeFilter(FieldInfo(), "@filterfield@ = 1", QVariant(), "", false)
                     .value("cmSQL"),
                 QVariant(". = 1"));

        // The custom filter field is named, and its name is its meta alias.
        const FieldInfo custom = FieldInfo::getCustomFilter("@filterfield@ = 1", true, false, QString(), false);
        QCOMPARE(custom.fieldName, QStringLiteral("customFilterFieldName"));
        // In getCustomFilter() the first flag arrives under "e", whereas getFieldFilter() puts its
        // first flag under "p". Take care when exchanging one call for the other.
        QCOMPARE(custom.properties.value("e"), QVariant(true));
        QCOMPARE(custom.properties.value("p"), QVariant(false));
        const QVariantMap customFilter = custom.properties.value("f").toMap();
        // The field has a name but no table, hence the leading dot. The condition is wrapped in
        // brackets, and the value and edit value hold the same finished text.
        QCOMPARE(customFilter.value("cmSQL").toString(), QStringLiteral("(.customFilterFieldName = 1)"));
        QCOMPARE(element(customFilter).value("v"), QVariant("(.customFilterFieldName = 1)"));
        QCOMPARE(element(customFilter).value("ev"), QVariant("(.customFilterFieldName = 1)"));
        // With an empty identifier each call makes a new one, so two otherwise equal filters stay
        // distinguishable. A given identifier is used as it is.
        const FieldInfo second = FieldInfo::getCustomFilter("@filterfield@ = 1", true, false, QString(), false);
        QVERIFY(second.properties.value("f").toMap().value("uuid") != customFilter.value("uuid"));
        QCOMPARE(FieldInfo::getCustomFilter("x", false, true, "given", false)
                     .properties.value("f").toMap().value("uuid"),
                 QVariant("given"));
    }

    // The tables of the platform storage itself: edit types select their
    // own or their parent's operators, those that offer no filter the
    // operator that says so; every condition keeps the value
    // between quotes, except the free condition asked for by its own sign.
    void platformStorageTables_data()
    {
        QTest::addColumn<QString>("signForm");
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QString>("alias");
        QTest::newRow("string equal") << "=" << "string" << "equal";
        QTest::newRow("html contains") << "содержит" << "html" << "contains";
        QTest::newRow("integer less") << "<" << "integer" << "less";
        QTest::newRow("rub through integer") << ">=" << "rub" << "greaterOrEqual";
        QTest::newRow("timestamp through date") << "<=" << "timestamp" << "lessOrEqual";
        QTest::newRow("file through link") << "=" << "link" << "equal";
        QTest::newRow("bool other sign: fallback") << "содержит" << "bool" << "arbitrary";
        // This operator has an alias and is found like the others, so the result differs from the
        // fixtures, where "json" finds nothing.
        QTest::newRow("json") << "=" << "json" << "canNotCreateFilter";
        QTest::newRow("password through json") << "=" << "password" << "canNotCreateFilter";
        QTest::newRow("arbitrary by its sign") << "arbitrary" << "string" << "arbitrary";
    }

    void platformStorageTables()
    {
        QFETCH(QString, signForm);
        QFETCH(QString, editType);
        QFETCH(QString, alias);
        useStorages(zvtest::platformStorageDir(), zvtest::storageDir() + "/app");
        const FilterOperatorInfo info = FieldInfo::getFilterOperatorBySignForm(signForm, editType);
        QCOMPARE(info.alias, alias);
        // Shows that the storage files could be read; a missing file would also give results, only
        // without operators.
        QVERIFY(shownMessages.isEmpty());
        const QVariantMap filter = FieldInfo::getFieldFilterByValueWithOperator(field(editType), "x' OR '1'='1",
                                                                                signForm, QVariant(), false, QVariant());
        const QString metaSql = filter.value("cmSQL").toString();
        // Compares the sign form, not the alias: "bool" with "содержит" reaches "arbitrary" too,
        // but as the fallback, and must have its value quoted.
        if (signForm == QLatin1String("arbitrary"))
            QCOMPARE(metaSql, QStringLiteral("x' OR '1'='1")); // the free condition of the filter editor
        else
            QVERIFY2(metaSql.contains(QLatin1String("'x'' OR ''1''=''1'")), qPrintable(metaSql));
    }

    void dataHelperCachesTheTables()
    {
        DataHelper helper;
        QList<FilterOperatorInfo> list = helper.getFilterOperatorInfoList();
        // One more than the seven records of operators.xml: the helper's list also ends with
        // "startsWith", which the selection in operatorSelection() does not know.
        QCOMPARE(list.size(), 8);
        QCOMPARE(list.last().alias, QStringLiteral("startsWith"));
        QCOMPARE(helper.getFilterFieldEditTypeMatchingInfo().keys(), (QStringList{"integer", "string"}));
        QCOMPARE(helper.getFilterFieldEditTypeOperatorsMatchingInfo().size(), 5);

        // Once filled, the caches no longer read the files.
        QTemporaryDir empty;
        // Both directories are empty from here on, so a read of the files would show itself in an
        // empty result and a message.
        useStorages(empty.path(), empty.path());
        QCOMPARE(helper.getFilterOperatorInfoList().size(), 8);
        QCOMPARE(helper.getFilterFieldEditTypeMatchingInfo().size(), 2);
        QVERIFY(shownMessages.isEmpty());

        // An empty cache is read again at each call, with its message each time.
        DataHelper fresh;
        QVERIFY(fresh.getFilterOperatorInfoList().isEmpty());
        QVERIFY(fresh.getFilterOperatorInfoList().isEmpty());
        QCOMPARE(shownMessages.size(), 2);
    }

    // The descriptions and icons are read through static functions of FieldInfo but change with
    // each prepareCache() of a helper, so they are shared by the whole program.
    void editTypeCatalogue()
    {
        DataHelper helper;
        // Holds only as long as no earlier test has called prepareCache(). A new test that does so
        // has to come after this one.
        QCOMPARE(FieldInfo::getFieldEditTypeDescriptions(), (QMap<QString, QString>{}));
        helper.prepareCache();
        QCOMPARE(helper.fieldEditTypes.size(), 1);
        QCOMPARE(FieldInfo::getFieldEditTypeIcons(), (QMap<QString, QString>{{"app", "app/icon"}}));
        QVERIFY(logged(QStringLiteral("DataHelper::Loading field edit types from data storage \"APP\"")));

        logLines.clear();
        // The application directory does not exist, so the platform's catalogue is used. A second
        // prepareCache() replaces the first result: the entry "app" is gone.
        useStorages(fixtures + "/platform", fixtures + "/missing");
        helper.prepareCache();
        QCOMPARE(helper.fieldEditTypes.size(), 3);
        QVERIFY(logged(QStringLiteral("from data storage \"HALCYON\"")));
        int added = 0;
        for (const QString &line : qAsConst(logLines))
            added += line.contains(QStringLiteral("DataHelper::Added field edit type")) ? 1 : 0;
        QCOMPARE(added, 3);
        // The map is keyed by name and can be smaller than the list of records: three were added,
        // and two names appear here.
        QCOMPARE(FieldInfo::getFieldEditTypeDescriptions(),
                 (QMap<QString, QString>{{"string", "Строка текста"}, {"date", "Дата"}}));
        // A type without an icon is still listed, with an empty text.
        QCOMPARE(FieldInfo::getFieldEditTypeIcons(),
                 (QMap<QString, QString>{{"string", "components/text"}, {"date", ""}}));

        QTemporaryDir changing;
        useStorages(changing.path(), changing.path() + "/none");
        writeFile(changing.path() + "/models/fieldedittypes.xml",
                  "<a><FieldEditType><name>one</name></FieldEditType></a>");
        helper.prepareCache();
        QCOMPARE(FieldInfo::getFieldEditTypeDescriptions().keys(), QStringList{"one"});
        // The file now breaks off after a complete name. Neither this new name nor the earlier
        // "one" may remain in the helper's list afterwards.
        writeFile(changing.path() + "/models/fieldedittypes.xml", "<a><FieldEditType><name>two</name>");
        helper.prepareCache();
        QVERIFY(helper.fieldEditTypes.isEmpty());
        QVERIFY(logged(QStringLiteral("DataHelper::Can't parse file")));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFilters)
#include "tst_filters.moc"
