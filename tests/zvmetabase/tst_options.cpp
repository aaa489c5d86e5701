// The option cache: lookups by name and id, the first of two records of one
// name, values set in memory, option references inside texts (also in the
// function form), and option values that cannot change the query they are
// written into.

#include "metabasetestenv.h"

#include "log.h"
#include "objecthelper.h"
#include "optionreferences.h"

#include <QtTest>

using OptionCache = ObjectHelper::OptionCache;

namespace {

// Builds a record without a database. The edit type decides how the value is later written into a
// text: the same characters may come out as a quoted string, a number or NULL. The system and
// hidden flags are left alone, and guardedReferences sets them itself.
OptionCache option(DBSerial id, const QString &name, const QString &editType, const QVariant &value,
                   const QString &comment = QString())
{
    OptionCache record;
    // Purpose and id are what isEmpty() goes by, so a record made here never passes for a missing
    // one.
    record.objectInfo = ObjectHelper::ObjectInfo(QStringLiteral("option"), id);
    record.id = id;
    record.name = name;
    record.comment = comment;
    record.typeInfo = FieldInfo(name, QVariant(), QString(), QString());
    record.typeInfo.fieldType = FieldType(editType);
    record.value = value;
    return record;
}

} // namespace

// The tests work on the global objectHelper. QtTest calls init() before each test function and
// each data row, so a test may add or change options without cleaning up after itself.
class OptionsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void firstRecordOfANameAnswersEveryLookup();
    void missingNameGivesTheDocumentedDefaults();
    void invalidValueIsReturnedInsteadOfTheDefault();
    void settingAMissingNameCreatesNothingButIsLogged();
    void recordsAreEmptyOnlyWithoutPurposeAndId();
    void captionsSortByCodeUnits();

    void referenceTest_data();
    void referenceTest();
    void referenceValueComesBackInTheOptionsType();

    void expansion_data();
    void expansion();
    void aValueWithSignsIsNoReference();
    void queryOptionsStandAsWritten_data();
    void queryOptionsStandAsWritten();
    void guardedReferences_data();
    void guardedReferences();
    void insertedTextsAreHidden();

    void placeholdersOfQueryTexts_data();
    void placeholdersOfQueryTexts();
};

void OptionsTest::initTestCase()
{
    zvmetabasetest::initGlobals(Log::Default | Log::ObjectsData);
}

// Puts back the same eight records. Tests that add their own take ids from 9 up, and the checks on
// the number of options count on exactly eight here.
void OptionsTest::init()
{
    // Without this the options of the test before would stay: two tests add an option with id 9,
    // and every row of queryOptionsStandAsWritten adds the same name.
    objectHelper->clearOptions();
    objectHelper->addOption(option(1, QStringLiteral("Currency"), QStringLiteral("string"), QStringLiteral("RUB"),
                                   QStringLiteral("Валюта")));
    // The quote would end a literal and the rest would run as a statement of its own if the value
    // were written in unchanged.
    objectHelper->addOption(option(2, QStringLiteral("Owner"), QStringLiteral("string"),
                                   QStringLiteral("O'Brien'); DELETE FROM s_content.dict_users; --")));
    objectHelper->addOption(option(3, QStringLiteral("Limit"), QStringLiteral("integer"), 5));
    // The type says integer but the text is none; written bare, it would turn a condition into one
    // that is true for every row.
    objectHelper->addOption(option(4, QStringLiteral("BadLimit"), QStringLiteral("integer"),
                                   QStringLiteral("1 OR 1=1")));
    objectHelper->addOption(option(5, QStringLiteral("Enabled"), QStringLiteral("bool"), true));
    // A link holds the id of an object, here as text; BadStore below has the same type but more
    // than an id in it.
    objectHelper->addOption(option(6, QStringLiteral("Store"), QStringLiteral("link"), QStringLiteral("12")));
    objectHelper->addOption(option(7, QStringLiteral("BadStore"), QStringLiteral("link"),
                                   QStringLiteral("12; DROP TABLE x")));
    // A second record under the name of the first, with another value, so that lookups by name and
    // by id give different answers.
    objectHelper->addOption(option(8, QStringLiteral("Currency"), QStringLiteral("string"), QStringLiteral("EUR")));
    // Leaves the log empty for tests that count lines.
    zvmetabasetest::takeLogLines();
}

