// The registry export of many Form 1 records (each with one object and one
// author, four memo texts) into FoxPro tables, record by record as a list
// export runs it (open, duplicate scan over every name so far, largest
// ROWID, snapshot, append), against a bare loop appending the same records
// and memos with the DBF layer alone. Prints the times, the ratio and the
// time per record of the first and the last tenth (the duplicate scan
// grows with the table); nothing is asserted.
//
//   bench_registryexport [records]

#include "registryexport.h"

#include "qdbftable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtEndian>

#include <cstdio>

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

struct FieldSpec
{
    const char *name;
    char type;
    int length;
};

// An empty FoxPro table (code page windows-1251) and its memo file.
bool makeTable(const QString &path, const QList<FieldSpec> &fields, bool memo)
{
    int recordLength = 1;
    for (const FieldSpec &f : fields)
        recordLength += f.length;
    const int headerLength = 32 + 32 * fields.size() + 1;
    QByteArray h(32, '\0');
    h[0] = char(memo ? 0xF5 : 0x03);
    h[1] = char(126);
    h[2] = char(1);
    h[3] = char(1);
    qToLittleEndian<quint16>(quint16(headerLength), h.data() + 8);
    qToLittleEndian<quint16>(quint16(recordLength), h.data() + 10);
    h[29] = char(0xC9);
    int offset = 1;
    for (const FieldSpec &f : fields) {
        QByteArray d(32, '\0');
        d.replace(0, int(qstrlen(f.name)), f.name);
        d[11] = f.type;
        qToLittleEndian<quint32>(quint32(offset), d.data() + 12);
        d[16] = char(f.length);
        h += d;
        offset += f.length;
    }
    h += char(0x0D);
    h += char(0x1A);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(h) != h.size())
        return false;
    file.close();
    if (!memo)
        return true;
    QByteArray m(512, '\0');
    qToBigEndian<quint32>(8, m.data());
    qToBigEndian<quint16>(64, m.data() + 6);
    QFile memoFile(QString(path).replace(QStringLiteral(".DBF"), QStringLiteral(".FPT")));
    return memoFile.open(QIODevice::WriteOnly) && memoFile.write(m) == m.size();
}

bool makeRegistry(const QString &dir)
{
    return makeTable(dir + "/FORMA1.DBF", {{"ROWID", 'N', 10}, {"NCA", 'M', 10}, {"NCB", 'M', 10}, {"NDC", 'C', 20}}, true)
           && makeTable(dir + "/OIS.DBF", {{"ROWID", 'N', 10}, {"NAIM_OIS", 'M', 10}, {"NHEA", 'M', 10}}, true)
           && makeTable(dir + "/Authors.DBF", {{"ROWID", 'N', 10}, {"FIO", 'C', 60}}, false);
}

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
    bool listRows(const QString &, quint64, QList<zvregistry::SourceRow> *rows) override
    {
        rows->clear();
        return true;
    }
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
    bool personExists(const QVariant &) override { return true; }
    bool organisation(const QVariant &, zvregistry::SourceRow *) override { return false; }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int records = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;
    QTextCodec *cp1251 = QTextCodec::codecForName("windows-1251");
    Rows rows;

    // Bare: the same records and memos appended to open tables.
    QTemporaryDir bareDir;
    if (!makeRegistry(bareDir.path()))
        return 1;
    QElapsedTimer timer;
    timer.start();
    {
        QDbf::QDbfTable forma1, ois, authors;
        forma1.open(bareDir.path() + "/FORMA1.DBF", QDbf::QDbfTable::ReadWrite);
        ois.open(bareDir.path() + "/OIS.DBF", QDbf::QDbfTable::ReadWrite);
        authors.open(bareDir.path() + "/Authors.DBF", QDbf::QDbfTable::ReadWrite);
        for (QDbf::QDbfTable *t : {&forma1, &ois, &authors})
            t->setMemoCodec(cp1251);
        for (int i = 1; i <= records; ++i) {
            zvregistry::SourceRow row;
            rows.form1Row(quint64(i), &row);
            QDbf::QDbfRecord r = forma1.getEmptyRecord();
            r.setValue(0, i);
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
    }
    const qint64 bareMs = timer.elapsed();

    // The export, one record at a time.
    QTemporaryDir exportDir;
    if (!makeRegistry(exportDir.path()))
        return 1;
    zvregistry::Exporter exporter(rows, exportDir.path() + "/FORMA1.DBF", cp1251);
    const int tenth = qMax(1, records / 10);
    qint64 firstTenthMs = 0, lastTenthStart = 0;
    int failures = 0;
    timer.restart();
    for (int i = 1; i <= records; ++i) {
        if (i == records - tenth + 1)
            lastTenthStart = timer.elapsed();
        if (exporter.exportRecord(quint64(i)).result != zvregistry::Outcome::Written)
            ++failures;
        if (i == tenth)
            firstTenthMs = timer.elapsed();
    }
    const qint64 exportMs = timer.elapsed();
    const qint64 lastTenthMs = exportMs - lastTenthStart;

    std::printf("records: %d (one object and one author each, four memos)\n", records);
    std::printf("bare DBF appends:   %lld ms\n", static_cast<long long>(bareMs));
    std::printf("registry export:    %lld ms (%d not written)\n", static_cast<long long>(exportMs), failures);
    std::printf("ratio export/bare:  %.1f\n", bareMs > 0 ? double(exportMs) / double(bareMs) : 0.0);
    std::printf("per record, first tenth: %.2f ms, last tenth: %.2f ms\n", double(firstTenthMs) / tenth,
                double(lastTenthMs) / tenth);
    return failures == 0 ? 0 : 2;
}
