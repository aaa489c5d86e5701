#pragma once

#include <QString>
#include <QVariant>

// The texts the template fillers write for amounts and row numbers.
namespace templatefill {

// A sum of money as payment documents write it: the rubles as a number,
// the rubles in words in parentheses, the ruble word, the kopecks as two
// digits and the kopeck word, ending with a blank:
// 123.45 -> "123 (сто двадцать три) рубля, 45 копеек ". The amount is
// rounded to whole kopecks first (1.999 is 2 rubles 00 kopecks). Amounts
// of 1e15 and more give "Очень много денег", negative ones "Отрицательная
// сумма!".
QString moneyInWords(double amount);

// The words of an amount column's value: moneyInWords of a number, and an
// empty text for a value that is none (NULL, an empty text, a text that is
// no number), which is no sum of 0.
QString amountInWords(const QVariant &amount);

// The row letter of Russian item lists: 1 "А" ... 33 "Я", 34 "АА", 67 "БА",
// up to 1122 "ЯЯ" (the alphabet puts Ь before Ы and Ъ after it); 0 and
// negative numbers give an empty text.
QString rowLetters(int number);

// A value as a Russian document writes it, by the edit type of its column
// ("date", "timestamp", "rub", "float", "integer"; empty when not known):
// a date "15.01.2026", a time stamp "15.01.2026 09:30"; money with two
// decimals after a comma and blanks between the thousands, "1 205,00";
// another fraction with a comma, "2,5"; a whole number and a text as they
// are. Dates given as ISO text ("2026-01-15", "2026-01-15T09:30:00") and
// numbers given as text ("120.5") are read first where the column says
// what they are.
QString documentText(const QVariant &value, const QString &editType, bool money);

} // namespace templatefill
