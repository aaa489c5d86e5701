// The registry export: FORMA1.DBF, OIS.DBF and Authors.DBF written for one
// Form 1 record, all or nothing.
#include "registryexport.h"

#include "qdbftable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QScopeGuard>
#include <QSet>
#include <QTextCodec>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <memory>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zvregistry {

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// How a column is filled from its source field.
enum class Kind { Value, Text, Memo, Number, Year, RowId, List };

struct Column
{
    const char *name;
    Kind kind;
    const char *source;
};

// The columns of FORMA1.DBF and the fields of "Форма1" they come from.
const Column forma1Columns[] = {
    {"DATESTAMP", Kind::Value, "ДатаИзменения"},
    {"ROWID", Kind::RowId, ""},
    {"NA", Kind::Value, "КодГрифаСекретности"},
    {"NCA", Kind::Memo, "НаименованиеРезультата"},
    {"NCB", Kind::Memo, "КраткоеОписаниеРезультата"},
    {"NCJ", Kind::Memo, "КлючевыеСлова"},
    {"NDB", Kind::Memo, "НаименованиеРаботы"},
    {"NDA", Kind::Value, "КодВидаРаботы"},
    {"NDC", Kind::Text, "ШифрРаботы"},
    {"NDDA", Kind::Memo, "НаименованиеФедеральнойЦелевойПрограммы"},
    {"KODPATISL", Kind::Value, "КодОтчетаОПатентныхИсследованиях"},
    {"NDEA", Kind::Memo, "МестоХранения"},
    {"NDEB", Kind::Value, "НомерОтчета"},
    {"NDEC", Kind::Value, "ДатаОтчета"},
    {"NDED", Kind::Value, "ПолноеНаименованиеОрганизацииХранителяОтчета"},
    {"NDFA", Kind::Memo, "НаименованиеОбладателяДокументации"},
    {"NDFB", Kind::Memo, "НаименованиеДержателяКонтрольногоЭкземпляраДокументации"},
    {"NCI", Kind::Value, "ИндексРезультатаИнтеллектуальнойДеятельности"},
    {"KOD_VIDSV", Kind::Value, "КодВидаСведений"},
    {"REDR", Kind::Value, "РазделЕдиногоРеестра"},
    {"NB", Kind::Value, "РеестровыйНомер"},
    {"NCE", Kind::Value, "КодЭтапаЖЦ"},
    {"NCC", Kind::Value, "КодОбластиТехникиПримененияРезультата"},
    {"NCD", Kind::Value, "КодОбъектаТехникиПримененияРезультата"},
    {"NCD_DOP", Kind::Value, "ДругойОбъектТехникиПримененияРезультата"},
    {"NEAA", Kind::Text, "ПолноеНаименованиеГоловнаяОрганизацияИсполнитель"},
    {"NEAB", Kind::Value, "СокращенноеНаименованиеГоловнойИсполнитель"},
    {"NEAC", Kind::Value, "ЮридическийАдресГоловногоИсполнителя"},
    {"TELEFON", Kind::Value, "ТелефонГоловногоИсполнителя"},
    {"NEAD", Kind::Value, "ОкпоГоловногоИсполнителя"},
    {"NEAE", Kind::Number, "ИннГоловногоИсполнителя"},
    {"NEAF", Kind::Value, "КппГоловногоИсполнителя"},
    {"OGRN_ISP", Kind::Value, "ОгрнГоловногоИсполнителя"},
    {"NEAG", Kind::Text, "НаименованиеМинистерстваГоловногоИсполнителя"},
    {"NEBA", Kind::Text, "ПолноеНаименованиеОрганизацияСоисполнитель"},
    {"NEBB", Kind::Value, "СокращенноеНаименованиеИсполнитель"},
    {"NEBC", Kind::Value, "ЮридическийАдресИсполнителя"},
    {"TELEFON29", Kind::Value, "ТелефонИсполнителя"},
    {"NEBD", Kind::Value, "ОкпоИсполнителя"},
    {"NEBE", Kind::Number, "ИннИсполнителя"},
    {"NEBF", Kind::Value, "КппИсполнителя"},
    {"OGRN_SISP", Kind::Value, "ОгрнИсполнителя"},
    {"NEBG", Kind::Text, "НаименованиеМинистерстваИсполнителя"},
    {"NFAA", Kind::Value, "ПолноеНаименованиеЗаказчика"},
    {"NFA", Kind::Value, "СокращенноеНаименованиеЗаказчика"},
    {"NFC", Kind::Value, "ЮридическийАдресЗаказчика"},
    {"TELEFON32", Kind::Value, "ТелефонЗаказчика"},
    {"NFD", Kind::Value, "ОкогуЗаказчика"},
    {"NFE", Kind::Value, "ОкпоЗаказчика"},
    {"NFF", Kind::Number, "ИннЗаказчика"},
    {"NFG", Kind::Value, "КппЗаказчика"},
    {"NGAA", Kind::Text, "НомерГосударственногоКонтракта"},
    {"NGAB", Kind::Value, "ДатаГосударственногоКонтракта"},
    {"NGB", Kind::Memo, "СведенияОПравахНаРезультатыПоУсловиямГк"},
    {"NGCA", Kind::Memo, "ДоговорОКонфиденциальностиСведенийОРезультатах"},
    {"STOIM_RID", Kind::Value, "СтоимостьРидКакНмаРубКоп"},
    {"GOD_BEG", Kind::Year, "ГодНачала"},
    {"GOD_END", Kind::Year, "ГодОкончания"},
    {"NOM_ETAP", Kind::Text, "НомерЭтапа"},
    {"NAME_ETAP", Kind::Memo, "НаименованиеЭтапа"},
    {"KOD_OBPRV", Kind::Value, "КодОбъемаПрав"},
    {"OBPRVTXT", Kind::Value, "ПримечаниеКОбъемуПрав"},
    {"ISP_DOLG", Kind::Value, "ДолжностьИсполнителя"},
    {"ISP", Kind::Value, "ИнициалыФамилияИсполнителя"},
    {"ISP_DATA", Kind::Value, "ДатаПодписиИсполнителя"},
    {"ZAK_DOLG", Kind::Value, "ДолжностьЗаказчика"},
    {"ZAK", Kind::Value, "ИнициалыФамилияЗаказчика"},
    {"ZAK_DATA", Kind::Value, "ДатаПодписиЗаказчика"},
    {"VP_DOLG", Kind::Value, "ДолжностьВпЗелм"},
    {"VP", Kind::Value, "ИнициалыФамилияВпЗелм"},
    {"VP_DATA", Kind::Value, "ДатаПодписиВп"},
    {"NCF", Kind::List, "НаправлениеТехническогоСовершенствованияРезультата"},
    {"NAME_NCG", Kind::List, "ФормаПредставленияСведенийОРезультате"},
    {"NCH", Kind::List, "ПерспективныеНаправленияПримененияРезультатаДляДальнейшихИсследований"},
    {"NDF", Kind::List, "ПереченьДокументацииСодержащейСведенияОРезультате"},
};

