// The CSV export of a data unit: one line per record, ";" between the
// UUID and the visible fields' display texts, read back by Python's csv;
// hostile texts read back by the platform's reader and by a spreadsheet's
// eyes.
#include "csvhostile.h"
#include "csvmodel.h"
#include "excel/excelbase.h"
#include "excelenv.h"
#include "fulldisk.h"

#include "objectdataunit.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestExcelCsv : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QByteArray exportBytes(ObjectDataUnit *unit, const QList<int> &answers = {1}, QStringList *questions = nullptr)
    {
        exceltest::Answers answering(answers);
        const QString path = m_dir.filePath(QStringLiteral("unit.csv"));
        QFile::remove(path);
        if (!ExcelBase::exportToCsv(unit, path, {}, {}))
            return QByteArray();
        if (questions)
            *questions = answering.questions;
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

private slots:
    void initTestCase()
    {
        exceltest::initGlobals();
        QVERIFY(m_dir.isValid());
    }

    void linesAndTexts()
    {
        FieldInfo hidden = exceltest::field(QStringLiteral("Скрытое"), QStringLiteral("string"));
        hidden.properties.insert(QStringLiteral("acc"), false);
        const QList<FieldInfo> fields{exceltest::field(QStringLiteral("Наименование"), QStringLiteral("string"),
                                                       QStringLiteral("Товар; вид")),
                                      hidden, exceltest::field(QStringLiteral("Есть"), QStringLiteral("bool"))};
        std::unique_ptr<ObjectDataUnit> unit(exceltest::memoryUnit(
            fields, {{QStringLiteral("a;b"), QStringLiteral("тайна"), true},
                     {QStringLiteral("  x \n\t y  "), QString(), false},
                     {QStringLiteral("\"кавычки\""), QString(), true}}));
        const QByteArray bytes = exportBytes(unit.get());
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(!bytes.contains('\r'));
        // A ";" in a title or a value is quoted, not made ","; a value with
        // a line break is quoted and kept as it is.
        QCOMPARE(QString::fromUtf8(bytes),
                 QStringLiteral("УУИД;\"Товар; вид\";Есть\nuuid-1;\"a;b\";Да\nuuid-2;\"  x \n\t y  \";Нет\n"
                                "uuid-3;\"\"\"кавычки\"\"\";Да\n"));
    }

    // A text is written as it is stored: a tab, a CR LF, a U+000B, blanks
    // at the ends and runs of blanks stay (they used to become single
    // blanks, so the file read back as other values), in the data unit's
    // export and in the list's, titles included. Python's csv and the
    // platform's reader both read the values back.
    void textsAsStored_data()
    {
        QTest::addColumn<bool>("list");
        QTest::newRow("data unit") << false;
        QTest::newRow("list") << true;
    }

    void textsAsStored()
    {
        QFETCH(bool, list);
        const QStringList values{QStringLiteral("a\tb"), QStringLiteral("строка 1\r\nстрока 2"),
                                 QStringLiteral("x\x0By"), QStringLiteral("  два   пробела "),
                                 QStringLiteral("конец\n"), QStringLiteral("a;\"b\"\rc")};
        const QString title = QStringLiteral("Название\r\nполное");
        const QList<FieldInfo> fields{exceltest::field(QStringLiteral("Наименование"), QStringLiteral("string"), title)};
        QList<QVariantList> rows;
        for (const QString &value : values)
            rows << QVariantList{value};
        std::unique_ptr<ObjectDataUnit> unit(exceltest::memoryUnit(fields, rows));
        const QString path = m_dir.filePath(QStringLiteral("stored.csv"));
        QFile::remove(path);
        exceltest::Answers answering({1});
        QVERIFY(list ? ExcelBase::exportListToCsv(unit.get(), path, fields)
                     : ExcelBase::exportToCsv(unit.get(), path, {}, {}));
        const int column = list ? 0 : 1;

        QString output;
        QString error;
        QVERIFY2(exceltest::runPython(QStringLiteral("import csv, json, sys\n"
                                                     "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8', newline=''), delimiter=';'))\n"
                                                     "print(json.dumps([r[int(sys.argv[2])] for r in rows]))\n"),
                                      {path, QString::number(column)}, &output, &error),
                 qPrintable(error));
        const QStringList expected = QStringList{title} + values;
        QCOMPARE(QJsonDocument::fromJson(output.toUtf8()).toVariant().toStringList(), expected);

        const CsvModel model(path, false, QStringLiteral(";"), QStringLiteral("\""));
        QVERIFY2(model.errorString().isEmpty(), qPrintable(model.errorString()));
        QCOMPARE(model.getColumns().value(column), title);
        QCOMPARE(model.getRowCount(), values.size());
        for (int i = 0; i < values.size(); ++i)
            QCOMPARE(model.getValue(i, column), values.at(i));
    }

    // Hostile texts in a text column and in a title come back from the
    // platform's reader as they were; no cell starts a formula, except a
    // plain number in a numeric column, which stays a number.
    void hostileTextsComeBackAndStartNoFormula()
    {
        const QStringList hostile = csvhostile::values();
        const QList<FieldInfo> fields{exceltest::field(QStringLiteral("Текст"), QStringLiteral("string"),
                                                       QStringLiteral("=cmd|' /C calc'!A0")),
                                      exceltest::field(QStringLiteral("Число"), QStringLiteral("integer"),
                                                       QStringLiteral("@Число"))};
        QList<QVariantList> rows;
        for (int i = 0; i < hostile.size(); ++i)
            rows << QVariantList{hostile.at(i), -5 - i};
        std::unique_ptr<ObjectDataUnit> unit(exceltest::memoryUnit(fields, rows));
        const QByteArray bytes = exportBytes(unit.get());
        QVERIFY(!bytes.isEmpty());
        const QList<QStringList> cells = csvhostile::spreadsheetCells(QString::fromUtf8(bytes), QStringLiteral(";"));
        QCOMPARE(cells.size(), hostile.size() + 1);
        for (int i = 1; i < cells.size(); ++i)
            QCOMPARE(cells.at(i).value(2), QString::number(-5 - (i - 1))); // a number, not "'-5"
        const QString formula = csvhostile::formulaCell(cells, true);
        QVERIFY2(formula.isNull(), qPrintable(formula));

        const CsvModel model(m_dir.filePath(QStringLiteral("unit.csv")), false, QStringLiteral(";"),
                             QStringLiteral("\""));
        QVERIFY2(model.errorString().isEmpty(), qPrintable(model.errorString()));
        QCOMPARE(model.getColumns(), (QStringList{"УУИД", "=cmd|' /C calc'!A0", "@Число"}));
        QCOMPARE(model.getRowCount(), hostile.size());
        for (int i = 0; i < hostile.size(); ++i)
            QCOMPARE(model.getValue(i, 1), hostile.at(i));
    }

    // Each column is the field's display text (FieldInfo::
    // convertFieldValueForShow) whatever the value: a NULL is shown as the
    // field shows it (a flag "Нет", a number as nothing), a complex field as its own
    // value (the linked record's id), not as its member type. A NULL
    // picture is an empty column: "Картинка" would tell of a picture the
    // record does not have.
    void cellsAsTheFieldShowsThem_data()
    {
        QTest::addColumn<QString>("editType");
        QTest::addColumn<QString>("items");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        const QVariant null;
        QTest::newRow("a NULL flag") << "bool" << QString() << null << QString() << QString() << "Нет";
        QTest::newRow("a NULL integer") << "integer" << QString() << null << QString() << QString() << "";
        QTest::newRow("a NULL list value") << "list" << "0#Не задан;1#В работе" << null << QString() << QString()
                                           << "";
        QTest::newRow("a list value") << "list" << "0#Не задан;1#В работе" << QVariant(1) << QString() << QString()
                                      << "В работе";
        QTest::newRow("a NULL text") << "string" << QString() << null << QString() << QString() << "";
        QTest::newRow("a NULL picture") << "image" << QString() << null << QString() << QString() << "";
        QTest::newRow("a complex link") << "complex" << QString() << QVariant::fromValue<quint64>(1)
                                        << QStringLiteral("ООО «Ромашка»") << "Справочник.Организации" << "1";
    }

    void cellsAsTheFieldShowsThem()
    {
        QFETCH(QString, editType);
        QFETCH(QString, items);
        QFETCH(QVariant, value);
        QFETCH(QString, view);
        QFETCH(QString, type);
        QFETCH(QString, text);
        FieldInfo column = exceltest::field(QStringLiteral("Поле"), editType);
        if (!items.isEmpty())
            column.properties.insert(QStringLiteral("ve"), items);
        std::unique_ptr<ObjectDataUnit> unit(exceltest::memoryUnit({column}, {{value}}));
        if (!view.isEmpty())
            unit->setObjectFieldView(column.fieldMetaAlias, view, 0, true);
        if (!type.isEmpty())
            unit->setObjectFieldType(column.fieldMetaAlias, type, 0, true);
        QCOMPARE(QString::fromUtf8(exportBytes(unit.get())).split(QLatin1Char('\n')).value(1),
                 QStringLiteral("uuid-1;") + text);
    }

    void withoutVisibleFields()
    {
        std::unique_ptr<ObjectDataUnit> unit(exceltest::memoryUnit({}, {{}, {}}));
        QCOMPARE(exportBytes(unit.get()), QByteArray("УУИД;\nuuid-1;\nuuid-2;\n"));
    }

    void unwritableTargetWritesNothing()
    {
        std::unique_ptr<ObjectDataUnit> unit(exceltest::memoryUnit({}, {{}}));
        exceltest::Answers answering({1});
        QVERIFY(!ExcelBase::exportToCsv(unit.get(), m_dir.filePath(QStringLiteral("missing/unit.csv")), {}, {}));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("missing/unit.csv"))));
        QVERIFY(answering.questions.isEmpty());
    }

    // The order question comes from one full page on; a unit held in memory
    // is written in its own order whatever the answer.
    void largeUnitsAskForTheOrder_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("questions");
        QTest::newRow("999") << 999 << 0;
        QTest::newRow("1000") << 1000 << 1;
        QTest::newRow("2500") << 2500 << 1;
    }

    void largeUnitsAskForTheOrder()
    {
        QFETCH(int, rows);
        QFETCH(int, questions);
        const QList<FieldInfo> fields{exceltest::field(QStringLiteral("Наименование"), QStringLiteral("string"))};
        QList<QVariantList> values;
        for (int i = 0; i < rows; ++i)
            values << QVariantList{QStringLiteral("строка %1").arg(i)};
        std::unique_ptr<ObjectDataUnit> unit(exceltest::memoryUnit(fields, values));
        QStringList asked;
        const QByteArray bytes = exportBytes(unit.get(), {0}, &asked);
        QCOMPARE(asked.size(), questions);
        const QString path = m_dir.filePath(QStringLiteral("unit.csv"));
        QString output;
        QString error;
        QVERIFY2(exceltest::runPython(QStringLiteral("import csv, sys\n"
                                                     "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8', newline=''), delimiter=';'))\n"
                                                     "names = [r[1] for r in rows[1:]]\n"
                                                     "print(len(rows), len(set(names)), names == ['строка %d' % i for i in range(len(names))])\n"),
                                      {path}, &output, &error),
                 qPrintable(error));
        QCOMPARE(output.trimmed(), QStringLiteral("%1 %2 True").arg(rows + 1).arg(rows));
        QVERIFY(!bytes.isEmpty());
    }

    // A CSV file the disk refuses (a full small filesystem, /dev/full):
    // the export answers false with the system's reason, leaves no cut
    // file under the chosen name, and a file it was to replace stays as it
    // was (the cut file used to stay under the name). Both exports.
    void aRefusedWriteLeavesNoCutFile_data()
    {
        QTest::addColumn<bool>("list");
        QTest::addColumn<bool>("replacing");
        QTest::newRow("data unit, a new file") << false << false;
        QTest::newRow("data unit, over a file") << false << true;
        QTest::newRow("list, a new file") << true << false;
        QTest::newRow("list, over a file") << true << true;
    }

    void aRefusedWriteLeavesNoCutFile()
    {
        QFETCH(bool, list);
        QFETCH(bool, replacing);
        FullDisk disk;
        if (!disk.isValid())
            QSKIP(qPrintable(disk.reason()));
        const QString path = disk.filePath(QStringLiteral("Организации.csv"));
        const QByteArray old = "УУИД;Наименование\nuuid-0;вчерашнее\n";
        if (replacing) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(old), qint64(old.size()));
        }
        QVERIFY(disk.fill(8192));
        const QList<FieldInfo> fields{exceltest::field(QStringLiteral("Наименование"), QStringLiteral("string"))};
        QList<QVariantList> rows;
        for (int i = 0; i < 900; ++i)
            rows << QVariantList{QStringLiteral("организация номер %1").arg(i)};
        std::unique_ptr<ObjectDataUnit> unit(exceltest::memoryUnit(fields, rows));
        exceltest::Answers answering({1});
        QString error;
        const bool written = list ? ExcelBase::exportListToCsv(unit.get(), path, fields, &error)
                                  : ExcelBase::exportToCsv(unit.get(), path, {}, {}, &error);
        QVERIFY(!written);
        // The system's words for a refused write ("No space left on
        // device") or the writer's for a write the disk cut short.
        QVERIFY2(error.contains(QStringLiteral("Организации.csv")), qPrintable(error));
        if (replacing) {
            QFile kept(path);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), old);
            QCOMPARE(disk.entries(), QStringList{QStringLiteral("Организации.csv")});
        } else {
            QCOMPARE(disk.entries(), QStringList());
        }
    }

    void devFullIsRefusedWithItsReason()
    {
        if (!QFileInfo(QStringLiteral("/dev/full")).exists())
            QSKIP("no /dev/full");
        std::unique_ptr<ObjectDataUnit> unit(exceltest::memoryUnit(
            {exceltest::field(QStringLiteral("Наименование"), QStringLiteral("string"))}, {{QStringLiteral("a")}}));
        exceltest::Answers answering({1});
        QString error;
        QVERIFY(!ExcelBase::exportToCsv(unit.get(), QStringLiteral("/dev/full"), {}, {}, &error));
        QVERIFY2(error.contains(QStringLiteral("No space left on device")), qPrintable(error));
    }
};

QTEST_MAIN(TestExcelCsv)
#include "tst_excelcsv.moc"
