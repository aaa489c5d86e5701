/*
 * Runs the integer, float and text validators, and the helper that creates them, over tables of
 * inputs with known answers. A slot ending in _data fills a table, and Qt Test then calls its
 * partner once per row; the partner fetches the columns by name, calls the validator code and
 * compares. The validators are built anew inside the test slots, so rows do not influence one
 * another. The shared state is what initTestCase sets up before the first test: the SystemUtils
 * object and the default locale.
 */
#include "guihelper.h"
#include "systemutils.h"
#include "validators.h"

#include <QLocale>
#include <QtTest>

// Numbers held as decimal strings, their formats and validation states, and
// the text rules and custom masks of the text validator.
class TestValidators : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name. Renaming one slot of a _data pair without the other
    // leaves QFETCH with no columns to read.
    void initTestCase();
    void integerFormats_data();
    void integerFormats();
    void integerStates_data();
    void integerStates();
    void floatFormats_data();
    void floatFormats();
    void floatStates_data();
    void floatStates();
    void comparisons_data();
    void comparisons();
    void fixups();
    void textKinds_data();
    void textKinds();
    void customMasks_data();
    void customMasks();
    void fieldValidatorFactory();
};

void TestValidators::initTestCase()
{
    // Created for what its constructor sets up; no slot here deletes it, so it stays for the whole
    // run.
    new SystemUtils();
    // A QLocale made without arguments takes this default, so expected results do not follow the
    // machine's regional settings.
    QLocale::setDefault(QLocale::c());
}

// A format is "pattern;minimum;maximum", and parts may be left out. The pattern gives the digit
// count and the range: "000" means -999 to 999, and a leading plus raises the minimum to 0.
// Explicit limits then replace those of the pattern.
void TestValidators::integerFormats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("min");
    QTest::addColumn<QString>("max");
    QTest::addColumn<int>("digits");

    QTest::newRow("empty") << QString() << "-2147483648" << "2147483647" << 10;
    QTest::newRow("non-negative pattern") << "+00000" << "0" << "99999" << 5;
    QTest::newRow("pattern and minimum") << "00000;-10" << "-10" << "99999" << 5;
    // Without a pattern the digit count stays at the default 10, although 100 has only three
    // digits.
    QTest::newRow("limits only") << ";1;100" << "1" << "100" << 10;
    QTest::newRow("lone plus") << "+" << "0" << "2147483647" << 10;
    // The pattern's length counts, not its digits' value: "+5" allows up to 9, not 5.
    QTest::newRow("one-digit pattern") << "+5" << "0" << "9" << 1;
    QTest::newRow("signed pattern") << "000" << "-999" << "999" << 3;
    // An empty middle part keeps the pattern's minimum, -999, while the maximum drops to 50.
    QTest::newRow("pattern and maximum") << "000;;50" << "-999" << "50" << 3;
    // The maximum is cut to the largest unsigned 64-bit number. That has 20 digits, so the digit
    // count grows from the pattern's 3 to 20.
    QTest::newRow("huge maximum of a non-negative field")
        << "+000;;123456789012345678901234" << "0" << "18446744073709551615" << 20;
    // With a sign allowed the limits are those of signed 64 bits, but the count remains the
    // pattern's 20.
    QTest::newRow("long signed pattern clamps to 64 bits")
        << "00000000000000000000" << "-9223372036854775808" << "9223372036854775807" << 20;
    // The plus wins over the explicit minimum: -5 becomes 0.
    QTest::newRow("negative minimum of a non-negative field") << "+000;-5;10" << "0" << "10" << 3;
}

void TestValidators::integerFormats()
{
    QFETCH(QString, format);
    QFETCH(QString, min);
    QFETCH(QString, max);
    QFETCH(int, digits);

    IntValidator v(format);
    // Limits are compared as text, so a limit above the signed 64-bit range is checked exactly,
    // and a stray leading zero would fail.
    QCOMPARE(v.getRange().first, min);
    QCOMPARE(v.getRange().second, max);
    QCOMPARE(v.getDigitCount(), digits);
}