// The three fields of an entry of the lists A, B and C: the code, the
// name (its display text) and the other directions.
struct ListFields
{
    const char *column;
    const char *name;
    const char *other;
};
const ListFields shortLists[] = {
    {"NCF", "НаименованиеНаправления", "ДругиеНаправления"},
    {"NAME_NCG", "НаименованиеФормыПредставления", "ДругиеФормыПредставления"},
    {"NCH", "НаименованиеПерспективногоНаправления", "ДругиеПерспективныеНаправления"},
};

QString quoted(const QStringList &values)
{
    QStringList parts;
    for (const QString &value : values)
        parts << QLatin1Char('"') + value + QLatin1Char('"');
    return parts.join(QLatin1Char(','));
}

QString decimalOrZero(const QVariant &value)
{
    bool ok = false;
    const quint64 number = value.toString().trimmed().toULongLong(&ok);
    return QString::number(ok ? number : 0);
}

quint64 toNumber(const QVariant &value)
{
    bool ok = false;
    quint64 number = value.toULongLong(&ok);
    if (!ok)
        number = value.toString().trimmed().toULongLong(&ok);
    return ok ? number : 0;
}

int yearOf(const QVariant &value)
{
    // A date is read as a date (its local midnight may be skipped by a
    // clock change).
    const QDateTime moment = value.toDateTime();
    if (moment.isValid())
        return moment.date().year();
    const QDate date = value.canConvert<QDate>() ? value.toDate() : QDate();
    return date.isValid() ? date.year() : 0;
}

