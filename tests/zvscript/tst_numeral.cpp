/*
 * Checks how numbers turn into text and back through the script library that the helper loads into
 * its engine. Setup builds the system facade and the helper and then calls init, which the later
 * functions rely on, since they share that one engine and its globals. The data functions list a
 * value, a format and the expected text, and the function of the same name runs once for each row.
 * The last functions check that passed text is not run as script and what an engine gives before
 * init.
 */
#include "scripthelper.h"

#include "systemutils.h"

#include <QtTest>

// Number formatting through numeral.js from the resources, with the
// platform's "ru" locale as the default and its "months" format.
class TestNumeral : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The application object owns the facade, so nothing here deletes it. It is made before
        // the helper, and init comes last.
        new SystemUtils(qApp);
        createScriptHelper();
        scriptHelper->init();
    }

    void resourceHoldsThePinnedLibraryWithAdditions()
    {
        // The first checks read the resource as plain text, the later ones ask the running
        // library, so both the file and what the engine loaded must agree.
        QFile resource(":/scripts/numeral.js");
        QVERIFY(resource.open(QIODevice::ReadOnly));
        const QByteArray text = resource.readAll();
        QVERIFY(text.contains("VERSION = '2.0.6'"));
        QVERIFY(text.contains("currentLocale: 'ru',"));
        QCOMPARE(scriptHelper->executeSimpleScript("numeral.locale()").toString(), QStringLiteral("ru"));
        // The locale survives a reset to the library's defaults.
        QCOMPARE(scriptHelper->executeSimpleScript("numeral.reset(); numeral.locale()").toString(),
                 QStringLiteral("ru"));
    }

    void format_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");

        // Left null on purpose: format() reads a null format as "call the overload without a
        // format".
        const QString byDefault;
        QTest::newRow("default format: space thousands, point decimals")
            << QVariant(1234567.891) << byDefault << "1 234 567.891";
        QTest::newRow("default format drops trailing zeros") << QVariant(1234.5) << byDefault << "1 234.5";
        QTest::newRow("default format of an integer") << QVariant(1000000) << byDefault << "1 000 000";
        QTest::newRow("negative") << QVariant(-1234.5) << "0,0.0" << "-1 234.5";
        QTest::newRow("fixed decimals") << QVariant(0.5) << "0.00" << "0.50";
        // 1500 / 1000 gives 1.5, followed by the locale's own word for a thousand.
        QTest::newRow("thousand abbreviation") << QVariant(1500) << "0.0a" << "1.5тыс.";
        QTest::newRow("million abbreviation") << QVariant(2500000) << "0.0a" << "2.5млн.";
        QTest::newRow("billion abbreviation") << QVariant(3e9) << "0a" << "3млрд.";
        QTest::newRow("ordinal") << QVariant(3) << "0o" << "3.";
        QTest::newRow("currency") << QVariant(1234.5) << "0,0.00 $" << "1 234.50 руб.";
        QTest::newRow("percentage") << QVariant(0.25) << "0%" << "25%";
        QTest::newRow("text that is a number") << QVariant("1234.5") << "0,0.00" << "1 234.50";
        // The count is in months: 14 = 1 * 12 + 2, so one year and two months.
        QTest::newRow("months: years and months") << QVariant(14) << "0 mm" << "1 год 2 месяца";
        QTest::newRow("months: whole years") << QVariant(60) << "0 mm" << "5 лет";
        QTest::newRow("months: months only") << QVariant(11) << "0 mm" << "11 месяцев";
        // 253 months are 21 years and 1 month. Twenty-one takes the same word as one.
        QTest::newRow("months: one and twenty-one") << QVariant(21 * 12 + 1) << "0 mm" << "21 год 1 месяц";
        QTest::newRow("months: two to four") << QVariant(3 * 12 + 3) << "0 mm" << "3 года 3 месяца";
        // 144 months are exactly 12 years. Twelve ends in 2 but still takes the word used for five
        // and more.
        QTest::newRow("months: eleven to nineteen years") << QVariant(12 * 12) << "0 mm" << "12 лет";
        // The space in the format decides whether number and word are set apart: 22 = 12 + 10.
        QTest::newRow("months: without spaces") << QVariant(22) << "0mm" << "1год 10месяцев";
        QTest::newRow("months: zero") << QVariant(0) << "0 mm" << "0";
        // A count below zero takes the word of its size: "-1 месяц", not "-1 месяцев".
        QTest::newRow("months: negative count declined by its size") << QVariant(-14) << "0 mm" << "-1 год -2 месяца";
        QTest::newRow("months: negative one") << QVariant(-1) << "0 mm" << "-1 месяц";
        // Numbers whose script text has an exponent (below 1e-6 in size,
        // from 1e21): written in plain notation, never "NaN".
        QTest::newRow("below 1e-6") << QVariant(1e-7) << byDefault << "0.0000001";
        QTest::newRow("below 1e-6, as the driver gives it") << QVariant("0.00000012") << byDefault << "0.00000012";
        // Two decimals leave nothing of 0.00000012; the next row asks for ten and gets its digits
        // back.
        QTest::newRow("below 1e-6, fixed decimals") << QVariant(1.2e-7) << "0.00" << "0.00";
        QTest::newRow("below 1e-6, many decimals") << QVariant(1.2e-7) << "0.0000000000" << "0.0000001200";
        // A remainder such as 0.1 + 0.2 - 0.3 leaves in binary arithmetic: the default format
        // shows it as zero, while it still shows 1e-7.
        QTest::newRow("left by a sum") << QVariant(5.55e-17) << byDefault << "0";
        // The decimals in square brackets are optional, up to eight of them, and this value needs
        // all eight.
        QTest::newRow("below 1e-6, negative") << QVariant(-2.5e-7) << "0.[00000000]" << "-0.00000025";
        QTest::newRow("from 1e21") << QVariant(1e21) << byDefault << "1 000 000 000 000 000 000 000";
        QTest::newRow("from 1e21, fixed decimals") << QVariant(-1.5e22) << "0,0.00" << "-15 000 000 000 000 000 000 000.00";
        QTest::newRow("from 1e21, as text") << QVariant("2e21") << "0,0" << "2 000 000 000 000 000 000 000";
        // A negative that the currency format rounds to zero shows as zero
        // (it read "0руб..00": the symbol placed for a minus not written).
        QTest::newRow("currency, zero") << QVariant(0) << "$0,0.00" << QString::fromUtf8("руб.0.00");
        QTest::newRow("currency, a negative rounded to zero") << QVariant(-0.001) << "$0,0.00"
                                                             << QString::fromUtf8("руб.0.00");
        QTest::newRow("currency, left by a sum") << QVariant(-5.55e-17) << "$0,0.00" << QString::fromUtf8("руб.0.00");
        QTest::newRow("currency, negative") << QVariant(-1.5) << "$0,0.00" << QString::fromUtf8("-руб.1.50");
        QTest::newRow("currency, negative in brackets") << QVariant(-1.5) << "($0,0.00)" << QString::fromUtf8("(руб.1.50)");
        // The brackets mark a negative amount, so they go along with the minus once the amount
        // rounds to zero.
        QTest::newRow("currency, in brackets rounded to zero") << QVariant(-0.001) << "($0,0.00)"
                                                              << QString::fromUtf8("руб.0.00");
    }

    void format()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, format);
        QFETCH(QString, expected);

        // An empty format that is not null would go to the second overload, so the test is isNull
        // and not isEmpty.
        const QString text = format.isNull() ? scriptHelper->numeralFormat(value)
                                             : scriptHelper->numeralFormat(value, format);
        QCOMPARE(text, expected);
    }

    void unformat_data()
    {
        // The result is compared as text, and "null" is the text for input that holds no number.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        QTest::newRow("space thousands") << "1 234.5" << "1234.5";
        QTest::newRow("negative") << "-1 000" << "-1000";
        QTest::newRow("no digits") << "abc" << "null";
        // Whatever the engine matched before must not decide how a text reads.
        QTest::newRow("plain integer after a text without digits") << "200" << "200";
        QTest::newRow("percent") << "50%" << "0.5";
        // A basis point is a ten-thousandth: 25 / 10000 = 0.0025.
        QTest::newRow("basis points") << "25BPS" << "0.0025";
        // 1 * 3600 + 2 * 60 + 3 = 3723 seconds.
        QTest::newRow("time") << "1:02:03" << "3723";
        QTest::newRow("zero") << "0" << "0";
        QTest::newRow("empty") << "" << "null";
        QTest::newRow("months: years and months") << "1 год 2 месяца" << "14";
        QTest::newRow("months: years only") << "5 лет" << "60";
        QTest::newRow("months: many months") << "11 месяцев" << "11";
        // 2 * 12 + 3 = 27 months, read without a space between number and word.
        QTest::newRow("months: without spaces") << "2года 3месяца" << "27";
    }

    void unformat()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(scriptHelper->numeralUnformat(text), expected);
    }

    // Values and formats are data: quotes and parentheses in them must not
    // end a literal and run the rest as script.
    void valuesAndFormatsAreNeverRun_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("unformat");

        // Pasted into a call as it stands, this would read numeral(0).format(); injected = true;
        // numeral(0).format(...), which is valid script.
        QTest::newRow("value closes the call") << "0).format(); injected = true; numeral(0" << "0,0" << false;
        QTest::newRow("format closes the quote") << "5" << "0'); injected = true; ('" << false;
        QTest::newRow("unformat closes the quote") << "1'); injected = true; ('" << QString() << true;
    }

    void valuesAndFormatsAreNeverRun()
    {
        QFETCH(QString, value);
        QFETCH(QString, format);
        QFETCH(bool, unformat);

        if (unformat)
            scriptHelper->numeralUnformat(value);
        else
            scriptHelper->numeralFormat(value, format);
        // typeof does not throw for a name that was never declared. An assignment that ran would
        // leave a global behind, and this row and the ones after it would see its type.
        QCOMPARE(scriptHelper->executeSimpleScript("typeof injected").toString(), QStringLiteral("undefined"));
    }

    void engineWithoutLibraryGivesTheErrorText()
    {
        // A helper of its own without init, so that the shared one keeps its loaded library.
        ScriptHelper bare;
        // The script error comes back as the returned text, and it names the missing numeral.
        const QString text = bare.numeralFormat(5);
        QVERIFY2(text.contains("numeral"), qPrintable(text));
        QVERIFY(text.contains("Error"));
        // init loads the library into the engine that is already there.
        bare.init();
        QCOMPARE(bare.numeralFormat(5), QStringLiteral("5"));
    }
};

// Creates a core application without a GUI, which the qApp in initTestCase needs.
QTEST_GUILESS_MAIN(TestNumeral)
#include "tst_numeral.moc"
