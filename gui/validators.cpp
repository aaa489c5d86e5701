#include "validators.h"

#include "systemutils.h"

#include <QLocale>
#include <QRegExp>
#include <QRegExpValidator>
#include <QRegularExpression>

#include <algorithm>

namespace {

const char u64Max[] = "18446744073709551615";
const char i64Min[] = "-9223372036854775808";
const char i64Max[] = "9223372036854775807";
const char i32Min[] = "-2147483648";
const char i32Max[] = "2147483647";

QString nines(int count)
{
    return count > 0 ? QString(count, QLatin1Char('9')) : QString();
}

SystemUtils *utils()
{
    if (!systemUtils)
        new SystemUtils();
    return systemUtils;
}

// What the number validators check alike once the text has passed their own
// form: its sign against the range, a lone sign, the number form and the
// bounds, each with the validator's own comparison and number test.
template <typename Compare, typename IsNumber>
QValidator::State validateNumberInRange(const QString &text, const QString &minimum, const QString &maximum,
                                        Compare compare, IsNumber isNumber)
{
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (compare(minimum, QStringLiteral("0")) >= 0 && negative)
        return QValidator::Invalid;
    if (compare(maximum, QStringLiteral("0")) < 0 && !negative)
        return QValidator::Invalid;
    if (text == QLatin1String("+") || text == QLatin1String("-"))
        return QValidator::Intermediate;
    if (!isNumber(text))
        return QValidator::Invalid;
    if (compare(text, minimum) < 0 || compare(text, maximum) > 0)
        return QValidator::Intermediate;
    return QValidator::Acceptable;
}

// The digits of a number are 0-9 only. The decimal digits of other
// scripts (Arabic-Indic, fullwidth) are refused as letters are: taken, they
// were read as 0 by everything that turns the text into a number, and the
// field stored 0 for what the user gave as 12.
const QRegularExpression &intNumberPattern()
{
    static const QRegularExpression re(QStringLiteral("^[+-]?(0*)([0-9]*)$"));
    return re;
}

const QRegularExpression &floatNumberPattern()
{
    static const QRegularExpression re(QStringLiteral("^([+-]?)(0*)([0-9]*)([.,]?)([0-9]*)$"));
    return re;
}

} // namespace

// ---- FloatValidator -------------------------------------------------------------------------

FloatValidator::FloatValidator(const QString &format, QObject *parent) : QValidator(parent)
{
    const QString dp = locale().decimalPoint();
    const QStringList parts = format.split(QLatin1Char(';'));
    const QString pattern = parts.value(0).trimmed();
    const QString minPart = parts.value(1).trimmed();
    const QString maxPart = parts.value(2).trimmed();
    if (!format.isEmpty() && !pattern.isEmpty()) {
        integerPartLength = pattern.section(QLatin1Char('.'), 0, 0).trimmed().length();
        fractionPartLength =
            pattern.contains(QLatin1Char('.')) ? pattern.section(QLatin1Char('.'), 1, 1).trimmed().length() : 0;
    }
    const QString generated = nines(integerPartLength) + dp + nines(fractionPartLength);
    const QString min = minPart.isEmpty() ? QLatin1Char('-') + generated : minPart;
    const QString max = maxPart.isEmpty() ? generated : maxPart;
    setRange(min, max);
}

void FloatValidator::setRange(const QString &min, const QString &max)
{
    minimum = min;
    maximum = max;
}

bool FloatValidator::isNumber(const QString &text) const
{
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]*[.,]?[0-9]*$"));
    return !text.isEmpty() && re.match(text).hasMatch();
}

QValidator::State FloatValidator::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos)
    QString text = input;
    if (text.contains(QLatin1Char(' ')))
        return Invalid;
    if (text.isEmpty())
        return Intermediate;
    const QChar dp = locale().decimalPoint();
    text.replace(QLatin1Char('.'), dp).replace(QLatin1Char(','), dp);
    const QString integerPart = text.section(dp, 0, 0).remove(QLatin1Char('-'));
    const QString fractionPart = text.section(dp, 1, 1);
    if (integerPart.length() > integerPartLength || fractionPart.length() > fractionPartLength)
        return Invalid;
    return validateNumberInRange(text, minimum, maximum, &FloatValidator::compareStringNumbers,
                                 [this](const QString &number) { return isNumber(number); });
}