// Finds a file of the directory by name, whatever its letter case; the
// name as given when there is none.
QString siblingPath(const QDir &dir, const QString &name)
{
    if (QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return dir.filePath(name);
}

// What a set of files held before a change, to put them back when the
// change fails half-way: the registry gets the whole export or nothing. An
// export only appends records and memo blocks and rewrites the headers,
// so a file's length, its first bytes and its bytes from the place of the
// next append are kept, not the whole file (an export of many records
// would copy the registry once per record).
class FileSnapshot
{
public:
    enum Kind { Table, Memo };

    void take(const QString &path, Kind kind)
    {
        QFile file(path);
        Entry entry;
        entry.path = path;
        entry.existed = file.exists();
        if (entry.existed && file.open(QIODevice::ReadOnly)) {
            entry.size = file.size();
            const QByteArray header = file.peek(32);
            entry.head = file.read(headLength(header, kind));
            // The head and the tail together hold the whole file.
            entry.tailFrom = qBound<qint64>(entry.head.size(), appendPlace(header, entry.size, kind), entry.size);
            if (file.seek(entry.tailFrom))
                entry.tail = file.readAll();
        }
        entries << entry;
    }
    void restore() const
    {
        for (const Entry &entry : entries) {
            if (!entry.existed) {
                QFile::remove(entry.path);
                continue;
            }
            QFile file(entry.path);
            if (!file.open(QIODevice::ReadWrite))
                continue;
            file.resize(entry.size);
            if (file.seek(entry.tailFrom))
                file.write(entry.tail);
            if (file.seek(0))
                file.write(entry.head);
        }
    }

private:
    // What an append rewrites at the start of a file: a table's header
    // (its record count and date), a memo file's header block (the next free
    // block).
    static qint64 headLength(const QByteArray &header, Kind kind)
    {
        if (kind == Memo)
            return 512;
        if (header.size() < 12)
            return header.size();
        return qMax<qint64>(32, qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(header.constData()) + 8));
    }

    // Where the next append writes: a table's record after the records its
    // header counts (at most those there), a memo after the last whole block;
    // 0 when the header says nothing sensible (the whole file is kept).
    static qint64 appendPlace(const QByteArray &head, qint64 size, Kind kind)
    {
        const auto *h = reinterpret_cast<const uchar *>(head.constData());
        if (kind == Table) {
            if (head.size() < 12)
                return 0;
            const qint64 count = qFromLittleEndian<quint32>(h + 4);
            const qint64 headerLength = qFromLittleEndian<quint16>(h + 8);
            const qint64 recordLength = qFromLittleEndian<quint16>(h + 10);
            if (recordLength <= 0 || headerLength <= 0 || headerLength > size)
                return 0;
            const qint64 there = (size - headerLength) / recordLength;
            return headerLength + qMin(count, there) * recordLength;
        }
        if (head.size() < 8)
            return 0;
        const qint64 blockSize = qFromBigEndian<quint32>(h + 4);
        return blockSize > 0 ? (size / blockSize) * blockSize : 0;
    }

    struct Entry
    {
        QString path;
        bool existed = false;
        qint64 size = 0;
        QByteArray head;
        qint64 tailFrom = 0;
        QByteArray tail;
    };
    QList<Entry> entries;
};

// The size, identity and time of change of a file, to tell whether it is
// as it was.
struct FileStamp
{
    qint64 size = -1;
    qint64 changed = 0;  // nanoseconds where the system keeps them
    qint64 node = 0;
    bool operator==(const FileStamp &other) const
    {
        return size == other.size && changed == other.changed && node == other.node;
    }
};

FileStamp stampOf(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return FileStamp();
    return FileStamp{qint64(status.st_size), qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
                     qint64(status.st_ino)};
#else
    const QFileInfo info(path);
    if (!info.exists())
        return FileStamp();
    return FileStamp{info.size(), info.lastModified().toMSecsSinceEpoch(), 0};
#endif
}

// The registry held for one export's writing against the exports of other
// programs on the same files (a shared folder): an advisory lock on
// FORMA1.DBF, asked for again and again for a while rather than waited on,
// so that an export started while another of this program writes is
// refused instead of waiting for itself.
class RegistryLock
{
public:
    explicit RegistryLock(const QString &path)
    {
#ifdef Q_OS_UNIX
        // A file system that keeps no locks (some network shares) leaves
        // the export as it was without them.
        held = true;
        fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return;
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                return;
            if (errno != EWOULDBLOCK && errno != EINTR)
                return;
            QThread::msleep(50);
        }
        held = false;
#else
        Q_UNUSED(path)
        held = true;
#endif
    }
    ~RegistryLock()
    {
#ifdef Q_OS_UNIX
        if (fd >= 0)
            ::close(fd); // releases the lock
#endif
    }
    RegistryLock(const RegistryLock &) = delete;
    RegistryLock &operator=(const RegistryLock &) = delete;
    bool isHeld() const { return held; }