// Invalid makes an input field refuse the edit; Intermediate lets the user go on typing. The rows
// fix where that border lies.
void TestValidators::integerStates_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");

    // Row values must have the type of their column, so the enumerators are copied into int
    // constants.
    const int invalid = QValidator::Invalid, intermediate = QValidator::Intermediate,
              acceptable = QValidator::Acceptable;
    // One above the int maximum, yet only Intermediate: the user can still correct it.
    QTest::newRow("above int range") << QString() << "2147483648" << intermediate;
    QTest::newRow("lone minus") << QString() << "-" << intermediate;
    QTest::newRow("fraction") << QString() << "1.0" << invalid;
    QTest::newRow("comma") << QString() << "1,0" << invalid;
    QTest::newRow("empty text") << QString() << "" << intermediate;
    QTest::newRow("letters") << QString() << "12a" << invalid;
    QTest::newRow("negative in non-negative") << "+000" << "-1" << invalid;
    QTest::newRow("top of range") << "+000" << "999" << acceptable;
    // A fourth digit is still Intermediate here, whereas -12345 in the three-digit field below is
    // refused.
    QTest::newRow("above range") << "+000" << "1000" << intermediate;
    // Leading zeros do not use up the digit count: 0005 has four characters but counts as 5.
    QTest::newRow("leading zeros") << "+000" << "0005" << acceptable;
    QTest::newRow("lone plus") << "+000" << "+" << intermediate;
    // 5 is below 10 but can still grow into 15, so it must not be refused.
    QTest::newRow("below minimum") << ";10;20" << "5" << intermediate;
    QTest::newRow("negative too long") << "000" << "-12345" << invalid;
    // The range -50 to -10 holds negative numbers only, so a text that starts without a minus is
    // refused.
    QTest::newRow("negative maximum wants minus") << "000;-50;-10" << "20" << invalid;
}

void TestValidators::integerStates()
{
    QFETCH(QString, format);
    QFETCH(QString, text);
    QFETCH(int, state);

    IntValidator v(format);
    // validate takes the cursor position by reference, so it needs a variable.
    int pos = 0;
    QCOMPARE(int(v.validate(text, pos)), state);
}

// Here the pattern sets the digits on both sides of the point. Explicit limits come back as
// written, "-1" and not "-1.00".
void TestValidators::floatFormats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("min");
    QTest::addColumn<QString>("max");
    QTest::addColumn<int>("integerDigits");
    QTest::addColumn<int>("fractionDigits");

    QTest::newRow("empty") << QString() << "-999999999.999999" << "999999999.999999" << 9 << 6;
    QTest::newRow("pattern") << "000.00" << "-999.99" << "999.99" << 3 << 2;
    QTest::newRow("pattern and limits") << "000.00;-1;1" << "-1" << "1" << 3 << 2;
    // A pattern without a fraction still yields limits with a trailing point, so code that reads
    // the range must accept "9999.".
    QTest::newRow("no fraction") << "0000" << "-9999." << "9999." << 4 << 0;
    // The format name is first turned into its pattern of 16 and 2 digits, as the fixups test
    // shows.
    QTest::newRow("price") << FloatValidator::fixupFormat("Price") << "-9999999999999999.99"
                           << "9999999999999999.99" << 16 << 2;
}

void TestValidators::floatFormats()
{
    QFETCH(QString, format);
    QFETCH(QString, min);
    QFETCH(QString, max);
    QFETCH(int, integerDigits);
    QFETCH(int, fractionDigits);

    FloatValidator v(format);
    QCOMPARE(v.getRange().first, min);
    QCOMPARE(v.getRange().second, max);
    QCOMPARE(v.getPartsMaxLength().first, integerDigits);
    QCOMPARE(v.getPartsMaxLength().second, fractionDigits);
}

