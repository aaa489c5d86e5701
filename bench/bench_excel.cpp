// Writing a workbook of 100,000 records x 10 columns through the data-unit
// export against writing the same cells with the library workbook layer
// (QXlsx::Document). Prints the times and the ratio; both files are read
// back (untimed) and every record's cells compared, each as the text of
// its value (a date as its day, a number to 10 digits): exits 1 when a
// cell differs or a record is missing.
//
//   ZV_STORAGE_DIR=<build>/storage bench_excel [rows]

#include "excel/excelbase.h"

#include "datahelper.h"
#include "objectdataunit.h"
#include "projectsettings.h"
#include "scripthelper.h"
#include "systemutils.h"
#include "xlsxdocument.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardItem>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

// One exported column: alias is UTF-8 text that becomes the field's name, meta alias and header
// caption, editType the Latin-1 name handed to FieldType.
struct Column
{
    const char *alias;
    const char *editType;
};

// The order matters: valueOf picks the kind of value by index, main gives a view text to indexes
// below 4, and its loops run to a literal 10.
const Column columns[] = {{"Наименование", "string"}, {"Артикул", "string"},   {"Склад", "string"},
                          {"Примечание", "string"},   {"Количество", "integer"}, {"Остаток", "integer"},
                          {"Цена", "rub"},            {"Сумма", "rub"},         {"Поступление", "date"},
                          {"Вес", "float"}};

// Depends on nothing but its arguments, so the unit and the library's document get equal cells.
// Rows and columns count from 0: row 3, column 4 gives 3 * 7 + 4 = 25.
QVariant valueOf(int row, int column)
{
    switch (column) {
    case 4:
    case 5:
        return row * 7 + column;
    case 6:
    case 7:
        // Steps of 1.25 and, for column 9, of 1/8 are exact in binary, so the comparison at 10
        // digits meets no rounding noise. Row 1003, column 6 gives 3 * 1.25 + 6 = 9.75.
        return (row % 1000) * 1.25 + column;
    case 8:
        // Days repeat after 2000 rows: row 31 is 2020-02-01, row 2000 is 2020-01-01 again.
        return QDate(2020, 1, 1).addDays(row % 2000);
    case 9:
        return (row % 97) / 8.0;
    default:
        return QStringLiteral("%1 %2").arg(QString::fromUtf8(columns[column].alias)).arg(row);
    }
}

// A cell's value as comparable text: the exporter may store a date as a
// day number with a date format, the layer as a date.
QString cellText(QXlsx::Document &document, int row, int column)
{
    const QVariant value = document.read(row, column);
    // Dates are settled before the numeric test, and a time of day is dropped, so a Date and a
    // DateTime of the same day give the same text.
    if (value.type() == QVariant::Date || value.type() == QVariant::DateTime)
        return value.toDate().toString(Qt::ISODate);
    bool number = false;
    const double d = value.toDouble(&number);
    // A string that merely looks like a number keeps its own spelling: the text "1.50" stays
    // "1.50" while the number 1.5 becomes "1.5", so a number stored as text can show up as a
    // difference.
    if (number && value.type() != QVariant::String)
        return QString::number(d, 'g', 10);
    // An invalid value ends here as an empty string, which the check for a surplus record in
    // compareWorkbooks relies on.
    return value.toString();
}

