#pragma once

#include <QString>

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

// The row letter of Russian item lists: 1 "А" ... 33 "Я", 34 "АА", 67 "БА",
// up to 1122 "ЯЯ" (the alphabet puts Ь before Ы and Ъ after it); 0 and
// negative numbers give an empty text.
QString rowLetters(int number);

} // namespace templatefill
