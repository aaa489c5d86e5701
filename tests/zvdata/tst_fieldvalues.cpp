/*
 * Drives the static conversions of FieldInfo with small field records and compares the resulting
 * text, type and nullness. Most checks come in pairs: a slot whose name ends in _data fills a
 * table, and QtTest runs the slot of the same name once per row. initTestCase runs before them and
 * prepares the global scriptHelper, which number conversions use unless the format selects
 * FieldInfo's own mode. Tests share that global and the process time zone, so a test that changes
 * either must confine the change to its own scope. Rows often differ in one detail only, and that
 * detail is the rule being kept.
 */
#include "fieldinfo.h"

#include "scripthelper.h"
#include "systemutils.h"
#include "zoneswap.h"

#include <QtTest>

#include <ctime>

// Conversions of a field's value between its literal, bind, display and
// database forms, and the reading of dates, times, numbers and booleans.
class TestFieldValues : public QObject
{
    Q_OBJECT

private:
    // Builds the smallest record a conversion needs: the name "f", an edit type, and two optional
    // properties. "ve" carries the settings (JSON for dates, items for lists) and "vf" the number
    // format.
    static FieldInfo field(const QString &editType, const QString &ve = QString(), const QString &vf = QString())
    {
        FieldInfo result(QStringLiteral("f"));
        result.fieldType = FieldType(editType);
        // An empty argument leaves the property out altogether, so a table row with "" tests a
        // field that has no such setting, not one whose setting is an empty text.
        if (!ve.isEmpty())
            result.properties.insert(QStringLiteral("ve"), ve);
        if (!vf.isEmpty())
            result.properties.insert(QStringLiteral("vf"), vf);
        return result;
    }

    // Whether a text is exactly one single-quoted literal: a value can end
    // its literal only by leaving a quote that is not doubled.
    static bool isOneLiteral(const QString &text)
    {
        // The size test comes first because a single quote alone both starts and ends with a quote
        // and would otherwise pass as a literal.
        if (text.size() < 2 || !text.startsWith(QLatin1Char('\'')) || !text.endsWith(QLatin1Char('\'')))
            return false;
        // With the outer quotes off and each doubled quote removed, a quote that remains stands
        // alone. For 'O''Brien' the inner text becomes OBrien and passes; for 'a'b' the inner a'b
        // keeps its quote and fails.
        QString inner = text.mid(1, text.size() - 2);
        inner.remove(QLatin1String("''"));
        return !inner.contains(QLatin1Char('\''));
    }

    // The two formats differ only in their delimiter, so a result shows which one was used:
    // 31/12/2020 comes from "dbformat" and 31-12-2020 from "format".
    static const QString dateSettings()
    {
        return QStringLiteral("{\"dbformat\": \"dd/MM/yyyy\", \"format\": \"dd-MM-yyyy\"}");
    }

    // Day 31 cannot be taken for a month, so a conversion that swaps day and month cannot give a
    // valid date by chance.
    const QDate lastDay{2020, 12, 31};
    const QTime quarterPast{10, 15};
    // Built without a time specification, this is local time: its offset from UTC depends on the
    // machine, and expected texts must get that offset from offsetOf().
    const QDateTime lastEvening{QDate(2020, 12, 31), QTime(10, 15)};
    // The offset of a local time as Qt writes it ("+03:00"; "Z" for none).
    static QString offsetOf(const QDateTime &local)
    {
        // Qt writes no offset for a plain local time in ISO form, so the value is first turned
        // into one with a fixed offset. The text then ends in the offset, or in Z when it is zero.
        const QString iso = local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
        // The last six characters are the sign, hours and minutes, as in "+03:00". Z is spelt out
        // because the literal form writes "+00:00" for UTC.
        return iso.endsWith(QLatin1Char('Z')) ? QStringLiteral("+00:00") : iso.right(6);
    }
    // The same wall clock at a fixed offset, so the expected text does not depend on the machine's
    // zone. The offset is in seconds: 3 * 3600 gives +03:00 and -(3 * 3600 + 1800), which is
    // -12600, gives -03:30.
    static QDateTime eveningAt(int offsetSeconds)
    {
        return QDateTime(QDate(2020, 12, 31), QTime(10, 15), Qt::OffsetFromUTC, offsetSeconds);
    }

private slots:
    // QtTest calls this slot once, before the first test. The global scriptHelper is dereferenced
    // by init(), so createScriptHelper() has to come before it.
    void initTestCase()
    {
        new SystemUtils(this);
        createScriptHelper();
        scriptHelper->init();
    }

    // A script helper whose start-up has not loaded the numeral library
    // yet (made bare): a number is still written as a number, never as the
    // script's error text.
    void numberWithABareScriptHelper()
    {
        ScriptHelper *kept = scriptHelper;
        // Only constructed, with no call of init(), which is the state under test. It lives on the
        // stack, so the global may point to it only within this function.
        ScriptHelper bare;
        scriptHelper = &bare;
        const QString text = FieldInfo::getFloatText(QVariant(1234.5), QString());
        const QVariant back = FieldInfo::getFloatFromText(text, QString());
        // The global goes back before the first check: a failing QVERIFY2 or QCOMPARE returns from
        // the function at once, and the global would then point to the destroyed local helper for
        // the tests that follow.
        scriptHelper = kept;
        QVERIFY2(!text.contains(QLatin1String("numeral")) && !text.contains(QLatin1String("Error")), qPrintable(text));
        // The expected text comes from the initialised helper, with up to eight optional decimals.
        // An empty number format must therefore give the same text as this explicit one.
        QCOMPARE(text, kept->numeralFormat(1234.5, QStringLiteral("0,0.[00000000]")));
        QCOMPARE(back.toString(), QStringLiteral("1234.5"));
    }