// The records of both files, cell by cell from the header row down: the
// first difference, empty when none.
QString compareWorkbooks(const QString &ours, const QString &theirs, const QString &firstCaption, int rows,
                         int columns, int *compared)
{
    QXlsx::Document a(ours);
    QXlsx::Document b(theirs);
    if (!a.currentWorksheet() || !b.currentWorksheet())
        return QStringLiteral("a file does not load");
    // The header row: the first row of both holding the first column's
    // caption.
    const auto headerRow = [&firstCaption](QXlsx::Document &document) {
        // The header is searched in each file separately because the two layouts may put a
        // different number of rows above it; ten rows without the caption give -1.
        for (int row = 1; row <= 10; ++row)
            if (document.read(row, 1).toString() == firstCaption)
                return row;
        return -1;
    };
    const int headerA = headerRow(a);
    const int headerB = headerRow(b);
    if (headerA < 0 || headerB < 0)
        return QStringLiteral("no header row (%1, %2)").arg(headerA).arg(headerB);
    *compared = 0;
    // Row 0 is the header itself, so the captions are compared too and a difference reported for
    // record 0 lies in them. With the header in sheet row 3, record 1 is read from row 4.
    for (int row = 0; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            const QString x = cellText(a, headerA + row, column);
            const QString y = cellText(b, headerB + row, column);
            if (x != y)
                return QStringLiteral("record %1, column %2: \"%3\" against \"%4\"").arg(row).arg(column).arg(x, y);
        }
        // Reached after all columns of the row matched; the header is not counted, so a full pass
        // leaves *compared equal to rows.
        if (row > 0)
            ++*compared;
    }
    if (!cellText(a, headerA + rows + 1, 1).isEmpty())
        return QStringLiteral("a record more after %1").arg(rows);
    return QString();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const QString storage = QProcessEnvironment::systemEnvironment().value(QStringLiteral("ZV_STORAGE_DIR"));
    if (storage.isEmpty()) {
        std::fprintf(stderr, "ZV_STORAGE_DIR must name the build's storage directory\n");
        return 2;
    }
    new SystemUtils(&app);
    createScriptHelper();
    scriptHelper->init();
    globalProjectSettings.setDataDir(0, storage + QStringLiteral("/halcyon"));
    dataHelper = new DataHelper(&app);
    // The same name must be used for the registration, for dataObjectInfo and for findDataUnit
    // below.
    DataHelper::DataUnit registered(QStringLiteral("bench_unit"));
    registered.tableIdMetaAlias = QStringLiteral("Код");
    registered.tableUuidMetaAlias = QStringLiteral("УУИД");
    registered.tableMetaAlias = QStringLiteral("Т");
    registered.titleForOneCaption = QStringLiteral("Остатки");
    dataHelper->addDataUnit(registered);

    QList<FieldInfo> fields;
    for (const Column &column : columns) {
        FieldInfo field(QString::fromUtf8(column.alias));
        // This alias is the key by which each cell's position is looked up in index when the
        // records are filled.
        field.fieldMetaAlias = field.fieldName;
        field.fieldType = FieldType(QString::fromLatin1(column.editType));
        field.comment = field.fieldName;
        fields << field;
    }
    auto unit = std::make_unique<ObjectDataUnit>(ObjectHelper::ObjectInfo(QStringLiteral("dict_table"), 1));
    unit->dataObjectInfo = ObjectHelper::ObjectInfo(QStringLiteral("bench_unit"));
    unit->dataUnit = dataHelper->findDataUnit(QStringLiteral("bench_unit"));
    unit->setObjectFields(fields);
    unit->fillDataFieldsIndex();
    unit->setPrefilled(true);
    // Taken after setObjectFields and fillDataFieldsIndex. An alias absent from the hash would
    // yield 0, and its cell would land under key 0.
    const QHash<QString, quint32> index = unit->getDataFieldsIndex();
    for (int row = 0; row < rows; ++row) {
        ObjectDataUnit::DataItem item;
        item.id = DBSerial(row + 1);
        item.emptyItem = false;
        for (int column = 0; column < 10; ++column) {
            ObjectDataUnit::DataItem::DataField cell;
            cell.value = valueOf(row, column);
            // Just the four text columns carry a ready view; the others hand over the value alone.
            if (column < 4)
                cell.view = cell.value.toString();
            item.dataFields.insert(index.value(fields.at(column).fieldMetaAlias), cell);
        }
        unit->setObjectDataItem(item, row, true);
    }
    QList<QStandardItem *> header;
    for (const FieldInfo &field : fields)
        header << new QStandardItem(field.comment);

    // Both workbooks vanish with this object at the end of main, so they are read back before
    // that.
    QTemporaryDir dir;
    // The final question (show or open the file) is answered "go on".
    QObject::connect(systemUtils, &SystemUtils::showQuestionMessageInGui,
                     [](QString, int *result, QString, QString, QString, QStringList, int, int, bool) { *result = 2; });

    // Started after the records and header items are built, so exportMs leaves their preparation
    // out.
    QElapsedTimer timer;
    timer.start();
    QPointer<ObjectDataUnit> pointer(unit.get());
    const QString ours = dir.filePath(QStringLiteral("export.xlsx"));
    const bool written = ExcelBase::exportToExcel(pointer, ours, fields, header, {}, false, false);
    const qint64 exportMs = timer.elapsed();

    timer.restart();
    QXlsx::Document document;
    document.write(1, 1, registered.titleForOneCaption);
    for (int column = 0; column < 10; ++column)
        document.write(3, column + 1, fields.at(column).comment);
    // Sheet rows and columns count from 1 and the captions stand in row 3, so record 0 goes to row
    // 4.
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < 10; ++column)
            document.write(row + 4, column + 1, valueOf(row, column));
    }
    const QString theirs = dir.filePath(QStringLiteral("library.xlsx"));
    const bool saved = document.saveAs(theirs);
    // Read after saveAs, so the figure includes producing the file and not just filling the cells.
    const qint64 libraryMs = timer.elapsed();

    std::printf("rows %d x 10 columns\n", rows);
    std::printf("exportToExcel          %8lld ms  %10lld bytes  %s\n", static_cast<long long>(exportMs),
                static_cast<long long>(QFileInfo(ours).size()), written ? "ok" : "FAILED");
    std::printf("workbook layer (QXlsx) %8lld ms  %10lld bytes  %s\n", static_cast<long long>(libraryMs),
                static_cast<long long>(QFileInfo(theirs).size()), saved ? "ok" : "FAILED");
    // Below 1 the export is the faster: 250 ms against 500 ms prints 0.50. A library time of 0 ms
    // prints 0.00 instead of dividing by zero.
    std::printf("ratio export / workbook layer: %.2f\n", libraryMs > 0 ? double(exportMs) / double(libraryMs) : 0.0);
    int compared = 0;
    // When either write failed, the non-empty text stands in for a difference and compared stays
    // 0.
    const QString difference = written && saved ? compareWorkbooks(ours, theirs, fields.at(0).comment, rows, 10, &compared)
                                                : QStringLiteral("not written");
    std::printf("cells of both files: %s\n", difference.isEmpty()
                                                 ? qPrintable(QStringLiteral("the same (%1 records)").arg(compared))
                                                 : qPrintable(QStringLiteral("DIFFERENT: ") + difference));
    qDeleteAll(header);
    return written && saved && difference.isEmpty() ? 0 : 1;
}
