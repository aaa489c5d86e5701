// The template executor's fillers, each at sizes a decade apart against a
// bare writer of the same document in the same run:
//  - block: a one-row block (four placeholders and a product) with a
//    merged title above and a total below, filled with N rows
//    (templatefill::fillXlsx: read, the block copied once per row and
//    filled, written), against openpyxl writing the same sheet;
//  - below: the same block filled with 400 rows over N formula rows below
//    it (each copy moved them: copies times rows), against openpyxl;
//  - docx: N paragraph blocks of a Word document, each filled with two
//    rows (templatefill::fillDocx), against python-docx writing the same
//    paragraphs.
// The bare writer's time is taken inside its own process around the
// document's making and saving (no interpreter start). Each round runs
// both; the fastest rounds and the median of the rounds' ratios are
// printed (ZV_BENCH_ROUNDS, default 3), then the growth of each time per
// decade. After the rounds the bare library reads both files back and
// compares every cell and merged range (every paragraph): exits 1 when
// they differ.
//   bench_templatefill [block|below|docx] [sizes...]
//   (default: all three, block and below at 1000 10000 100000, docx at
//   200 2000 20000)
#include "templatefill.h"

#include "benchtiming.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

namespace {

const char *python = "/usr/bin/python3";

// block and below: the template (argv 2: the formula rows below the block).
const char *makeTemplate = R"PY(
import sys, openpyxl
from openpyxl.comments import Comment
below = int(sys.argv[2])
book = openpyxl.Workbook()
sheet = book.active
sheet.title = "Лист1"
sheet["A1"] = "Остатки"
sheet.merge_cells("A1:E1")
sheet["A3"] = "#{r.Наименование}#"
sheet["A3"].comment = Comment("Начало блока(r) Конец блока(r)", "bench")
sheet["B3"] = "#{r.Код}#"
sheet["C3"] = "#{r.Количество}#"
sheet["D3"] = "#{r.Цена}#"
sheet["E3"] = "=C3*D3"
sheet["A4"] = "Итого"
sheet["E4"] = "=SUM(E3:E3)"
for r in range(5, 5 + below):
    sheet.cell(r, 1, r)
    sheet.cell(r, 2, "=A%d*2" % r)
    sheet.cell(r, 3, "=B%d+C%d" % (r, r - 1))
book.save(sys.argv[1])
)PY";

// The same rows as rowsOf() below, the formula rows below moved by the
// copies.
const char *bare = R"PY(
import sys, time, openpyxl
n = int(sys.argv[2])
below = int(sys.argv[3])
start = time.perf_counter()
book = openpyxl.Workbook()
sheet = book.active
sheet.title = "Лист1"
sheet["A1"] = "Остатки"
sheet.merge_cells("A1:E1")
for i in range(1, n + 1):
    r = i + 2
    sheet.cell(r, 1, "товар %d" % i)
    sheet.cell(r, 2, i)
    sheet.cell(r, 3, i % 97 + 1)
    sheet.cell(r, 4, i % 13 + 0.5)
    sheet.cell(r, 5, "=C%d*D%d" % (r, r))
sheet.cell(n + 3, 1, "Итого")
sheet.cell(n + 3, 5, "=SUM(E3:E%d)" % (n + 2))
for t in range(5, 5 + below):
    r = t + n - 1
    sheet.cell(r, 1, t)
    sheet.cell(r, 2, "=A%d*2" % r)
    sheet.cell(r, 3, "=B%d+C%d" % (r, r - 1 if t > 5 else n + 3))
book.save(sys.argv[1])
print(time.perf_counter() - start)
)PY";

const char *compare = R"PY(
import sys, openpyxl
def cells(path):
    sheet = openpyxl.load_workbook(path).worksheets[0]
    rows = []
    for row in sheet.iter_rows(values_only=True):
        row = list(row)
        while row and row[-1] is None:
            row.pop()
        rows.append(row)
    while rows and not rows[-1]:
        rows.pop()
    return rows, sorted(str(m) for m in sheet.merged_cells.ranges)
