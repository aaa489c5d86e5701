// The registry export of many Form 1 records (each with one object and one
// author, four memo texts) into FoxPro tables, record by record as a list
// export runs it (open, duplicate check, largest ROWID, snapshot, append),
// against python3-dbf appending the same records and memos to the same
// empty tables (its time taken inside its own process, no interpreter
// start), and against a bare loop of the platform's DBF layer alone, in the
// same run. Each round runs the three; the fastest rounds and the median of
// the rounds' ratios are printed (ZV_BENCH_ROUNDS, default 3), the time per
// record of the first and the last tenth of the export, and the growth of
// each time per decade. After the rounds python3-dbf reads the export's
// tables and its own back and compares every record: exits 1 when they
// differ, 2 when a record is not written.
//
//   bench_registryexport [records...]   (default 2000 20000)

#include "registryexport.h"

#include "qdbftable.h"

#include "benchtiming.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtEndian>

#include <cmath>
#include <cstdio>

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// One column of a table. The length goes into a single header byte, so it must stay below 256, and
// the name must leave room for the type at byte 11 of the descriptor.
struct FieldSpec
{
    const char *name;
    char type;
    int length;
};

// An empty FoxPro table (code page windows-1251) and its memo file.
bool makeTable(const QString &path, const QList<FieldSpec> &fields, bool memo)
{
    // Starts at 1 for the deletion flag in front of each record. FORMA1 comes to 1 + 10 + 10 + 10
    // + 20 = 51 bytes.
    int recordLength = 1;
    for (const FieldSpec &f : fields)
        recordLength += f.length;
    // A fixed part, one 32-byte descriptor for each field and the closing byte: 161 for the four
    // fields of FORMA1.
    const int headerLength = 32 + 32 * fields.size() + 1;
    QByteArray h(32, '\0');
    h[0] = char(memo ? 0xF5 : 0x03);
    h[1] = char(126);
    h[2] = char(1);
    h[3] = char(1);
    // DBF header numbers are little-endian whatever the machine. The record count in bytes 4 to 7
    // stays zero, as the table is empty.
    qToLittleEndian<quint16>(quint16(headerLength), h.data() + 8);
    qToLittleEndian<quint16>(quint16(recordLength), h.data() + 10);
    h[29] = char(0xC9);
    // Field offsets also begin after the deletion flag: ROWID at 1, NCA at 11, NCB at 21, NDC at
    // 31.
    int offset = 1;
    for (const FieldSpec &f : fields) {
        QByteArray d(32, '\0');
        // Replaces as many bytes as the name has, so the descriptor keeps its 32 bytes and the
        // name stays padded with zeros.
        d.replace(0, int(qstrlen(f.name)), f.name);
        d[11] = f.type;
        qToLittleEndian<quint32>(quint32(offset), d.data() + 12);
        d[16] = char(f.length);
        h += d;
        offset += f.length;
    }
    // This byte ends the descriptors and is counted in the header length; the end-of-file mark
    // after it is not.
    h += char(0x0D);
    h += char(0x1A);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(h) != h.size())
        return false;
    file.close();
    if (!memo)
        return true;
    // Memo file header, with big-endian numbers unlike the table's. The next free block is 8 and a
    // block has 64 bytes, so the first memo lands at 8 * 64 = 512, right behind this header.
    QByteArray m(512, '\0');
    qToBigEndian<quint32>(8, m.data());
    qToBigEndian<quint16>(64, m.data() + 6);
    // The replacement is case-sensitive and covers the whole path, so ".DBF" must be in upper case
    // and occur only as the suffix.
    QFile memoFile(QString(path).replace(QStringLiteral(".DBF"), QStringLiteral(".FPT")));
    return memoFile.open(QIODevice::WriteOnly) && memoFile.write(m) == m.size();
}

