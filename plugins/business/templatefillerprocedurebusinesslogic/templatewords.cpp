/*
 * Turns amounts, row numbers and single values into the Russian text that a filled document shows.
 * The functions keep no state between calls and raise no errors: input that cannot be worded comes
 * back as an empty text, as itself or as a fixed phrase. moneyInWords builds its text from the
 * right, kopecks first, out of the word tables at the top, and amountInWords only decides whether
 * there is a number to word. documentText picks its branch from the value's type and the column's
 * edit type together.
 */
#include "templatewords.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QStringList>

#include <cmath>

namespace templatefill {

namespace {

// The word tables are indexed by a decimal digit. Each word carries its own trailing blank, so
// words are joined by plain concatenation and an empty entry leaves no double blank behind.
const char *const unitsMasculine[10] = {"", "один ", "два ", "три ", "четыре ", "пять ", "шесть ", "семь ", "восемь ", "девять "};
// Used for the thousands alone, whose noun is feminine: 2000 reads "две тысячи", while 2000000
// reads "два миллиона".
const char *const unitsFeminine[10] = {"", "одна ", "две ", "три ", "четыре ", "пять ", "шесть ", "семь ", "восемь ", "девять "};
const char *const tens[10] = {"", "", "двадцать ", "тридцать ", "сорок ", "пятьдесят ", "шестьдесят ", "семьдесят ",
                              "восемьдесят ", "девяносто "};
const char *const hundreds[10] = {"", "сто ", "двести ", "триста ", "четыреста ", "пятьсот ", "шестьсот ", "семьсот ",
                                  "восемьсот ", "девятьсот "};
const char *const teens[10] = {"десять ", "одиннадцать ", "двенадцать ", "тринадцать ", "четырнадцать ", "пятнадцать ",
                               "шестнадцать ", "семнадцать ", "восемнадцать ", "девятнадцать "};
// Group words by group (kopecks, rubles, thousands, millions, billions,
// trillions) and form (one; two to four; the rest and the teens).
const char *const groupWords[6][3] = {{"копейка ", "копейки ", "копеек "},
                                      {") рубль, ", ") рубля, ", ") рублей, "},
                                      {"тысяча ", "тысячи ", "тысяч "},
                                      {"миллион ", "миллиона ", "миллионов "},
                                      {"миллиард ", "миллиарда ", "миллиардов "},
                                      {"триллион ", "триллиона ", "триллионов "}};

QString u(const char *text) { return QString::fromUtf8(text); }

// No exponent in a document: the shortest form's digits with the point
// moved ("1e-07" is "0.0000001", "1.25e+21" is "1250000000000000000000").
// Cut to a number of decimals, a small fraction read 0.
QString plainDecimal(const QString &shortest)
{
    const int e = shortest.indexOf(QLatin1Char('e'));
    if (e < 0)
        return shortest;
    QString digits = shortest.left(e);
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative)
        digits.remove(0, 1);
    const int point = digits.indexOf(QLatin1Char('.'));
    int whole = point < 0 ? digits.size() : point;
    digits.remove(QLatin1Char('.'));
    // The exponent moves the point: "1.25e-05" gives the digits 125 and whole = 1 - 5 = -4, so
    // four zeros follow "0." and the result is 0.0000125.
    whole += shortest.midRef(e + 1).toInt();
    QString out;
    if (whole <= 0)
        out = QStringLiteral("0.") + QString(-whole, QLatin1Char('0')) + digits;
    else if (whole >= digits.size())
        out = digits + QString(whole - digits.size(), QLatin1Char('0'));
    else
        out = digits.left(whole) + QLatin1Char('.') + digits.mid(whole);
    return negative ? QLatin1Char('-') + out : out;
}

} // namespace