    void literalForm_data()
    {
        // A string literal in a row is stored by QtTest as a QString, which suits these columns.
        // In a QVariant column the value must be wrapped in QVariant explicitly, because the
        // stored type has to match the column's type.
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("quoted");
        QTest::addColumn<QString>("expected");

        // A null gives the neutral value of its type, so the place in the statement is never
        // blank: 0 for numbers and files, false for a boolean, {} for JSON. Asking for quotes
        // wraps that same value.
        QTest::newRow("integer null") << "integer" << "" << QVariant() << false << "0";
        QTest::newRow("integer null quoted") << "integer" << "" << QVariant() << true << "'0'";
        QTest::newRow("integer") << "integer" << "" << QVariant(42) << false << "42";
        // A text that already reads as a number is passed on as written; -1.5e3 is not rewritten
        // as -1500.
        QTest::newRow("float text") << "float" << "" << QVariant("-1.5e3") << false << "-1.5e3";
        QTest::newRow("rub null") << "rub" << "" << QVariant() << false << "0";
        QTest::newRow("link") << "link" << "" << QVariant::fromValue<quint64>(15) << false << "15";
        QTest::newRow("file null") << "file" << "" << QVariant() << false << "0";
        QTest::newRow("bool null") << "bool" << "" << QVariant() << false << "false";
        QTest::newRow("bool true") << "bool" << "" << QVariant(true) << false << "true";
        QTest::newRow("json null") << "json" << "" << QVariant() << false << "{}";
        QTest::newRow("json empty quoted") << "json" << "" << QVariant("") << true << "'{}'";
        // JSON is quoted like any text: the single quote inside the value is doubled, and JSON's
        // own double quotes stay as they are.
        QTest::newRow("json with quote") << "json" << "" << QVariant("{\"a\":\"b'c\"}") << true
                                         << "'{\"a\":\"b''c\"}'";
        QTest::newRow("string quoted") << "string" << "" << QVariant("O'Brien") << true << "'O''Brien'";
        // Doubling belongs to the quoted form alone. Unquoted, the text comes out unchanged, so it
        // is not a literal that can be placed in a statement as it stands.
        QTest::newRow("string unquoted") << "string" << "" << QVariant("O'Brien") << false << "O'Brien";
        QTest::newRow("string null quoted") << "string" << "" << QVariant() << true << "''";
        QTest::newRow("html") << "html" << "" << QVariant("<b>x</b>") << false << "<b>x</b>";
        QTest::newRow("query") << "query" << "" << QVariant("ВЫБРАТЬ 1") << false << "ВЫБРАТЬ 1";
        QTest::newRow("password") << "password" << "" << QVariant("p'w") << true << "'p''w'";
        QTest::newRow("name outside the rules is text") << "someNewType" << "" << QVariant(7) << false << "7";
        // Compare the first row: "integer" turns a null into 0, while "Integer" is handled as text
        // and gives an empty result.
        QTest::newRow("edit type compared exactly") << "Integer" << "" << QVariant() << false << "";
        // The word now is kept for the server to evaluate; it is not parsed as a date-time and so
        // not treated as a wrong one.
        QTest::newRow("timestamp now") << "timestamp" << "" << QVariant("now") << false << "now";
        QTest::newRow("timestamp now quoted") << "timestamp" << "" << QVariant("now") << true << "'now'";
        QTest::newRow("date") << "date" << "" << QVariant(lastDay) << false << "2020.12.31";
        QTest::newRow("date db format") << "date" << dateSettings() << QVariant(lastDay) << false << "31/12/2020";
        // A text that cannot be read as a date is handed on unchanged in this form. The bind form
        // of the same value is NULL.
        QTest::newRow("date not a date") << "date" << "" << QVariant("abc") << false << "abc";
        QTest::newRow("time") << "time" << "" << QVariant(quarterPast) << true << "'10:15:00'";
        // A date-time carries its offset from UTC: the server reads a
        // zone-less text in its session's zone, whatever the writer's.
        QTest::newRow("timestamp") << "timestamp" << "" << QVariant(eveningAt(3 * 3600)) << false
                                   << "2020.12.31 10:15:00+03:00";
        QTest::newRow("timestamp west, half an hour") << "timestamp" << "" << QVariant(eveningAt(-(3 * 3600 + 1800)))
                                                      << false << "2020.12.31 10:15:00-03:30";
        QTest::newRow("timestamp in UTC") << "timestamp" << "" << QVariant(QDateTime(QDate(2020, 12, 31), QTime(10, 15), Qt::UTC))
                                          << true << "'2020.12.31 10:15:00+00:00'";
        QTest::newRow("timestamp in the local zone")
            << "timestamp" << "" << QVariant(lastEvening) << false
            << QStringLiteral("2020.12.31 10:15:00") + offsetOf(lastEvening);
        // A "dbformat" is followed to the letter: the value's own clock is written, 10:15, with no
        // conversion to another zone and no offset appended.
        QTest::newRow("timestamp db format keeps its text")
            << "timestamp" << "{\"dbformat\": \"dd/MM/yyyy hh:mm\"}" << QVariant(eveningAt(3 * 3600)) << false
            << "31/12/2020 10:15";
        // The type of the value counts as well as that of the field: a QDate has no time, so
        // neither a time nor an offset is added.
        QTest::newRow("timestamp field, date value") << "timestamp" << "" << QVariant(lastDay) << false
                                                     << "2020.12.31";
        // The "type" setting overrides the edit type, so the date becomes a date-time at local
        // midnight. The expected offset is taken at that midnight, not from lastEvening, since a
        // zone's offset belongs to a moment.
        QTest::newRow("settings type wins")
            << "date" << "{\"type\": \"QDateTime\"}" << QVariant(lastDay) << false
            << QStringLiteral("2020.12.31 00:00:00") + offsetOf(QDateTime(lastDay, QTime(0, 0)));
        QTest::newRow("settings type pass-through") << "date" << "{\"type\": \"QString\"}" << QVariant("x y")
                                                    << false << "x y";
        // Settings that do not parse as JSON are ignored and the default format applies; dd/MM is
        // not taken as a format by itself.
        QTest::newRow("settings not JSON") << "date" << "dd/MM" << QVariant(lastDay) << false << "2020.12.31";
        // A string field writes a date with hyphens here, while the bind form of the same date and
        // field has points, 2020.12.31. The two forms are separate rules, and each has its row.
        QTest::newRow("date value in a string field") << "string" << "" << QVariant(lastDay) << false
                                                      << "2020-12-31";
        // Data that is no number never stands bare where a number would.
        QTest::newRow("integer text") << "integer" << "" << QVariant("0 OR 1=1") << false << "'0 OR 1=1'";
        QTest::newRow("float nan") << "float" << "" << QVariant("nan") << false << "'nan'";
        QTest::newRow("link text") << "link" << "" << QVariant("1; DROP TABLE t") << false << "'1; DROP TABLE t'";
        // A link is an unsigned number, so -1 is not one, although it would pass as an integer.
        QTest::newRow("link negative") << "link" << "" << QVariant("-1") << false << "'-1'";
        // The quotes asked for and the quotes forced on a text that is no number must not add up.
        // The value 1' becomes 1'' inside one pair of quotes, which gives '1'''.
        QTest::newRow("rub text quoted once") << "rub" << "" << QVariant("1'") << true << "'1'''";
        QTest::newRow("bool text") << "bool" << "" << QVariant("true) OR (1=1") << false << "'true) OR (1=1'";
    }

    // Each row goes through the overload taking a whole record. Rows without settings also go
    // through the one taking only a type and a name, which has nowhere to pass settings.
    void literalForm()
    {
        QFETCH(QString, editType);
        QFETCH(QString, settings);
        QFETCH(QVariant, value);
        QFETCH(bool, quoted);
        QFETCH(QString, expected);
        QCOMPARE(FieldInfo::convertFieldValueForDb(value, field(editType, settings), quoted), expected);
        // The overload that takes a type gives the same text (without settings).
        if (settings.isEmpty())
            QCOMPARE(FieldInfo::convertFieldValueForDb(value, FieldType(editType), QStringLiteral("f"), quoted),
                     expected);
    }

    // The edit types whose values are text, in every direction, with a
    // value, an empty text and no value ("editablelist" binds a null as
    // null, see the bind table).
    void textEditTypes_data()
    {
        // Only the display form differs from type to type, so it is the one expected value in the
        // table. The other directions are checked by fixed values in the test itself.
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QString>("shown");
        // The value carries markup and the view is a different letter, so the shown text tells the
        // cases apart: the value as it is, its plain text "v", or the view "w".
        const QString value = QStringLiteral("<i>v</i>");
        const QString view = QStringLiteral("w");
        // Within this group "string" shows the view and "password" a fixed row of six asterisks,
        // which gives away neither the value nor its length. The others show the value with its
        // markup.
        for (const char *type : {"string", "stringwithnull", "text", "bigtext", "url", "complex", "option",
                                 "query", "querycondition", "filterQuery", "password", "pathedit", "list", "json"})
            QTest::newRow(type) << type
                                << (QLatin1String(type) == QLatin1String("string")     ? view
                                    : QLatin1String(type) == QLatin1String("password") ? QStringLiteral("******")
                                                                                       : value);
        // These types reduce the value to its plain text, so <i>v</i> is shown as v.
        for (const char *type : {"html", "formatted_text", "scripteditor", "bightml"})
            QTest::newRow(type) << type << "v";
        for (const char *type : {"label", "bannedforeditcelllabel"})
            QTest::newRow(type) << type << view;
        // Image fields show a fixed word, whatever the value or the view holds.
        for (const char *type : {"image", "imageplus"})
            QTest::newRow(type) << type << "Картинка";
    }