void TestValidators::floatStates_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");

    const int invalid = QValidator::Invalid, intermediate = QValidator::Intermediate,
              acceptable = QValidator::Acceptable;
    // A comma separates the fraction just as a point does: both spellings of 1.5 exceed the
    // maximum 1 and give the same state.
    QTest::newRow("comma above maximum") << "000.00;-1;1" << "1,5" << intermediate;
    QTest::newRow("point above maximum") << "000.00;-1;1" << "1.5" << intermediate;
    QTest::newRow("inside") << "000.00;-1;1" << "0.5" << acceptable;
    QTest::newRow("negative inside") << "000.00;-1;1" << "-0.5" << acceptable;
    // 0.123 lies within -1 to 1, but its third fraction digit exceeds the pattern's two.
    QTest::newRow("fraction too long") << "000.00;-1;1" << "0.123" << invalid;
    QTest::newRow("space") << "000.00;-1;1" << "0 5" << invalid;
    QTest::newRow("ten integer digits") << QString() << "1234567890" << invalid;
    // Nine digits alone pass in the next row; the plus takes a tenth place and the text is
    // refused.
    QTest::newRow("plus counts as a digit") << QString() << "+123456789" << invalid;
    QTest::newRow("nine digits") << QString() << "123456789" << acceptable;
    QTest::newRow("lone minus") << QString() << "-" << intermediate;
    QTest::newRow("two separators") << QString() << "1.2.3" << invalid;
    QTest::newRow("letters") << QString() << "1e5" << invalid;
    // A minimum of 0 bars the minus even without a plus in the pattern.
    QTest::newRow("negative in non-negative") << "000.00;0;10" << "-1" << invalid;
    QTest::newRow("empty") << QString() << "" << intermediate;
}

void TestValidators::floatStates()
{
    QFETCH(QString, format);
    QFETCH(QString, text);
    QFETCH(int, state);

    FloatValidator v(format);
    int pos = 0;
    QCOMPARE(int(v.validate(text, pos)), state);
}

void TestValidators::comparisons_data()
{
    QTest::addColumn<bool>("integer");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("result");

    QTest::newRow("10 > 9") << true << "10" << "9" << 1;
    QTest::newRow("-10 < -9") << true << "-10" << "-9" << -1;
    QTest::newRow("empty equals 0") << true << "" << "0" << 0;
    QTest::newRow("leading zeros") << true << "001" << "1" << 0;
    // Converting to 64-bit integers or to double would lose this difference of one.
    QTest::newRow("beyond 64 bits") << true << "99999999999999999999999" << "99999999999999999999998" << 1;
    QTest::newRow("sign decides") << true << "-1" << "0" << -1;
    QTest::newRow("0.10 = 0.1") << false << "0.10" << "0.1" << 0;
    // Fractions compare place by place: read as whole numbers, 05 and 5 would be equal here, and 5
    // would be less than 25 in the next row.
    QTest::newRow("1.05 < 1.5") << false << "1.05" << "1.5" << -1;
    QTest::newRow("1.5 > 1.25") << false << "1.5" << "1.25" << 1;
    QTest::newRow("-1.5 < -1.25") << false << "-1.5" << "-1.25" << -1;
    QTest::newRow("1 = 1.0") << false << "1" << "1.0" << 0;
    QTest::newRow("comma separator") << false << "2,5" << "2.4" << 1;
    // The sign decides before the digits, so minus zero sorts below zero instead of equalling it.
    QTest::newRow("-0 < 0") << false << "-0" << "0" << -1;
    QTest::newRow("long fractions") << false << "0.1000000000000000000001" << "0.1" << 1;
}

void TestValidators::comparisons()
{
    QFETCH(bool, integer);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, result);

    // Both comparisons are static and need no format; the results must be exactly -1, 0 or 1.
    if (integer)
        QCOMPARE(IntValidator::compareStringNumbers(a, b), result);
    else
        QCOMPARE(FloatValidator::compareStringNumbers(a, b), result);
}

