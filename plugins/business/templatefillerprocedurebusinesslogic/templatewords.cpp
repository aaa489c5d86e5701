#include "templatewords.h"

#include <QStringList>

#include <cmath>

namespace templatefill {

namespace {

const char *const unitsMasculine[10] = {"", "один ", "два ", "три ", "четыре ", "пять ", "шесть ", "семь ", "восемь ", "девять "};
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

} // namespace

QString moneyInWords(double amount)
{
    if (std::isnan(amount))
        return QStringLiteral("Не число");
    if (amount >= 1e15)
        return QStringLiteral("Очень много денег");
    if (amount < 0)
        return QStringLiteral("Отрицательная сумма!");
    // Whole kopecks first: a third decimal rounds the second one, and a
    // sum of 99.5 kopecks and more carries into the rubles.
    const qint64 total = std::llround(amount * 100.0);
    const qint64 rubles = total / 100;
    qint64 rest = rubles * 1000 + total % 100;
    QString result;
    for (int group = 0; group < 6; ++group) {
        const QString lower = result;
        const int value = int(rest % 1000);
        rest /= 1000;
        if (group == 1 && value == 0 && rest == 0) {
            result = u("ноль ") + u(groupWords[1][2]) + lower;
            break;
        }
        const int units = value % 10;
        const int ten = value / 10 % 10;
        const int hundred = value / 100 % 10;
        const int form = ten == 1 ? 2 : units == 1 ? 0 : (units >= 2 && units <= 4) ? 1 : 2;
        if (group == 0) {
            result = QString::number(ten) + QString::number(units) + QLatin1Char(' ') + u(groupWords[0][form]);
            continue;
        }
        const QString lowerWords = ten == 1 ? u(teens[units])
                                            : u(tens[ten]) + u(group == 2 ? unitsFeminine[units] : unitsMasculine[units]);
        const bool emptyGroup = group >= 2 && hundred == 0 && lowerWords.isEmpty();
        result = u(hundreds[hundred]) + lowerWords + (emptyGroup ? QString() : u(groupWords[group][form])) + lower;
        if (rest == 0)
            break;
    }
    result.replace(QStringLiteral(" )"), QStringLiteral(")"));
    return QString::number(quint64(rubles)) + QStringLiteral(" (") + result;
}

QString rowLetters(int number)
{
    static const QString alphabet = QStringLiteral("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЬЫЪЭЮЯ");
    if (number <= 0)
        return QString();
    const int n = number - 1;
    const auto letter = [](int k) { return k >= 0 && k < alphabet.size() ? QString(alphabet.at(k)) : QString(); };
    if (n / 33 == 0)
        return letter(n);
    return letter(n / 33 - 1) + letter(n % 33);
}

} // namespace templatefill
