// libFuzzer target: any bytes taken for a workbook load or leave an empty
// document; a loaded one gives its cells, saves, and the saved file loads
// again with the same sheets.
#include "xlsxdocument.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QTemporaryDir &work()
{
    static QTemporaryDir *dir = [] {
        // Formats read fonts and colours: a GUI application without a screen.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_xlsx_reader";
        static char *argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
        return new QTemporaryDir;
    }();
    return *dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = work().filePath(QStringLiteral("input.xlsx"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    QXlsx::Document doc(path);
    if (!doc.isLoadPackage())
        return 0;
    const QStringList sheets = doc.sheetNames();
    for (const QString &name : sheets) {
        if (!doc.selectSheet(name) || !doc.currentWorksheet())
            continue;
        const QXlsx::CellRange used = doc.dimension();
        const int lastRow = qMin(used.lastRow(), 200);
        const int lastColumn = qMin(used.lastColumn(), 50);
        for (int r = qMax(used.firstRow(), 1); r <= lastRow; ++r)
            for (int c = qMax(used.firstColumn(), 1); c <= lastColumn; ++c)
                doc.read(r, c);
    }
    const QString saved = work().filePath(QStringLiteral("saved.xlsx"));
    if (!doc.saveAs(saved))
        return 0;
    QXlsx::Document back(saved);
    if (!back.isLoadPackage() || back.sheetNames() != doc.sheetNames())
        std::abort();
    return 0;
}
