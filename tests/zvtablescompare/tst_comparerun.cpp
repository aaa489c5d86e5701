// The comparison run and the model it fills: small tables with every rule
// of the matching (identical, changed, duplicates, padding, one-sided rows,
// with and without empty rows), two 10,000-row tables from CSV files
// against an independent Python reference under every filter mask, rows
// shorter than their fields, and the model's own roles and filter signals.
#include "compare.h"
#include "compareenv.h"
#include "modeltablecompare.h"

#include "log.h"
#include "platformtestenv.h"

#include <QColor>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using comparetest::setFields;
using comparetest::viewLines;

namespace {

QVector<QVector<QString>> rowsOf(const QStringList &specs)
{
    QVector<QVector<QString>> rows;
    for (const QString &spec : specs)
        rows.append(spec.split(QLatin1Char(',')).toVector());
    return rows;
}

// The independent reference: the generator of the two CSV files and the
// rules of the comparison written out in Python. It prints the counts and,
// per filter mask, the aligned view lines "state|left cells|right cells".
const char *referenceProgram = R"py(
import json, os, random, sys
random.seed(20261219)
d = sys.argv[1]
N, K, V, P = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5])
J = 6
words = ['a', 'b', 'c'] if V == 3 else ['w%d' % i for i in range(V)]
def rows():
    out = []
    for i in range(N):
        k = str(random.randrange(0, K) if random.random() < P else random.randrange(K, K + 5 * N))
        v = random.choice(words)
        note = 'n%d' % random.randrange(0, 3)
        out.append((k, v, note))
    return out
left, right = rows(), rows()
for name, data in (('left.csv', left), ('right.csv', right)):
    with open(os.path.join(d, name), 'w', encoding='utf-8') as f:
        for r in data:
            f.write(';'.join(r) + '\n')
def key(r): return '|' + r[0].rjust(J, '0')
def vals(r): return '|' + r[1]
groups = {}
for side, data in (('L', left), ('R', right)):
    for i, r in enumerate(data):
        groups.setdefault(key(r), {'L': {}, 'R': {}})[side].setdefault(vals(r), []).append(i)
ls = [3] * N; rs = [2] * N; lp = [-1] * N; rp = [-1] * N
for k in sorted(groups):
    g = groups[k]
    for v, lrows in g['L'].items():
        for a, b in zip(lrows, g['R'].get(v, [])):
            ls[a] = 0; rs[b] = 0; lp[a] = b; rp[b] = a
    if len(g['L']) == 1 and len(g['R']) == 1:
        lr = list(g['L'].values())[0]; rr = list(g['R'].values())[0]
        if len(lr) == 1 and len(rr) == 1 and ls[lr[0]] == 3 and rs[rr[0]] == 2:
            ls[lr[0]] = 1; rs[rr[0]] = 1; lp[lr[0]] = rr[0]; rp[rr[0]] = lr[0]
empty = ('', '', '')
lines = []
for state in (0, 1, 3):
    for k in sorted(groups):
        for v, lrows in groups[k]['L'].items():
            for a in lrows:
                if ls[a] == state:
                    lines.append((state, left[a], right[lp[a]] if lp[a] >= 0 else empty))
for k in sorted(groups):
    for v, rrows in groups[k]['R'].items():
        for b in rrows:
            if rs[b] == 2:
                lines.append((2, empty, right[b]))
out = {'counts': [ls.count(0), ls.count(1), rs.count(2), ls.count(3)], 'masks': {}}
for mask in range(16):
    out['masks'][str(mask)] = ['%d|%s|%s' % (s, '|'.join(l), '|'.join(r)) for s, l, r in lines if mask & (1 << s)]
print(json.dumps(out))
)py";

} // namespace

class TestCompareRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { comparetest::initGlobals(); }

    void rules_data()
    {
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QStringList>("right");
        QTest::addColumn<int>("leftJustified");
        QTest::addColumn<int>("rightJustified");
        QTest::addColumn<bool>("emptyRows");
        QTest::addColumn<QString>("counts"); // none, modified, added, deleted
        QTest::addColumn<QStringList>("leftView");
        QTest::addColumn<QStringList>("rightView");

        QTest::newRow("identical tables") << QStringList{"2,b", "1,a"} << QStringList{"1,a", "2,b"} << 0 << 0 << true
                                          << "2 0 0 0" << QStringList{"0|1|a", "0|2|b"} << QStringList{"0|1|a", "0|2|b"};
        QTest::newRow("changed pair") << QStringList{"A,x"} << QStringList{"A,y"} << 0 << 0 << true << "0 1 0 0"
                                      << QStringList{"1|A|x"} << QStringList{"1|A|y"};
        // A key with more than one row never pairs as changed.
        QTest::newRow("duplicate key, other values")
            << QStringList{"A,x", "A,y"} << QStringList{"A,z"} << 0 << 0 << true << "0 0 1 2"
            << QStringList{"3|A|x", "3|A|y", "2||"} << QStringList{"3||", "3||", "2|A|z"};
        QTest::newRow("duplicate identical rows pair in row order")
            << QStringList{"A,x", "A,x"} << QStringList{"A,x"} << 0 << 0 << true << "1 0 0 1"
            << QStringList{"0|A|x", "3|A|x"} << QStringList{"0|A|x", "3||"};
        // Padding makes numbers order by value; without it 10 sorts first.
        QTest::newRow("padded keys") << QStringList{"10,a", "9,a"} << QStringList{} << 2 << 0 << true << "0 0 0 2"
                                     << QStringList{"3|9|a", "3|10|a"} << QStringList{"3||", "3||"};
        QTest::newRow("unpadded keys") << QStringList{"9,a", "10,a"} << QStringList{} << 0 << 0 << true << "0 0 0 2"
                                       << QStringList{"3|10|a", "3|9|a"} << QStringList{"3||", "3||"};
        QTest::newRow("left pads to the larger length") << QStringList{"42,a"} << QStringList{"42,a"} << 3 << 5
                                                        << true << "1 0 0 0" << QStringList{"0|42|a"}
                                                        << QStringList{"0|42|a"};
        QTest::newRow("right keeps its shorter length")
            << QStringList{"42,a"} << QStringList{"42,a"} << 5 << 3 << true << "0 0 1 1"
            << QStringList{"3|42|a", "2||"} << QStringList{"3||", "2|42|a"};
        // Without empty rows the target's extra rows follow the pairs.
        QTest::newRow("no empty rows") << QStringList{"1,a", "2,b", "3,c"} << QStringList{"1,a", "2,B", "4,d"} << 0
                                       << 0 << false << "1 1 1 1" << QStringList{"0|1|a", "1|2|b", "3|3|c"}
                                       << QStringList{"0|1|a", "1|2|B", "2|4|d"};
        QTest::newRow("empty models") << QStringList{} << QStringList{} << 0 << 0 << true << "0 0 0 0"
                                      << QStringList{} << QStringList{};
    }

    void rules()
    {
        QFETCH(QStringList, left);
        QFETCH(QStringList, right);
        QFETCH(int, leftJustified);
        QFETCH(int, rightJustified);
        QFETCH(bool, emptyRows);
        QFETCH(QString, counts);
        QFETCH(QStringList, leftView);
        QFETCH(QStringList, rightView);
        ModelTableCompare l;
        ModelTableCompare r;
        setFields(&l, leftJustified);
        setFields(&r, rightJustified);
        l.rows = rowsOf(left);
        r.rows = rowsOf(right);
        Compare compare;
        compare.run(&l, &r, emptyRows);
        QCOMPARE(QStringLiteral("%1 %2 %3 %4")
                     .arg(compare.countNone)
                     .arg(compare.countModified)
                     .arg(compare.countAdded)
                     .arg(compare.countDelited),
                 counts);
        QCOMPARE(viewLines(&l), leftView);
        QCOMPARE(viewLines(&r), rightView);
        QCOMPARE(compare.countNone + compare.countModified + compare.countDelited, left.size());
        QCOMPARE(compare.countNone + compare.countModified + compare.countAdded, right.size());
        QCOMPARE(l.partner.data(), &r);
        QCOMPARE(l.filter, uchar(15));
        // The record counts leave out the appended empty rows.
        QCOMPARE(l.realRowCount, left.size());
        QCOMPARE(r.realRowCount, right.size());
    }

    // Cells that hold the "|" between the cells of a key or of the compared
    // values (or the "\\" that marks it) are told apart by what they hold,
    // not by where the "|" falls: ("x|", "y") and ("x", "|y") are other
    // values, ("a|b", "c") and ("a", "b|c") other records. Before, both pairs
    // read as one and the same record, identical.
    void separatorInACellIsNoBoundary_data()
    {
        QTest::addColumn<int>("keyFields");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QStringList>("right");
        QTest::addColumn<QString>("counts"); // none, modified, added, deleted

        QTest::newRow("values: the bar moves to the next cell") << 1 << QStringList{"A", "x|", "y"}
                                                                << QStringList{"A", "x", "|y"} << "0 1 0 0";
        QTest::newRow("values: a backslash before the bar") << 1 << QStringList{"A", "x\\", "|y"}
                                                            << QStringList{"A", "x\\|", "y"} << "0 1 0 0";
        QTest::newRow("keys: the bar moves to the next cell") << 2 << QStringList{"a|b", "c", "1"}
                                                              << QStringList{"a", "b|c", "1"} << "0 0 1 1";
        QTest::newRow("the same cells stay identical") << 2 << QStringList{"a|b", "c\\", "|"}
                                                       << QStringList{"a|b", "c\\", "|"} << "1 0 0 0";
    }

    void separatorInACellIsNoBoundary()
    {
        QFETCH(int, keyFields);
        QFETCH(QStringList, left);
        QFETCH(QStringList, right);
        QFETCH(QString, counts);
        ModelTableCompare l;
        ModelTableCompare r;
        for (ModelTableCompare *model : {&l, &r}) {
            for (int i = 0; i < 3; ++i) {
                CompareField field;
                field.name = field.columnAlias = QStringLiteral("f%1").arg(i);
                field.type = i < keyFields ? FieldKey : FieldData;
                model->fields.append(field);
            }
        }
        l.rows = {left.toVector()};
        r.rows = {right.toVector()};
        Compare compare;
        compare.run(&l, &r, true);
        QCOMPARE(QStringLiteral("%1 %2 %3 %4")
                     .arg(compare.countNone)
                     .arg(compare.countModified)
                     .arg(compare.countAdded)
                     .arg(compare.countDelited),
                 counts);
        // The strings the script module and the frame see agree with the run.
        const bool sameKey = Compare::getKeyString(&l, 0).first == Compare::getKeyString(&r, 0).first;
        const bool sameValues = Compare::getKeyString(&l, 0).second == Compare::getKeyString(&r, 0).second;
        QCOMPARE(sameKey, compare.countAdded == 0);
        QCOMPARE(sameKey && sameValues, compare.countNone == 1);
    }

    // Role 6: in a changed row only the differing cells are bold; a cell
    // whose partner cell is missing (a shorter partner row) stays plain.
    void changedCellsAreBold()
    {
        ModelTableCompare l;
        ModelTableCompare r;
        setFields(&l, 0, {QStringLiteral("w")});
        setFields(&r, 0, {QStringLiteral("w")});
        l.rows = rowsOf({"A,x,same"});
        r.rows = {{"A", "y"}};
        Compare().run(&l, &r, true);
        QCOMPARE(l.rowInfo(0).state, int(StateModified));
        QVERIFY(!l.data(l.index(0, 0), Qt::FontRole).isValid());
        QCOMPARE(l.data(l.index(0, 1), Qt::FontRole).value<QFont>().weight(), 75);
        QCOMPARE(r.data(r.index(0, 1), Qt::FontRole).value<QFont>().weight(), 75);
        QVERIFY(!l.data(l.index(0, 2), Qt::FontRole).isValid());
        QVERIFY(!r.data(r.index(0, 2), Qt::FontRole).isValid());
        QVERIFY(!r.data(r.index(0, 2), Qt::DisplayRole).isValid());
    }

    // A cell shows its own text: what the comparison found different must
    // read different. A flag fed as "true" on one side and "Да" on the
    // other, or two time stamps a fraction of a second apart, are changed
    // cells, bold, and their two texts are what the user sees.
    void cellsShowTheirOwnTexts()
    {
        ModelTableCompare l;
        ModelTableCompare r;
        setFields(&l, 0, {QStringLiteral("flag"), QStringLiteral("stamp"), QStringLiteral("date")});
        setFields(&r, 0, {QStringLiteral("flag"), QStringLiteral("stamp"), QStringLiteral("date")});
        l.rows = {{"A", "true", "2020-01-31 09:05:07.250", "2020-01-01"}};
        r.rows = {{"A", QString::fromUtf8("Да"), "2020-01-31 09:05:07.500", "2020-01-01"}};
        Compare().run(&l, &r, true);
        QCOMPARE(l.rowInfo(0).state, int(StateModified));
        for (int column = 1; column <= 3; ++column) {
            const QString left = l.data(l.index(0, column), Qt::DisplayRole).toString();
            const QString right = r.data(r.index(0, column), Qt::DisplayRole).toString();
            QCOMPARE(left, l.rows.at(0).at(column));
            QCOMPARE(right, r.rows.at(0).at(column));
            const bool bold = l.data(l.index(0, column), Qt::FontRole).value<QFont>().bold();
            QCOMPARE(bold, column != 3);
            QCOMPARE(left != right, bold);
        }
    }

    // Rows with fewer cells than their fields (or none) are compared like
    // rows of empty cells and read without a fault.
    void shorterRowsCompare()
    {
        ModelTableCompare l;
        ModelTableCompare r;
        setFields(&l, 3, {QStringLiteral("w")});
        setFields(&r, 3, {QStringLiteral("w")});
        l.rows = {{"1"}, {}, {"2", "b"}, {"3", "c", "z"}};
        r.rows = {{"1", ""}, {"2"}, {}, {"3", "c"}};
        Compare compare;
        compare.run(&l, &r, true);
        // Missing cells read as empty: key 1 and the two rows without cells
        // are identical; key 2 ("b" against a missing value) and key 3 (a
        // missing third cell against "z") are changed.
        QCOMPARE(compare.countNone, 2);
        QCOMPARE(compare.countModified, 2);
        for (const ModelTableCompare *model : {&l, &r})
            for (int row = 0; row < model->rowCount(); ++row)
                for (int column = 0; column < model->columnCount(); ++column)
                    for (int role : {int(Qt::DisplayRole), int(Qt::FontRole), int(Qt::BackgroundRole), 256, 257})
                        model->data(model->index(row, column), role);
        // Comparing again keeps working on the rows as they stand.
        compare.run(&l, &r, true);
        QCOMPARE(compare.countNone + compare.countModified + compare.countDelited, l.rows.size());
    }

    // Two 10,000-row tables from CSV files: the four counts and, under each
    // mask 1..15, the aligned rows equal the Python reference's.
    // Rows, key range, number of compared values and share of rows in the key
    // range (the rest have keys that rarely repeat) of the generated tables:
    // keys that rarely repeat, and besides those keys of about a hundred rows
    // a side each with many values (large groups).
    void csvTablesMatchTheReference_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("keyRange");
        QTest::addColumn<int>("valueCount");
        QTest::addColumn<QString>("share");
        QTest::newRow("few repeats") << 10000 << 15000 << 3 << QStringLiteral("1");
        QTest::newRow("large groups") << 4000 << 20 << 40 << QStringLiteral("0.5");
    }

    void csvTablesMatchTheReference()
    {
        QFETCH(int, rows);
        QFETCH(int, keyRange);
        QFETCH(int, valueCount);
        QFETCH(QString, share);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString output;
        QString error;
        if (!comparetest::runPython(QString::fromUtf8(referenceProgram),
                                    {dir.path(), QString::number(rows), QString::number(keyRange),
                                     QString::number(valueCount), share},
                                    &output, &error))
            QSKIP(qPrintable(QStringLiteral("python3 reference not available: ") + error));
        const QJsonObject reference = QJsonDocument::fromJson(output.toUtf8()).object();
        ModelTableCompare l;
        ModelTableCompare r;
        setFields(&l, 6);
        setFields(&r, 6);
        for (ModelTableCompare *m : {&l, &r}) {
            CompareField note;
            note.name = QStringLiteral("Заметка");
            note.columnAlias = QStringLiteral("note");
            note.type = FieldUnused;
            m->fields.append(note);
        }
        l.rows = comparetest::rowsOfCsv(dir.filePath(QStringLiteral("left.csv")));
        r.rows = comparetest::rowsOfCsv(dir.filePath(QStringLiteral("right.csv")));
        QCOMPARE(l.rows.size(), rows);
        QCOMPARE(r.rows.size(), rows);
        Compare compare;
        compare.run(&l, &r, true);
        const QJsonArray counts = reference.value(QStringLiteral("counts")).toArray();
        QCOMPARE(compare.countNone, counts.at(0).toInt());
        QCOMPARE(compare.countModified, counts.at(1).toInt());
        QCOMPARE(compare.countAdded, counts.at(2).toInt());
        QCOMPARE(compare.countDelited, counts.at(3).toInt());
        for (int i = 0; i < 4; ++i)
            QVERIFY2(counts.at(i).toInt() > 100, "the generated tables exercise every state");

        const QJsonObject masks = reference.value(QStringLiteral("masks")).toObject();
        for (int mask = 1; mask <= 15; ++mask) {
            l.filter = r.filter = uchar(mask);
            l.applayFilter();
            r.applayFilter();
            QCOMPARE(l.rowCount(), r.rowCount());
            QStringList actual;
            const QStringList leftLines = viewLines(&l);
            const QStringList rightLines = viewLines(&r);
            for (int i = 0; i < leftLines.size(); ++i) {
                // Both sides stand in the same state at every row.
                QCOMPARE(rightLines.at(i).section(QLatin1Char('|'), 0, 0),
                         leftLines.at(i).section(QLatin1Char('|'), 0, 0));
                actual << leftLines.at(i) + QLatin1Char('|') + rightLines.at(i).section(QLatin1Char('|'), 1);
            }
            QStringList expected;
            for (const QJsonValue &line : masks.value(QString::number(mask)).toArray())
                expected << line.toString();
            QVERIFY2(actual == expected, qPrintable(QStringLiteral("mask %1: %2 rows, reference %3")
                                                        .arg(mask)
                                                        .arg(actual.size())
                                                        .arg(expected.size())));
        }
    }

    void modelBasics()
    {
        ModelTableCompare model;
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 0);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.clearData();
        QCOMPARE(removed.count(), 0);

        // Four positions of the four states, a state 5 row, one empty row.
        setFields(&model);
        model.rows = rowsOf({"0,a", "1,b", "2,c", "3,d", "5,e"});
        model.viewColumns = {{0, 0}, {1, 1}};
        model.setColumnCount(2);
        for (int i = 0; i < 5; ++i) {
            TablesCompareModelRowsInfo info;
            info.state = i < 4 ? i : 5;
            info.isEmptyRow = i == 3;
            model.rowInfos.insert(i, info);
            model.displayOrder.insert(i, i);
        }
        model.filter = 15;
        model.applayFilter();
        QCOMPARE(model.rowCount(), 5);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(model.realRowCount, 4);
        QVERIFY(!model.data(model.index(4, 0), Qt::BackgroundRole).isValid());
        QCOMPARE(model.data(model.index(1, 0), Qt::BackgroundRole).value<QColor>(), QColor(200, 200, 255));
        QCOMPARE(model.data(model.index(2, 0), Qt::ForegroundRole).value<QColor>(), QColor(0, 100, 0));

        model.filter = 0;
        model.applayFilter();
        QCOMPARE(model.rowCount(), 1); // only the state 5 row
        QCOMPARE(viewLines(&model), QStringList{"5|5|e"});
        QCOMPARE(model.rowInfo(0).viewRow, -1);
        QCOMPARE(removed.count(), 1);
        model.applayFilter();
        QCOMPARE(removed.count() + inserted.count(), 2); // nothing the second time

        model.filter = 2 | 8;
        model.applayFilter();
        QCOMPARE(viewLines(&model), (QStringList{"1|1|b", "3|3|d", "5|5|e"}));
        QCOMPARE(model.realRowCount, 2);

        // Headers: the key bold italic dark blue, the data plain.
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Ключ"));
        const QFont keyFont = model.headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>();
        QVERIFY(keyFont.bold() && keyFont.italic());
        QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 80));
        QVERIFY(!model.headerData(1, Qt::Horizontal, Qt::ForegroundRole).isValid());
        QVERIFY(!model.headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());

        // A row without a record reads as identical.
        model.rowInfos.remove(1);
        model.viewRows = {{0, 1}};
        QCOMPARE(model.data(model.index(0, 0), Qt::UserRole + 1).toInt(), 0);

        model.clearData();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.fields.size(), 2);
    }

    // The progress lines of a run, in the shared form: with the debug bit
    // their suffix names the run itself.
    void progressLinesNameTheRun()
    {
        ModelTableCompare left;
        ModelTableCompare right;
        setFields(&left);
        setFields(&right);
        left.rows = rowsOf({"1,a", "2,b"});
        right.rows = rowsOf({"1,a", "3,c"});
        const int formerLevel = logLevel;
        logLevel = formerLevel | 0x10000000 | 0x40000;
        zvtest::takeLogLines();
        Compare compare;
        compare.run(&left, &right, true);
        const QStringList lines = zvtest::takeLogLines();
        logLevel = formerLevel;
        QStringList steps;
        for (const QString &line : lines) {
            const int at = line.indexOf(QStringLiteral("TablesCompare : "));
            if (at < 0)
                continue;
            QVERIFY2(line.contains(QStringLiteral("[Messages] (Compare::run: ")), qPrintable(line));
            steps.append(line.mid(at + 16));
        }
        QCOMPARE(steps, (QStringList{QStringLiteral("Группировка данных"), QStringLiteral("Сравнение данных"),
                                     QStringLiteral("Добавление пустых"),
                                     QStringLiteral("Сортировка данных исходной модели"),
                                     QStringLiteral("Переиндексация и сортировка целевой модели"),
                                     QStringLiteral("Сравнение заверешно")}));
    }

    // A compared model as Qt's model tester sees it: a flat table of its
    // view rows and view columns (a hidden field and a short row among
    // them), filtered and then cleared while the tester watches.
    void modelKeepsQtsContract()
    {
        ModelTableCompare left;
        ModelTableCompare right;
        setFields(&left, 0, {QStringLiteral("Примечание")});
        setFields(&right, 0, {QStringLiteral("Примечание")});
        left.fields[2].visibled = false;
        right.fields[2].visibled = false;
        left.rows = rowsOf({"1,a,n", "2,b,n", "3,c,n", "4"});
        right.rows = rowsOf({"1,a,n", "2,x,n"});
        Compare compare;
        compare.run(&left, &right, false);
        QAbstractItemModelTester tester(&left, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(left.columnCount(), 2);
        QVERIFY(!left.index(0, 2).isValid());
        QCOMPARE(left.rowCount(left.index(0, 0)), 0);
        left.filter = 1 | 2;
        left.applayFilter();
        QCOMPARE(left.rowCount(), 2);
        QSignalSpy removed(&left, &QAbstractItemModel::rowsAboutToBeRemoved);
        left.clearData();
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(2).toInt(), 1);
        QCOMPARE(left.rowCount(), 0);
    }

    void countTexts_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        const QList<QPair<int, const char *>> cases{{0, "(0 записей)"},   {1, "(1 запись)"},     {3, "(3 записи)"},
                                                    {11, "(11 записей)"}, {14, "(14 записей)"},  {21, "(21 запись)"},
                                                    {101, "(101 запись)"}, {104, "(104 записи)"}, {112, "(112 записей)"}};
        for (const auto &c : cases)
            QTest::newRow(c.second) << c.first << QString::fromUtf8(c.second);
    }

    void countTexts()
    {
        QFETCH(int, n);
        QFETCH(QString, text);
        QCOMPARE(countRecordsToString(n), text);
    }
};

QTEST_MAIN(TestCompareRun)
#include "tst_comparerun.moc"
