// What listing an exchange package's files costs once the archive is
// unpacked: LoadPackage::listFiles (unpack, read the manifest, find each
// entry's file) against a bare baseline in the same run, LoadPackage::
// prepareFiles (the unpacking and the listing of the archive's files alone).
// The package: N small CSV files in "exfiles/" and a manifest naming each
// once, by its name alone ("fK.csv", found by the end of its path) or by its
// whole path in the archive ("exfiles/fK.csv"). Each size and form is timed
// three times and the median taken; the ratio is listFiles over the bare
// unpacking.
// Argument: the sizes, comma separated (default 2000,8000,24000).

#include "packagecheck.h"
#include "zip.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

QByteArray manifest(int count, bool wholePath)
{
    QByteArray text("<manifest><files>");
    for (int i = 0; i < count; ++i) {
        text += "<file><fileType>csv</fileType><file>";
        if (wholePath)
            text += "exfiles/";
        text += "f" + QByteArray::number(i) + ".csv</file></file>";
    }
    text += "</files></manifest>";
    return text;
}

qint64 median(QVector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes{2000, 8000, 24000};
    if (argc > 1) {
        sizes.clear();
        for (const QByteArray &part : QByteArray(argv[1]).split(','))
            sizes << part.toInt();
    }
    for (const int count : qAsConst(sizes)) {
        for (const bool wholePath : {false, true}) {
            QTemporaryDir dir;
            const QString zip = dir.filePath(QStringLiteral("package.zip"));
            QVector<QPair<QString, QByteArray>> files;
            files.reserve(count + 1);
            for (int i = 0; i < count; ++i)
                files.append({QStringLiteral("exfiles/f%1.csv").arg(i), QByteArray("a\n1\n")});
            files.append({QStringLiteral("manifest.xml"), manifest(count, wholePath)});
            if (!Zip::writeFiles(zip, files)) {
                std::fprintf(stderr, "the package could not be written\n");
                return 1;
            }
            QVector<qint64> bare, listed;
            int found = 0;
            for (int run = 0; run < 3; ++run) {
                const QString tmp = dir.filePath(QStringLiteral("tmp%1").arg(run));
                QDir().mkpath(tmp + QStringLiteral("/a"));
                QDir().mkpath(tmp + QStringLiteral("/b"));
                QElapsedTimer timer;
                timer.start();
                const LoadPackage::PreparedFiles prepared = LoadPackage::prepareFiles(zip, tmp + QStringLiteral("/a"));
                bare << timer.nsecsElapsed() / 1000;
                timer.restart();
                QString error;
                const QList<LoadFileManifestInfo> entries = LoadPackage::listFiles(zip, tmp + QStringLiteral("/b"), &error);
                listed << timer.nsecsElapsed() / 1000;
                found = 0;
                for (const LoadFileManifestInfo &entry : entries)
                    found += entry.filePath.isEmpty() ? 0 : 1;
                if (prepared.paths.size() != count || found != count) {
                    std::fprintf(stderr, "%d files unpacked, %d entries found of %d: %s\n", int(prepared.paths.size()),
                                 found, count, qPrintable(error));
                    return 1;
                }
                QDir(tmp).removeRecursively();
            }
            const qint64 b = median(bare), l = median(listed);
            std::printf("%6d entries by %-10s: listFiles %8lld us, bare unpacking %8lld us, ratio %.2f\n", count,
                        wholePath ? "whole path" : "name", static_cast<long long>(l), static_cast<long long>(b),
                        b > 0 ? double(l) / double(b) : 0.0);
        }
    }
    return 0;
}