void FloatValidator::fixup(QString &input) const
{
    int pos = 0;
    if (needFixup && validate(input, pos) != Acceptable)
        input = QStringLiteral("0");
}

int FloatValidator::compareStringNumbers(const QString &a, const QString &b)
{
    if (a == b)
        return 0;
    const bool aNegative = a.startsWith(QLatin1Char('-'));
    const bool bNegative = b.startsWith(QLatin1Char('-'));
    if (aNegative != bNegative)
        return aNegative ? -1 : 1;
    const QRegularExpressionMatch ma = floatNumberPattern().match(a);
    const QRegularExpressionMatch mb = floatNumberPattern().match(b);
    const QString aSign = aNegative ? QStringLiteral("-") : QStringLiteral("+");
    const QString bSign = bNegative ? QStringLiteral("-") : QStringLiteral("+");
    const int integers = IntValidator::compareStringNumbers(aSign + ma.captured(3), bSign + mb.captured(3));
    if (integers != 0)
        return integers;
    QString aFraction = ma.captured(5);
    QString bFraction = mb.captured(5);
    if (aFraction.isEmpty())
        aFraction = QStringLiteral("0");
    if (bFraction.isEmpty())
        bFraction = QStringLiteral("0");
    const int length = std::max(aFraction.length(), bFraction.length());
    aFraction = aFraction.leftJustified(length, QLatin1Char('0'));
    bFraction = bFraction.leftJustified(length, QLatin1Char('0'));
    // The leading "1" keeps the fraction's leading zeros significant.
    return IntValidator::compareStringNumbers(aSign + QLatin1Char('1') + aFraction,
                                              bSign + QLatin1Char('1') + bFraction);
}

QString FloatValidator::fixupFormat(const QString &format)
{
    if (format.toUpper() == QLatin1String("PRICE"))
        return QStringLiteral("0000000000000000.00");
    return format;
}

// ---- IntValidator ---------------------------------------------------------------------------

IntValidator::IntValidator(const QString &format, QObject *parent) : QValidator(parent)
{
    needFixup = true;
    setFormat(format);
}

void IntValidator::setFormat(const QString &format)
{
    if (format.isEmpty()) {
        digitCount = 10;
        setRange(QLatin1String(i32Min), QLatin1String(i32Max));
        return;
    }
    const QStringList parts = format.split(QLatin1Char(';'));
    QString pattern = parts.value(0).trimmed();
    const QString minPart = parts.value(1).trimmed();
    const QString maxPart = parts.value(2).trimmed();
    const bool nonNegative = pattern.startsWith(QLatin1Char('+'));
    if (nonNegative)
        pattern.remove(0, 1);
    int count = pattern.isEmpty() ? 10 : pattern.section(QLatin1Char('.'), 0, 0).length();

    QString min;
    QString max;
    if (nonNegative) {
        min = (!minPart.isEmpty() && compareStringNumbers(minPart, QStringLiteral("0")) >= 0) ? minPart
                                                                                            : QStringLiteral("0");
        if (!maxPart.isEmpty())
            max = compareStringNumbers(maxPart, QLatin1String(u64Max)) > 0 ? QLatin1String(u64Max) : maxPart;
        else if (pattern.isEmpty())
            max = QLatin1String(i32Max);
    } else {
        min = minPart.isEmpty() ? QLatin1String(i32Min) : minPart;
        max = maxPart.isEmpty() ? QLatin1String(i32Max) : maxPart;
    }

    const bool minGiven = !minPart.isEmpty();
    const bool maxGiven = !maxPart.isEmpty();
    if (pattern.isEmpty() || (minGiven && maxGiven)) {
        count = std::max({count, int(min.length()), int(max.length())});
    } else if (minGiven) {
        count = std::max(count, int(min.length()));
        max = getStringNumberByDigits(count, true);
    } else if (maxGiven) {
        count = std::max(count, int(max.length()));
        if (!nonNegative)
            min = getStringNumberByDigits(count, false);
    } else {
        if (!nonNegative)
            min = getStringNumberByDigits(count, false);
        max = getStringNumberByDigits(count, true);
    }

    QString lower;
    QString upper;
    if (count > 9) {
        lower = nonNegative ? QStringLiteral("0") : QLatin1String(i64Min);
        upper = nonNegative ? QLatin1String(u64Max) : QLatin1String(i64Max);
    } else {
        lower = nonNegative ? QStringLiteral("0") : QLatin1String(i32Min);
        upper = QLatin1String(i32Max);
    }
    if (compareStringNumbers(min, lower) < 0)
        min = lower;
    if (compareStringNumbers(max, upper) > 0)
        max = upper;
    setRange(min, max);
    digitCount = count;
}