QString moneyInWords(double amount)
{
    // NaN has to be caught before the range checks: it compares false with everything, would pass
    // both of them and reach the conversion to qint64, which is undefined for it.
    if (std::isnan(amount))
        return QStringLiteral("Не число");
    if (amount >= 1e15)
        return QStringLiteral("Очень много денег");
    if (amount < 0)
        return QStringLiteral("Отрицательная сумма!");
    // Whole kopecks first: a third decimal rounds the second one, and a
    // sum of 99.5 kopecks and more carries into the rubles. The kopecks are
    // taken from the fraction alone (exact below 1e15): the amount times 100
    // is not exact past 2^53 / 100, and a whole sum of 999999999999999
    // rubles got "04 копейки".
    const double whole = std::floor(amount);
    qint64 rubles = qint64(whole);
    qint64 kopecks = std::llround((amount - whole) * 100.0);
    if (kopecks >= 100) {
        ++rubles;
        kopecks -= 100;
    }
    // The kopecks take the lowest group of three digits, so one loop handles them and the rubles
    // alike: 123.45 becomes 123045, group 0 is 45 and group 1 is 123. Below 1e15 rubles this stays
    // under 1e18, which fits a qint64 and the six rows of groupWords.
    qint64 rest = rubles * 1000 + kopecks;
    QString result;
    for (int group = 0; group < 6; ++group) {
        const QString lower = result;
        const int value = int(rest % 1000);
        rest /= 1000;
        // Less than one ruble: there are no words to put before the ruble word, so zero is written
        // out. 0.45 gives "0 (ноль) рублей, 45 копеек ". With 1000 rubles the group is 0 as well,
        // but rest is still 1 and the loop goes on to the thousands.
        if (group == 1 && value == 0 && rest == 0) {
            result = u("ноль ") + u(groupWords[1][2]) + lower;
            break;
        }
        const int units = value % 10;
        const int ten = value / 10 % 10;
        const int hundred = value / 100 % 10;
        // The teens take the third form whatever their last digit is: 11 and 12 read "рублей",
        // while 21 reads "рубль" and 22 "рубля".
        const int form = ten == 1 ? 2 : units == 1 ? 0 : (units >= 2 && units <= 4) ? 1 : 2;
        if (group == 0) {
            result = QString::number(ten) + QString::number(units) + QLatin1Char(' ') + u(groupWords[0][form]);
            continue;
        }
        const QString lowerWords = ten == 1 ? u(teens[units])
                                            : u(tens[ten]) + u(group == 2 ? unitsFeminine[units] : unitsMasculine[units]);
        // A group of zeros between others is left out with its noun: 1000000 must not read "один
        // миллион тысяч". The ruble group is exempt, because its word also closes the parenthesis.
        const bool emptyGroup = group >= 2 && hundred == 0 && lowerWords.isEmpty();
        result = u(hundreds[hundred]) + lowerWords + (emptyGroup ? QString() : u(groupWords[group][form])) + lower;
        if (rest == 0)
            break;
    }
    // The last number word ends with a blank and the ruble word begins with ")", so "три ) рубля"
    // is closed up here.
    result.replace(QStringLiteral(" )"), QStringLiteral(")"));
    return QString::number(quint64(rubles)) + QStringLiteral(" (") + result;
}

QString amountInWords(const QVariant &amount)
{
    if (amount.isNull() || amount.toString().trimmed().isEmpty())
        return QString();
    bool ok = false;
    const double number = amount.toDouble(&ok);
    return ok ? moneyInWords(number) : QString();
}

QString rowLetters(int number)
{
    static const QString alphabet = QStringLiteral("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЬЫЪЭЮЯ");
    if (number <= 0)
        return QString();
    // Counting from 0 makes the division work: 34 gives n = 33, the letters 33 / 33 - 1 = 0 and 33
    // % 33 = 0, "АА"; 67 gives n = 66, the letters 1 and 0, "БА".
    const int n = number - 1;
    const auto letter = [](int k) { return k >= 0 && k < alphabet.size() ? QString(alphabet.at(k)) : QString(); };
    if (n / 33 == 0)
        return letter(n);
    return letter(n / 33 - 1) + letter(n % 33);
}