// Creates the three empty tables, stopping at the first failure. The field order matters:
// layerSeconds sets values by index and the Python script appends tuples by position.
bool makeRegistry(const QString &dir)
{
    return makeTable(dir + "/FORMA1.DBF", {{"ROWID", 'N', 10}, {"NCA", 'M', 10}, {"NCB", 'M', 10}, {"NDC", 'C', 20}}, true)
           && makeTable(dir + "/OIS.DBF", {{"ROWID", 'N', 10}, {"NAIM_OIS", 'M', 10}, {"NHEA", 'M', 10}}, true)
           && makeTable(dir + "/Authors.DBF", {{"ROWID", 'N', 10}, {"FIO", 'C', 60}}, false);
}

// Stands in for a database: answers are made up from the id alone, so the export's time contains
// no queries. The texts must match those in the Python script and in layerSeconds, or the final
// comparison fails.
class Rows : public zvregistry::Source
{
public:
    bool available() override { return true; }
    bool form1Row(quint64 id, zvregistry::SourceRow *row) override
    {
        row->set(u("НаименованиеРезультата"), u("Результат интеллектуальной деятельности №%1").arg(id));
        row->set(u("КраткоеОписаниеРезультата"), u("Описание результата №%1: способ, устройство, «ёмкость»").arg(id));
        row->set(u("ШифрРаботы"), QStringLiteral("NIR-%1").arg(id));
        return true;
    }
    // Succeeds with no rows; the list is cleared because the caller may pass one that is already
    // filled.
    bool listRows(const QString &, quint64, QList<zvregistry::SourceRow> *rows) override
    {
        rows->clear();
        return true;
    }
    // Exactly one object for each record, replacing whatever the list held.
    bool objectRows(quint64 id, QList<zvregistry::SourceRow> *rows) override
    {
        zvregistry::SourceRow object;
        object.set(u("Код"), id);
        object.set(u("НаименованиеОбъекта"), u("Патент №%1").arg(id));
        object.set(u("ТерриторияДействия"), u("Российская Федерация"));
        *rows = {object};
        return true;
    }
    bool authorRows(quint64, QList<zvregistry::SourceRow> *rows) override
    {
        zvregistry::SourceRow author;
        author.set(u("ФамилияИмяОтчество"), 1, u("Иванов Иван Иванович"));
        *rows = {author};
        return true;
    }
    // Any person is reported as existing and no organisation is found, whose row is then left
    // untouched.
    bool personExists(const QVariant &) override { return true; }
    bool organisation(const QVariant &, zvregistry::SourceRow *) override { return false; }
};

const char *python = "/usr/bin/python3";

// The same records as Rows below, appended by python3-dbf.
const char *bare = R"PY(
import sys, time, dbf
d, n = sys.argv[1], int(sys.argv[2])
start = time.perf_counter()
f = dbf.Table(d + "/FORMA1.DBF")
o = dbf.Table(d + "/OIS.DBF")
a = dbf.Table(d + "/Authors.DBF")
for t in (f, o, a):
    t.open(dbf.READ_WRITE)
for i in range(1, n + 1):
    f.append((i, "Результат интеллектуальной деятельности №%d" % i,
              "Описание результата №%d: способ, устройство, «ёмкость»" % i, "NIR-%d" % i))
    o.append((i, "Патент №%d" % i, "Российская Федерация"))
    a.append((i, "Иванов Иван Иванович"))
for t in (f, o, a):
    t.close()
print(time.perf_counter() - start)
)PY";

// Trailing spaces are stripped from texts so that padding does not count as a difference. When one
// table is merely shorter, the first missing record is reported. The script exits normally even on
// a difference, so main has to judge by the printed text: 2000 records that agree give "same: 6000
// records".
const char *compare = R"PY(
import sys, dbf
def rows(path):
    t = dbf.Table(path)
    t.open(dbf.READ_ONLY)
    out = [tuple(v.rstrip() if isinstance(v, str) else v for v in r) for r in t]
    t.close()
    return out
