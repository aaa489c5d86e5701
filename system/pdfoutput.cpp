/*
 * Reads a PDF back in a few short pieces to judge it, and gets the system's error text by writing
 * more bytes; both functions open the file anew and share no state.
 */
#include "pdfoutput.h"

#include <QFile>

namespace pdfoutput {

bool isWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.read(5).startsWith("%PDF-"))
        return false;
    const qint64 size = file.size();
    const qint64 tailSize = qMin<qint64>(size, 1024);
    if (!file.seek(size - tailSize))
        return false;
    const QByteArray tail = file.read(tailSize);
    if (!tail.trimmed().endsWith("%%EOF"))
        return false;
    const int at = tail.lastIndexOf("startxref");
    if (at < 0)
        return false;
    bool number = false;
    // Nine is the length of "startxref": a tail ending in startxref, 5120 and %%EOF on three lines
    // leaves 5120 as the first line.
    const qint64 table = tail.mid(at + 9).trimmed().split('\n').value(0).trimmed().toLongLong(&number);
    if (!number || table <= 0 || table >= size || !file.seek(table))
        return false;
    return file.read(4) == "xref";
}

QString refusedReason(const QString &path)
{
    QFile file(path);
    // Unbuffered, so that write itself returns the refusal.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return file.errorString();
    const QByteArray block(64 * 1024, '\0');
    for (int i = 0; i < 4; ++i) {
        if (file.write(block) < 0)
            return file.errorString();
    }
    return QString();
}

} // namespace pdfoutput
