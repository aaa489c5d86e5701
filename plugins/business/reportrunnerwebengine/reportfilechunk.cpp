/*
 * Opens and closes the file anew for each chunk, keeping no state between calls; the caller acts
 * on the Outcome, as fileToUser does by withdrawing the path on CutShort.
 */
#include "reportfilechunk.h"

#include "log.h"
#include "systemutils.h"

#include <QByteArray>
#include <QFile>

namespace reportfilechunk {

Outcome append(const QString &path, const QByteArray &bytes, const QString &name, const char *logger)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return Outcome::NotOpened;
    // write() may only fill QFile's buffer, so a full count proves nothing until flush() succeeds.
    if (file.write(bytes) == bytes.size() && file.flush())
        return Outcome::Written;
    // Built before close(), which can reset the error text.
    const QString reason = QStringLiteral("Файл отчета \"%1\" не записан: %2").arg(name, file.errorString());
    ZV_LOG(Log::ErrorMessages) << logger << path << file.errorString();
    file.close();
    // Chunks from earlier calls go too.
    QFile::remove(path);
    if (systemUtils)
        systemUtils->showErrorMessage(QStringLiteral("Ошибка выгрузки отчета в Excel"), QString(), reason,
                                      QStringLiteral("Внимание"), 0, 3);
    return Outcome::CutShort;
}

} // namespace reportfilechunk