private:
    int fd = -1;
    bool held = false;
};

// What the duplicate check and the next ROWID need of FORMA1.DBF: the
// names of its records and its largest ROWID. Kept from one export to the
// next (a list export runs one per record) while the table and its memo
// file are as the last export left them, so that each export reads only
// what it appends instead of every record again.
struct RegistryScan
{
    QString path;
    QTextCodec *memoCodec = nullptr;
    FileStamp table;
    FileStamp memo;
    int records = -1;
    QSet<QString> names;
    int largestRowId = 0;
};

QMutex scanLock;
RegistryScan lastScan;

} // namespace

RegistryPaths registryPaths(const QString &forma1Path)
{
    const QFileInfo info(forma1Path);
    const QDir dir = info.absoluteDir();
    RegistryPaths paths;
    paths.forma1 = forma1Path;
    paths.ois = siblingPath(dir, QStringLiteral("OIS.DBF"));
    paths.authors = siblingPath(dir, QStringLiteral("Authors.DBF"));
    return paths;
}

int objectKindCode(const QString &kindName, const QString &registryCode)
{
    static const char *const names[] = {"Изобретения", "Базы данных", "Топологии интегральных микросхем",
                                        "Программы для ЭВМ", "Полезные модели", "Промышленные образцы"};
    for (int code = 1; code <= 6; ++code) {
        if (kindName == u(names[code - 1]) || registryCode == QString::number(code))
            return code;
    }
    return 7;
}

QString Exporter::listEntry(const QString &listColumn, const SourceRow &row)
{
    for (const ListFields &list : shortLists) {
        if (listColumn == QLatin1String(list.column))
            return quoted({row.text(u("КодНаправления")), row.view(u(list.name)), row.text(u(list.other))});
    }
    const QString phone = row.text(u("Телефон"));
    return quoted({row.text(u("КодДокумента")), row.view(u("ВидДокумента")), row.text(u("ДругойВидДокумента")),
                   row.text(u("НаименованиеДокумента")), row.text(u("КодГрифаСекретности")),
                   row.view(u("ГрифСекретности")), row.text(u("ИнвентарныйНомер")), decimalOrZero(row.value(u("Инн"))),
                   row.text(u("СокращенноеНаименованиеОрганизации")), row.text(u("ПолноеНаименование")),
                   row.text(u("ЮридическийАдресОрганизации")), phone.isEmpty() ? QStringLiteral("0") : phone});
}

// The three open tables of one export.
struct Exporter::Tables
{
    QDbf::QDbfTable forma1;
    QDbf::QDbfTable ois;
    QDbf::QDbfTable authors;
};

namespace {

// Registry files made on the Windows desktops hold their memo texts in the
// table's code page; a table that declares none gets the installation's.
void useCodePage(QDbf::QDbfTable &table, QTextCodec *fallback)
{
    QTextCodec *codec = QDbf::QDbfTable::codecForLanguageDriver(table.languageDriver());
    if (!codec) {
        codec = fallback;
        table.setTextCodec(codec);
    }
    table.setMemoCodec(codec);
}

// Writes a memo and sets the column to its block; an empty text writes no
// block and leaves the column null. False when the memo file refuses it.
bool setMemo(QDbf::QDbfTable &table, QDbf::QDbfRecord &record, int index, const QString &text, QString *reason)
{
    if (text.isEmpty()) {
        record.setValue(index, QVariant());
        return true;
    }
    // A letter the table's code page does not have would reach the registry
    // as "?": the text is refused rather than changed.
    if (QTextCodec *codec = table.memoCodec()) {
        if (!codec->canEncode(text)) {
            *reason = u("Текст поля %1 содержит знаки, которых нет в кодовой странице %2 файла %3")
                          .arg(record.fieldName(index), QString::fromLatin1(codec->name()),
                               QFileInfo(table.fileName()).fileName());
            return false;
        }
    }
    const QVariant block = table.writeFptFileMemoString(text);
    if (!block.isValid() || block.toUInt() == 0) {
        *reason = u("Не удалось записать текст поля %1 в файл %2")
                      .arg(record.fieldName(index), QFileInfo(table.memoFileName()).fileName());
        return false;
    }
    record.setValue(index, block);
    return true;
}

// A character column takes its text whole: the table would cut a longer
// text to the column's width and write "?" for a letter its code page
// lacks, and the registry would hold a value nobody wrote.
bool fitsItsColumns(const QDbf::QDbfTable &table, const QDbf::QDbfRecord &record, QString *reason)
{
    QTextCodec *codec = table.textCodec();
    if (!codec)
        return true;
    const QString file = QFileInfo(table.fileName()).fileName();
    for (int i = 0; i < record.count(); ++i) {
        const QDbf::QDbfField field = record.field(i);
        const QVariant value = record.value(i);
        if (field.type() != QDbf::QDbfField::Character || value.isNull())
            continue;
        QString text = value.toString();
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        if (!codec->canEncode(text)) {
            *reason = u("Текст поля %1 содержит знаки, которых нет в кодовой странице %2 файла %3")
                          .arg(field.name(), QString::fromLatin1(codec->name()), file);
            return false;
        }
        const int size = codec->fromUnicode(text).size();
        if (size > field.length()) {
            *reason = u("Текст поля %1 не помещается в столбец файла %2: %3 байт при ширине %4")
                          .arg(field.name(), file)
                          .arg(size)
                          .arg(field.length());
            return false;
        }
    }
    return true;
}

bool append(QDbf::QDbfTable &table, const QDbf::QDbfRecord &record, QString *reason)
{
    if (!fitsItsColumns(table, record, reason))
        return false;
    if (table.addRecord(record))
        return true;
    *reason = u("Файл %1 не принял запись: %2").arg(QFileInfo(table.fileName()).fileName(), table.errorString());
    return false;
}

} // namespace