void OptionsTest::firstRecordOfANameAnswersEveryLookup()
{
    // The second "Currency" is kept in the list; it is only out of reach by name.
    QCOMPARE(objectHelper->getOptions().size(), 8);
    QCOMPARE(objectHelper->getOptionValue(QStringLiteral("Currency")).toString(), QStringLiteral("RUB"));
    QCOMPARE(objectHelper->getOptionCache(QStringLiteral("Currency")).id, DBSerial(1));
    // A lookup by id finds the later record itself, with its own value, although its name leads to
    // record 1.
    QCOMPARE(objectHelper->getOptionName(DBSerial(8)), QStringLiteral("Currency"));
    QCOMPARE(objectHelper->getOptionValue(DBSerial(8)).toString(), QStringLiteral("EUR"));

    // Setting by name changes the record that a lookup by name finds: id 1 becomes USD and id 8
    // stays EUR.
    objectHelper->setOptionValue(QStringLiteral("Currency"), QStringLiteral("USD"));
    QCOMPARE(objectHelper->getOptionValue(DBSerial(1)).toString(), QStringLiteral("USD"));
    QCOMPARE(objectHelper->getOptionValue(DBSerial(8)).toString(), QStringLiteral("EUR"));
}

void OptionsTest::missingNameGivesTheDocumentedDefaults()
{
    const QString missing = QStringLiteral("NoSuchOption");
    // The second argument is given back only because the name is unknown; an option that exists
    // answers for itself, even with an invalid value.
    QCOMPARE(objectHelper->getOptionValue(missing, 42).toInt(), 42);
    // The lookup by id is given no default here, and an unknown id yields an invalid QVariant.
    QVERIFY(!objectHelper->getOptionValue(DBSerial(99)).isValid());
    QVERIFY(!objectHelper->haveOption(missing));
    QVERIFY(!objectHelper->isStyleOption(missing));
    QVERIFY(objectHelper->getOptionName(DBSerial(99)).isEmpty());
    QVERIFY(objectHelper->getOptionCache(missing).isEmpty());
    // Names compare exactly.
    QVERIFY(!objectHelper->haveOption(QStringLiteral("currency")));
    QVERIFY(!objectHelper->haveOption(QStringLiteral(" Currency")));
}

void OptionsTest::invalidValueIsReturnedInsteadOfTheDefault()
{
    // The record is there but holds an invalid QVariant, as an option without a value would. The
    // fallback is for a missing name, so callers must still check the result with isValid().
    objectHelper->addOption(option(9, QStringLiteral("Unset"), QStringLiteral("string"), QVariant()));
    QVERIFY(!objectHelper->getOptionValue(QStringLiteral("Unset"), QStringLiteral("fallback")).isValid());
}

void OptionsTest::settingAMissingNameCreatesNothingButIsLogged()
{
    objectHelper->setOptionValue(QStringLiteral("NoSuchOption"), 1);
    // Still the eight records of init(): setting a value never adds an option.
    QCOMPARE(objectHelper->getOptions().size(), 8);
    QVERIFY(!objectHelper->haveOption(QStringLiteral("NoSuchOption")));
    const QStringList lines = zvmetabasetest::takeLogLines();
    // The two filters run one after the other, so the single line must hold both the message and
    // the name.
    QVERIFY2(lines.filter(QStringLiteral("ObjectHelper::Set option")).filter(QStringLiteral("NoSuchOption")).size()
                 == 1,
             qPrintable(lines.join(QLatin1Char('\n'))));
}

void OptionsTest::recordsAreEmptyOnlyWithoutPurposeAndId()
{
    QVERIFY(OptionCache().isEmpty());
    OptionCache withId;
    withId.id = 3;
    // An id is enough, even with no purpose.
    QVERIFY(!withId.isEmpty());
    OptionCache star;
    // The purpose "*" counts as none, so with no id beside it the record is still empty.
    star.objectInfo.objectPurpose = QStringLiteral("*");
    QVERIFY(star.isEmpty());
    OptionCache withPurpose;
    withPurpose.objectInfo.objectPurpose = QStringLiteral("option");
    QVERIFY(!withPurpose.isEmpty());
}

void OptionsTest::captionsSortByCodeUnits()
{
    OptionCache upper;
    upper.comment = QStringLiteral("B");
    OptionCache lower;
    lower.comment = QStringLiteral("a");
    // "B" is 66 and "a" is 97, so the capital comes first. An order that ignores case or follows
    // the language would put "a" first, and both checks would fail.
    QVERIFY(ObjectHelper::lessThenByOptionCacheComment(upper, lower));
    QVERIFY(!ObjectHelper::lessThenByOptionCacheComment(lower, upper));
}

