// The template filler's texts (amounts in words, row letters, one-pass
// placeholders), the reference shifts of row copies and deletions, and a
// workbook made by openpyxl filled from a tree of request instances and
// read back by openpyxl.

#include "templatefill.h"
#include "templatewords.h"
#include "xlsxsheetmodel.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using templatefill::moneyInWords;
using templatefill::rowLetters;

class TestTemplateFill : public QObject
{
    Q_OBJECT

    static QString python()
    {
        return QStringLiteral("/usr/bin/python3");
    }

    static QString script(const char *name)
    {
        return qEnvironmentVariable("ZV_SOURCE_DIR") + QStringLiteral("/tests/zvtemplatefiller/") + QLatin1String(name);
    }

    static QStringList runPython(const QStringList &arguments)
    {
        QProcess process;
        process.start(python(), arguments);
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            return {QStringLiteral("FAILED: ") + QString::fromUtf8(process.readAllStandardError())};
        return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    static QVariantMap row(std::initializer_list<std::pair<const char *, QVariant>> cells)
    {
        QVariantMap out;
        for (const auto &cell : cells)
            out.insert(QString::fromUtf8(cell.first), cell.second);
        return out;
    }

private slots:
    void amountsInWords_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("123.45") << 123.45 << QStringLiteral("123 (сто двадцать три) рубля, 45 копеек ");
        QTest::newRow("0") << 0.0 << QStringLiteral("0 (ноль) рублей, 00 копеек ");
        QTest::newRow("0.5") << 0.5 << QStringLiteral("0 (ноль) рублей, 50 копеек ");
        QTest::newRow("21") << 21.0 << QStringLiteral("21 (двадцать один) рубль, 00 копеек ");
        QTest::newRow("11") << 11.0 << QStringLiteral("11 (одиннадцать) рублей, 00 копеек ");
        QTest::newRow("2000") << 2000.0 << QStringLiteral("2000 (две тысячи) рублей, 00 копеек ");
        QTest::newRow("1000000") << 1000000.0 << QStringLiteral("1000000 (один миллион) рублей, 00 копеек ");
        // Rounded to kopecks first: no ruble lost, no "100 копеек".
        QTest::newRow("1.999") << 1.999 << QStringLiteral("2 (два) рубля, 00 копеек ");
        QTest::newRow("2000000") << 2000000.0 << QStringLiteral("2000000 (два миллиона) рублей, 00 копеек ");
        QTest::newRow("1021000") << 1021000.0
                                 << QStringLiteral("1021000 (один миллион двадцать одна тысяча) рублей, 00 копеек ");
        QTest::newRow("2002.02") << 2002.02 << QStringLiteral("2002 (две тысячи два) рубля, 02 копейки ");
        QTest::newRow("1.01") << 1.01 << QStringLiteral("1 (один) рубль, 01 копейка ");
        QTest::newRow("3.04") << 3.04 << QStringLiteral("3 (три) рубля, 04 копейки ");
        QTest::newRow("115.11") << 115.11 << QStringLiteral("115 (сто пятнадцать) рублей, 11 копеек ");
        QTest::newRow("1e15") << 1e15 << QStringLiteral("Очень много денег");
        QTest::newRow("-0.01") << -0.01 << QStringLiteral("Отрицательная сумма!");
    }

