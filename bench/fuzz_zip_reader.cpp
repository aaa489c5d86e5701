// libFuzzer target: any bytes taken for a zip archive are checked, read
// into memory and unpacked into a fresh directory without hanging, without
// writing outside the directory and without passing the size caps.
#include "unzip.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QTemporaryDir &work()
{
    static QTemporaryDir *dir = new QTemporaryDir;
    return *dir;
}

qint64 treeSize(const QString &path)
{
    qint64 size = 0;
    QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        size += QFileInfo(it.next()).size();
    return size;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qputenv("QT_LOGGING_RULES", "*.warning=false");
    const QString archive = work().filePath(QStringLiteral("input.zip"));
    {
        QFile file(archive);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    UnZip::Limits limits;
    limits.maxTotalSize = 64 << 20;
    UnZip::isZipValid(archive, QString(), limits);
    UnZip::isZipValid(archive, QStringLiteral("password"), limits);
    QVector<QPair<QString, QByteArray>> files;
    if (UnZip::readFiles(archive, &files, limits)) {
        qint64 total = 0;
        for (const auto &f : qAsConst(files))
            total += f.second.size();
        if (total > limits.maxTotalSize)
            std::abort();
    }
    const QString out = work().filePath(QStringLiteral("out"));
    QDir(out).removeRecursively();
    UnZip::zipDecompress(archive, out, QString(), limits);
    // Nothing beside the target: the work folder holds the archive and it.
    const QStringList beside = QDir(work().path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : beside) {
        if (name != QLatin1String("input.zip") && name != QLatin1String("out"))
            std::abort();
    }
    if (treeSize(out) > limits.maxTotalSize)
        std::abort();
    return 0;
}
