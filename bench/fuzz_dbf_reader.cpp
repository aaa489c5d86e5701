// libFuzzer target: the first half of the input is a table file, the second
// its FoxPro memo file; every record and every memo it names are read, and
// a memo is written to a copy of the memo file and read back.
#include "qdbfrecord.h"
#include "qdbftable.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using QDbf::QDbfRecord;
using QDbf::QDbfTable;

namespace {

const QTemporaryDir &work()
{
    static QTemporaryDir *dir = new QTemporaryDir;
    return *dir;
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    const int half = input.size() / 2;
    const QString table = work().filePath(QStringLiteral("T.DBF"));
    const QString memo = work().filePath(QStringLiteral("T.FPT"));
    write(table, input.left(half));
    write(memo, input.mid(half));

    QDbfTable dbf(table);
    if (dbf.open(QDbfTable::ReadOnly)) {
        int records = 0;
        while (dbf.next() && ++records < 1000) {
            const QDbfRecord record = dbf.record();
            for (int i = 0; i < record.count(); ++i) {
                const QVariant value = record.value(i);
                dbf.readFptFileMemoData(value);
            }
        }
        dbf.close();
    }
    QDbfTable writer(table);
    for (quint32 block : {0u, 1u, 7u, 0xFFFFFFFFu})
        writer.readFptFileMemoData(QVariant(block));
    const QByteArray text = input.left(64);
    const QVariant block = writer.writeFptFileMemoData(text);
    if (block.isValid() && block.toUInt() > 0 && writer.readFptFileMemoData(block) != text)
        std::abort();
    return 0;
}
