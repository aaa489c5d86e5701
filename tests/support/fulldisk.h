#pragma once

// A small filesystem of the test's own (a tmpfs mounted on a temporary
// directory), to be filled until it takes no more bytes, or all but a few:
// a writer's answers on a full disk. Mounting needs root; where it cannot
// be made, reason() says why and the test skips with it.
//
//     FullDisk disk;
//     if (!disk.isValid()) QSKIP(qPrintable(disk.reason()));
//     ... files that must be there before ...
//     QVERIFY(disk.fill());          // or fill(4096): that many bytes left
//     ... the writer under test on disk.filePath("x") ...

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/statvfs.h>
#include <unistd.h>

class FullDisk
{
public:
    explicit FullDisk(int sizeKb = 256)
    {
        if (::geteuid() != 0) {
            m_reason = QStringLiteral("a small filesystem is mounted by root only");
            return;
        }
        if (!m_dir.isValid()) {
            m_reason = QStringLiteral("no temporary directory for the mount");
            return;
        }
        QProcess mount;
        mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("size=%1k,mode=0777").arg(sizeKb),
                                              QStringLiteral("tmpfs"), m_dir.path()});
        if (!mount.waitForFinished(30000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0) {
            m_reason = QStringLiteral("mount -t tmpfs refused: %1")
                           .arg(QString::fromLocal8Bit(mount.readAllStandardError()).trimmed());
            return;
        }
        m_mounted = true;
    }

    ~FullDisk()
    {
        if (!m_mounted)
            return;
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_dir.path()});
    }

    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool isValid() const { return m_mounted; }
    QString reason() const { return m_reason; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Fills the filesystem with a file of its own until it takes nothing
    // more, then gives back leaveFree bytes (whole pages of the tmpfs).
    bool fill(qint64 leaveFree = 0)
    {
        QFile filler(fillerPath());
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        filler.close();
        if (leaveFree > 0) {
            const qint64 size = QFileInfo(fillerPath()).size();
            if (::truncate(QFile::encodeName(fillerPath()).constData(), qMax<qint64>(0, size - leaveFree)) != 0)
                return false;
        }
        return true;
    }

    // Bytes the filesystem still takes.
    qint64 freeBytes() const
    {
        struct statvfs st;
        if (::statvfs(QFile::encodeName(path()).constData(), &st) != 0)
            return -1;
        return qint64(st.f_bavail) * qint64(st.f_frsize);
    }

    // The names in the filesystem other than the filler's (what a failed
    // writer left behind), hidden ones included.
    QStringList entries() const
    {
        QStringList names = QDir(path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot |
                                                   QDir::System, QDir::Name);
        names.removeAll(QStringLiteral(".zv-filler"));
        return names;
    }

private:
    QString fillerPath() const { return m_dir.filePath(QStringLiteral(".zv-filler")); }

    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_reason;
};
