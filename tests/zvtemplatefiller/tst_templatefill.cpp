// The template filler's texts (amounts in words, row letters, one-pass
// placeholders), the reference shifts of row copies and deletions, and a
// workbook made by openpyxl filled from a tree of request instances and
// read back by openpyxl.

#include "templatefill.h"
#include "templatefill_p.h"
#include "templatewords.h"
#include "xlsxsheetmodel.h"
#include "unzip.h"
#include "zip.h"

#include <QProcess>
#include <QRegularExpression>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <QXmlStreamReader>

using templatefill::moneyInWords;
using templatefill::rowLetters;

class TestTemplateFill : public QObject
{
    Q_OBJECT

    // The request trees of the sample templates, by file name.
    QMap<QString, QVariantList> samples;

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

    using Parts = QMap<QString, QByteArray>;

    // The parts of a one-sheet workbook; a test swaps or adds its own.
    static Parts workbookParts(const QByteArray &sheetData)
    {
        const QByteArray main = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
        const QByteArray relations = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
        return Parts{
            {"[Content_Types].xml",
             "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
            {"xl/workbook.xml", "<workbook " + main + " xmlns:r=\"" + relations.chopped(1)
                                    + "\"><sheets><sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
            {"xl/_rels/workbook.xml.rels",
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" Type=\"" + relations + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
             "<Relationship Id=\"rId2\" Type=\"" + relations + "sharedStrings\" Target=\"sharedStrings.xml\"/>"
             "</Relationships>"},
            {"xl/sharedStrings.xml", "<sst " + main + "><si><t>Склад: @Склад</t></si></sst>"},
            {"xl/worksheets/sheet1.xml", "<worksheet " + main + "><sheetData>" + sheetData + "</sheetData></worksheet>"}};
    }

    static QString writeArchive(const QTemporaryDir &dir, const QString &name, const Parts &parts)
    {
        QVector<QPair<QString, QByteArray>> files;
        for (auto it = parts.cbegin(); it != parts.cend(); ++it)
            files.append({it.key(), it.value()});
        const QString path = dir.filePath(name);
        return Zip::writeFiles(path, files) ? path : QString();
    }

    // The paragraphs of a Word document's body as a word processor shows
    // them: the texts of the runs, a break a line feed, a line end inside a
    // text a blank (so LibreOffice shows it).
    static QStringList paragraphsAsShown(const QString &path)
    {
        QVector<QPair<QString, QByteArray>> files;
        if (!UnZip::readFiles(path, &files))
            return {QStringLiteral("not read")};
        QStringList paragraphs;
        for (const auto &file : qAsConst(files)) {
            if (file.first != QLatin1String("word/document.xml"))
                continue;
            QXmlStreamReader xml(file.second);
            while (!xml.atEnd()) {
                xml.readNext();
                if (!xml.isStartElement())
                    continue;
                if (xml.qualifiedName() == QLatin1String("w:p"))
                    paragraphs.append(QString());
                else if (xml.qualifiedName() == QLatin1String("w:br") && !paragraphs.isEmpty())
                    paragraphs.last() += xml.attributes().value(QStringLiteral("w:type")) == QLatin1String("page")
                                             ? QLatin1Char('\f')
                                             : QLatin1Char('\n');
                else if (xml.qualifiedName() == QLatin1String("w:tab") && xml.attributes().isEmpty()
                         && !paragraphs.isEmpty())
                    paragraphs.last() += QLatin1Char('\t');
                else if (xml.qualifiedName() == QLatin1String("w:t") && !paragraphs.isEmpty())
                    paragraphs.last() += xml.readElementText().replace(QRegularExpression(QStringLiteral("[\r\n]")),
                                                                       QStringLiteral(" "));
            }
        }
        return paragraphs;
    }

    static QByteArray entityBomb(const QByteArray &root)
    {
        QByteArray xml = "<!DOCTYPE " + root + " [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]><" + root + ">";
        for (int i = 0; i < 1000; ++i)
            xml += "&e;";
        return xml + "</" + root + ">";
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
        // Spelled right: "милиона" would misspell the amount on a payment document.
        QTest::newRow("2000000") << 2000000.0 << QStringLiteral("2000000 (два миллиона) рублей, 00 копеек ");
        QTest::newRow("1021000") << 1021000.0
                                 << QStringLiteral("1021000 (один миллион двадцать одна тысяча) рублей, 00 копеек ");
        QTest::newRow("2002.02") << 2002.02 << QStringLiteral("2002 (две тысячи два) рубля, 02 копейки ");
        QTest::newRow("1.01") << 1.01 << QStringLiteral("1 (один) рубль, 01 копейка ");
        QTest::newRow("3.04") << 3.04 << QStringLiteral("3 (три) рубля, 04 копейки ");
        QTest::newRow("115.11") << 115.11 << QStringLiteral("115 (сто пятнадцать) рублей, 11 копеек ");
        // The largest amounts: the kopecks are the fraction's own (an amount
        // times 100 is no longer exact there: a whole sum got "04 копейки").
        const QString nines = QStringLiteral("девятьсот девяносто девять ");
        QTest::newRow("999999999999999")
            << 999999999999999.0
            << QStringLiteral("999999999999999 (%1триллионов %1миллиардов %1миллионов %1тысяч %2) рублей, 00 копеек ")
                   .arg(nines, nines.trimmed());
        QTest::newRow("999999999999999.5")
            << 999999999999999.5
            << QStringLiteral("999999999999999 (%1триллионов %1миллиардов %1миллионов %1тысяч %2) рублей, 50 копеек ")
                   .arg(nines, nines.trimmed());
        QTest::newRow("123456789012345.67")
            << 123456789012345.67
            << QStringLiteral("123456789012345 (сто двадцать три триллиона четыреста пятьдесят шесть миллиардов семьсот "
                              "восемьдесят девять миллионов двенадцать тысяч триста сорок пять) рублей, 67 копеек ");
        QTest::newRow("1001001001.01") << 1001001001.01
                                       << QStringLiteral("1001001001 (один миллиард один миллион одна тысяча один) рубль, "
                                                         "01 копейка ");
        QTest::newRow("22011000.999") << 22011000.999
                                      << QStringLiteral("22011001 (двадцать два миллиона одиннадцать тысяч один) рубль, "
                                                        "00 копеек ");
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


    // Dates, money and fractions as a Russian document writes them, from
    // typed values and from the texts a query gives for its columns.
    void documentTextsAreRussian()
    {
        const struct {
            QVariant value;
            const char *editType;
            bool money;
            const char *text;
        } cases[] = {
            {QDate(2026, 1, 15), "", false, "15.01.2026"},
            {QStringLiteral("2026-01-15"), "date", false, "15.01.2026"},
            {QDateTime(QDate(2026, 1, 15), QTime(9, 30, 5)), "timestamp", false, "15.01.2026 09:30"},
            {QStringLiteral("2026-01-15T09:30:00"), "timestamp", false, "15.01.2026 09:30"},
            {QStringLiteral("2026-01-15"), "", false, "2026-01-15"},
            {120.5, "rub", false, "120,50"},
            {1205.0, "", true, "1 205,00"},
            {QStringLiteral("1205"), "", true, "1 205,00"},
            {1234567.891, "", true, "1 234 567,89"},
            {-12.5, "", true, "-12,50"},
            {0.001, "", true, "0,00"},
            {2.5, "float", false, "2,5"},
            {QStringLiteral("2.25"), "float", false, "2,25"},
            {10.0, "float", false, "10"},
            {10, "integer", false, "10"},
            {qlonglong(1234567), "", false, "1234567"},
            // A fraction the shortest form writes with an exponent is
            // written out in full: six decimals at most made 1e-7 a "0"
            // and -2.5e-7 a "-0".
            {1e-7, "float", false, "0,0000001"},
            {-2.5e-7, "", false, "-0,00000025"},
            {QStringLiteral("1e-7"), "float", false, "0,0000001"},
            {1.5e-5, "float", false, "0,000015"},
            {1.25e21, "", false, "1250000000000000000000"},
            // Past fifteen whole digits the whole part is written as the
            // number holds it, where fifteen digits read ...3460.
            {1234567890123456.0, "float", false, "1234567890123456"},
            {QStringLiteral("1234567890123456"), "float", false, "1234567890123456"},
            {-9007199254740991.0, "", false, "-9007199254740991"},
            {1234567890123456.5, "", false, "1234567890123456,5"},
            {999999999999999.0, "", false, "999999999999999"},
            {QStringLiteral("Чай 1.5"), "", false, "Чай 1.5"},
            {QStringLiteral("не число"), "rub", false, "не число"},
            {QVariant(), "rub", false, ""},
        };
        for (const auto &c : cases)
            QCOMPARE(templatefill::documentText(c.value, QString::fromUtf8(c.editType), c.money),
                     QString::fromUtf8(c.text));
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

    // A one-row block filled three times: the row's own sum keeps to its
    // row in every copy (it grew over the copies below before), the totals
    // above and below cover the rows filled, the reference to the total and
    // the defined names follow it, the block's merged pair is copied and
    // the range below moves.
    void aBlockKeepsItsFormulasOverTheCopies()
    {
        if (!QFileInfo::exists(python()))
            QSKIP("python3 with openpyxl is needed");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("блок.xlsx"));
        QCOMPARE(runPython({script("makeblock.py"), path}), QStringList());
        QVariantList rows;
        for (int i = 1; i <= 3; ++i)
            rows << row({{"Код", i}, {"Наименование", QStringLiteral("товар %1").arg(i)}, {"Количество", i * 3}});
        QVariantList requests{QVariantMap{{"alias", "r"}, {"is_head", true}, {"uuid", "r"}, {"current_row", 0},
                                          {"queryResult", rows}}};
        templatefill::FillContext context;
        context.requestsList = &requests;
        QStringList errors;
        QString failure;
        QVERIFY2(templatefill::fillXlsx(path, requests, context, &errors, &failure), qPrintable(failure));
        QCOMPARE(errors, QStringList());
        const QStringList sheet = runPython({script("readsheet.py"), path});
        const QStringList expected{
            "2||||=SUM(D5:D7)|=D9",
            "5|товар 1|1|3|=B5*C5|||=D5+$D$2+Лист1!C5+'Лист1'!B$5|=SUM(B5:D5)",
            "6|товар 2|2|6|=B6*C6|||=D6+$D$2+Лист1!C6+'Лист1'!B$5|=SUM(B6:D6)",
            "7|товар 3|3|9|=B7*C7|||=D7+$D$2+Лист1!C7+'Лист1'!B$5|=SUM(B7:D7)",
            "9|Итого|||=SUM(D5:D7)",
            "merged E5:F5",
            "merged A9:C10",
            "merged E6:F6",
            "merged E7:F7",
            "name Итог 'Лист1'!$D$9",
            "name Блок Лист1!$A$5:$H$7"};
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

    // A document whose blocks take more fills than the filler makes is
    // refused with its reason, not written cut short (the rows past the
    // last fill were dropped without a word and the document told filled);
    // one that takes them all, the two other blocks of the sample
    // included, is filled.
    void aDocumentPastItsBlockFillsIsRefused_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("filled");
        QTest::newRow("all the fills") << templatefill::MaxDocxBlockFills - 2 << true;
        QTest::newRow("one fill more") << templatefill::MaxDocxBlockFills - 1 << false;
    }
    void aDocumentPastItsBlockFillsIsRefused()
    {
        QFETCH(int, rows);
        QFETCH(bool, filled);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("длинный.docx"));
        QCOMPARE(runPython({script("makedocx.py"), path}), QStringList());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        QVariantList items;
        for (int i = 0; i < rows; ++i)
            items << row({{"Текст", i}});
        QVariantList requests{QVariantMap{{"alias", "пункты"}, {"is_head", true}, {"uuid", "пункты"}, {"queryResult", items}}};
        templatefill::FillContext context;
        context.requestsList = &requests;
        QString failure;
        QCOMPARE(templatefill::fillDocx(path, QVariantMap(), context, &failure), filled);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray after = file.readAll();
        file.close();
        if (!filled) {
            QVERIFY2(failure.contains(QString::number(templatefill::MaxDocxBlockFills)), qPrintable(failure));
            QCOMPARE(after, before);
            return;
        }
        const QStringList document = runPython({script("readdocx.py"), path});
        QCOMPARE(document.filter(QRegularExpression(QStringLiteral("^p \\S+\\) \\d+$"))).size(), rows);
        QVERIFY(!document.join(QLatin1Char('\n')).contains(QStringLiteral("#{пункты")));
    }

    // The parts of a parameter's type text round-trip whatever they hold,
    // and texts written before the escape read as they did.
    void typeTextPartsRoundTrip_data()
    {
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("plain") << QStringList{"Строка", "Склад", "{}"};
        QTest::newRow("hashes") << QStringList{"Строка", "Склад A#B#C#{x}# ;#{}", "{}"};
        QTest::newRow("backslashes") << QStringList{"Строка", "a\\#b\\\\#c\\", "{\"m\":\"\\\\d\"}"};
        QTest::newRow("empty parts") << QStringList{"", "", ""};
        QTest::newRow("two parts, a trailing backslash") << QStringList{"Строка", "C:\\"};
        QTest::newRow("one part") << QStringList{"#"};
    }

    void typeTextPartsRoundTrip()
    {
        QFETCH(QStringList, parts);
        QCOMPARE(templatefill::typeTextParts(templatefill::typeText(parts)), parts);
        // Without a backslash before a "#" the text is split at every "#".
        for (const QString &old : {QStringLiteral("Строка#C:\\папка\\файл#{}"), QStringLiteral("a##b#"),
                                   QStringLiteral("Дата#2026-01-15#{\"ml\":false}")})
            QCOMPARE(templatefill::typeTextParts(old), old.split(QLatin1Char('#')));
    }

    // Sample templates of every kind of block (nested, empty, deleted,
    // one-row with formulas, merges, comments and names around it, forty in
    // a row) filled from fixed request trees: every part written equals the
    // one kept in filled/ (made by the fillers before they were made linear
    // in the template and the output). ZV_RECORD_FILLED=1 writes them anew.
    void theFilledPartsStayTheSame_data()
    {
        QTest::addColumn<QString>("name");
        const auto head = [](const char *alias, const QVariantList &rows) {
            return QVariantMap{{"alias", alias}, {"is_head", true}, {"uuid", alias}, {"current_row", 0},
                               {"queryResult", rows}};
        };
        const auto child = [](const char *alias, const char *uuid, const char *parent, const char *key,
                              const QVariantList &rows) {
            return QVariantMap{{"alias", alias}, {"is_head", false}, {"uuid", uuid}, {"parentUuid", parent},
                               {"alias_key_head", "Код"}, {"headRequestValue", key}, {"current_row", 0},
                               {"queryResult", rows}};
        };
        QVariantList priced;
        for (int i = 1; i <= 4; ++i)
            priced << row({{"Наименование", QStringLiteral("товар %1").arg(i)}, {"Цена", i * 1.5}});
        samples.insert(QStringLiteral("sheet.xlsx"),
                       QVariantList{head("g", {row({{"Код", 1}, {"Наименование", "Чай"}}),
                                               row({{"Код", 2}, {"Наименование", "Кофе"}})}),
                                    child("i", "i1", "g", "1",
                                          {row({{"Наименование", "чёрный"}, {"Количество", 3}}),
                                           row({{"Наименование", "#{g.Код}#"}, {"Количество", 4}}),
                                           row({{"Наименование", "зелёный"}, {"Количество", 5}})}),
                                    child("i", "i2", "g", "2", {row({{"Наименование", "молотый"}, {"Количество", 6}})}),
                                    head("e", {}), head("r", priced)});
        samples.insert(QStringLiteral("mix.docx"),
                       QVariantList{head("орг", {row({{"Наименование", "ООО «Ромашка» & Ко"}})}),
                                    head("g", {row({{"Код", 1}, {"Наименование", "Чай"}, {"Сумма", 10.5}}),
                                               row({{"Код", 2}, {"Наименование", "Кофе"}, {"Сумма", 2}})}),
                                    child("i", "i1", "g", "1",
                                          {row({{"Товар", "чёрный"}, {"Количество", 3}}),
                                           row({{"Товар", "@Склад"}, {"Количество", 4}})}),
                                    child("i", "i2", "g", "2", {row({{"Товар", "молотый"}, {"Количество", 6}})}),
                                    head("e", {}),
                                    head("п", {row({{"Текст", "один"}}), row({{"Текст", "два"}}), row({{"Текст", "три"}})})});
        samples.insert(QStringLiteral("many.docx"),
                       QVariantList{head("k", {row({{"Текст", "первый"}}), row({{"Текст", "второй"}})})});
        for (auto it = samples.cbegin(); it != samples.cend(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.key();
    }

    void theFilledPartsStayTheSame()
    {
        QFETCH(QString, name);
        if (!QFileInfo::exists(python()))
            QSKIP("python3 with openpyxl is needed");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QCOMPARE(runPython({script("makesamples.py"), dir.path()}), QStringList());
        const QString path = dir.filePath(name);
        QVariantList requests = samples.value(name);
        templatefill::FillContext context;
        context.requestsList = &requests;
        context.paramsViews = QVariantMap{{QStringLiteral("Склад"), QStringLiteral("Основной склад")}};
        context.isAmountColumn = [](const QVariantMap &, const QString &column) {
            return column == QStringLiteral("Сумма");
        };
        QString failure;
        if (name.endsWith(QLatin1String(".xlsx"))) {
            QStringList errors;
            QVERIFY2(templatefill::fillXlsx(path, requests, context, &errors, &failure), qPrintable(failure));
            QCOMPARE(errors, QStringList());
        } else {
            const QVariantMap replaceMap{{"орг.Наименование", "ООО «Ромашка» & Ко"},
                                         {"g.Наименование", "Чай"},
                                         {"g.Код", 1},
                                         {"Склад", "Основной склад"}};
            QVERIFY2(templatefill::fillDocx(path, replaceMap, context, &failure), qPrintable(failure));
        }
        QVector<QPair<QString, QByteArray>> files;
        QVERIFY(UnZip::readFiles(path, &files));
        QByteArray filled;
        for (const auto &file : qAsConst(files))
            if (!file.first.startsWith(QLatin1String("docProps/")))
                filled += "== " + file.first.toUtf8() + "\n" + file.second + "\n";
        QFile kept(qEnvironmentVariable("ZV_SOURCE_DIR") + QStringLiteral("/tests/zvtemplatefiller/filled/") + name
                   + QStringLiteral(".txt"));
        if (qEnvironmentVariableIsSet("ZV_RECORD_FILLED")) {
            QVERIFY(kept.open(QIODevice::WriteOnly));
            kept.write(filled);
            return;
        }
        QVERIFY2(kept.open(QIODevice::ReadOnly), qPrintable(kept.fileName()));
        const QByteArray expected = kept.readAll();
        if (filled != expected) {
            // The first line that differs, for the log.
            const QList<QByteArray> a = filled.split('\n'), b = expected.split('\n');
            for (int i = 0; i < std::max(a.size(), b.size()); ++i)
                if (a.value(i) != b.value(i))
                    QFAIL(qPrintable(QStringLiteral("line %1: %2\nkept: %3")
                                         .arg(i + 1)
                                         .arg(QString::fromUtf8(a.value(i).left(400)), QString::fromUtf8(b.value(i).left(400)))));
        }
    }

    // A template comes from outside. Each of these was a fault of the
    // filler: an entity in the shared strings expanded to gigabytes, a
    // relationship climbing above the archive crashed the path resolution,
    // a row or a cell past the end of a sheet made the filler walk rows
    // times columns for minutes. Each is refused with its reason.
    void hostileWorkbookIsRefused_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("reason");
        const QByteArray main = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
        const Parts plain = workbookParts("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>");
        QTest::newRow("entity in the shared strings")
            << "xl/sharedStrings.xml" << entityBomb("sst")
            << "часть xl/sharedStrings.xml книги отклонена: Объявление типа документа (DTD) в XML не допускается";
        QTest::newRow("bare doctype in the sheet")
            << "xl/worksheets/sheet1.xml" << QByteArray("<!DOCTYPE worksheet>") + plain.value("xl/worksheets/sheet1.xml")
            << "часть xl/worksheets/sheet1.xml книги отклонена: Объявление типа документа (DTD) в XML не допускается";
        QTest::newRow("40,000 levels in the sheet")
            << "xl/worksheets/sheet1.xml"
            << "<worksheet " + main + "><sheetData/>" + QByteArray("<x>").repeated(40000)
                   + QByteArray("</x>").repeated(40000) + "</worksheet>"
            << "часть xl/worksheets/sheet1.xml книги отклонена: Вложенность элементов XML больше 256";
        QByteArray climbing = plain.value("xl/_rels/workbook.xml.rels");
        climbing.replace("worksheets/sheet1.xml", "../../../../x/sheet1.xml");
        QTest::newRow("sheet above the archive")
            << "xl/_rels/workbook.xml.rels" << climbing << "ссылка ../../../../x/sheet1.xml ведет за пределы книги";
        // Found by the fuzzer: the filled workbook's copy of this part ended
        // at the first zero, and the filler wrote a broken workbook.
        QByteArray zeros = plain.value("xl/_rels/workbook.xml.rels");
        zeros.replace("Id=\"rId2\"", QByteArray("Id\0\0\0=\"rId2\"", 12));
        QTest::newRow("zeros in the relationships")
            << "xl/_rels/workbook.xml.rels" << zeros
            << "часть xl/_rels/workbook.xml.rels книги отклонена: Символ с кодом 0 в XML не допускается";
        // Found by the fuzzer too: a byte of no UTF-8 character behind the
        // root passed the reader and came back as U+FFFD, after the root.
        QTest::newRow("a byte of no UTF-8 character")
            << "xl/_rels/workbook.xml.rels" << plain.value("xl/_rels/workbook.xml.rels") + "\xE8"
            << "часть xl/_rels/workbook.xml.rels книги отклонена: текст не в кодировке UTF-8";
        QTest::newRow("row 2147483647")
            << "xl/worksheets/sheet1.xml"
            << workbookParts("<row r=\"2147483647\"><c t=\"s\"><v>0</v></c></row>").value("xl/worksheets/sheet1.xml")
            << "строка 2147483647 за пределами листа (в листе 1048576 строк и 16384 столбцов)";
        QTest::newRow("row 99999999999")
            << "xl/worksheets/sheet1.xml"
            << workbookParts("<row r=\"99999999999\"/>").value("xl/worksheets/sheet1.xml")
            << "строка 99999999999 за пределами листа";
        QTest::newRow("cell ZZZ1048576")
            << "xl/worksheets/sheet1.xml"
            << workbookParts("<row r=\"1\"><c r=\"ZZZ1048576\" t=\"s\"><v>0</v></c></row>").value("xl/worksheets/sheet1.xml")
            << "ячейка ZZZ1048576 за пределами листа";
        QTest::newRow("merged range past the last row")
            << "xl/worksheets/sheet1.xml"
            << "<worksheet " + main + "><sheetData/><mergeCells count=\"1\"><mergeCell ref=\"A1:B2000000\"/></mergeCells></worksheet>"
            << "объединение A1:B2000000 за пределами листа";
    }

    void hostileWorkbookIsRefused()
    {
        QFETCH(QString, part);
        QFETCH(QByteArray, xml);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Parts parts = workbookParts("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>");
        parts.insert(part, xml);
        const QString path = writeArchive(dir, QStringLiteral("шаблон.xlsx"), parts);
        QVERIFY(!path.isEmpty());
        QVariantList none;
        templatefill::FillContext context;
        context.requestsList = &none;
        context.paramsViews = QVariantMap{{QStringLiteral("Склад"), QStringLiteral("Основной")}};
        QString failure;
        QVERIFY(!templatefill::fillXlsx(path, none, context, nullptr, &failure));
        QVERIFY2(failure.contains(reason), qPrintable(failure));
    }

    // The last cell a sheet has is a cell like any other: the filler goes
    // through the cells the sheet has, so one at XFD1048576 is filled (and
    // the walk does not pass the 17 billion numbers before it).
    void theLastCellOfASheetIsFilled()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = writeArchive(
            dir, QStringLiteral("шаблон.xlsx"),
            workbookParts("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                          "<row r=\"1048576\"><c r=\"XFD1048576\" t=\"inlineStr\"><is><t>#{Склад}#</t></is></c></row>"));
        QVERIFY(!path.isEmpty());
        QVariantList none;
        templatefill::FillContext context;
        context.requestsList = &none;
        context.paramsViews = QVariantMap{{QStringLiteral("Склад"), QStringLiteral("Основной")}};
        QString failure;
        QVERIFY2(templatefill::fillXlsx(path, none, context, nullptr, &failure), qPrintable(failure));
        XlsxSheetModel filled;
        QVERIFY2(filled.load(path, &failure), qPrintable(failure));
        QCOMPARE(filled.cellText(1, 1), QStringLiteral("Склад: Основной"));
        QCOMPARE(filled.cellText(XlsxSheetModel::MaxRow, XlsxSheetModel::MaxColumn), QStringLiteral("Основной"));
        QCOMPARE(filled.cells().size(), 2);
    }

    // An amount in words is written for a number only: a sum the record
    // does not have (NULL, an empty text) or a text that is no number is no
    // amount, and its words stay empty; read as 0 they printed "0 (ноль)
    // рублей, 00 копеек" into the document where the sum was missing.
    void anAmountInWordsNeedsANumber_data()
    {
        QTest::addColumn<QVariant>("amount");
        QTest::addColumn<QString>("words");
        QTest::newRow("null") << QVariant() << QString();
        QTest::newRow("empty text") << QVariant(QString()) << QString();
        QTest::newRow("no number") << QVariant(QStringLiteral("1 234,56")) << QString();
        QTest::newRow("a number") << QVariant(123.45) << moneyInWords(123.45);
        QTest::newRow("a number's text") << QVariant(QStringLiteral("123.45")) << moneyInWords(123.45);
        QTest::newRow("zero") << QVariant(0) << moneyInWords(0);
    }
    void anAmountInWordsNeedsANumber()
    {
        QFETCH(QVariant, amount);
        QFETCH(QString, words);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = writeArchive(
            dir, QStringLiteral("шаблон.xlsx"),
            workbookParts("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>#{g.Стоимость$}#</t></is></c></row>"));
        QVERIFY(!path.isEmpty());
        QVariantList requests{QVariantMap{{"alias", "g"}, {"is_head", true}, {"uuid", "g"},
                                          {"queryResult", QVariantList{row({{"Стоимость", amount}})}}}};
        templatefill::FillContext context;
        context.requestsList = &requests;
        context.isAmountColumn = [](const QVariantMap &, const QString &column) {
            return column.toUpper().contains(QStringLiteral("СТОИМОСТЬ"));
        };
        QString failure;
        QVERIFY2(templatefill::fillXlsx(path, requests, context, nullptr, &failure), qPrintable(failure));
        XlsxSheetModel filled;
        QVERIFY2(filled.load(path, &failure), qPrintable(failure));
        QCOMPARE(filled.cellText(1, 1), words);
    }

    // A line break pasted from Word (U+000B) or a page break (U+000C) in a
    // value, which XML cannot carry, is written as a line break: dropped,
    // the two lines of an address ran together ("д. 5кв. 3"). Other
    // control characters are still left out.
    void aPastedLineBreakStaysABreak_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("written");
        QTest::newRow("line break") << QStringLiteral("ул. Ленина, д. 5\u000Bкв. 3") << QStringLiteral("ул. Ленина, д. 5\nкв. 3");
        QTest::newRow("page break") << QStringLiteral("Лист 1\u000CЛист 2") << QStringLiteral("Лист 1\nЛист 2");
        QTest::newRow("other controls left out") << QStringLiteral("a\u0001b\u001Fc") << QStringLiteral("abc");
        QTest::newRow("tab and line feed kept") << QStringLiteral("a\tb\nc") << QStringLiteral("a\tb\nc");
    }
    void aPastedLineBreakStaysABreak()
    {
        QFETCH(QString, value);
        QFETCH(QString, written);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = writeArchive(
            dir, QStringLiteral("шаблон.xlsx"),
            workbookParts("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>#{g.Адрес}#</t></is></c>"
                          "<c r=\"B1\" t=\"inlineStr\"><is><t>Адрес: #{g.Адрес}#</t></is></c></row>"));
        QVERIFY(!path.isEmpty());
        QVariantList requests{QVariantMap{{"alias", "g"}, {"is_head", true}, {"uuid", "g"},
                                          {"queryResult", QVariantList{row({{"Адрес", value}})}}}};
        templatefill::FillContext context;
        context.requestsList = &requests;
        QString failure;
        QVERIFY2(templatefill::fillXlsx(path, requests, context, nullptr, &failure), qPrintable(failure));
        XlsxSheetModel filled;
        QVERIFY2(filled.load(path, &failure), qPrintable(failure));
        QCOMPARE(filled.cellText(1, 1), written);
        QCOMPARE(filled.cellText(1, 2), QStringLiteral("Адрес: ") + written);
        // The Word document's text goes through the same escape; its line
        // ends are breaks of the run (a line feed inside a text element
        // shows as a blank there).
        QCOMPARE(templatefill::xmlUnescape(templatefill::xmlEscape(value)), written);
        const QString document = writeArchive(
            dir, QStringLiteral("шаблон.docx"),
            Parts{{"word/document.xml", "<w:document xmlns:w=\"w\"><w:body><w:p><w:r><w:t>Адрес: #{g.Адрес}#</w:t>"
                                        "</w:r></w:p><w:p><w:r><w:t>#{g.Адрес}#, индекс #{g.Индекс}#</w:t></w:r></w:p>"
                                        "<w:p><w:r><w:t>Адрес:</w:t><w:br/><w:t>#{g.Адрес}#</w:t></w:r></w:p>"
                                        "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"2000\"/></w:tabs></w:pPr>"
                                        "<w:r><w:t>Дата:</w:t><w:tab/><w:t>#{g.Адрес}#</w:t><w:br w:type=\"page\"/>"
                                        "<w:t>итог #{g.Индекс}#</w:t></w:r></w:p>"
                                        "</w:body></w:document>"}});
        QVERIFY(!document.isEmpty());
        QVERIFY2(templatefill::fillDocx(document, {{"g.Адрес", value}}, context, &failure), qPrintable(failure));
        // The second paragraph is taken again by the pass that empties the
        // request's placeholders left without a value, and the third holds
        // a break of the template's own: every break stays where it stood
        // (they were put after the whole text, the lines run into one).
        // So do a tab and a page break of the paragraph.
        QCOMPARE(paragraphsAsShown(document),
                 (QStringList{QStringLiteral("Адрес: ") + written, written + QStringLiteral(", индекс "),
                              QStringLiteral("Адрес:\n") + written,
                              QStringLiteral("Дата:\t") + written + QStringLiteral("\fитог ")}));
    }

    // Found by the fuzzer: the block marks were the only comments, so the
    // filled workbook drops its comments part, and the entries naming it
    // went by the file name's end: a part named "1.xml" took the sheet's
    // own relationship ("worksheets/sheet1.xml") and its content type
    // with it, and the workbook had no sheet.
    void droppedCommentsTakeOnlyTheirOwnEntries()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Parts parts = workbookParts("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>");
        parts.insert("[Content_Types].xml",
                     "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                     "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                     "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"sheet\"/>"
                     "<Override PartName=\"/xl/1.xml\" ContentType=\"comments\"/></Types>");
        parts.insert("xl/worksheets/_rels/sheet1.xml.rels",
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships/comments\" Target=\"../1.xml\"/></Relationships>");
        parts.insert("xl/1.xml", "<comments xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                 "<authors><author>a</author></authors><commentList><comment ref=\"A1\" authorId=\"0\">"
                                 "<text><t>Начало блока(нет)</t></text></comment></commentList></comments>");
        const QString path = writeArchive(dir, QStringLiteral("шаблон.xlsx"), parts);
        QVERIFY(!path.isEmpty());
        QVariantList none;
        templatefill::FillContext context;
        context.requestsList = &none;
        context.paramsViews = QVariantMap{{QStringLiteral("Склад"), QStringLiteral("Основной")}};
        QString failure;
        QVERIFY2(templatefill::fillXlsx(path, none, context, nullptr, &failure), qPrintable(failure));
        XlsxSheetModel filled;
        QVERIFY2(filled.load(path, &failure), qPrintable(failure));
        QCOMPARE(filled.cellText(1, 1), QStringLiteral("Склад: Основной"));
        QVERIFY(!filled.hasComment(1, 1));
        QVector<QPair<QString, QByteArray>> files;
        QVERIFY(UnZip::readFiles(path, &files));
        QByteArray types;
        for (const auto &file : files) {
            QVERIFY(file.first != QLatin1String("xl/1.xml"));
            if (file.first == QLatin1String("[Content_Types].xml"))
                types = file.second;
        }
        QVERIFY2(types.contains("/xl/worksheets/sheet1.xml") && !types.contains("/xl/1.xml"), types.constData());
    }