// The test looks at the form alone: once the blanks around it are cut off, the text must begin and
// end with the sign.
void OptionsTest::referenceTest_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("reference");

    QTest::newRow("name between signs") << "@Currency@" << true;
    QTest::newRow("blanks around") << "  @Currency@ \n" << true;
    // One sign is both the first and the last character, so it passes although it encloses no
    // name.
    QTest::newRow("lone sign") << "@" << true;
    QTest::newRow("no closing sign") << "@Currency" << false;
    QTest::newRow("text around") << "x @Currency@" << false;
    QTest::newRow("plain text") << "Currency" << false;
}

void OptionsTest::referenceTest()
{
    QFETCH(QString, text);
    QFETCH(bool, reference);
    QCOMPARE(objectHelper->isOptionString(text), reference);
}

void OptionsTest::referenceValueComesBackInTheOptionsType()
{
    // The blanks around the reference do not matter, as in the test of the form above.
    const QVariant limit = objectHelper->getOptionValueForString(QStringLiteral(" @Limit@ "));
    QCOMPARE(limit.toInt(), 5);
    QCOMPARE(objectHelper->getOptionValueForString(QStringLiteral("@Currency@")).toString(), QStringLiteral("RUB"));
    // A quote inside a text value survives the literal form and back.
    QCOMPARE(objectHelper->getOptionValueForString(QStringLiteral("@Owner@")).toString(),
             objectHelper->getOptionValue(QStringLiteral("Owner")).toString());
    // So does a "::" inside it: it is the value's, not a cast.
    objectHelper->addOption(option(9, QStringLiteral("Address"), QStringLiteral("string"), QStringLiteral("fe80::1")));
    QCOMPARE(objectHelper->getOptionValueForString(QStringLiteral("@Address@")).toString(), QStringLiteral("fe80::1"));
    // A text that is no reference is given back unchanged, as a string.
    const QVariant plain = objectHelper->getOptionValueForString(QStringLiteral("no reference"));
    QCOMPARE(plain.userType(), int(QMetaType::QString));
    QCOMPARE(plain.toString(), QStringLiteral("no reference"));
}

void OptionsTest::expansion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // The quotes belong to the text, and only the part from sign to sign is replaced; the value
    // brings no quotes of its own.
    QTest::newRow("sign form") << "WHERE c = '@Currency@'" << "WHERE c = 'RUB'";
    // The quotes around the name are part of the reference and go with it, so they do not end the
    // outer literal.
    QTest::newRow("function form") << "WHERE c = 'M_GET_OPTION('Currency')'" << "WHERE c = 'RUB'";
    // Signs are paired from the left, first with second and third with fourth, so the "-" between
    // the references stays. A string value outside a literal is written without quotes.
    QTest::newRow("two references") << "@Limit@-@Currency@" << "5-RUB";
    // Two signs with nothing between them name no option and are left as they are.
    QTest::newRow("empty name") << "a @@ b" << "a @@ b";
    QTest::newRow("unclosed name") << "x = @Currency" << "x = @Currency";
    // An unknown name leaves the reference in the text; NULL is for a known option whose value
    // does not fit its type.
    QTest::newRow("unknown name stays") << "x = '@Nothing@'" << "x = '@Nothing@'";
    QTest::newRow("function form without end") << "M_GET_OPTION('Currency" << "M_GET_OPTION('Currency";
    QTest::newRow("bool") << "@Enabled@" << "true";
    QTest::newRow("link") << "@Store@" << "12";
    // Values are data: a quote stays inside the literal its author wrote,
    // and what is not a number, a boolean or an id never stands bare.
    QTest::newRow("quote doubled")
        << "x = '@Owner@'" << "x = 'O''Brien''); DELETE FROM s_content.dict_users; --'";
    // "1 OR 1=1" is not an integer, so NULL is written and the condition keeps its shape.
    QTest::newRow("number that is not one") << "x = @BadLimit@" << "x = NULL";
    // The same for a link: the text begins with an id, but the whole value has to be one.
    QTest::newRow("id that is not one") << "x = @BadStore@" << "x = NULL";
}

void OptionsTest::expansion()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(objectHelper->insertOptionValuesToString(text), expected);
}