    void textEditTypes()
    {
        QFETCH(QString, editType);
        QFETCH(QString, shown);
        const FieldInfo record = field(editType);
        // JSON is the one type here whose empty form is not an empty text: a null, and an empty
        // text in the literal form, become {}, so that the result is still a valid document.
        const bool isJson = editType == QLatin1String("json");
        const QString value = QStringLiteral("<i>v</i>");

        bool quoted = true;
        QCOMPARE(FieldInfo::convertFieldValueForDb("a'b", record, quoted), QStringLiteral("'a''b'"));
        QCOMPARE(FieldInfo::convertFieldValueForDb(QVariant(), record, quoted),
                 isJson ? QStringLiteral("'{}'") : QStringLiteral("''"));
        quoted = false;
        QCOMPARE(FieldInfo::convertFieldValueForDb("a'b", record, quoted), QStringLiteral("a'b"));
        QCOMPARE(FieldInfo::convertFieldValueForDb("", record, quoted), isJson ? QStringLiteral("{}") : QString());

        // A bound value is not part of the statement's text, so its quote must stay single;
        // doubling it here would store the second quote as data.
        QCOMPARE(FieldInfo::convertFieldValueForBind("a'b", record), QVariant("a'b"));
        const QVariant boundNull = FieldInfo::convertFieldValueForBind(QVariant(), record);
        // Nullness is checked by itself because a null QString and an empty one compare equal. The
        // comparison below would not notice a null text in place of the empty one.
        QVERIFY(!boundNull.isNull());
        QCOMPARE(boundNull, isJson ? QVariant("{}") : QVariant(""));

        QCOMPARE(FieldInfo::convertFieldValueForShow(value, QVariant("w"), QVariant(), record), shown);

        // Only the blanks at the ends are dropped; the one between the letters belongs to the
        // value.
        QCOMPARE(FieldInfo::convertFieldValueFromShow("  a b  ", record.fieldType, QString()), QVariant("a b"));
        QCOMPARE(FieldInfo::convertFieldValueFromShow("", record.fieldType, QString()), QVariant(""));
        QString cast;
        // The outer blanks go first, then the enclosing quotes, and the doubled quote becomes
        // single again. The last argument would receive a type written after "::".
        QCOMPARE(FieldInfo::convertFieldValueFromDb(" 'a''b' ", record, cast), QVariant("a'b"));
        QCOMPARE(FieldInfo::convertFieldValueFromDb("", record, cast), QVariant(""));
    }

    // An optional text field unique in its table ("uf") is bound NULL when
    // empty (null or ""), so any number of records may leave it empty; a
    // required one, one not unique, and a typed text keep the text.
    void emptyUniqueOptionalTextBoundAsNull_data()
    {
        QTest::addColumn<bool>("unique");
        QTest::addColumn<bool>("required");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("bound");
        // A null that still has the string type. The rows expecting it differ from those expecting
        // "" in nullness only, since both give an empty text.
        const QVariant null(QVariant::String);
        QTest::newRow("unique optional empty") << true << false << QVariant(QStringLiteral("")) << null;
        QTest::newRow("unique optional null") << true << false << QVariant() << null;
        QTest::newRow("unique optional typed") << true << false << QVariant(QStringLiteral("7701")) << QVariant("7701");
        // A required field keeps its empty text even when unique, so two records with it empty
        // would collide; only an optional field gets NULL.
        QTest::newRow("unique required empty") << true << true << QVariant(QStringLiteral("")) << QVariant("");
        QTest::newRow("not unique empty") << false << false << QVariant(QStringLiteral("")) << QVariant("");
        QTest::newRow("not unique null") << false << false << QVariant() << QVariant("");
    }
    void emptyUniqueOptionalTextBoundAsNull()
    {
        QFETCH(bool, unique);
        QFETCH(bool, required);
        QFETCH(QVariant, value);
        QFETCH(QVariant, bound);
        FieldInfo record = field(QStringLiteral("string"));
        record.necessaryField = required;
        // The property is inserted for unique fields alone, so the other rows test a record
        // without "uf" rather than one where it is false.
        if (unique)
            record.properties.insert(QStringLiteral("uf"), true);
        const QVariant got = FieldInfo::convertFieldValueForBind(value, record);
        // Nullness and text are compared one by one: toString() gives "" for both a null and an
        // empty text, so the second check alone could not tell the two outcomes apart.
        QCOMPARE(got.isNull(), bound.isNull());
        QCOMPARE(got.toString(), bound.toString());
    }

    // Crosses nine values with sixteen edit types, 144 quoted literals in all, and checks their
    // shape rather than exact texts. A new edit type that writes literals belongs in the list
    // below.
    void noValueEndsALiteral()
    {
        // The values hold lone quotes, quotes already doubled, backslashes, brackets and dollar
        // quotes. None of them reads as a number or a boolean, which the second check in the loop
        // relies on.
        const QStringList values = {
            QStringLiteral("O'Brien"), QStringLiteral("'"), QStringLiteral("''"), QStringLiteral("a\\'; DROP TABLE t; --"),
            QStringLiteral("x' OR '1'='1"), QStringLiteral("1) OR (1=1"), QStringLiteral("\\"),
            QStringLiteral("';'"), QStringLiteral("$$; SELECT 1; $$")};
        const QStringList editTypes = {
            QStringLiteral("string"), QStringLiteral("integer"), QStringLiteral("float"), QStringLiteral("rub"),
            QStringLiteral("link"), QStringLiteral("file"), QStringLiteral("bool"), QStringLiteral("json"),
            QStringLiteral("date"), QStringLiteral("time"), QStringLiteral("timestamp"), QStringLiteral("html"),
            QStringLiteral("list"), QStringLiteral("query"), QStringLiteral("option"), QStringLiteral("unknown")};
        // For these types the unquoted form is meant to stand bare as a number or a boolean, so a
        // text that is neither has to come out quoted even when no quotes are asked for. Other
        // types return their text unchanged in that case, so the check does not apply to them.
        const QStringList bareOnly = {QStringLiteral("integer"), QStringLiteral("float"), QStringLiteral("rub"),
                                      QStringLiteral("link"), QStringLiteral("file"), QStringLiteral("bool")};
        for (const QString &editType : editTypes) {
            for (const QString &value : values) {
                bool quoted = true;
                const QString literal = FieldInfo::convertFieldValueForDb(value, field(editType), quoted);
                // All combinations run in one test without row names, so the message has to name
                // the edit type and the literal that failed.
                QVERIFY2(isOneLiteral(literal), qPrintable(editType + QLatin1String(": ") + literal));
                if (bareOnly.contains(editType)) {
                    quoted = false;
                    const QString bare = FieldInfo::convertFieldValueForDb(value, field(editType), quoted);
                    QVERIFY2(isOneLiteral(bare), qPrintable(editType + QLatin1String(": ") + bare));
                }
            }
        }
    }

    void bindForm_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("override");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<bool>("isNull");

