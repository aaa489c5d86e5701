// The template executor's xlsx filler on a one-row block: a template of a
// merged title, a block row of four placeholders and a product formula,
// and a total below it, filled with N rows (templatefill::fillXlsx: the
// workbook read, the block copied once per row and filled, the workbook
// written), against openpyxl writing the same sheet (title, N rows of four
// values and the product, the total over them) in the same run. The
// openpyxl time is taken inside its own process around the sheet's making
// and saving (no interpreter start). Each round runs both; the fastest
// rounds and the median of the rounds' ratios are printed
// (ZV_BENCH_ROUNDS, default 3), then the growth of each time per decade.
// After the rounds openpyxl reads both files back and compares every
// cell and the merged ranges: exits 1 when they differ.
//   bench_templatefill [rows...]   (default 10000 100000)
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

const char *makeTemplate = R"PY(
import sys, openpyxl
from openpyxl.comments import Comment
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
book.save(sys.argv[1])
)PY";

// The same rows as rowsOf() below.
const char *bare = R"PY(
import sys, time, openpyxl
n = int(sys.argv[2])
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {10000, 100000};
    const int rounds = benchtiming::defaultRounds();
    QTemporaryDir dir;
    const QString templatePath = dir.filePath(QStringLiteral("template.xlsx"));
    const QString made = runPython(makeTemplate, {templatePath});
    if (!made.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(made));
        return 2;
    }
    int status = 0;
    double previousFill = 0, previousBare = 0;
    int previousSize = 0;
    for (const int n : sizes) {
        const QVariantList rows = rowsOf(n);
        const QString filled = dir.filePath(QStringLiteral("filled.xlsx"));
        const QString written = dir.filePath(QStringLiteral("openpyxl.xlsx"));
        QVector<double> fills, bares, ratios;
        QString failure;
        for (int round = 0; round < rounds; ++round) {
            QFile::remove(filled);
            QFile::copy(templatePath, filled);
            QVariantList requests{QVariantMap{{QStringLiteral("alias"), QStringLiteral("r")},
                                              {QStringLiteral("is_head"), true},
                                              {QStringLiteral("uuid"), QStringLiteral("r")},
                                              {QStringLiteral("current_row"), 0},
                                              {QStringLiteral("queryResult"), rows}}};
            templatefill::FillContext context;
            context.requestsList = &requests;
            QStringList errors;
            QElapsedTimer timer;
            timer.start();
            const bool ok = templatefill::fillXlsx(filled, requests, context, &errors, &failure);
            const double fill = timer.nsecsElapsed() / 1e9;
            if (!ok || !errors.isEmpty()) {
                std::fprintf(stderr, "fill failed: %s %s\n", qPrintable(failure), qPrintable(errors.join(' ')));
                return 2;
            }
            const QString bareText = runPython(bare, {written, QString::number(n)});
            bool number = false;
            const double bareTime = bareText.toDouble(&number);
            if (!number) {
                std::fprintf(stderr, "openpyxl failed: %s\n", qPrintable(bareText));
                return 2;
            }
            fills << fill;
            bares << bareTime;
            ratios << fill / bareTime;
        }
        const double fill = *std::min_element(fills.cbegin(), fills.cend());
        const double bareTime = *std::min_element(bares.cbegin(), bares.cend());
        const QString same = runPython(compare, {filled, written});
        if (!same.startsWith(QLatin1String("same")))
            status = 1;
        std::printf("%7d rows: fill %8.3f s, openpyxl %8.3f s, ratio %5.2f (median of the rounds %5.2f); cells %s\n", n,
                    fill, bareTime, fill / bareTime, benchtiming::median(ratios), qPrintable(same));
        if (previousSize > 0) {
            const double decades = std::log10(double(n) / previousSize);
            std::printf("        growth per decade from %d rows: fill x%.1f, openpyxl x%.1f\n", previousSize,
                        std::pow(fill / previousFill, 1 / decades), std::pow(bareTime / previousBare, 1 / decades));
        }
        std::fflush(stdout);
        previousFill = fill;
        previousBare = bareTime;
        previousSize = n;
    }
    return status;
}