Exporter::Exporter(Source &source, const QString &forma1Path, QTextCodec *fallbackCodec)
    : source(source), forma1Path(forma1Path), fallbackCodec(fallbackCodec)
{
    if (!this->fallbackCodec)
        this->fallbackCodec = QTextCodec::codecForName("windows-1251");
}

bool Exporter::fillForma1(Tables &tables, QDbf::QDbfRecord &record, const SourceRow &row, quint64 id, int rowId,
                          QString *reason, QStringList *notes)
{
    for (int i = 0; i < record.count(); ++i) {
        const QString name = record.fieldName(i);
        for (const Column &column : forma1Columns) {
            if (name != QLatin1String(column.name))
                continue;
            const QString field = u(column.source);
            switch (column.kind) {
            case Kind::Value: record.setValue(i, row.value(field)); break;
            case Kind::Text: record.setValue(i, row.view(field)); break;
            case Kind::Number: {
                // A number stored as a number or as its digits; none stored
                // is 0; a text that is no number (or past every number)
                // leaves the column empty and is told, never written as 0.
                const QVariant value = row.value(field);
                const QString text = value.toString().trimmed();
                bool ok = false;
                quint64 number = value.toULongLong(&ok);
                if (!ok)
                    number = text.toULongLong(&ok);
                if (ok)
                    record.setValue(i, number);
                else if (text.isEmpty())
                    record.setValue(i, 0);
                else if (notes)
                    *notes << u("«%1» «%2» не число: оно не передано").arg(field, text);
                break;
            }
            case Kind::Year: record.setValue(i, yearOf(row.value(field))); break;
            case Kind::RowId: record.setValue(i, rowId); break;
            case Kind::Memo:
                if (!setMemo(tables.forma1, record, i, row.view(field), reason))
                    return false;
                break;
            case Kind::List: {
                QList<SourceRow> entries;
                if (!source.listRows(field, id, &entries))
                    break; // no such list dictionary: the column stays empty
                QStringList texts;
                for (const SourceRow &entry : qAsConst(entries))
                    texts << listEntry(name, entry);
                if (!setMemo(tables.forma1, record, i, texts.join(QLatin1Char('~')), reason))
                    return false;
                break;
            }
            }
            break;
        }
    }
    return true;
}

QString SourceRow::fieldName(const QString &name) const
{
    if (fields.contains(name))
        return name;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.key();
    return QString();
}