a, b = cells(sys.argv[1]), cells(sys.argv[2])
if a == b:
    print("same: %d rows" % len(a[0]))
else:
    for i, (x, y) in enumerate(zip(a[0], b[0])):
        if x != y:
            print("row %d differs: %r / %r" % (i + 1, x, y))
            break
    else:
        print("differ: %d / %d rows, merged %r / %r" % (len(a[0]), len(b[0]), a[1], b[1]))
)PY";

// docx: N paragraph blocks, each its number, the row letter and the text
// (argv 3: the directory of the tests' Word parts).
const char *makeDocx = R"PY(
import sys
sys.path.insert(0, sys.argv[3])
from wordsample import comment, end, run, start, write_docx
n = int(sys.argv[2])
body = ''.join('<w:p>%s%s%s</w:p>' % (start(k), run('%d: #{&}# #{b.Текст}#' % k), end(k)) for k in range(n))
write_docx(sys.argv[1], body, [comment(k, 'Начало блока(b)') for k in range(n)])
)PY";

const char *bareDocx = R"PY(
import sys, time, docx
n = int(sys.argv[2])
start = time.perf_counter()
document = docx.Document()
body = document.element.body
for p in list(body.iterchildren()):
    if p.tag.endswith('}p'):
        body.remove(p)
for k in range(n):
    document.add_paragraph("%d: А первый" % k)
    document.add_paragraph("%d: Б второй" % k)
document.save(sys.argv[1])
print(time.perf_counter() - start)
)PY";

const char *compareDocx = R"PY(
import sys, docx
def paragraphs(path):
    return [p.text for p in docx.Document(path).paragraphs]
a, b = paragraphs(sys.argv[1]), paragraphs(sys.argv[2])
if a == b:
    print("same: %d paragraphs" % len(a))
else:
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            print("paragraph %d differs: %r / %r" % (i + 1, x, y))
            break
    else:
        print("differ: %d / %d paragraphs" % (len(a), len(b)))
)PY";

QString runPython(const char *script, const QStringList &arguments)
{
    return benchtiming::runPython(python, script, arguments);
}

QVariantList rowsOf(int n)
{
    QVariantList rows;
    rows.reserve(n);
    for (int i = 1; i <= n; ++i)
        rows << QVariantMap{{QStringLiteral("Наименование"), QStringLiteral("товар %1").arg(i)},
                            {QStringLiteral("Код"), i},
                            {QStringLiteral("Количество"), i % 97 + 1},
                            {QStringLiteral("Цена"), i % 13 + 0.5}};
    return rows;
}