void TestValidators::fixups()
{
    IntValidator integer(QStringLiteral("+000"));
    QString text = QStringLiteral("abc");
    integer.fixup(text);
    QCOMPARE(text, QStringLiteral("0"));
    text = QStringLiteral("12");
    integer.fixup(text);
    QCOMPARE(text, QStringLiteral("12"));
    // With the flag off, unusable text stays as typed.
    integer.setNeedFixup(false);
    text = QStringLiteral("abc");
    integer.fixup(text);
    QCOMPARE(text, QStringLiteral("abc"));

    FloatValidator decimal(QStringLiteral("000.00;-1;1"));
    // 5 is above the maximum 1 and becomes 0, not the nearest limit.
    text = QStringLiteral("5");
    decimal.fixup(text);
    QCOMPARE(text, QStringLiteral("0"));

    TextValidator digits(QStringLiteral("digits"));
    // One wrong letter clears the whole text; the digits before it are not kept.
    text = QStringLiteral("12a");
    digits.fixup(text);
    QCOMPARE(text, QString());

    // The name is matched regardless of case; an ordinary pattern passes through unchanged.
    QCOMPARE(FloatValidator::fixupFormat(QStringLiteral("pRiCe")), QStringLiteral("0000000000000000.00"));
    QCOMPARE(FloatValidator::fixupFormat(QStringLiteral("000.0")), QStringLiteral("000.0"));
}

void TestValidators::textKinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");

    const int invalid = QValidator::Invalid, acceptable = QValidator::Acceptable;
    QTest::newRow("nospaces ok") << "nospaces" << "a-b.c" << acceptable;
    QTest::newRow("nospaces space") << "nospaces" << "a b" << invalid;
    QTest::newRow("any symbols") << "any_symbols" << "a b !" << acceptable;
    QTest::newRow("letters and digits") << "letters_and_digits" << QStringLiteral("Ёж_1") << acceptable;
    QTest::newRow("letters and digits dash") << "letters_and_digits" << "a-b" << invalid;
    QTest::newRow("english letters") << "english_letters_and_digits" << "abc_1" << acceptable;
    QTest::newRow("english rejects cyrillic") << "english_letters_and_digits" << QStringLiteral("ab") + QChar(0x0436)
                                              << invalid;
    QTest::newRow("digits") << "digits" << "0123" << acceptable;
    QTest::newRow("digits letter") << "digits" << "12a" << invalid;
    QTest::newRow("letter begin a1") << "letters_begin_and_digits" << "a1" << acceptable;
    QTest::newRow("letter begin 1a") << "letters_begin_and_digits" << "1a" << invalid;
    QTest::newRow("letter begin _1") << "letters_begin_and_digits" << "_1" << acceptable;
    // Empty text is Acceptable here, while the number validators call it Intermediate.
    QTest::newRow("letter begin empty") << "letters_begin_and_digits" << "" << acceptable;
    // An unknown kind sets no restriction, and neither does "custom" without a mask.
    QTest::newRow("unknown kind") << "whatever" << " x " << acceptable;
    QTest::newRow("custom without mask") << "custom" << " x " << acceptable;
}

void TestValidators::textKinds()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(int, state);

    TextValidator v(kind);
    int pos = 0;
    QCOMPARE(int(v.validate(text, pos)), state);
}