    void amountsInWords()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(moneyInWords(amount), text);
    }

    void rowLettersFollowTheAlphabet()
    {
        const QList<QPair<int, QString>> cases{{1, "А"}, {7, "Ё"}, {28, "Ь"}, {29, "Ы"}, {30, "Ъ"}, {33, "Я"},
                                               {34, "АА"}, {66, "АЯ"}, {67, "БА"}, {1122, "ЯЯ"}, {0, ""}, {-3, ""}};
        for (const auto &c : cases)
            QCOMPARE(rowLetters(c.first), c.second);
    }

    // One pass from left to right: what a value brings in is not read
    // again, so a value equal to a placeholder neither expands nor loops.
    void placeholdersAreReplacedOnce()
    {
        const QVariantMap values{{QStringLiteral("a.b"), QStringLiteral("#{a.b}#")},
                                 {QStringLiteral("a.c"), QStringLiteral("@Парам")},
                                 {QStringLiteral("n.v"), 42}};
        const QVariantMap names{{QStringLiteral("Парам"), QStringLiteral("П")},
                                {QStringLiteral("ПарамДлинный"), QStringLiteral("Д")}};
        QVariant whole;
        QCOMPARE(templatefill::replaceInText(QStringLiteral("x #{a.b}# #{a.c}# @ПарамДлинный @Парам #{нет}#"), values,
                                             names, &whole),
                 QStringLiteral("x #{a.b}# @Парам Д П #{нет}#"));
        QVERIFY(!whole.isValid());
        QCOMPARE(templatefill::replaceInText(QStringLiteral("#{n.v}#"), values, names, &whole), QStringLiteral("42"));
        QCOMPARE(whole, QVariant(42));
        // Inside a formula a text value is a quoted literal.
        QCOMPARE(templatefill::replaceInText(QStringLiteral("=CONCAT(#{a.c}#,#{n.v}#)"), values, names, nullptr, true),
                 QStringLiteral("=CONCAT(\"@Парам\",42)"));
    }

    void referencesFollowTheRows_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("shifted");
        const int insert = int(XlsxSheetModel::Shift::Insert);
        const int remove = int(XlsxSheetModel::Shift::Delete);
        const int offset = int(XlsxSheetModel::Shift::Offset);
        QTest::newRow("a sum over the block grows") << insert << 3 << 4 << "SUM(C3:C4)" << "SUM(C3:C6)";
        QTest::newRow("a sum from above grows") << insert << 3 << 4 << "SUM(C2:C4)" << "SUM(C2:C6)";
        QTest::newRow("below moves") << insert << 3 << 4 << "C5+$D$9" << "C7+$D$11";
        QTest::newRow("inside stays") << insert << 3 << 4 << "C3*2" << "C3*2";
        QTest::newRow("function names and texts stay") << insert << 1 << 1 << "LOG10(A5)&\"A5\"" << "LOG10(A6)&\"A5\"";
        QTest::newRow("another sheet stays") << insert << 1 << 1 << "Другой!A5+'Лист1'!A5" << "Другой!A5+'Лист1'!A6";
        QTest::newRow("deleted cell") << remove << 3 << 4 << "C3+C6" << "#REF!+C4";
        QTest::newRow("deleted part of a range") << remove << 3 << 4 << "SUM(C2:C6)" << "SUM(C2:C4)";
        QTest::newRow("copy offset keeps $") << offset << 3 << 4 << "C3*$C$3+C$3" << "C5*$C$3+C$3";
    }

    void referencesFollowTheRows()
    {
        QFETCH(int, kind);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QString, formula);
        QFETCH(QString, shifted);
        QCOMPARE(XlsxSheetModel::shiftFormula(formula, XlsxSheetModel::Shift(kind), first, last, last - first + 1,
                                              QStringLiteral("Лист1")),
                 shifted);
    }

    // Groups with their goods: each group row followed by its goods, the
    // delete-marked row gone, the sum below covering the grown range, no
    // placeholder and no block mark left, the sheet's own comment and the
    // merged title kept.
    void aWorkbookIsFilledFromTheRequestTree()
    {
        if (!QFileInfo::exists(python()))
            QSKIP("python3 with openpyxl is needed");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("шаблон.xlsx"));
        QCOMPARE(runPython({script("maketemplate.py"), path}), QStringList());

        QVariantList requests;
        QVariantMap groups{{"alias", "groups"}, {"is_head", true}, {"uuid", "g"}, {"current_row", 0}};
        groups.insert("queryResult", QVariantList{row({{"Код", 1}, {"Наименование", "Чай"}, {"Стоимость", 123.45}}),
                                                  row({{"Код", 2}, {"Наименование", "Кофе"}, {"Стоимость", 0}})});
        const auto items = [](const char *uuid, const char *key, const QVariantList &rows) {
            return QVariantMap{{"alias", "items"}, {"is_head", false}, {"uuid", uuid}, {"parentUuid", "g"},
                               {"alias_key_head", "Код"}, {"headRequestValue", key}, {"queryResult", rows}};
        };
        requests << groups
                 << items("i1", "1", {row({{"Наименование", "Чай чёрный"}, {"Количество", 10}}),
                                      row({{"Наименование", "#{groups.Код}#"}, {"Количество", 2}})})
                 << items("i2", "2", {row({{"Наименование", "Кофе молотый"}, {"Количество", 5}})});
        templatefill::FillContext context;
        context.requestsList = &requests;
        context.paramsViews = QVariantMap{{QStringLiteral("Склад"), QStringLiteral("Основной склад")}};
        context.isAmountColumn = [](const QVariantMap &, const QString &column) {
            return column.toUpper().contains(QStringLiteral("СТОИМОСТЬ"));
        };
        QStringList errors;
        QString failure;
        QVERIFY2(templatefill::fillXlsx(path, requests, context, &errors, &failure), qPrintable(failure));
        QCOMPARE(errors, QStringList());

        const QStringList sheet = runPython({script("readsheet.py"), path});
        const QStringList expected{
            "1|Склад: Основной склад, Основной склад, первая группа Чай",
            "3|Чай|код 1",
            "4|-|Чай чёрный|10|=C4*2",
            "5|-|#{groups.Код}#|2|=C5*2",
            "6|Кофе|код 2",
            "7|-|Кофе молотый|5|=C7*2",
            "8|Итого||=SUM(C3:C7)||123 (сто двадцать три) рубля, 45 копеек ",
            "9|Заметка",
            "merged A1:C1",
            "comment A9 своя заметка"};
        QVERIFY2(sheet == expected, qPrintable(sheet.join(QLatin1Char('\n'))));
    }

    // A Word document: the placeholder split over runs is filled, the row
    // block repeats per row with its letters, the text block of a request
    // without rows is deleted, the text block repeats, the check box named
    // after a key is checked, and no block comment is left.
    void aDocumentIsFilledFromTheRequestTree()
    {
        if (!QFileInfo::exists(python()))
            QSKIP("python3 with python-docx is needed");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("шаблон.docx"));
        QCOMPARE(runPython({script("makedocx.py"), path}), QStringList());
        const auto head = [](const char *alias, const QVariantList &rows) {
            return QVariantMap{{"alias", alias}, {"is_head", true}, {"uuid", alias}, {"queryResult", rows}};
        };
        QVariantList requests{
            head("орг", {row({{"Наименование", "ООО «Ромашка» & Ко"}, {"Стоимость", 123.45}, {"Флаг", true}})}),
            head("строки", {row({{"Товар", "Чай"}, {"Количество", 10}}), row({{"Товар", "Кофе"}, {"Количество", 2}}),
                            row({{"Товар", "#{орг.Наименование}#"}, {"Количество", 1}})}),
            head("пусто", {}),
            head("пункты", {row({{"Текст", "первый"}}), row({{"Текст", "второй"}})})};
        QVariantMap replaceMap{{"орг.Наименование", "ООО «Ромашка» & Ко"},
                               {"орг.Стоимость$", moneyInWords(123.45)},
                               {"орг.Флаг", true},
                               {"Склад", "Основной склад"}};
        templatefill::FillContext context;
        context.requestsList = &requests;
        context.paramsViews = QVariantMap{{QStringLiteral("Склад"), QStringLiteral("Основной склад")}};
        QString failure;
        QVERIFY2(templatefill::fillDocx(path, replaceMap, context, &failure), qPrintable(failure));
        const QStringList document = runPython({script("readdocx.py"), path});
        const QStringList expected{
            "p Организация: ООО «Ромашка» & Ко, сумма 123 (сто двадцать три) рубля, 45 копеек ",
            "p Склад: Основной склад",
            "row №|Товар|Количество",
            "row А|Чай|10",
            "row Б|Кофе|2",
            "row В|#{орг.Наименование}#|1",
            "p А) первый",
            "p Б) второй",
            "p  отмечено",
            "p Конец",
            "comment marks 0",
            "comments 0",
            "checked 1"};
        QVERIFY2(document == expected, qPrintable(document.join(QLatin1Char('\n'))));
    }

    void aDamagedWorkbookIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("broken.xlsx"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a zip");
        file.close();
        QVariantList none;
        templatefill::FillContext context;
        context.requestsList = &none;
        QString failure;
        QVERIFY(!templatefill::fillXlsx(path, none, context, nullptr, &failure));
        QVERIFY(!failure.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTemplateFill)
#include "tst_templatefill.moc"