void IntValidator::setRange(const QString &min, const QString &max)
{
    minimum = min;
    maximum = max;
}

QString IntValidator::getStringNumberByDigits(int count, bool positive) const
{
    if (count <= 0)
        return QString();
    return positive ? nines(count) : QLatin1Char('-') + nines(count);
}

bool IntValidator::isNumber(const QString &text) const
{
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]*$"));
    return !text.isEmpty() && re.match(text).hasMatch();
}

QValidator::State IntValidator::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos)
    const QString text = input;
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (text.length() > digitCount && negative && text.length() - 1 > digitCount)
        return Invalid;
    if (text.contains(QLatin1Char('.')) || text.contains(QLatin1Char(',')))
        return Invalid;
    if (text.isEmpty())
        return Intermediate;
    return validateNumberInRange(text, minimum, maximum, &IntValidator::compareStringNumbers,
                                 [this](const QString &number) { return isNumber(number); });
}

void IntValidator::fixup(QString &input) const
{
    int pos = 0;
    if (needFixup && validate(input, pos) != Acceptable)
        input = QStringLiteral("0");
}

int IntValidator::compareStringNumbers(const QString &a, const QString &b)
{
    const bool aNegative = a.startsWith(QLatin1Char('-'));
    const bool bNegative = b.startsWith(QLatin1Char('-'));
    if (aNegative != bNegative)
        return aNegative ? -1 : 1;
    const QString aDigits = intNumberPattern().match(a).captured(2);
    const QString bDigits = intNumberPattern().match(b).captured(2);
    int result = 0;
    if (aDigits.length() != bDigits.length()) {
        result = aDigits.length() > bDigits.length() ? 1 : -1;
    } else {
        for (int i = 0; i < aDigits.length(); ++i) {
            if (aDigits.at(i) != bDigits.at(i)) {
                result = aDigits.at(i) > bDigits.at(i) ? 1 : -1;
                break;
            }
        }
    }
    return aNegative ? -result : result;
}

// ---- TextValidator --------------------------------------------------------------------------

namespace {

const QString specialCharacters = QStringLiteral("!90#NUX^h@RE");
const QString escapeCharacters = QStringLiteral("Aanx0DdHBb><");

QString inputMaskText(QChar c)
{
    switch (c.unicode()) {
    case '!': return QStringLiteral(">X<");
    case 'U': return QStringLiteral(">N<");
    case '^': return QStringLiteral(" ");
    case 'h': return QStringLiteral(">H<");
    case '@': return QStringLiteral(">N<");
    case 'R': return QStringLiteral("N");
    case 'E': return QStringLiteral("N");
    default: return QString(c); // "9", "0", "#", "N", "X"
    }
}

// A character written into a bracket list of the pattern.
QString inClass(QChar c)
{
    static const QString special = QStringLiteral("\\]^[-");
    return special.contains(c) ? QStringLiteral("\\") + c : QString(c);
}

QString validationFragment(QChar c, QChar blank)
{
    switch (c.unicode()) {
    case '0': return QStringLiteral("[0123456789%1]{0,1}").arg(inClass(blank));
    case 'R':
        return QStringLiteral("[a-zA-ZАаБбВвГгДдЕеЁёЖжЗзИиЙйКкЛлМмНнОоПпРрСсТтУуФфХхЦцЧчШшЩщЪъЫыЬьЭэЮюЯя%1]{0,1}")
            .arg(inClass(blank));
    case 'E': return QStringLiteral("[a-zA-Z%1]{0,1}").arg(inClass(blank));
    default: return QStringLiteral(".");
    }
}

bool hasBlankSuffix(const QString &mask)
{
    return mask.length() >= 2 && mask.at(mask.length() - 2) == QLatin1Char('|');
}

} // namespace

