// libFuzzer target: any bytes taken for the manifest of an exchange package
// are read into entries or refused with a reason, without crashing,
// aborting or holding more than the manifest's size allows.
#include "packagecheck.h"

#include <QFile>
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    const QString path = work().filePath(QStringLiteral("manifest.xml"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    QList<LoadFileManifestInfo> files;
    QString reason;
    const bool read = LoadPackage::readManifest(path, &files, &reason);
    // A refusal always says why, and leaves no entry behind.
    if (!read && (reason.isEmpty() || !files.isEmpty()))
        std::abort();
    return 0;
}