bool Exporter::writeObjects(Tables &tables, quint64 id, int rowId, QString *reason, QStringList *missingEmployerFields,
                            QStringList *employerNotes)
{
    QList<SourceRow> objects;
    if (!source.objectRows(id, &objects))
        return true; // the application keeps no objects: the result alone
    // What the authors carry of their object: taken while the object's
    // record is filled, through the columns OIS.DBF has, and kept from one
    // object to the next where a column is missing.
    int kind = 7;
    QString patent;
    QString otherKind;
    for (const SourceRow &object : qAsConst(objects)) {
        QDbf::QDbfRecord record = tables.ois.getEmptyRecord();
        for (int i = 0; i < record.count(); ++i) {
            const QString name = record.fieldName(i);
            if (name == QLatin1String("ROWID"))
                record.setValue(i, rowId);
            else if (name == QLatin1String("NAIM_OIS")) {
                if (!setMemo(tables.ois, record, i, object.view(u("НаименованиеОбъекта")), reason))
                    return false;
            } else if (name == QLatin1String("NHA")) {
                record.setValue(i, object.value(u("НомерПатентаСвидетельства")));
                patent = object.text(u("НомерПатентаСвидетельства"));
            } else if (name == QLatin1String("NHB")) {
                kind = objectKindCode(object.view(u("ВидОбъекта")), object.text(u("КодКовар")));
                record.setValue(i, kind);
            }
            else if (name == QLatin1String("NHDA"))
                record.setValue(i, object.view(u("ДатаПриоритета")));
            else if (name == QLatin1String("NHEA")) {
                if (!setMemo(tables.ois, record, i, object.text(u("ТерриторияДействия")), reason))
                    return false;
            } else if (name == QLatin1String("NHEB"))
                record.setValue(i, object.value(u("СрокДействия")));
            else if (name == QLatin1String("NHDA_P"))
                record.setValue(i, object.value(u("ПримечаниеКДатеПриоритета")));
            else if (name == QLatin1String("KOD_OBPRV"))
                record.setValue(i, object.value(u("КодОбъемаПрав")));
            else if (name == QLatin1String("NHCA"))
                record.setValue(i, object.value(u("ПримечаниеКОбъемуПрав")));
            else if (name == QLatin1String("DR_VIDOB")) {
                record.setValue(i, object.value(u("ДругойВидОбъекта")));
                otherKind = object.text(u("ДругойВидОбъекта"));
            }
        }
        if (!append(tables.ois, record, reason))
            return false;

        const quint64 code = toNumber(object.value(u("Код")));
        QList<SourceRow> authors;
        if (code == 0 || !source.authorRows(code, &authors))
            continue;
        for (const SourceRow &author : qAsConst(authors)) {
            if (!source.personExists(author.value(u("ФамилияИмяОтчество"))))
                continue;
            SourceRow employer;
            const bool hasEmployer = source.organisation(author.value(u("ОрганизацияРаботодатель")), &employer);
            // An employer's field is read under its name, or under the
            // same name in another letter case ("ИНН"); one the
            // organisations lack leaves its column empty (not "0" for the
            // INN) and is told, where its column is in the registry.
            const QDbf::QDbfRecord columns = tables.authors.getEmptyRecord();
            const auto employerField = [&](const char *column, const char *fieldName, bool shown) {
                if (!hasEmployer)
                    return QString();
                const QString name = employer.fieldName(u(fieldName));
                if (name.isEmpty()) {
                    if (columns.indexOf(QLatin1String(column)) >= 0 && !missingEmployerFields->contains(u(fieldName)))
                        *missingEmployerFields << u(fieldName);
                    return QString();
                }
                return shown ? employer.view(name) : employer.text(name);
            };
            // The INN is its digits as stored (the leading zero of an INN
            // of the regions 01-09 kept, where a number lost it); none
            // stored is 0, a text that is no number is left out and told.
            QString inn = QStringLiteral("0");
            if (hasEmployer) {
                const QString innField = employer.fieldName(u("Инн"));
                if (innField.isEmpty()) {
                    inn = employerField("INN_AVT", "Инн", false);
                } else {
                    const QString stored = employer.text(innField).trimmed();
                    const bool digits = std::all_of(stored.cbegin(), stored.cend(), [](QChar c) {
                        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
                    });
                    if (stored.isEmpty()) {
                        inn = QStringLiteral("0");
                    } else if (digits) {
                        inn = stored;
                    } else {
                        inn.clear();
                        const QString note = u("ИНН работодателя «%1» «%2» не число: он не передан")
                                                 .arg(employer.text(employer.fieldName(u("Наименование"))), stored);
                        if (!employerNotes->contains(note))
                            *employerNotes << note;
                    }
                }
            }
            const QHash<QString, QString> values{
                {QStringLiteral("FIO"), author.view(u("ФамилияИмяОтчество"))},
                {QStringLiteral("PATENT"), patent},
                {QStringLiteral("NRD"), employerField("NRD", "ПолноеНаименование", false)},
                {QStringLiteral("SHORT_NAME"), employerField("SHORT_NAME", "Наименование", false)},
                {QStringLiteral("INN_AVT"), inn},
                {QStringLiteral("KPP_AVT"), employerField("KPP_AVT", "Кпп", false)},
                {QStringLiteral("OGRN_AVT"), employerField("OGRN_AVT", "Огрн", true)},
                {QStringLiteral("URI_ADR"), employerField("URI_ADR", "ЮридическийАдресОрганизации", true)},
                {QStringLiteral("TEL_ORG"), employerField("TEL_ORG", "Телефон", true)},
                {QStringLiteral("DR"), author.view(u("ДатаРождения"))},
                {QStringLiteral("GPDN"), author.view(u("НомерДокументаГпд"))},
                {QStringLiteral("GPDD"), author.view(u("ДатаДокументаГпд"))},
                {QStringLiteral("VID_DOG"), author.view(u("ВидДокументаГпд"))},
                {QStringLiteral("GPDT"), author.view(u("СтороныИМестоХраненияГпдОВыплатеВознаграждения"))},
                {QStringLiteral("DR_VIDOIS"), otherKind},
            };
            QDbf::QDbfRecord line = tables.authors.getEmptyRecord();
            for (int i = 0; i < line.count(); ++i) {
                const QString name = line.fieldName(i);
                if (name == QLatin1String("ROWID"))
                    line.setValue(i, rowId);
                else if (name == QLatin1String("VIDOB_CODE"))
                    line.setValue(i, kind);
                else if (values.contains(name))
                    line.setValue(i, values.value(name));
            }
            if (!append(tables.authors, line, reason))
                return false;
        }
    }
    return true;
}