TextValidator::TextValidator(const QString &kind, const QString &mask, QObject *parent)
    : QValidator(parent), kind(kind), mask(mask)
{
}

QString TextValidator::getInputMaskForFormat(const QString &mask)
{
    QString result;
    const bool suffix = hasBlankSuffix(mask);
    const int end = suffix ? mask.length() - 2 : mask.length();
    int i = 0;
    while (i < mask.length()) {
        if (suffix && i == end) {
            result += QLatin1Char(';') + mask.at(mask.length() - 1);
            break;
        }
        const QChar c = mask.at(i);
        if (specialCharacters.contains(c)) {
            result += inputMaskText(c);
            if (i + 1 < end && mask.at(i + 1) == QLatin1Char('[')) {
                const int close = mask.indexOf(QLatin1Char(']'), i + 2);
                if (close != -1 && close < end) {
                    i = close + 1;
                    continue;
                }
            }
            ++i;
        } else if (c == QLatin1Char('\\') && i + 1 < end && specialCharacters.contains(mask.at(i + 1))) {
            const QChar next = mask.at(i + 1);
            if (QStringLiteral("!NXh#").contains(next))
                result += QLatin1Char('\\');
            result += next;
            i += 2;
        } else if (escapeCharacters.contains(c)) {
            result += QLatin1Char('\\') + c;
            ++i;
        } else {
            result += c;
            ++i;
        }
    }
    return result;
}

QString TextValidator::getValidationPattern(const QString &mask)
{
    QString pattern;
    const bool suffix = hasBlankSuffix(mask);
    const int end = suffix ? mask.length() - 2 : mask.length();
    const QChar blank = suffix ? mask.at(mask.length() - 1) : QLatin1Char(' ');
    int i = 0;
    while (i < end) {
        const QChar c = mask.at(i);
        if (specialCharacters.contains(c)) {
            if (i + 1 < end && mask.at(i + 1) == QLatin1Char('[')) {
                const int close = mask.indexOf(QLatin1Char(']'), i + 2);
                if (close != -1 && close < end) {
                    QString list = mask.mid(i + 2, close - i - 2);
                    list.replace(QLatin1Char('-'), QLatin1String("\\-")).replace(QLatin1Char('/'), QLatin1String("\\/"));
                    pattern += QLatin1Char('[') + list + inClass(blank) + QLatin1String("]{1,1}");
                    i = close + 1;
                    continue;
                }
                pattern += QLatin1Char('.');
                ++i;
                continue;
            }
            pattern += validationFragment(c, blank);
            ++i;
        } else if (c == QLatin1Char('\\') && i + 1 < end && specialCharacters.contains(mask.at(i + 1))) {
            pattern += QLatin1Char('.');
            i += 2;
        } else {
            // Escape-set and ordinary characters both match only themselves.
            pattern += QLatin1Char('[') + inClass(c) + QLatin1String("]{1,1}");
            ++i;
        }
    }
    return pattern;
}

QValidator::State TextValidator::validate(QString &input, int &pos) const
{
    struct Filter
    {
        const char *kind;
        bool lettersDigits, latin, digits, noLeadingDigit;
    };
    static const Filter filters[] = {
        {"nospaces", false, false, false, false},
        {"letters_and_digits", true, false, false, false},
        {"english_letters_and_digits", true, true, false, false},
        {"digits", true, true, true, false},
        {"letters_begin_and_digits", true, false, false, true},
    };
    for (const Filter &f : filters) {
        if (kind == QLatin1String(f.kind)) {
            const QString filtered =
                utils()->removeAllSpaces(input, f.lettersDigits, f.latin, f.digits, f.noLeadingDigit);
            return filtered == input ? Acceptable : Invalid;
        }
    }
    if (kind != QLatin1String("custom") || mask.isEmpty())
        return Acceptable;
    const QString pattern = (mask.length() > 2 && mask.startsWith(QLatin1String("&|"))) ? mask.mid(2)
                                                                                       : getValidationPattern(mask);
    QRegExpValidator validator{QRegExp(pattern)};
    return validator.validate(input, pos);
}

void TextValidator::fixup(QString &input) const
{
    int pos = 0;
    if (validate(input, pos) != Acceptable)
        input.clear();
}
