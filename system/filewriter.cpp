#include "filewriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString failureText(const QString &target, const QString &reason)
{
    return QStringLiteral("Не удалось записать файл «%1»: %2").arg(QDir::toNativeSeparators(target), reason);
}

// The reason of a device's failure: Qt's text, or the system's last error
// where Qt has none (a write the disk took in part leaves Qt without one).
QString deviceReason(const QFileDevice *file, int savedErrno)
{
    const QString text = file->error() != QFileDevice::NoError ? file->errorString() : QString();
    if (savedErrno != 0 && (text.isEmpty() || text == QLatin1String("Unknown error")))
        return systemReason(savedErrno);
    return text;
}

// A target that exists and is no regular file or directory (a device, a
// pipe, a socket) is written in place: there is nothing to put beside it.
bool writtenInPlace(const QString &target)
{
    struct stat st;
    if (::stat(QFile::encodeName(target).constData(), &st) != 0)
        return false;
    return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

bool makeParent(const QString &target, QString *reason)
{
    const QString dir = QFileInfo(target).absolutePath();
    if (QDir(dir).exists() || QDir().mkpath(dir))
        return true;
    *reason = QStringLiteral("не удалось создать каталог «%1»").arg(QDir::toNativeSeparators(dir));
    return false;
}

// fsync, with the answers of a file that cannot be synced (a device, a
// pipe, a filesystem without it) taken as done.
bool syncDescriptor(int fd, QString *reason)
{
    if (fd < 0 || ::fsync(fd) == 0)
        return true;
    const int error = errno;
    if (error == EINVAL || error == EROFS || error == ENOTSUP || error == EBADF)
        return true;
    *reason = systemReason(error);
    return false;
}

// The mode a file made here would get without a private mode: 0666 less
// the process's umask (read without changing it).
mode_t defaultFileMode()
{
    mode_t mask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    mask = mode_t(value);
                break;
            }
        }
    }
    return mode_t(0666) & ~mask;
}

// A device that takes a write in part (a nearly full disk takes what
// fits of a block larger than its buffer, and Qt reports no error for it)
// is asked for the rest at once: taken, the write is whole; refused, the
// device's error is the disk's reason and every later write is refused
// too. A stream that does not look at its own answer still cannot commit
// a cut file.
struct Refusal
{
    // The device took a write in part or not at all.
    bool refused = false;
    QString reason;
    // The writer failed (the caller's reason, a refused write): no byte
    // more is taken.
    bool closed = false;
};

template<class Base>
class CheckedFile : public Base
{
public:
    explicit CheckedFile(const QString &name) : Base(name) {}
    Refusal refusal;

protected:
    qint64 writeData(const char *data, qint64 len) override
    {
        if (refusal.closed)
            return -1;
        qint64 done = 0;
        while (done < len) {
            errno = 0;
            const qint64 written = Base::writeData(data + done, len - done);
            if (written <= 0) {
                if (!refusal.refused) {
                    refusal.refused = true;
                    refusal.reason = deviceReason(this, errno);
                    if (refusal.reason.isEmpty())
                        refusal.reason = QStringLiteral("записана только часть данных");
                }
                return done > 0 ? done : -1;
            }
            done += written;
        }
        return done;
    }
};

} // namespace

// ---- FileWriter -----------------------------------------------------------------------

struct FileWriter::Data
{
    QString target;
    Options options;
    std::unique_ptr<CheckedFile<QSaveFile>> save;
    std::unique_ptr<CheckedFile<QFile>> direct;
    QString reason;
    bool failed = false;

    QFileDevice *file() const
    {
        if (save)
            return save.get();
        return direct.get();
    }

    Refusal *refusal() const
    {
        if (save)
            return &save->refusal;
        return direct ? &direct->refusal : nullptr;
    }

    void drop()
    {
        // A QSaveFile destroyed before its commit removes its temporary file.
        save.reset();
        direct.reset();
    }

    // The write fails: the device stays (a stream over it may still write)
    // but refuses every byte, and nothing reaches the target; its file
    // beside goes at the commit, the cancel or the writer's end.
    bool failWith(const QString &why)
    {
        if (!failed) {
            failed = true;
            reason = why.isEmpty() ? QStringLiteral("ошибка записи") : why;
        }
        if (Refusal *device = refusal())
            device->closed = true;
        return false;
    }