namespace {

bool isNumberType(const QVariant &value)
{
    switch (int(value.type())) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// The digits of a whole number in groups of three, "1 205 000".
QString grouped(const QString &digits)
{
    QString out;
    for (int i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += QLatin1Char(' ');
        out += digits.at(i);
    }
    return out;
}

} // namespace

QString documentText(const QVariant &value, const QString &editType, bool money)
{
    if (value.isNull() || !value.isValid())
        return QString();
    const bool dateColumn = editType == QLatin1String("date");
    const bool stampColumn = editType == QLatin1String("timestamp") || editType == QLatin1String("datetime");
    if (value.type() == QVariant::Date)
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (value.type() == QVariant::DateTime) {
        const QDateTime moment = value.toDateTime();
        return dateColumn ? moment.date().toString(QStringLiteral("dd.MM.yyyy"))
                          : moment.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    }
    const QString text = value.toString();
    if (value.type() == QVariant::String && (dateColumn || stampColumn)) {
        const QString trimmed = text.trimmed();
        const QDate date = QDate::fromString(trimmed.left(10), Qt::ISODate);
        // The character after the ten of the date must be a separator, so a text that merely
        // begins like a date is not cut down to one. It falls through and is returned unchanged.
        if (date.isValid() && (trimmed.size() == 10 || trimmed.at(10) == QLatin1Char('T')
                               || trimmed.at(10) == QLatin1Char(' '))) {
            if (dateColumn || trimmed.size() == 10)
                return date.toString(QStringLiteral("dd.MM.yyyy"));
            // Hours and minutes only: "2026-01-15T09:30:45" gives "15.01.2026 09:30". When the
            // time cannot be read, the whole text is returned as it came, not the date alone.
            const QTime time = QTime::fromString(trimmed.mid(11, 5), QStringLiteral("hh:mm"));
            if (time.isValid())
                return date.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(' ')
                       + time.toString(QStringLiteral("hh:mm"));
        }
        return text;
    }
    const bool numberColumn = money || editType == QLatin1String("rub") || editType == QLatin1String("float")
                              || editType == QLatin1String("integer");
    bool ok = isNumberType(value);
    double number = ok ? value.toDouble() : 0;
    // A text is tried as a number only where the column calls for one; elsewhere a text such as
    // "0012" keeps its zeros. The parsing expects a point, so "120,5" is no number here and stays
    // as it is.
    if (!ok && numberColumn)
        number = text.trimmed().toDouble(&ok);
    if (!ok)
        return text;
    if (money || editType == QLatin1String("rub")) {
        // Whole kopecks, as the amount in words rounds them.
        const QString fixed = QString::number(std::fabs(number), 'f', 2);
        // The sign is decided after rounding: -0.004 is "0,00" without a minus, -1205 is "-1
        // 205,00". Grouping works on digits alone, which is why the number was formatted without
        // its sign.
        const QString sign = number < 0 && fixed != QLatin1String("0.00") ? QStringLiteral("-") : QString();
        return sign + grouped(fixed.section(QLatin1Char('.'), 0, 0)) + QLatin1Char(',')
               + fixed.section(QLatin1Char('.'), 1, 1);
    }
    // Integers, which need no rounding and have no point to replace, leave here with their own
    // text. What goes on are fractions and numbers given as text.
    if (value.type() != QVariant::Double && int(value.type()) != QMetaType::Float && value.type() != QVariant::String)
        return text;
    // Fifteen digits, as a fraction is rounded; a number of more whole
    // digits than that is written with the shortest digits that give it
    // back, so that its whole part stays as it is (rounded, 1234567890123456
    // read 1234567890123460).
    const QString fifteen = QString::number(number, 'g', 15);
    // With fifteen digits the sum 0.1 + 0.2 reads 0.3. The form with "e+" appears from 1e15 on and
    // is written in full instead; small fractions such as "1e-07" go through plainDecimal.
    const QString plain = fifteen.contains(QLatin1String("e+"))
                              ? QString::number(number, 'f', QLocale::FloatingPointShortest)
                              : plainDecimal(fifteen);
    return QString(plain).replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace templatefill