        // A null number is bound as NULL, although its literal form is 0. Merging the two paths
        // would change what is stored for an empty number.
        QTest::newRow("integer null") << "integer" << "" << QVariant() << "" << QVariant() << true;
        QTest::newRow("integer") << "integer" << "" << QVariant(5) << "" << QVariant(5) << false;
        QTest::newRow("editablelist null") << "editablelist" << "" << QVariant() << "" << QVariant() << true;
        // Text fields differ from numbers here: a null becomes an empty text, not NULL.
        QTest::newRow("string null is empty text") << "string" << "" << QVariant() << "" << QVariant("") << false;
        QTest::newRow("string keeps quotes") << "string" << "" << QVariant("a'b") << "" << QVariant("a'b") << false;
        QTest::newRow("date value in a string field") << "string" << "" << QVariant(lastDay) << ""
                                                      << QVariant("2020.12.31") << false;
        QTest::newRow("timestamp now") << "timestamp" << "" << QVariant("now") << "" << QVariant("now") << false;
        // The literal form hands on such a text unchanged, but here it becomes NULL, since no date
        // could be made of it.
        QTest::newRow("date not a date") << "date" << "" << QVariant("abc") << "" << QVariant() << true;
        QTest::newRow("date") << "date" << "" << QVariant(lastDay) << "" << QVariant("2020.12.31") << false;
        QTest::newRow("date db format") << "date" << dateSettings() << QVariant(lastDay) << ""
                                        << QVariant("31/12/2020") << false;
        QTest::newRow("time null") << "time" << "" << QVariant(QTime()) << "" << QVariant() << true;
        QTest::newRow("timestamp") << "timestamp" << "" << QVariant(eveningAt(3 * 3600)) << ""
                                   << QVariant("2020.12.31 10:15:00+03:00") << false;
        // Only a date-time field adds the offset. In a string field the same value is plain text,
        // without +03:00.
        QTest::newRow("date-time value in a string field")
            << "string" << "" << QVariant(eveningAt(3 * 3600)) << "" << QVariant("2020.12.31 10:15:00") << false;
        QTest::newRow("pass-through kind") << "date" << "{\"type\": \"QString\"}" << QVariant("x") << ""
                                           << QVariant("x") << false;
        // The text is converted to an unsigned 64-bit number; the type is compared as well, so a
        // bound text "15" would fail.
        QTest::newRow("link") << "link" << "" << QVariant("15") << "" << QVariant::fromValue<quint64>(15) << false;
        // Zero means no link, and so it is bound as NULL; a file value that is no number ends the
        // same way.
        QTest::newRow("link 0") << "link" << "" << QVariant(0) << "" << QVariant() << true;
        QTest::newRow("file text") << "file" << "" << QVariant("abc") << "" << QVariant() << true;
        QTest::newRow("bool") << "bool" << "" << QVariant("true") << "" << QVariant(true) << false;
        // A boolean has no third state in this form: a null is bound as false, not as NULL.
        QTest::newRow("bool null") << "bool" << "" << QVariant() << "" << QVariant(false) << false;
        QTest::newRow("json null") << "json" << "" << QVariant() << "" << QVariant("{}") << false;
        QTest::newRow("json") << "json" << "" << QVariant("{\"a\":1}") << "" << QVariant("{\"a\":1}") << false;
        // The override replaces the edit type for binding. As "integer" the null stays NULL;
        // without the override, in the next row, "complex" is a text type and the null becomes "".
        QTest::newRow("complex with override") << "complex" << "" << QVariant() << "integer" << QVariant() << true;
        QTest::newRow("complex without override") << "complex" << "" << QVariant() << "" << QVariant("") << false;
    }

    void bindForm()
    {
        QFETCH(QString, editType);
        QFETCH(QString, settings);
        QFETCH(QVariant, value);
        QFETCH(QString, override);
        QFETCH(QVariant, expected);
        QFETCH(bool, isNull);
        const QVariant bound = FieldInfo::convertFieldValueForBind(value, field(editType, settings), override);
        QCOMPARE(bound.isNull(), isNull);
        // For a null only the nullness counts, because its type is not part of the rule, so the
        // expected value of such rows is not looked at.
        if (!isNull) {
            QCOMPARE(bound, expected);
            // Comparing two QVariants may convert one to the type of the other, so a number and
            // its text can pass as equal. The type is therefore checked separately.
            QCOMPARE(bound.userType(), expected.userType());
        }
    }

    void displayForm_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("numberFormat");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("view");
        QTest::addColumn<QString>("expected");

        // A null text means that no view was given, which is not the same as an empty view. The
        // link rows depend on this: with no view 15 shows NoRightsFieldView, with an empty one it
        // shows nothing.
        const QVariant noView = QVariant(QString());
        QTest::newRow("date") << "date" << "" << "" << QVariant(lastDay) << noView << "31.12.2020";
        QTest::newRow("date format") << "date" << dateSettings() << "" << QVariant(lastDay) << noView << "31-12-2020";
        QTest::newRow("date text") << "date" << "" << "" << QVariant("abc") << noView << "abc";
        QTest::newRow("time") << "time" << "" << "" << QVariant(quarterPast) << noView << "10:15:00";
        QTest::newRow("timestamp") << "timestamp" << "" << "" << QVariant(lastEvening) << noView
                                   << "31.12.2020 10:15:00";
        // The prefix before # selects the own mode, which works without the script; the part after
        // # is the pattern, here without decimals.
        QTest::newRow("integer own format") << "integer" << "" << "Без Numeral.js#0" << QVariant(1234567) << noView
                                            << "1 234 567";
        QTest::newRow("float script format") << "float" << "" << "" << QVariant(1234.5) << noView << "1 234.5";
        QTest::newRow("rub script format") << "rub" << "" << "0,0.00" << QVariant(2.5) << noView << "2.50";
        // An empty number shows nothing, in any format (formatted it read 0).
        QTest::newRow("empty float") << "float" << "" << "" << QVariant(QVariant::Double) << noView << "";
        QTest::newRow("empty rub own format") << "rub" << "" << "Без Numeral.js#0.00" << QVariant() << noView << "";
        QTest::newRow("empty integer text") << "integer" << "" << "" << QVariant(QString()) << noView << "";
        QTest::newRow("link without rights") << "link" << "" << "" << QVariant(15) << noView << "NoRightsFieldView";
        QTest::newRow("link empty view") << "link" << "" << "" << QVariant(15) << QVariant("") << "";
        // Zero is no link at all, so the mark for missing rights must not appear although no view
        // is given.
        QTest::newRow("link 0") << "link" << "" << "" << QVariant(0) << noView << "";
        QTest::newRow("file with view") << "file" << "" << "" << QVariant(3) << QVariant("a.txt") << "a.txt";
        // The settings hold items parted by ";", each a stored value and its label parted by "#".
        // The value 2 finds the second item and shows its label.
        QTest::newRow("list") << "list" << "1#Один;2#Два" << "" << QVariant(2) << noView << "Два";
        // A value without an item is shown as it is, so a stored value whose item has gone from
        // the settings stays visible.
        QTest::newRow("list no item") << "list" << "1#Один;2#Два" << "" << QVariant(3) << noView << "3";
        // An item without "#" has no separate label, and the value serves as its own.
        QTest::newRow("list item without #") << "list" << "2;3#Три" << "" << QVariant(2) << noView << "2";
        QTest::newRow("editablelist") << "editablelist" << "1#Один|2#Два" << "" << QVariant(2) << noView << "2";
        QTest::newRow("editablelist item") << "editablelist" << "1#Один|2#Два" << "" << QVariant(1) << noView
                                           << "Один";
        QTest::newRow("string shows view") << "string" << "" << "" << QVariant("v") << QVariant("shown") << "shown";
        QTest::newRow("html") << "html" << "" << "" << QVariant("<p>a<b>b</b></p>") << noView << "ab";
        QTest::newRow("json") << "json" << "" << "" << QVariant("{}") << noView << "{}";
        QTest::newRow("bool yes") << "bool" << "" << "" << QVariant(true) << noView << "Да";
        // A null is shown like false, in line with the literal and bind forms.
        QTest::newRow("bool no") << "bool" << "" << "" << QVariant() << noView << "Нет";
        QTest::newRow("image") << "imageplus" << "" << "" << QVariant("x") << noView << "Картинка";
        // The value and the view differ in these last rows, so the text tells which one the type
        // shows: "complex" and "url" the value, "label" the view.
        QTest::newRow("complex") << "complex" << "" << "" << QVariant("c") << QVariant("v") << "c";
        QTest::newRow("label") << "label" << "" << "" << QVariant("c") << QVariant("v") << "v";
        QTest::newRow("other") << "url" << "" << "" << QVariant("c") << QVariant("v") << "c";
    }

    void displayForm()
    {
        QFETCH(QString, editType);
        QFETCH(QString, settings);
        QFETCH(QString, numberFormat);
        QFETCH(QVariant, value);
        QFETCH(QVariant, view);
        QFETCH(QString, expected);
        FieldInfo record = field(editType, settings, numberFormat);
        QCOMPARE(FieldInfo::convertFieldValueForShow(value, view, QVariant(), record), expected);
        // The other overload takes the value and the view from the record itself, so both are
        // stored before the call. A null text stays null in currentView, which keeps an absent
        // view apart from an empty one.
        record.currentValue = value;
        record.currentView = view.toString();
        QCOMPARE(FieldInfo::convertFieldValueForShow(record), expected);
    }

    void fromDisplayText_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");

        // Blanks are removed and the comma becomes a point. The result is a text, not a double, so
        // no digits are lost on the way to the database.
        QTest::newRow("integer through the script") << "integer" << " 1 234,5 " << QVariant("1234.5");
        QTest::newRow("float no number") << "float" << "abc" << QVariant("0");
        QTest::newRow("link") << "link" << "15" << QVariant::fromValue<quint64>(15);
        // Reading a 0 gives a null, the counterpart of the rule that binds a zero link as NULL.
        QTest::newRow("link 0") << "link" << "0" << QVariant();
        // A date field yields a date-time at midnight, not a QDate, because getDateFromString
        // returns that type.
        QTest::newRow("date") << "date" << "31.12.2020" << QVariant(QDateTime(lastDay, QTime(0, 0)));
        QTest::newRow("timestamp") << "timestamp" << "31.12.2020 10:15" << QVariant(lastEvening);
        QTest::newRow("time") << "time" << " 10:15 " << QVariant(quarterPast);
        // getBoolFromText matches whole words and takes "да " with a blank for false, so the
        // conversion has to trim the text before asking it.
        QTest::newRow("bool") << "bool" << " да " << QVariant(true);
        QTest::newRow("text trimmed") << "string" << "  x y  " << QVariant("x y");
    }

    void fromDisplayText()
    {
        QFETCH(QString, editType);
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        const QVariant value = FieldInfo::convertFieldValueFromShow(text, FieldType(editType), QStringLiteral("f"));
        QCOMPARE(value, expected);
        // Checked in addition to the value, because a null and an empty or zero value can compare
        // equal.
        QCOMPARE(value.isNull(), expected.isNull());
    }

    void fromDatabaseText_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<QString>("castType");

        // The quotes and the cast are taken off before the date is read, and the name after "::"
        // is returned in the last column.
        QTest::newRow("timestamp with cast") << "timestamp" << "'2020.01.31 10:00:00'::timestamp"
                                             << QVariant(QDateTime(QDate(2020, 1, 31), QTime(10, 0))) << "timestamp";
        // A single letter d in a date field is kept as text rather than refused as a wrong date.
        QTest::newRow("date D") << "date" << "d" << QVariant("d") << "keep";
        QTest::newRow("date wrong") << "date" << "2020.13.01" << QVariant(QDate()) << "keep";
        // The database form expects the year first. The same text is a valid date in
        // fromDisplayText, so the two readers must not be exchanged.
        QTest::newRow("date display shape refused") << "date" << "31.12.2020" << QVariant(QDate()) << "keep";
        QTest::newRow("time") << "time" << "10:15:00" << QVariant(quarterPast) << "keep";
        QTest::newRow("bool quoted with blanks") << "bool" << "  'true'  " << QVariant(true) << "keep";
        QTest::newRow("rub") << "rub" << "12.5" << QVariant(12.5) << "keep";
        QTest::newRow("float no number") << "float" << "abc" << QVariant(0.0) << "keep";
        QTest::newRow("integer") << "integer" << "42" << QVariant(42) << "keep";
        // The value is above 2147483647, the largest 32-bit integer, so the result has to be a
        // 64-bit one; the row before expects a plain int.
        QTest::newRow("integer beyond 32 bits") << "integer" << "5000000000" << QVariant(qlonglong(5000000000))
                                                << "keep";
        QTest::newRow("file 0") << "file" << "0" << QVariant() << "keep";
        QTest::newRow("file") << "file" << "7" << QVariant::fromValue<quint64>(7) << "keep";
        // A text of several numbers parted by ";" is not a single link and stays a text, instead
        // of becoming null as a failed number would.
        QTest::newRow("link list") << "link" << ";1;2" << QVariant(";1;2") << "keep";
        QTest::newRow("literal with doubled quote") << "string" << "'O''Brien'::text" << QVariant("O'Brien")
                                                    << "text";
        QTest::newRow("literal holding a cast sign") << "string" << "'fe80::1'" << QVariant("fe80::1") << "keep";
        // The cast is looked for after the closing quote, so the first "::" belongs to the address
        // and only the second one starts the cast.
        QTest::newRow("literal holding a cast sign, cast") << "string" << "'fe80::1'::inet" << QVariant("fe80::1")
                                                          << "inet";
        // The two quotes before "::" are one doubled quote, not the end of the literal. A search
        // for a quote followed by "::" would cut the value at a and report b as its cast.
        QTest::newRow("literal with doubled quote before a cast sign") << "string" << "'a''::b'" << QVariant("a'::b")
                                                                       << "keep";
        QTest::newRow("one quote only") << "string" << "'abc" << QVariant("abc") << "keep";
        // Quotes are undoubled only inside a quoted literal; in a bare text both are data.
        QTest::newRow("unquoted keeps quotes") << "string" << "O''Brien" << QVariant("O''Brien") << "keep";
        // A bare text ends at the first "::": the value is a, the cast is b, and the rest is
        // dropped.
        QTest::newRow("second cast ignored") << "string" << "a::b::c" << QVariant("a") << "b";
        QTest::newRow("unknown edit type") << "whatever" << " x " << QVariant("x") << "keep";
    }

    void fromDatabaseText()
    {
        QFETCH(QString, editType);
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        QFETCH(QString, castType);
        // Preset to a word that is no type, so a row expecting "keep" proves that the conversion
        // leaves the argument untouched when the text has no cast.
        QString cast = QStringLiteral("keep");
        const QVariant value = FieldInfo::convertFieldValueFromDb(text, FieldType(editType), QStringLiteral("f"), cast);
        QCOMPARE(value, expected);
        QCOMPARE(value.userType(), expected.userType());
        QCOMPARE(cast, castType);
    }

    // What the literal form writes, the database form reads back.
    void literalReadsBackUnchanged()
    {
        // A "::" inside the text is part of the value (an IPv6 address, a
        // qualified name), not a cast after the literal.
        const QStringList values = {QStringLiteral("O'Brien"), QStringLiteral("a\\'b; c"), QStringLiteral("''"),
                                    QStringLiteral("fe80::1"), QStringLiteral("Ns::Name'::x"),
                                    QStringLiteral("::"), QStringLiteral("a'::'b")};
        // Each value is quoted and then read back. For example, the two quotes in '' become four
        // inside an outer pair, and reading has to give exactly two again.
        for (const QString &value : values) {
            bool quoted = true;
            const QString literal = FieldInfo::convertFieldValueForDb(value, field(QStringLiteral("string")), quoted);
            QString cast;
            QCOMPARE(FieldInfo::convertFieldValueFromDb(literal, field(QStringLiteral("string")), cast).toString(),
                     value);
        }
    }

    // A date-time written in the database form (with its offset from UTC)
    // reads back as the same instant: stored option values, filter texts
    // and CSV cells go through both forms.
    void dateTimeLiteralReadsBackAsTheSameInstant_data()
    {
        QTest::addColumn<QDateTime>("value");
        QTest::newRow("local") << lastEvening;
        QTest::newRow("east") << eveningAt(3 * 3600);
        QTest::newRow("west, half an hour") << eveningAt(-(3 * 3600 + 1800));
        // Late on the last day of the year, so in any zone east of UTC the local reading falls on
        // 1 January 2021. The instant stays the same although the date differs.
        QTest::newRow("UTC") << QDateTime(QDate(2020, 12, 31), QTime(23, 59, 59), Qt::UTC);
    }

    void dateTimeLiteralReadsBackAsTheSameInstant()
    {
        QFETCH(QDateTime, value);
        // Both forms are tried, since the offset after the time has to be read with quotes around
        // the text and without them.
        for (const bool quote : {true, false}) {
            bool quoted = quote;
            const QString literal =
                FieldInfo::convertFieldValueForDb(value, field(QStringLiteral("timestamp")), quoted);
            QString cast;
            const QVariant read = FieldInfo::convertFieldValueFromDb(literal, field(QStringLiteral("timestamp")), cast);
            QCOMPARE(read.userType(), int(QMetaType::QDateTime));
            QVERIFY2(read.toDateTime().isValid(), qPrintable(literal));
            // The two values may have different offsets and so different wall clocks; milliseconds
            // since the epoch compare the moments themselves.
            QCOMPARE(read.toDateTime().toMSecsSinceEpoch(), value.toMSecsSinceEpoch());
            // Read as the program's local time, as the database driver gives it.
            QCOMPARE(read.toDateTime().timeSpec(), Qt::LocalTime);
        }
    }

    // A literal written where the clock runs at another offset (Caracas,
    // -04:00 all year) can carry a wall clock that the reading program's
    // zone skips (America/Santiago, 00:00-01:00 on 6 September 2026); with
    // its offset it is a real instant, which was read as no date-time.
    void aLiteralWhoseWallClockTheReaderSkipsIsTheSameInstant_data()
    {
        QTest::addColumn<QTime>("time");
        // Written at -04:00, 00:30 is 04:30 UTC. Santiago is then already at -03:00, so its clock
        // shows 01:30, a time that exists there.
        QTest::newRow("inside the skipped hour") << QTime(0, 30);
        QTest::newRow("at the skipped midnight") << QTime(0, 0);
        QTest::newRow("after it") << QTime(1, 30);
    }

    void aLiteralWhoseWallClockTheReaderSkipsIsTheSameInstant()
    {
        QFETCH(QTime, time);
        QString literal;
        qint64 instant = 0;
        {
            // The value must be made, measured and written while this zone is in force, because a
            // local QDateTime gets its offset from the current zone. The block ends the writer's
            // zone before the reader's begins; the literal and the instant are declared outside to
            // outlive it.
            const ZoneSwap writer(QByteArray("America/Caracas"));
            const QDateTime value(QDate(2026, 9, 6), time);
            QVERIFY(value.isValid());
            instant = value.toMSecsSinceEpoch();
            bool quoted = true;
            literal = FieldInfo::convertFieldValueForDb(value, field(QStringLiteral("timestamp")), quoted);
        }
        // Confirms that the writer's zone took effect. With any other offset the time would not
        // fall where the reader's clock jumps, and the checks below would prove nothing.
        QVERIFY2(literal.contains(QLatin1String("-04:00")), qPrintable(literal));
        const ZoneSwap reader(QByteArray("America/Santiago"));
        QString cast;
        const QVariant read = FieldInfo::convertFieldValueFromDb(literal, field(QStringLiteral("timestamp")), cast);
        QVERIFY2(read.toDateTime().isValid(), qPrintable(literal));
        QCOMPARE(read.toDateTime().toMSecsSinceEpoch(), instant);
    }

    void textHelpers()
    {
        // With no replacements of the caller's own, each "M_EXEC(" is reduced to its bracket, so
        // the brackets in the condition still match.
        QString condition = QStringLiteral("M_EXEC(select 1) and M_EXEC(2)");
        FieldInfo::replaceForbiddenDBExpressions(condition, {});
        QCOMPARE(condition, QStringLiteral("(select 1) and (2)"));
        condition = QStringLiteral("A B");
        // The given replacements are made before "M_EXEC(" is removed: "A B" becomes "x M_EXEC("
        // and then "x (". In the opposite order a replacement could bring the expression back.
        FieldInfo::replaceForbiddenDBExpressions(condition, {{"B", "M_EXEC("}, {"A", "x"}});
        QCOMPARE(condition, QStringLiteral("x ("));

        QCOMPARE(FieldInfo::getPlainText("<p>a<b>b</b></p>"), QStringLiteral("ab"));
        // The tags go but the text inside a style element stays, so its rules become part of the
        // result.
        QCOMPARE(FieldInfo::getPlainText("<html><style>p{}</style><p>t</p></html>"), QStringLiteral("p{}t"));
        // A text without markup gives an empty result, not the text itself, so a caller has to
        // handle plain text on its own.
        QCOMPARE(FieldInfo::getPlainText("plain text"), QString());
        // Reading ends with the first top-level element; a second paragraph beside it is not
        // included.
        QCOMPARE(FieldInfo::getPlainText("<p>a</p><p>b</p>"), QStringLiteral("a"));
        // An entity of the text's own is not expanded: the text reads as none.
        QString bomb = QStringLiteral("<!DOCTYPE p [<!ENTITY e \"%1\">]><p>").arg(QString(4000, QLatin1Char('x')));
        // A thousand references to an entity of 4000 characters would grow to four million
        // characters if they were expanded.
        for (int i = 0; i < 1000; ++i)
            bomb += QStringLiteral("&e;");
        QCOMPARE(FieldInfo::getPlainText(bomb + QStringLiteral("</p>")), QString());
    }

    void dateParsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("dd MM yyyy") << "31.12.2020" << QDate(2020, 12, 31);
        QTest::newRow("d MM yyyy") << "1/12/2020" << QDate(2020, 12, 1);
        // With the year last the day comes first, so this is 1 February and not 2 January.
        QTest::newRow("d M yyyy") << "1-2-2020" << QDate(2020, 2, 1);
        // A two-digit year is read as POSIX reads it: 00-68 the 2000s,
        // 69-99 the 1900s (Qt alone gives the 1900s: "20" was 1920).
        QTest::newRow("dd M yy") << "31_12_20" << QDate(2020, 12, 31);
        QTest::newRow("two-digit year 68") << "1.2.68" << QDate(2068, 2, 1);
        QTest::newRow("two-digit year 69") << "1.2.69" << QDate(1969, 2, 1);
        // The year 2000 had a 29 February and 1900 had none. The century therefore has to be
        // settled before the date is judged valid, or this text would be refused.
        QTest::newRow("two-digit year 00") << "29.02.00" << QDate(2000, 2, 29);
        // No day has the number 45, so the day-first forms fail and the text is read with the year
        // first.
        QTest::newRow("yy MM dd") << "45.12.31" << QDate(2045, 12, 31);
        QTest::newRow("yyyy MM dd") << "2020-12-31" << QDate(2020, 12, 31);
        QTest::newRow("yyyy M d") << "2020.2.3" << QDate(2020, 2, 3);
        // Delimiters turn into blanks, so a blank beside a point makes a pair, and a pair merges
        // into one: the text ends up as "31 12 2020".
        QTest::newRow("blank and delimiter") << " 31 .12 .2020 " << QDate(2020, 12, 31);
        // Pairs of blanks are merged in one pass, so three in a row stay two.
        QTest::newRow("blanks around delimiters") << "31 . 12 . 2020" << QDate();
        QTest::newRow("february 30th") << "30.02.2020" << QDate();
        QTest::newRow("month 13") << "01.13.2020" << QDate();
        QTest::newRow("letters") << "abc" << QDate();
        QTest::newRow("empty") << "" << QDate();
        QTest::newRow("time only") << "10:15" << QDate();
        QTest::newRow("four numbers") << "1.2.3.4" << QDate();
    }

    void dateParsing()
    {
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        const QVariant value = FieldInfo::getDateFromString(text);
        // The type is QDateTime even when nothing could be read; a failure shows as a null
        // date-time, not as an invalid QVariant.
        QCOMPARE(value.userType(), int(QMetaType::QDateTime));
        QCOMPARE(value.toDateTime().date(), expected);
        QCOMPARE(value.toDateTime().isNull(), !expected.isValid());
        if (expected.isValid())
            QCOMPARE(value.toDateTime().time(), QTime(0, 0));
    }

    // A date is read as a date: on a day whose midnight a clock change skips
    // (America/Santiago, 6 September 2026) the value is that day's first
    // time, not an invalid local 00:00.
    void dateParsingOnASkippedMidnight()
    {
        // Must live until the end of the loop, since parsing, date() and startOfDay() all work
        // with the current zone.
        const ZoneSwap zoneSwap(QByteArray("America/Santiago"));
        for (const QString &text : {QStringLiteral("06.09.2026"), QStringLiteral("2026-09-06"),
                                    QStringLiteral("6.9.2026")}) {
            const QVariant value = FieldInfo::getDateFromString(text);
            QCOMPARE(value.userType(), int(QMetaType::QDateTime));
            QCOMPARE(value.toDateTime().date(), QDate(2026, 9, 6));
            // startOfDay() gives the first time that exists on the day, here 01:00. The general
            // test can ask for 00:00 because its dates are not tied to such a zone.
            QCOMPARE(value.toDateTime(), QDate(2026, 9, 6).startOfDay());
        }
    }

    void dateTimeAndTimeParsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("dateTime");
        QTest::addColumn<QTime>("time");
        // Each row goes through both readers, and a default value marks the one that has to
        // refuse. A date with a time is not accepted as a time.
        QTest::newRow("minutes") << "31.12.2020 10:15" << lastEvening << QTime();
        QTest::newRow("two-digit year") << "31.12.20 10:15" << lastEvening << QTime();
        QTest::newRow("two-digit year of the 1900s") << "31.12.75 10:15"
                                                     << QDateTime(QDate(1975, 12, 31), QTime(10, 15)) << QTime();
        QTest::newRow("seconds") << "31.12.2020 10:15:30"
                                 << QDateTime(QDate(2020, 12, 31), QTime(10, 15, 30)) << QTime();
        QTest::newRow("iso with T is no shape") << "2020-12-31T10:15" << QDateTime() << QTime();
        QTest::newRow("date alone is no date-time") << "31.12.2020" << QDateTime() << QTime();
        QTest::newRow("time hh mm") << "10:15" << QDateTime() << quarterPast;
        // The point is a delimiter, so this is five minutes past nine, not half past nine.
        QTest::newRow("time h m") << "9.5" << QDateTime() << QTime(9, 5);
        QTest::newRow("time seconds") << "10-15-30" << QDateTime() << QTime(10, 15, 30);
        QTest::newRow("hour 25") << "25:00" << QDateTime() << QTime();
        QTest::newRow("time letters") << "ab:cd" << QDateTime() << QTime();
    }

    void dateTimeAndTimeParsing()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, dateTime);
        QFETCH(QTime, time);
        QCOMPARE(FieldInfo::getDateTimeFromString(text).toDateTime(), dateTime);
        const QVariant parsedTime = FieldInfo::getTimeFromString(text);
        // As with dates, a text that cannot be read still gives a QVariant of the expected type,
        // holding a null time.
        QCOMPARE(parsedTime.userType(), int(QMetaType::QTime));
        QCOMPARE(parsedTime.toTime(), time);
    }

    void formatLists()
    {
        QCOMPARE(FieldInfo::getDateFormats().size(), 30);
        QCOMPARE(FieldInfo::getTimeFormats().size(), 12);
        const QStringList dateTimes = FieldInfo::getDateTimeFormats();
        // Every date format is joined with every time format, 30 * 12 = 360, so a format added to
        // either list changes this number too.
        QCOMPARE(dateTimes.size(), 360);
        QCOMPARE(dateTimes.first(), QStringLiteral("dd MM yyyy hh mm ss"));
        // Pins the order of the joined list: the time format changes fastest, so at index 8 the
        // date part is still the first one. The last entry ends both lists.
        QCOMPARE(dateTimes.at(8), QStringLiteral("dd MM yyyy hh mm"));
        QCOMPARE(dateTimes.last(), QStringLiteral("d MMMM yy h m"));
    }

    void normalisation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // A month name is recognised in any case and in its inflected form, and is replaced by the
        // capitalised basic form.
        QTest::newRow("genitive upper case") << "15 ЯНВАРЯ 2020" << "15 Январь 2020";
        QTest::newRow("may") << "1 мая" << "1 Май";
        // The abbreviation is expanded to the full name and its point does not survive, as points
        // count as delimiters.
        QTest::newRow("short name") << "3 дек. 2021" << "3 Декабрь 2021";
        QTest::newRow("digits") << "15.01.2020" << "15 01 2020";
        // One month name at most is replaced: мая becomes Май, while март stays in lower case.
        QTest::newRow("only the first entry that occurs") << "март мая" << "март Май";
    }

    void normalisation()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(FieldInfo::getDateTimeStandardValue(text), expected);
        // The hyphen becomes a blank, which makes three in a row; merging pairs once leaves two.
        // It does not depend on the row.
        QCOMPARE(FieldInfo::replaceDelimiterFromDateTimeValue(QStringLiteral("a - b")), QStringLiteral("a  b"));
    }

    void numberText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("numberFormat");
        QTest::addColumn<QString>("expected");
        QTest::newRow("grouped, cut to two decimals") << QVariant(1234567.891) << "Без Numeral.js#0.00"
                                                      << "1 234 567.89";
        QTest::newRow("no decimals") << QVariant(5) << "Без Numeral.js#0" << "5";
        // Without a "#" the whole text is taken as the pattern. The two letters after its point
        // count as two decimals, so -123 is written as -123.00.
        QTest::newRow("mode alone counts js as decimals") << QVariant(-123) << "Без Numeral.js" << "-123.00";
        QTest::newRow("negative grouped") << QVariant(-1234567) << "Без Numeral.js#0" << "-1 234 567";
        // The comma is read as a decimal point, and missing decimals are filled with zeros up to
        // the three in the pattern.
        QTest::newRow("comma padded") << QVariant("1,5") << "Без Numeral.js#0.000" << "1.500";
        // An empty pattern neither cuts nor pads the decimals; a zero is put before the point.
        QTest::newRow("no integer part") << QVariant(".5") << "Без Numeral.js#" << "0.5";
        QTest::newRow("script default") << QVariant(1234567.891) << "" << "1 234 567.891";
        QTest::newRow("script format") << QVariant(0.5) << "0.00" << "0.50";
        QTest::newRow("other mode goes to the script") << QVariant(0.5) << "Иное#0.0" << "0.5";
        // Below 1e-6 in size or from 1e21 a number's text has an exponent:
        // written in plain notation by either mode (the script wrote "NaN",
        // the own mode the exponent).
        QTest::newRow("below 1e-6, script") << QVariant(1.2e-7) << "" << "0.00000012";
        QTest::newRow("below 1e-6, own mode") << QVariant(1e-7) << "Без Numeral.js#" << "0.0000001";
        // In plain notation this is 0.00000025. The pattern keeps seven decimals and the rest is
        // cut, not rounded, which leaves 0.0000002.
        QTest::newRow("exponent text, own mode") << QVariant("2.5E-7") << "Без Numeral.js#0.0000000" << "0.0000002";
        QTest::newRow("from 1e21, script") << QVariant(1e21) << "0,0" << "1 000 000 000 000 000 000 000";
        QTest::newRow("from 1e21, own mode") << QVariant(1e21) << "Без Numeral.js#0" << "1 000 000 000 000 000 000 000";
        // More digits than a double holds (a bigint past 2^53, a long
        // decimal) are written as they are: the script showed
        // 9007199254740993 as "9 007 199 254 740 992".
        QTest::newRow("bigint past 2^53, script") << QVariant(QStringLiteral("9007199254740993")) << ""
                                                  << "9 007 199 254 740 993";
        // The sign stays apart from the grouping, so the first group is the single digit 9.
        QTest::newRow("bigint maximum, script") << QVariant(QStringLiteral("-9223372036854775808")) << ""
                                                << "-9 223 372 036 854 775 808";
        QTest::newRow("long decimal, script") << QVariant(QStringLiteral("12345678901234567.25")) << ""
                                              << "12 345 678 901 234 567.25";
    }

    void numberText()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, numberFormat);
        QFETCH(QString, expected);
        QCOMPARE(FieldInfo::getFloatText(value, numberFormat), expected);
    }

    void numberParsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("numberFormat");
        QTest::addColumn<QString>("expected");
        QTest::newRow("own: blanks and comma") << "1 234,500" << "Без Numeral.js" << "1234.5";
        // Zeros at the end are dropped only after a decimal point, and the point goes with them.
        // In the next row 100 has no point and keeps its zeros.
        QTest::newRow("own: trailing zeros") << "1.000" << "Без Numeral.js" << "1";
        QTest::newRow("own: integer keeps zeros") << "100" << "Без Numeral.js" << "100";
        // An empty text reads as 0 in both modes, so a caller who needs to tell an empty field
        // from a zero has to do so beforehand.
        QTest::newRow("own: empty") << "" << "Без Numeral.js" << "0";
        QTest::newRow("script") << "1 234,5" << "" << "1234.5";
        QTest::newRow("script: no number") << "abc" << "" << "0";
        QTest::newRow("script: empty") << "" << "" << "0";
        // Texts the script reads as "NaN" rather than null are no number
        // either: "NaN" went on as the field's value.
        QTest::newRow("script: two decimal points") << "1.234.5" << "" << "0";
        // The comma counts as a decimal point, so this text has two of them and is no number. A
        // comma is not read as a thousands separator.
        QTest::newRow("script: comma and point") << "1,234.5" << "" << "0";
        // A number in exponent form, as a spreadsheet shows a wide number
        // in a narrow cell and copies it: the script took only "e+"/"e-"
        // for an exponent and read the rest digit by digit ("1e3" as 13,
        // "1,23E+11" as 1.2311).
        QTest::newRow("script: exponent without sign") << "1e3" << "" << "1000";
        QTest::newRow("script: capital exponent") << "1E+03" << "" << "1000";
        QTest::newRow("script: spreadsheet exponent") << "1,23E+11" << "" << "123000000000";
        QTest::newRow("script: negative, small") << "-2,5e-3" << "" << "-0.0025";
        QTest::newRow("script: blanks around") << " 4E2 " << "" << "400";
        // The own mode took the exponent's zeros for trailing ones ("1.5e10"
        // as 1.5e1, 15) and kept the rest as written.
        QTest::newRow("own: exponent ending in zeros") << "1.5e10" << "Без Numeral.js#0.00" << "15000000000";
        QTest::newRow("own: spreadsheet exponent") << "1,5E+10" << "Без Numeral.js" << "15000000000";
        QTest::newRow("own: exponent without sign") << "1e3" << "Без Numeral.js" << "1000";
        // The own mode keeps a number's digits as written (the column is
        // exact): an exponent form is shifted in its digits, not read
        // through a double, which kept 17 of them.
        QTest::newRow("own: exponent, more digits than a double holds")
            << "1.2345678901234567891e3" << "Без Numeral.js" << "1234.5678901234567891";
        // The exponent adds two zeros to the twenty digits, which no double could hold exactly.
        QTest::newRow("own: exponent, twenty integer digits")
            << "12345678901234567891E+2" << "Без Numeral.js" << "1234567890123456789100";
        // Moving the point three places left gives -0.02550; the leading zeros of the input and
        // the last decimal zero go, and the sign stays.
        QTest::newRow("own: small exponent, zeros on both sides") << "-0025.50e-3" << "Без Numeral.js" << "-0.0255";
        // A zero loses its sign as well as its exponent, so "-0" never appears.
        QTest::newRow("own: zero in exponent form") << "-0.0e5" << "Без Numeral.js" << "0";
        // An exponent past a thousand is left as written, for the server to
        // read or to tell the overflow, rather than spelt out in digits.
        QTest::newRow("own: exponent past every column") << "1e400000" << "Без Numeral.js" << "1e400000";
        // A number of more digits than a double holds keeps every digit:
        // read by the script, 9007199254740993 came back 9007199254740992,
        // and a bigint field stored it so.
        QTest::newRow("script: bigint past 2^53") << "9007199254740993" << "" << "9007199254740993";
        QTest::newRow("script: bigint maximum, grouped") << "9 223 372 036 854 775 807" << ""
                                                         << "9223372036854775807";
        QTest::newRow("script: negative, leading zeros") << "-00012345678901234567" << "" << "-12345678901234567";
        // Long numbers follow the same rules as short ones: the comma becomes a point and the last
        // two zeros are dropped.
        QTest::newRow("script: long decimal, comma") << "1234567890123456,7800" << "" << "1234567890123456.78";
        QTest::newRow("script: many decimals") << "0.12345678901234567" << "" << "0.12345678901234567";
        // A spreadsheet copies a grouped number with no-break spaces, and a
        // line's last cell with its line end: the long number still keeps
        // every digit (it came back 9007199254740992).
        QTest::newRow("script: bigint grouped with no-break spaces")
            << QString::fromUtf8("9\u00a0007\u00a0199\u00a0254\u00a0740\u00a0993") << "" << "9007199254740993";
        QTest::newRow("script: bigint grouped with narrow no-break spaces")
            << QString::fromUtf8("9\u202f007\u202f199\u202f254\u202f740\u202f993") << "" << "9007199254740993";
        QTest::newRow("script: bigint with its line end") << "9007199254740993\r" << "" << "9007199254740993";
        QTest::newRow("script: short number grouped with no-break spaces")
            << QString::fromUtf8("1\u00a0234,5") << "" << "1234.5";
        QTest::newRow("own: grouped with no-break spaces")
            << QString::fromUtf8("12\u00a0345\u00a0678\u00a0901\u00a0234\u00a0567,25") << "Без Numeral.js"
            << "12345678901234567.25";
    }

    void numberParsing()
    {
        QFETCH(QString, text);
        QFETCH(QString, numberFormat);
        QFETCH(QString, expected);
        const QVariant value = FieldInfo::getFloatFromText(text, numberFormat);
        // The number is returned as a text in both modes; a double would lose digits of the long
        // values above.
        QCOMPARE(value.userType(), int(QMetaType::QString));
        QCOMPARE(value.toString(), expected);
    }

    // Text typed into a number field reaches the numeral script as data: a
    // text that would switch the script to the English locale, were it run,
    // leaves the formatting as it was.
    void numberTextIsNeverRunAsScript()
    {
        // The first two texts close a quoted argument, switch the locale and open another quote,
        // so they would still be valid code if pasted into a call. The third is the bare call.
        const QStringList attempts = {QStringLiteral("1'); numeral.locale('en'); ('"),
                                      QStringLiteral("1').value(); numeral.locale('en'); numeral('1"),
                                      QStringLiteral("numeral.locale('en')")};
        for (const QString &text : attempts) {
            FieldInfo::getFloatFromText(text, QString());
            FieldInfo::convertFieldValueFromShow(text, FieldType(QStringLiteral("float")), QString());
            FieldInfo::getFloatText(text, QString());
            // The format reaches the script too, so the text is also tried as the format of a
            // valid number.
            FieldInfo::getFloatText(1, text);
        }
        // The results in the loop do not matter, only the locale they leave behind. In English the
        // groups are parted by a comma, so a changed locale would give 1,234.5.
        QCOMPARE(FieldInfo::getFloatText(1234.5, QStringLiteral("0,0.0")), QStringLiteral("1 234.5"));
    }

    void booleanWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        // Case does not matter, and the Russian and English words stand side by side with the
        // signs + and 1.
        for (const char *word : {"Да", "TRUE", "yes", "Y", "д", "+", "1"})
            QTest::newRow(word) << QString::fromUtf8(word) << true;
        // Only a whole word counts: "11" does not match because of its 1, and a blank at the end
        // is enough to fail. The brackets in the row name make that blank and the empty text
        // visible.
        for (const char *word : {"да ", "0", "нет", "", "on", "11"})
            QTest::newRow(qPrintable(QStringLiteral("false: [%1]").arg(QString::fromUtf8(word))))
                << QString::fromUtf8(word) << false;
    }

    void booleanWords()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(FieldInfo::getBoolFromText(text), QVariant(expected));
    }
};

// Starts the tests with a QCoreApplication, so the conversions have to work without a window
// system. The generated include after it is needed because the class with Q_OBJECT is defined in a
// source file and not in a header.
QTEST_GUILESS_MAIN(TestFieldValues)
#include "tst_fieldvalues.moc"