    // A part larger than a form's part can be is refused before it is read.
    void aPartPastTheSizeIsRefused()
    {
        QString reason;
        QVERIFY(templatefill::checkPart("<sst>" + QByteArray(1000, ' ') + "</sst>", &reason));
        QVERIFY(!templatefill::checkPart("<sst>" + QByteArray(templatefill::MaxPartSize, ' ') + "</sst>", &reason));
        QCOMPARE(reason, QStringLiteral("часть больше %1 байт").arg(templatefill::MaxPartSize));
    }

    // The sheet's data and its merged ranges are where a reader finds them:
    // the same words in a comment before the data were taken for it (the
    // filled sheet was cut inside the comment), and the first end of a
    // mergeCells for the end of the merged ranges (found by the fuzzer: a
    // mergeCells inside the one of the sheet left the rest unclosed).
    void sheetPartsAreFoundByTheReader_data()
    {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QString>("merged");
        const QByteArray root = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
        const QByteArray data = "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData>";
        QTest::newRow("sheetData named in a comment") << root + "<!-- <sheetData/> -->" + data + "</worksheet>" << "";
        QTest::newRow("mergeCells inside mergeCells")
            << root + data
                   + "<mergeCells count=\"2\"><x><mergeCells><mergeCell ref=\"C1:D1\"/></mergeCells></x>"
                     "<mergeCell ref=\"A3:B4\"/></mergeCells></worksheet>"
            << "A3:B4";
    }