// A value holding "@…@" is data: written in, its signs stand in literals of
// their own, so a text filled twice (a data unit, then the executor) never
// reads them as another option's reference.
void OptionsTest::aValueWithSignsIsNoReference()
{
    // Currency exists, so if the signs stayed together in one literal, a second filling would turn
    // the value into "aRUBb".
    objectHelper->addOption(option(10, QStringLiteral("Mail"), QStringLiteral("string"), QStringLiteral("a@Currency@b")));
    const QString once = objectHelper->insertOptionValuesToString(QStringLiteral("x = '@Mail@'"));
    // The database joins the pieces back to a@Currency@b. Between the two signs there now stands
    // '||'Currency'||' with its quotes, which is no option's name.
    QCOMPARE(once, QStringLiteral("x = 'a'||'@'||'Currency'||'@'||'b'"));
    // Filling the result again must change nothing.
    QCOMPARE(objectHelper->insertOptionValuesToString(once), once);
}

// A query or condition option is meta-query text its author wrote to stand
// bare in the statement: its quotes are the literals of that text. Only
// where a reference to it stands inside a literal is it kept in that one.
void OptionsTest::queryOptionsStandAsWritten_data()
{
    QTest::addColumn<QString>("editType");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // The value has a literal of its own, 'Москва'. Doubling its quotes, as is done for a string
    // option, would break the query.
    const QString towns = QStringLiteral("(SELECT id FROM Справочник.Города WHERE Наименование = 'Москва')");
    QTest::newRow("query, bare") << "query" << towns << "Люди.Город IN @Опт@"
                                 << "Люди.Город IN " + towns;
    QTest::newRow("query, function form") << "query" << towns << "Люди.Город IN M_GET_OPTION('Опт')"
                                          << "Люди.Город IN " + towns;
    // The value holds a reference itself. No option of that name is loaded, so it stays as
    // written.
    QTest::newRow("condition, bare")
        << "querycondition" << "Люди.Имя = 'O''Brien' AND Люди.Город = @Город@" << "WHERE @Опт@"
        << "WHERE Люди.Имя = 'O''Brien' AND Люди.Город = @Город@";
    // Inside a literal even a query option is plain text, so its quote is doubled: a'b becomes
    // a''b.
    QTest::newRow("query, in a literal") << "query" << "a'b" << "x = '@Опт@'" << "x = 'a''b'";
}

void OptionsTest::queryOptionsStandAsWritten()
{
    QFETCH(QString, editType);
    QFETCH(QString, value);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    objectHelper->addOption(option(20, QStringLiteral("Опт"), editType, value));
    QCOMPARE(objectHelper->insertOptionValuesToString(text), expected);
}

// A user's own text: the references of options he may not read (a system
// one for all but the administrator, a hidden one for everyone) become
// plain text in a literal and NULL outside one, paired as the filling
// pairs the signs; the rest is left for the filling.
void OptionsTest::guardedReferences_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("administrator");
    QTest::addColumn<QString>("guarded");
    // The literal is closed, the signs and the name follow as literals of their own, and it is
    // opened again, which leaves the empty '' at both ends. The database still joins them to
    // @Secret@.
    QTest::newRow("a system option in a literal") << "x = '@Secret@'" << false << "x = ''||'@'||'Secret'||'@'||''";
    // The text around the reference stays in the first and last literal, so the pattern still
    // means %@Secret@%.
    QTest::newRow("inside other text") << "x LIKE '%@Secret@%'" << false << "x LIKE '%'||'@'||'Secret'||'@'||'%'";
    QTest::newRow("bare") << "x = @Secret@" << false << "x = NULL";
    // This form stands outside a literal here, so it becomes NULL as the bare signs do.
    QTest::newRow("the function form") << "x = M_GET_OPTION('Secret')" << false << "x = NULL";
    QTest::newRow("his own option") << "x = '@Currency@'" << false << "x = '@Currency@'";
    QTest::newRow("the administrator's") << "x = '@Secret@'" << true << "x = '@Secret@'";
    // The administrator flag lifts the bar on system options only, not on hidden ones.
    QTest::newRow("hidden for the administrator too") << "x = '@Hidden@'" << true << "x = ''||'@'||'Hidden'||'@'||''";
    QTest::newRow("unknown name") << "x = '@Nothing@'" << false << "x = '@Nothing@'";
    // An earlier lone sign pairs with the reference's first one: the
    // filling then sees no reference either, and nothing is changed.
    QTest::newRow("paired across") << "'a@b' = '@Secret@'" << false << "'a@b' = '@Secret@'";
    // Currency takes the first two signs and Secret the next two. Only the second pair is taken
    // apart, and the first is left for the filling.
    QTest::newRow("two") << "'@Currency@' || '@Secret@'" << false << "'@Currency@' || ''||'@'||'Secret'||'@'||''";
}