// Each mask is checked twice: as the Qt input mask it converts to, and as the rule the validator
// applies to the text.
void TestValidators::customMasks_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("inputMask");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");

    const int invalid = QValidator::Invalid, intermediate = QValidator::Intermediate,
              acceptable = QValidator::Acceptable;
    QTest::newRow("digits") << "0000" << "0000" << "12 4" << acceptable;
    QTest::newRow("digits letter") << "0000" << "0000" << "12a4" << invalid;
    // The part after the bar names the blank character, which Qt expects after a semicolon.
    QTest::newRow("blank suffix") << "RR-99|_" << "NN-99;_" << QStringLiteral("Ab-12") << acceptable;
    QTest::newRow("blank suffix wrong literal") << "RR-99|_" << "NN-99;_" << "Ab+12" << invalid;
    // A blank stands for a place not yet filled, so it passes where a letter is due.
    QTest::newRow("blank character counts") << "RR-99|_" << "NN-99;_" << "_b-12" << acceptable;
    QTest::newRow("escaped nine") << "\\9" << "9" << "x" << acceptable;
    QTest::newRow("escaped N keeps its backslash") << "\\N" << "\\N" << "x" << acceptable;
    // A is a plain letter in this notation but a placeholder in Qt's, so the conversion must
    // escape it.
    QTest::newRow("escape set literal") << "A0" << "\\A0" << "A5" << acceptable;
    QTest::newRow("escape set wrong letter") << "A0" << "\\A0" << "B5" << invalid;
    // A bracket list narrows the position of the character before it.
    QTest::newRow("bracket list") << "9[ab]9" << "99" << "a" << intermediate;
    // The list takes no place of its own: "9[ab]9" has two positions, so b2 is complete while a
    // alone was Intermediate.
    QTest::newRow("bracket list full") << "9[ab]9" << "99" << "b2" << acceptable;
    QTest::newRow("bracket list other") << "9[ab]9" << "99" << "c2" << invalid;
    // Without a closing bracket there is no list, and [ab is matched literally. a and b are
    // escaped because Qt reads them as placeholders.
    QTest::newRow("unclosed bracket") << "9[ab" << "9[\\a\\b" << "x[ab" << acceptable;
    // Each marker gets its own pair of Qt's case switches. The validator itself still accepts
    // lower case.
    QTest::newRow("upper case markers") << "!Uh" << ">X<>N<>H<" << "abc" << acceptable;
    // After "&|" the rest serves the validator as a regular expression, though the conversion
    // still escapes the a.
    QTest::newRow("raw expression") << "&|[a-c]+" << "&|[\\a-c]+" << "abcab" << acceptable;
    QTest::newRow("raw expression rejects") << "&|[a-c]+" << "&|[\\a-c]+" << "abd" << invalid;
    QTest::newRow("two characters are no raw expression") << "&|" << "&|" << "&|" << acceptable;
    // Qt's N takes letters of any alphabet, so only the validator can refuse the Cyrillic one.
    QTest::newRow("latin letters") << "EE" << "NN" << QStringLiteral("aЖ") << invalid;
}

void TestValidators::customMasks()
{
    QFETCH(QString, mask);
    QFETCH(QString, inputMask);
    QFETCH(QString, text);
    QFETCH(int, state);

    QCOMPARE(TextValidator::getInputMaskForFormat(mask), inputMask);
    TextValidator v(QStringLiteral("custom"), mask);
    int pos = 0;
    QCOMPARE(int(v.validate(text, pos)), state);
}

void TestValidators::fieldValidatorFactory()
{
    GuiHelper helper;
    // Parent of the validators, which are deleted with it when the test ends.
    QObject owner;
    QValidator *v = helper.initFieldValidator(QStringLiteral("integer"), QStringLiteral("+00"), &owner);
    QVERIFY(qobject_cast<IntValidator *>(v));
    QCOMPARE(qobject_cast<IntValidator *>(v)->getRange().second, QStringLiteral("99"));
    QCOMPARE(v->parent(), &owner);
    QVERIFY(qobject_cast<FloatValidator *>(helper.initFieldValidator(QStringLiteral("float"), QString(), &owner)));
    for (const char *type : {"string", "stringwithnull", "text"}) {
        auto *text = qobject_cast<TextValidator *>(
            helper.initFieldValidator(QLatin1String(type), QStringLiteral("000"), &owner));
        QVERIFY(text);
        QCOMPARE(text->getKind(), QStringLiteral("custom"));
        QCOMPARE(text->getMask(), QStringLiteral("000"));
    }
    // A type without a validator gives null, so callers must check the result.
    QVERIFY(!helper.initFieldValidator(QStringLiteral("link"), QString(), &owner));

    FieldInfo field;
    field.fieldType.editType = QStringLiteral("float");
    // An empty format would give 9 and 6 digits, so the 1 and 1 expected below prove that this
    // property was read.
    field.properties.insert(QStringLiteral("ve"), QStringLiteral("0.0"));
    auto *fromField = qobject_cast<FloatValidator *>(helper.initFieldValidator(field, &owner));
    QVERIFY(fromField);
    QCOMPARE(fromField->getPartsMaxLength(), qMakePair(1, 1));
    // qobject_cast would also accept a subclass; the class name pins the exact type.
    QCOMPARE(QLatin1String(fromField->metaObject()->className()), QLatin1String("FloatValidator"));
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it.
QTEST_MAIN(TestValidators)
#include "tst_validators.moc"