    void sheetPartsAreFoundByTheReader()
    {
        QFETCH(QByteArray, sheet);
        QFETCH(QString, merged);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Parts parts = workbookParts(QByteArray());
        parts.insert("xl/worksheets/sheet1.xml", sheet);
        const QString path = writeArchive(dir, QStringLiteral("шаблон.xlsx"), parts);
        QVERIFY(!path.isEmpty());
        QVariantList none;
        templatefill::FillContext context;
        context.requestsList = &none;
        context.paramsViews = QVariantMap{{QStringLiteral("Склад"), QStringLiteral("Основной")}};
        QString failure;
        QVERIFY2(templatefill::fillXlsx(path, none, context, nullptr, &failure), qPrintable(failure));
        XlsxSheetModel filled;
        QVERIFY2(filled.load(path, &failure), qPrintable(failure));
        QCOMPARE(filled.cellText(1, 1), QStringLiteral("Склад: Основной"));
        QVector<QPair<QString, QByteArray>> files;
        QVERIFY(UnZip::readFiles(path, &files));
        for (const auto &file : files) {
            if (file.first != QLatin1String("xl/worksheets/sheet1.xml"))
                continue;
            const QByteArray written = file.second;
            QCOMPARE(written.count("<mergeCell "), merged.isEmpty() ? 0 : 1);
            if (!merged.isEmpty())
                QVERIFY2(written.contains("<mergeCell ref=\"" + merged.toUtf8() + "\"/>"), written.constData());
        }
    }