count = 0
for name in ("FORMA1.DBF", "OIS.DBF", "Authors.DBF"):
    a, b = rows(sys.argv[1] + "/" + name), rows(sys.argv[2] + "/" + name)
    if a != b:
        diff = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
        print("%s differs at record %d: %r / %r" % (name, diff + 1, a[diff] if diff < len(a) else None,
                                                   b[diff] if diff < len(b) else None))
        sys.exit(0)
    count += len(a)
print("same: %d records in the three tables" % count)
)PY";

QString runPython(const char *script, const QStringList &arguments)
{
    return benchtiming::runPython(python, script, arguments);
}

} // namespace

// The same records through the DBF layer alone, into open tables.
double layerSeconds(const QString &dir, Rows &rows, int records, QTextCodec *cp1251)
{
    // The clock includes opening the tables but not their destruction, which comes after the
    // return value is computed.
    QElapsedTimer timer;
    timer.start();
    QDbf::QDbfTable forma1, ois, authors;
    forma1.open(dir + "/FORMA1.DBF", QDbf::QDbfTable::ReadWrite);
    ois.open(dir + "/OIS.DBF", QDbf::QDbfTable::ReadWrite);
    authors.open(dir + "/Authors.DBF", QDbf::QDbfTable::ReadWrite);
    // Set before the first memo is written, as the texts are Unicode and the tables windows-1251.
    for (QDbf::QDbfTable *t : {&forma1, &ois, &authors})
        t->setMemoCodec(cp1251);
    for (int i = 1; i <= records; ++i) {
        zvregistry::SourceRow row;
        rows.form1Row(quint64(i), &row);
        QDbf::QDbfRecord r = forma1.getEmptyRecord();
        r.setValue(0, i);
        // The text goes to the memo file first, and the record then stores the value this call
        // returns.
        r.setValue(1, forma1.writeFptFileMemoString(row.view(u("НаименованиеРезультата"))));
        r.setValue(2, forma1.writeFptFileMemoString(row.view(u("КраткоеОписаниеРезультата"))));
        r.setValue(3, row.view(u("ШифрРаботы")));
        forma1.addRecord(r);
        QDbf::QDbfRecord o = ois.getEmptyRecord();
        o.setValue(0, i);
        o.setValue(1, ois.writeFptFileMemoString(u("Патент №%1").arg(i)));
        o.setValue(2, ois.writeFptFileMemoString(u("Российская Федерация")));
        ois.addRecord(o);
        QDbf::QDbfRecord a = authors.getEmptyRecord();
        a.setValue(0, i);
        a.setValue(1, u("Иванов Иван Иванович"));
        authors.addRecord(a);
    }
    return timer.nsecsElapsed() / 1e9;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QByteArray(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {2000, 20000};
    const int rounds = benchtiming::defaultRounds();
    QTextCodec *cp1251 = QTextCodec::codecForName("windows-1251");
    Rows rows;
    int status = 0;
    double previousExport = 0, previousBare = 0;
    int previousSize = 0;
    for (const int records : sizes) {
        QVector<double> exports, bares, layers, ratios, layerRatios;
        double firstTenth = 0, lastTenth = 0;
        QString same;
        // Fresh directories each round, so all three sides start from empty tables and no round
        // inherits the growth of an earlier one.
        for (int round = 0; round < rounds; ++round) {
            QTemporaryDir exportDir, bareDir, layerDir;
            if (!makeRegistry(exportDir.path()) || !makeRegistry(bareDir.path()) || !makeRegistry(layerDir.path()))
                return 2;
            zvregistry::Exporter exporter(rows, exportDir.path() + "/FORMA1.DBF", cp1251);
            // At least one record, so that sizes below 10 do not divide by zero later.
            const int tenth = qMax(1, records / 10);
            qint64 firstTenthNs = 0, lastTenthStart = 0;
            QElapsedTimer timer;
            timer.start();
            for (int i = 1; i <= records; ++i) {
                // Read before the first record of the last tenth is exported: record 1801 of 2000.
                if (i == records - tenth + 1)
                    lastTenthStart = timer.nsecsElapsed();
                // Each id occurs once and the tables start empty, so any result other than Written
                // ends the whole run.
                if (exporter.exportRecord(quint64(i)).result != zvregistry::Outcome::Written) {
                    std::fprintf(stderr, "record %d not written\n", i);
                    return 2;
                }
                if (i == tenth)
                    firstTenthNs = timer.nsecsElapsed();
            }
            const double exportSeconds = timer.nsecsElapsed() / 1e9;
            // The script prints nothing but its own seconds; output that is not a number is taken
            // as a failure and shown.
            const QString bareText = runPython(bare, {bareDir.path(), QString::number(records)});
            bool number = false;
            const double bareSeconds = bareText.toDouble(&number);
            if (!number) {
                std::fprintf(stderr, "python3-dbf failed: %s\n", qPrintable(bareText));
                return 2;
            }
            const double layer = layerSeconds(layerDir.path(), rows, records, cp1251);
            exports << exportSeconds;
            bares << bareSeconds;
            layers << layer;
            // Ratios are taken within a round, so a spell of machine load that slows the whole
            // round affects both sides.
            ratios << exportSeconds / bareSeconds;
            layerRatios << exportSeconds / layer;
            // The time is already in the list, so the test holds when this round is the fastest so
            // far. The tenths printed later thus belong to the same round as the printed export
            // time.
            if (round == 0 || exportSeconds <= *std::min_element(exports.cbegin(), exports.cend())) {
                firstTenth = firstTenthNs / 1e6 / tenth;
                // Seconds go back to nanoseconds, then to milliseconds for one record: 40,000,000
                // ns over 200 records is 0.2 ms.
                lastTenth = (exportSeconds * 1e9 - lastTenthStart) / 1e6 / tenth;
            }
            // Has to run inside the round, while the temporary directories still exist; it comes
            // after the timings, so it adds nothing to them.
            if (round == rounds - 1)
                same = runPython(compare, {exportDir.path(), bareDir.path()});
        }
        // The fastest times may come from different rounds, so their ratio can differ from the
        // median of the rounds' ratios.
        const double exportSeconds = *std::min_element(exports.cbegin(), exports.cend());
        const double bareSeconds = *std::min_element(bares.cbegin(), bares.cend());
        const double layer = *std::min_element(layers.cbegin(), layers.cend());
        // A difference is remembered for the exit code, and the remaining sizes still run.
        if (!same.startsWith(QLatin1String("same")))
            status = 1;
        std::printf("%6d records (one object and one author each, four memos): export %.3f s, python3-dbf %.3f s, "
                    "ratio %.2f (median of the rounds %.2f); DBF layer alone %.3f s, ratio %.2f (median %.2f)\n",
                    records, exportSeconds, bareSeconds, exportSeconds / bareSeconds, benchtiming::median(ratios),
                    layer, exportSeconds / layer, benchtiming::median(layerRatios));
        // A last tenth well above the first shows that a record costs more as the tables fill.
        std::printf("        per record, first tenth %.3f ms, last tenth %.3f ms; tables %s\n", firstTenth, lastTenth,
                    qPrintable(same));
        if (previousSize > 0) {
            // Scales the growth to a tenfold step, so any two different sizes can be compared.
            // From 2000 to 8000 is 0.602 decades; a fourfold time then gives 4 to the power 1.661,
            // that is x10, the figure for linear growth.
            const double decades = std::log10(double(records) / previousSize);
            std::printf("        growth per decade from %d records: export x%.1f, python3-dbf x%.1f\n", previousSize,
                        std::pow(exportSeconds / previousExport, 1 / decades),
                        std::pow(bareSeconds / previousBare, 1 / decades));
        }
        // Shows the lines of a finished size at once even when the output goes to a pipe, as the
        // next size may take long.
        std::fflush(stdout);
        previousExport = exportSeconds;
        previousBare = bareSeconds;
        previousSize = records;
    }
    return status;
}