Outcome Exporter::exportRecord(quint64 id)
{
    Outcome outcome;
    const auto say = [this](const char *text) {
        if (progress)
            progress(u(text));
    };
    if (!source.available()) {
        outcome.result = Outcome::NoSource;
        return outcome;
    }
    say("Загрузка данных Формы 1");
    SourceRow row;
    if (!source.form1Row(id, &row)) {
        outcome.result = Outcome::NoRecord;
        outcome.reason = u("Запись Формы 1 с кодом %1 не найдена").arg(id);
        return outcome;
    }

    say("Открытие файла КОВАР");
    const RegistryPaths paths = registryPaths(forma1Path);
    Tables tables;
    if (forma1Path.isEmpty() || !tables.forma1.open(paths.forma1, QDbf::QDbfTable::ReadWrite)) {
        outcome.result = Outcome::NoRegistry;
        return outcome;
    }
    useCodePage(tables.forma1, fallbackCodec);

    say("Чтение файла КОВАР");
    outcome.name = row.view(u("НаименованиеРезультата"));
    outcome.registrySize = tables.forma1.size();
    // One pass: the names' memo blocks for the duplicate check and the
    // largest ROWID; then the names, read with the memo file opened once.
    // A table as the last export here left it is not read again.
    const QString tablePath = QFileInfo(paths.forma1).absoluteFilePath();
    FileStamp tableStamp = stampOf(paths.forma1);
    const QString memoPath = tables.forma1.memoFileName();
    FileStamp memoStamp = stampOf(memoPath);
    // The scan is taken out while this export works on it and put back
    // when it ends (dropped when the files were written and put back).
    RegistryScan scan;
    bool scanHolds = true;
    {
        QMutexLocker locker(&scanLock);
        if (lastScan.path == tablePath && lastScan.memoCodec == tables.forma1.memoCodec()
            && lastScan.table == tableStamp && lastScan.memo == memoStamp
            && lastScan.records == tables.forma1.size()) {
            scan = std::move(lastScan);
            lastScan = RegistryScan();
        }
    }
    const auto keepScan = qScopeGuard([&scan, &scanHolds] {
        QMutexLocker locker(&scanLock);
        lastScan = scanHolds ? std::move(scan) : RegistryScan();
    });
    const auto readScan = [&]() {
        scan = RegistryScan();
        QVariantList nameBlocks;
        if (tables.forma1.first()) {
            do {
                const QDbf::QDbfRecord record = tables.forma1.record();
                const int nameIndex = record.indexOf(QStringLiteral("NCA"));
                if (nameIndex >= 0)
                    nameBlocks << record.value(nameIndex);
                const int rowIdIndex = record.indexOf(QStringLiteral("ROWID"));
                if (rowIdIndex >= 0)
                    scan.largestRowId = qMax(scan.largestRowId, record.value(rowIdIndex).toInt());
            } while (tables.forma1.next());
        }
        const QStringList names = tables.forma1.readFptFileMemoStrings(nameBlocks);
        scan.names = QSet<QString>(names.cbegin(), names.cend());
        scan.path = tablePath;
        scan.memoCodec = tables.forma1.memoCodec();
        scan.table = tableStamp;
        scan.memo = memoStamp;
        scan.records = tables.forma1.size();
    };
    if (scan.records < 0)
        readScan();
    if (scan.names.contains(outcome.name)) {
        outcome.result = Outcome::Duplicate;
        return outcome;
    }
    if (confirm && !confirm(outcome.registrySize)) {
        outcome.result = Outcome::Declined;
        return outcome;
    }
    // From here to the end the registry is this export's. Another export
    // may have written while the user was asked: then the table is opened
    // and read again, or its records, its next ROWID and its names would be
    // those of before and the new record would take the other's place.
    const RegistryLock lock(paths.forma1);
    if (!lock.isHeld()) {
        outcome.result = Outcome::Failed;
        outcome.reason = u("Файл %1 занят другой выгрузкой, повторите передачу позже")
                             .arg(QFileInfo(paths.forma1).fileName());
        return outcome;
    }
    if (!(stampOf(paths.forma1) == tableStamp) || !(stampOf(memoPath) == memoStamp)) {
        tables.forma1.close();
        if (!tables.forma1.open(paths.forma1, QDbf::QDbfTable::ReadWrite)) {
            outcome.result = Outcome::NoRegistry;
            return outcome;
        }
        useCodePage(tables.forma1, fallbackCodec);
        tableStamp = stampOf(paths.forma1);
        memoStamp = stampOf(memoPath);
        readScan();
        if (scan.names.contains(outcome.name)) {
            outcome.result = Outcome::Duplicate;
            return outcome;
        }
    }
    const int largestRowId = scan.largestRowId;

    // The other two tables must be there before anything is written.
    for (QDbf::QDbfTable *table : {&tables.ois, &tables.authors}) {
        const QString path = table == &tables.ois ? paths.ois : paths.authors;
        if (!table->open(path, QDbf::QDbfTable::ReadWrite)) {
            outcome.result = Outcome::Failed;
            outcome.reason = u("Не найден файл %1").arg(QFileInfo(path).fileName());
            return outcome;
        }
        useCodePage(*table, fallbackCodec);
    }

    say("Добавление записи в файл КОВАР");
    FileSnapshot snapshot;
    for (const QDbf::QDbfTable *table : {&tables.forma1, &tables.ois, &tables.authors}) {
        snapshot.take(table->fileName(), FileSnapshot::Table);
        snapshot.take(table->memoFileName(), FileSnapshot::Memo);
    }
    const int rowId = largestRowId + 1;
    QDbf::QDbfRecord record = tables.forma1.getEmptyRecord();
    QString reason;
    QStringList missingEmployerFields;
    QStringList employerNotes;
    QStringList recordNotes;
    const bool written = fillForma1(tables, record, row, id, rowId, &reason, &recordNotes)
                         && append(tables.forma1, record, &reason)
                         && writeObjects(tables, id, rowId, &reason, &missingEmployerFields, &employerNotes);
    if (written) {
        // The new record as the next export's scan would read it.
        const int nameIndex = record.indexOf(QStringLiteral("NCA"));
        if (nameIndex >= 0)
            scan.names.insert(tables.forma1.readFptFileMemoString(record.value(nameIndex)));
        if (record.indexOf(QStringLiteral("ROWID")) >= 0)
            scan.largestRowId = qMax(scan.largestRowId, rowId);
        scan.records = tables.forma1.size();
    }
    tables.forma1.close();
    tables.ois.close();
    tables.authors.close();
    if (written) {
        scan.table = stampOf(paths.forma1);
        scan.memo = stampOf(memoPath);
    }
    scanHolds = written;
    if (!written) {
        snapshot.restore();
        outcome.result = Outcome::Failed;
        outcome.reason = reason;
        return outcome;
    }
    outcome.result = Outcome::Written;
    outcome.rowId = rowId;
    if (!missingEmployerFields.isEmpty())
        employerNotes.prepend(u("В справочнике «Организации» нет полей %1: эти сведения о работодателях авторов не переданы")
                                  .arg(u("«") + missingEmployerFields.join(u("», «")) + u("»")));
    outcome.note = (recordNotes + employerNotes).join(QStringLiteral("; "));
    return outcome;
}

} // namespace zvregistry