    // The Word filler reads its parts under the same rules.
    void hostileDocumentIsRefused_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("reason");
        QTest::newRow("entity in the document")
            << "word/document.xml" << entityBomb("w:document")
            << "часть word/document.xml документа отклонена: Объявление типа документа (DTD) в XML не допускается";
        QTest::newRow("entity in the comments")
            << "word/comments.xml" << entityBomb("w:comments")
            << "часть word/comments.xml документа отклонена: Объявление типа документа (DTD) в XML не допускается";
        QTest::newRow("40,000 levels")
            << "word/document.xml" << QByteArray("<w:p>").repeated(40000) + QByteArray("</w:p>").repeated(40000)
            << "часть word/document.xml документа отклонена: Вложенность элементов XML больше 256";
        QTest::newRow("not closed") << "word/document.xml" << QByteArray("<w:document><w:body>")
                                    << "часть word/document.xml документа отклонена: ";
    }

    void hostileDocumentIsRefused()
    {
        QFETCH(QString, part);
        QFETCH(QByteArray, xml);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Parts parts{{"word/document.xml", "<w:document xmlns:w=\"w\"><w:body><w:p><w:r><w:t>@Склад</w:t></w:r></w:p>"
                                          "</w:body></w:document>"},
                    {"word/comments.xml", "<w:comments xmlns:w=\"w\"/>"}};
        parts.insert(part, xml);
        const QString path = writeArchive(dir, QStringLiteral("шаблон.docx"), parts);
        QVERIFY(!path.isEmpty());
        const QByteArray before = [&path] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        QVariantList none;
        templatefill::FillContext context;
        context.requestsList = &none;
        context.paramsViews = QVariantMap{{QStringLiteral("Склад"), QStringLiteral("Основной")}};
        QString failure;
        QVERIFY(!templatefill::fillDocx(path, {}, context, &failure));
        QVERIFY2(failure.startsWith(reason), qPrintable(failure));
        // The refused template is left as it was.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }

    // What a form's template may unpack is bounded as a whole: 40 parts of
    // 1 MiB of zeros (each under the ratio an entry may have, the archive a
    // thousand to one; a thousand of them cost every print a gigabyte) and
    // 65 MiB that do not pack are refused before anything is unpacked, and
    // the template is left as it was.
    void aTemplatePastItsBoundsIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("zeros");
        QTest::newRow("document of zeros") << "шаблон.docx" << true;
        QTest::newRow("document of 65 MiB") << "шаблон.docx" << false;
        QTest::newRow("workbook of zeros") << "шаблон.xlsx" << true;
        QTest::newRow("workbook of 65 MiB") << "шаблон.xlsx" << false;
    }

    void aTemplatePastItsBoundsIsRefused()
    {
        QFETCH(QString, name);
        QFETCH(bool, zeros);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const bool docx = name.endsWith(QLatin1String(".docx"));
        Parts parts = docx ? Parts{{"word/document.xml", "<w:document xmlns:w=\"w\"><w:body><w:p><w:r>"
                                                         "<w:t>@Склад</w:t></w:r></w:p></w:body></w:document>"}}
                           : workbookParts("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>");
        QRandomGenerator noise(11);
        for (int i = 0; i < (zeros ? 40 : 65); ++i) {
            QByteArray data(1 << 20, '\0');
            if (!zeros)
                noise.fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
            parts.insert(QStringLiteral("media/part%1.bin").arg(i), data);
        }
        const QString path = writeArchive(dir, name, parts);
        QVERIFY(!path.isEmpty());
        QVERIFY(QFileInfo(path).size() < (zeros ? 200 << 10 : 70 << 20));
        const QByteArray before = [&path] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        QVariantList none;
        templatefill::FillContext context;
        context.requestsList = &none;
        context.paramsViews = QVariantMap{{QStringLiteral("Склад"), QStringLiteral("Основной")}};
        QString failure;
        QVERIFY(docx ? !templatefill::fillDocx(path, {}, context, &failure)
                     : !templatefill::fillXlsx(path, none, context, nullptr, &failure));
        QVERIFY2(failure.contains(QStringLiteral("(архив не читается)")), qPrintable(failure));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == before);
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