    bool failAndDrop(const QString &why)
    {
        failWith(why);
        drop();
        return false;
    }
};

FileWriter::FileWriter(const QString &target, Options options) : d(new Data)
{
    d->target = target;
    d->options = options;
}

FileWriter::~FileWriter() = default;

bool FileWriter::open(QIODevice::OpenMode extra)
{
    d->drop();
    d->failed = false;
    d->reason.clear();
    if (d->target.isEmpty())
        return d->failWith(QStringLiteral("не задано имя файла"));
    QString why;
    if ((d->options & MakePath) && !makeParent(d->target, &why))
        return d->failWith(why);
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | (extra & ~QIODevice::ReadOnly);
    if (writtenInPlace(d->target)) {
        d->direct.reset(new CheckedFile<QFile>(d->target));
        if (!d->direct->open(mode))
            return d->failAndDrop(d->direct->errorString());
        return true;
    }
    d->save.reset(new CheckedFile<QSaveFile>(d->target));
    d->save->setDirectWriteFallback(false);
    if (!d->save->open(mode))
        return d->failAndDrop(d->save->errorString());
    if ((d->options & FileWriter::Private)
        && !d->save->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return d->failAndDrop(d->save->errorString());
    return true;
}

bool FileWriter::isOpen() const
{
    return d->file() && d->file()->isOpen();
}

QIODevice *FileWriter::device() const
{
    return d->file();
}

bool FileWriter::write(const QByteArray &data)
{
    QFileDevice *file = d->file();
    if (!file)
        return d->failWith(d->reason.isEmpty() ? QStringLiteral("файл не открыт") : d->reason);
    if (data.isEmpty())
        return true;
    errno = 0;
    const qint64 written = file->write(data);
    if (written != data.size()) {
        const QString why = deviceReason(file, errno);
        return d->failWith(why.isEmpty() ? QStringLiteral("записана только часть данных") : why);
    }
    return true;
}

bool FileWriter::commit()
{
    QFileDevice *file = d->file();
    if (d->failed || !file)
        return d->failAndDrop(d->reason.isEmpty() ? QStringLiteral("файл не открыт") : d->reason);
    // The flush is the one that tells a refused buffer: QSaveFile's commit
    // loses its error.
    errno = 0;
    if (!file->flush() || file->error() != QFileDevice::NoError)
        return d->failAndDrop(deviceReason(file, errno));
    // A write the device took in part, by a stream that did not look.
    if (d->refusal()->refused)
        return d->failAndDrop(d->refusal()->reason);
    QString why;
    if (!syncDescriptor(file->handle(), &why))
        return d->failAndDrop(why);
    if (d->save) {
        if (!d->save->commit())
            return d->failAndDrop(d->save->errorString());
        d->save.reset();
        return true;
    }
    d->direct->close();
    if (d->direct->error() != QFileDevice::NoError)
        return d->failAndDrop(d->direct->errorString());
    d->direct.reset();
    return true;
}

void FileWriter::cancel()
{
    d->drop();
}

void FileWriter::fail(const QString &reason)
{
    d->failWith(reason);
}

QString FileWriter::target() const
{
    return d->target;
}

QString FileWriter::errorString() const
{
    return d->failed ? failureText(d->target, d->reason) : QString();
}

QString FileWriter::reason() const
{
    if (d->failed)
        return d->reason;
    // A write the device refused, not yet told by a commit.
    const Refusal *device = d->refusal();
    return device && device->refused ? device->reason : QString();
}

bool FileWriter::writeFile(const QString &target, const QByteArray &data, QString *error, Options options)
{
    FileWriter writer(target, options);
    if (writer.open() && writer.write(data) && writer.commit())
        return true;
    if (error)
        *error = writer.errorString();
    return false;
}

bool FileWriter::copyFile(const QString &source, const QString &target, Options options, QString *reason,
                          bool *sourceFailed)
{
    const auto failed = [&](const QString &why, bool fromSource) {
        if (reason)
            *reason = why;
        if (sourceFailed)
            *sourceFailed = fromSource;
        return false;
    };
    QFile from(source);
    if (!from.open(QIODevice::ReadOnly))
        return failed(from.errorString(), true);
    FileWriter writer(target, options);
    if (!writer.open())
        return failed(writer.reason(), false);
    // Read until the read itself finds the end: a file of the system's own
    // tells the size 0 and a pipe only what has come so far, so the size
    // and atEnd() would end the copy before its bytes.
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = from.read(chunk.data(), chunk.size());
        if (got < 0) {
            writer.cancel();
            return failed(from.error() != QFileDevice::NoError ? from.errorString()
                                                               : QStringLiteral("the file could not be read"),
                          true);
        }
        if (got == 0)
            break;
        if (!writer.write(QByteArray::fromRawData(chunk.constData(), int(got))))
            return failed(writer.reason(), false);
    }
    if (!writer.commit())
        return failed(writer.reason(), false);
    if (sourceFailed)
        *sourceFailed = false;
    return true;
}

