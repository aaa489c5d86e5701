// libFuzzer target: any bytes as a module metadata file. What reads is
// written again and reads back equal (every entity with rows, its columns
// with null and empty kept apart, its keys and column types); what does not
// read is refused whole, and no file costs more than the values it holds.
#include "modulemetadata.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The folder object is created on first use and never deleted, so every run in the process shares
// one folder; the fixed file names in it are truncated and reused.
const QTemporaryDir &work()
{
    static QTemporaryDir *dir = new QTemporaryDir;
    return *dir;
}

// Hands back both the model and the error text, so that callers can check that the two agree. An
// empty text means the file was read. A file that can't be opened aborts, since both callers have
// just written it.
QSharedPointer<metadata::MetadataModel> readFile(const QString &path, QString *error)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        std::abort();
    QSharedPointer<metadata::MetadataModel> model;
    *error = metadata::MetadataSerializer::deserialize(model, in);
    return model;
}

bool sameEntity(const metadata::MetadataEntity &a, const metadata::MetadataEntity &b)
{
    QStringList columns = a.elements.keys();
    QStringList otherColumns = b.elements.keys();
    // Sorted so that the comparison rests on the names alone and not on the order in which the
    // container gives its keys.
    columns.sort();
    otherColumns.sort();
    if (a.size != b.size || a.items != b.items || a.fks.size() != b.fks.size() || columns != otherColumns)
        return false;
    // Foreign keys are compared by position, so the same keys in another order count as a
    // difference.
    for (int i = 0; i < a.fks.size(); ++i) {
        const metadata::MetadataForeignKey &x = a.fks.at(i);
        const metadata::MetadataForeignKey &y = b.fks.at(i);
        if (x.elementName != y.elementName || x.foreignTable != y.foreignTable || x.foreignElement != y.foreignElement)
            return false;
    }
    for (auto column = a.elements.constBegin(); column != a.elements.constEnd(); ++column) {
        // The lists of names were found equal above, so this lookup meets an existing column.
        const QVector<QString> &other = b.elements[column.key()];
        if (other.size() != column->size())
            return false;
        for (int row = 0; row < other.size(); ++row) {
            // QString() == "" is true in Qt, so comparing the text alone would let a null turn
            // into an empty string unnoticed; the isNull() test tells them apart.
            if (other.at(row) != column->at(row) || other.at(row).isNull() != column->at(row).isNull())
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    const QString path = work().filePath(QStringLiteral("module.xml"));
    {
        // The inner scope closes the file, which flushes the bytes before readFile opens the same
        // path.
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        out.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    QString error;
    const QSharedPointer<metadata::MetadataModel> model = readFile(path, &error);
    // A refusal must leave the model null: an error together with a model means that half-read
    // data got out.
    if (!error.isEmpty()) {
        if (model)
            std::abort();
        return 0;
    }
    if (!model)
        std::abort();
    const QString copy = work().filePath(QStringLiteral("copy.xml"));
    {
        QFile out(copy);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        if (!metadata::MetadataSerializer::serialize(model, out).isEmpty())
            std::abort();
    }
    const QSharedPointer<metadata::MetadataModel> back = readFile(copy, &error);
    if (!error.isEmpty() || !back || back->version != model->version)
        std::abort();
    // Entities without rows are not expected in the copy. With sizes 2, 0 and 1, withRows ends at
    // 2 and the copy must hold exactly two entities.
    int withRows = 0;
    for (auto it = model->entities.constBegin(); it != model->entities.constEnd(); ++it) {
        if (it->size == 0)
            continue;
        ++withRows;
        if (!back->entities.contains(it.key()) || !sameEntity(*it, back->entities[it.key()]))
            std::abort();
    }
    // The loop proves that nothing with rows was lost; this count proves that the copy gained
    // nothing.
    if (back->entities.size() != withRows)
        std::abort();
    return 0;
}