// One mode at its sizes; false when a fill or a bare writer failed,
// *status 1 when the files read back differ.
bool runMode(const QString &mode, const QList<int> &sizes, const QTemporaryDir &dir, int *status)
{
    const bool word = mode == QLatin1String("docx");
    const int dataRows = 400;
    std::printf("%s\n", word ? "docx: N paragraph blocks of two rows each, against python-docx"
                        : mode == QLatin1String("below")
                            ? "below: a one-row block of 400 rows over N formula rows, against openpyxl"
                            : "block: a one-row block of N rows, against openpyxl");
    double previousFill = 0, previousBare = 0;
    int previousSize = 0;
    for (const int n : sizes) {
        const int filledRows = mode == QLatin1String("below") ? dataRows : n;
        const int below = mode == QLatin1String("below") ? n : 0;
        const QString suffix = word ? QStringLiteral(".docx") : QStringLiteral(".xlsx");
        const QString templatePath = dir.filePath(QStringLiteral("template") + suffix);
        QFile::remove(templatePath);
        const QString made =
            word ? runPython(makeDocx, {templatePath, QString::number(n), QStringLiteral(ZV_TEMPLATE_SAMPLES_DIR)})
                 : runPython(makeTemplate, {templatePath, QString::number(below)});
        if (!made.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(made));
            return false;
        }
        const QVariantList rows = word ? QVariantList{QVariantMap{{QStringLiteral("Текст"), QStringLiteral("первый")}},
                                                      QVariantMap{{QStringLiteral("Текст"), QStringLiteral("второй")}}}
                                       : rowsOf(filledRows);
        const QString filled = dir.filePath(QStringLiteral("filled") + suffix);
        const QString written = dir.filePath(QStringLiteral("bare") + suffix);
        QVector<double> fills, bares, ratios;
        QString failure;
        for (int round = 0; round < benchtiming::defaultRounds(); ++round) {
            QFile::remove(filled);
            QFile::copy(templatePath, filled);
            const QString alias = word ? QStringLiteral("b") : QStringLiteral("r");
            QVariantList requests{QVariantMap{{QStringLiteral("alias"), alias},
                                              {QStringLiteral("is_head"), true},
                                              {QStringLiteral("uuid"), alias},
                                              {QStringLiteral("current_row"), 0},
                                              {QStringLiteral("queryResult"), rows}}};
            templatefill::FillContext context;
            context.requestsList = &requests;
            QStringList errors;
            QElapsedTimer timer;
            timer.start();
            const bool ok = word ? templatefill::fillDocx(filled, QVariantMap(), context, &failure)
                                 : templatefill::fillXlsx(filled, requests, context, &errors, &failure);
            const double fill = timer.nsecsElapsed() / 1e9;
            if (!ok || !errors.isEmpty()) {
                std::fprintf(stderr, "fill failed: %s %s\n", qPrintable(failure), qPrintable(errors.join(' ')));
                return false;
            }
            const QString bareText = word ? runPython(bareDocx, {written, QString::number(n)})
                                          : runPython(bare, {written, QString::number(filledRows), QString::number(below)});
            bool number = false;
            const double bareTime = bareText.toDouble(&number);
            if (!number) {
                std::fprintf(stderr, "bare writer failed: %s\n", qPrintable(bareText));
                return false;
            }
            fills << fill;
            bares << bareTime;
            ratios << fill / bareTime;
        }
        const double fill = *std::min_element(fills.cbegin(), fills.cend());
        const double bareTime = *std::min_element(bares.cbegin(), bares.cend());
        const QString same = runPython(word ? compareDocx : compare, {filled, written});
        if (!same.startsWith(QLatin1String("same")))
            *status = 1;
        std::printf("%7d: fill %8.3f s, %s %8.3f s, ratio %5.2f (median of the rounds %5.2f); %s\n", n, fill,
                    word ? "python-docx" : "openpyxl", bareTime, fill / bareTime, benchtiming::median(ratios),
                    qPrintable(same));
        if (previousSize > 0) {
            const double decades = std::log10(double(n) / previousSize);
            std::printf("        growth per decade from %d: fill x%.1f, bare x%.1f\n", previousSize,
                        std::pow(fill / previousFill, 1 / decades), std::pow(bareTime / previousBare, 1 / decades));
        }
        std::fflush(stdout);
        previousFill = fill;
        previousBare = bareTime;
        previousSize = n;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList modes;
    QList<int> sizes;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        bool number = false;
        const int size = argument.toInt(&number);
        if (number)
            sizes << size;
        else
            modes << argument;
    }
    if (modes.isEmpty())
        modes = QStringList{QStringLiteral("block"), QStringLiteral("below"), QStringLiteral("docx")};
    QTemporaryDir dir;
    int status = 0;
    for (const QString &mode : qAsConst(modes)) {
        QList<int> these = sizes;
        if (these.isEmpty())
            these = mode == QLatin1String("docx") ? QList<int>{200, 2000, 20000} : QList<int>{1000, 10000, 100000};
        if (!runMode(mode, these, dir, &status))
            return 2;
    }
    return status;
}