// ---- FileBeside -----------------------------------------------------------------------

struct FileBeside::Data
{
    QString target;
    QString finalTarget;
    QString path;
    FileWriter::Options options;
    bool inPlace = false;
    bool reserved = false;
    bool failed = false;
    QString reason;

    void remove()
    {
        if (reserved && !inPlace && !path.isEmpty())
            ::unlink(QFile::encodeName(path).constData());
        reserved = false;
    }

    bool failWith(const QString &why)
    {
        if (!failed) {
            failed = true;
            reason = why.isEmpty() ? QStringLiteral("ошибка записи") : why;
        }
        remove();
        return false;
    }
};

FileBeside::FileBeside(const QString &target, FileWriter::Options options) : d(new Data)
{
    d->target = target;
    d->options = options;
}

FileBeside::~FileBeside()
{
    d->remove();
}

bool FileBeside::reserve()
{
    d->remove();
    d->failed = false;
    d->reason.clear();
    d->path.clear();
    if (d->target.isEmpty())
        return d->failWith(QStringLiteral("не задано имя файла"));
    QString why;
    if ((d->options & FileWriter::MakePath) && !makeParent(d->target, &why))
        return d->failWith(why);
    if (writtenInPlace(d->target)) {
        d->inPlace = true;
        d->reserved = true;
        d->path = d->target;
        d->finalTarget = d->target;
        return true;
    }
    d->inPlace = false;
    // A link is kept: the file it names is the one replaced.
    const QFileInfo info(d->target);
    d->finalTarget = info.isSymLink() && info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    const QFileInfo final(d->finalTarget);
    QTemporaryFile reserved(final.absolutePath() + QLatin1String("/.") + final.fileName()
                            + QLatin1String(".XXXXXX"));
    reserved.setAutoRemove(false);
    if (!reserved.open())
        return d->failWith(reserved.errorString());
    d->path = reserved.fileName();
    d->reserved = true;
    reserved.close();
    return true;
}

QString FileBeside::path() const
{
    return d->path;
}

QString FileBeside::target() const
{
    return d->target;
}

bool FileBeside::finish(qint64 minimumSize)
{
    if (d->failed || !d->reserved)
        return d->failWith(d->reason.isEmpty() ? QStringLiteral("файл не подготовлен") : d->reason);
    if (d->inPlace) {
        d->reserved = false;
        return true;
    }
    const QByteArray native = QFile::encodeName(d->path);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return d->failWith(QStringLiteral("файл не создан"));
    if (qint64(st.st_size) < minimumSize)
        return d->failWith(QStringLiteral("файл записан не полностью (%1 байт)").arg(qint64(st.st_size)));
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return d->failWith(systemReason(errno));
    QString why;
    const bool synced = syncDescriptor(fd, &why);
    ::close(fd);
    if (!synced)
        return d->failWith(why);
    const QByteArray finalNative = QFile::encodeName(d->finalTarget);
    struct stat old;
    mode_t mode = (d->options & FileWriter::Private) ? mode_t(0600) : defaultFileMode();
    if (!(d->options & FileWriter::Private) && ::stat(finalNative.constData(), &old) == 0 && S_ISREG(old.st_mode))
        mode = old.st_mode & 07777;
    if (::chmod(native.constData(), mode) != 0)
        return d->failWith(systemReason(errno));
    if (::rename(native.constData(), finalNative.constData()) != 0)
        return d->failWith(systemReason(errno));
    d->reserved = false;
    return true;
}

void FileBeside::discard()
{
    d->remove();
}

void FileBeside::fail(const QString &reason)
{
    d->failWith(reason);
}

QString FileBeside::errorString() const
{
    return d->failed ? failureText(d->target, d->reason) : QString();
}

QString FileBeside::reason() const
{
    return d->reason;
}