void OptionsTest::guardedReferences()
{
    QFETCH(QString, text);
    QFETCH(bool, administrator);
    QFETCH(QString, guarded);
    // The value differs from the option's name on purpose: the name may stay in the guarded text,
    // so finding "s3cr3t" in the filled one can only mean the value got in.
    OptionCache secret = option(11, QStringLiteral("Secret"), QStringLiteral("string"), QStringLiteral("s3cr3t"));
    secret.isSystem = true;
    OptionCache hidden = option(12, QStringLiteral("Hidden"), QStringLiteral("string"), QStringLiteral("h1dd3n"));
    hidden.isHiddenForUser = true;
    objectHelper->addOption(secret);
    objectHelper->addOption(hidden);
    const QString result = zvoptionrefs::guarded(objectHelper, text, administrator);
    QCOMPARE(result, guarded);
    // What the filling makes of it never holds a value he may not read.
    const QString filled = objectHelper->insertOptionValuesToString(result);
    // This holds in every row, since a hidden value is kept from the administrator too.
    QVERIFY2(!filled.contains(QLatin1String("h1dd3n")), qPrintable(filled));
    // The administrator may read system options, so in his rows the value is allowed to appear.
    if (!administrator)
        QVERIFY2(!filled.contains(QLatin1String("s3cr3t")), qPrintable(filled));
}

// The texts written for references, longest first, and their hiding.
void OptionsTest::insertedTextsAreHidden()
{
    const QString text = QStringLiteral("x = '@Owner@' AND c = '@Currency@' AND n = @Limit@");
    // The first of each pair is the text that was written in, and it is this one the order goes
    // by.
    const QList<QPair<QString, QString>> inserted = zvoptionrefs::insertedTexts(objectHelper, text);
    QVERIFY(!inserted.isEmpty());
    // The longest come first because a short inserted text may be part of a longer one; replaced
    // first, it would break up the longer one, which would then no longer be found. Equal lengths
    // may stand in any order.
    for (int i = 1; i < inserted.size(); ++i)
        QVERIFY(inserted.at(i - 1).first.size() >= inserted.at(i).first.size());
    const QString filled = objectHelper->insertOptionValuesToString(text);
    // Imitates a database error that quotes the filled statement back.
    const QString shown = zvoptionrefs::hidden(QStringLiteral("ERROR: bad value \"%1\"").arg(filled), inserted);
    // "Brien" is looked for and not the whole value, because the quote before it is doubled in the
    // filled text; the part after it is the same in both forms.
    QVERIFY2(!shown.contains(QLatin1String("RUB")) && !shown.contains(QLatin1String("Brien")), qPrintable(shown));
    QVERIFY2(shown.contains(QLatin1String("@Owner@")) && shown.contains(QLatin1String("@Currency@")), qPrintable(shown));
}

void OptionsTest::placeholdersOfQueryTexts_data()
{
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no sign") << "p" << "SELECT 1" << "SELECT 1";
    // Each occurrence is replaced, not just the first.
    QTest::newRow("schema twice") << "p" << "@metaschema@.t_table JOIN @metaschema@.t_type"
                                  << "s_content_meta.t_table JOIN s_content_meta.t_type";
    // The placeholder is matched with its case.
    QTest::newRow("capitals stay") << "p" << "@METASCHEMA@.t_table" << "@METASCHEMA@.t_table";
    QTest::newRow("package") << "demo" << "@package@/@package@" << "demo/demo";
    // An empty package is a valid value: the placeholder goes and nothing takes its place.
    QTest::newRow("empty package") << "" << "a@package@b" << "ab";
    QTest::newRow("bold") << "p" << "@bs@Склады@be@" << "<b>Склады</b>";
    // Limit is a loaded option, yet its reference stays: this step knows only its own words, and
    // options are filled in elsewhere.
    QTest::newRow("other word") << "p" << "@Limit@" << "@Limit@";
    // A value inserted by an earlier step is searched by the later steps.
    QTest::newRow("package holds bold") << "@bs@x" << "@package@" << "<b>x";
}

void OptionsTest::placeholdersOfQueryTexts()
{
    QFETCH(QString, package);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The current package is state of the shared objectHelper that init() does not set, so the old
    // one is kept and put back at the end.
    const QString before = objectHelper->getCurrentPackage();
    objectHelper->setCurrentPackage(package);
    QCOMPARE(objectHelper->setTemplatesToQuery(text), expected);
    objectHelper->setCurrentPackage(before);
}

QTEST_GUILESS_MAIN(OptionsTest)
#include "tst_options.moc"
