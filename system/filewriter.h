#pragma once

#include "zvsystem_global.h"

#include <QIODevice>
#include <QString>

#include <memory>

class QByteArray;

// The one way the program writes a file that a user, a script or a peer
// will read. A write the system refuses (a full disk, a quota, a removed
// stick) ends in a false answer and the system's reason in words; nothing
// is left under the target's name and a file it was to replace stays as it
// was.
//
// FileWriter writes beside the target and renames over it at commit()
// (QSaveFile underneath: a replaced file keeps its permissions, a link is
// followed to the file it names). Every byte is flushed and synced before
// the rename and every error of the way is checked: QSaveFile alone
// answers true after a failed flush of what sat in its buffer and puts an
// empty file in place of the good one. A write the device takes in part
// (a nearly full disk takes what fits of a large block, and Qt reports no
// error for it) is a failure too, also when a stream over device() did
// not look at its own answer.
//
// A target that exists and is no regular file (a device such as /dev/full,
// a pipe) is written directly, with the same checks.
//
//     FileWriter writer(path);
//     if (!writer.open()) return fail(writer.errorString());
//     QTextStream out(writer.device());   // or QXmlStreamWriter, QDataStream, writer.write()
//     ...
//     out.flush();                        // a stream's own buffer first
//     if (!writer.commit()) return fail(writer.errorString());
//
// A writer that is destroyed without commit() drops what it wrote. After a
// failure (a refused write, fail()) the device stays, refusing every byte,
// so a stream over it may go on writing harmlessly until commit(), cancel()
// or the writer's end.
class ZVSYSTEM_EXPORT FileWriter
{
public:
    enum Option {
        NoOption = 0x0,
        // The file is made for this account only (mode 0600).
        Private = 0x1,
        // The target's directory is made when missing.
        MakePath = 0x2,
    };
    Q_DECLARE_FLAGS(Options, Option)

    explicit FileWriter(const QString &target, Options options = NoOption);
    ~FileWriter();
    FileWriter(const FileWriter &) = delete;
    FileWriter &operator=(const FileWriter &) = delete;

    // Opens for writing (WriteOnly, plus extra such as Text). False with
    // errorString() when the file cannot be made.
    bool open(QIODevice::OpenMode extra = QIODevice::NotOpen);
    bool isOpen() const;

    // The device to write to while open (null otherwise).
    QIODevice *device() const;

    // Writes all of data; false (and the error kept) when the device took
    // less. Further writes after a failure are refused.
    bool write(const QByteArray &data);

    // Flushes, syncs and checks every write of the way, then puts the file
    // under the target's name. False with errorString() on any failure;
    // nothing is then left under the name, a replaced file is unchanged.
    bool commit();

    // Drops what was written (nothing under the target's name).
    void cancel();

    // Marks the write as failed with the caller's reason (a stream over the
    // device reported an error of its own): commit() then refuses.
    void fail(const QString &reason);

    QString target() const;

    // "Не удалось записать файл «<target>»: <the system's reason>"
    QString errorString() const;
    // The reason alone ("No space left on device"); before the commit, that
    // of a write the device refused.
    QString reason() const;

    // Writes data as the whole content of target. On failure error (when
    // given) receives errorString().
    static bool writeFile(const QString &target, const QByteArray &data, QString *error = nullptr,
                          Options options = NoOption);
    // Copies the file at source as the whole content of target, read and
    // written in blocks. On failure reason (when given) receives the
    // system's reason alone and sourceFailed (when given) tells whether it
    // was the source that could not be read; the target is then as it was.
    static bool copyFile(const QString &source, const QString &target, Options options = NoOption,
                         QString *reason = nullptr, bool *sourceFailed = nullptr);

private:
    struct Data;
    std::unique_ptr<Data> d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(FileWriter::Options)

// For a writer that takes a file name and writes it itself (the PDF
// printer, the zip and DBF writers): a name beside the target to hand it,
// then finish(), which checks the file there, syncs it and renames it over
// the target. Whatever is not finished is removed.
//
//     FileBeside beside(path);
//     if (!beside.reserve()) return fail(beside.errorString());
//     printer.setOutputFileName(beside.path());
//     ... write, check the writer's own answer, maybe the file's end ...
//     if (!beside.finish()) return fail(beside.errorString());
class ZVSYSTEM_EXPORT FileBeside
{
public:
    explicit FileBeside(const QString &target, FileWriter::Options options = FileWriter::NoOption);
    ~FileBeside();
    FileBeside(const FileBeside &) = delete;
    FileBeside &operator=(const FileBeside &) = delete;

    // Makes an empty file beside the target (for this account only until
    // finish()). False with errorString() when that cannot be done.
    bool reserve();

    // The file to write (the target itself for a target that is no
    // regular file, such as a device).
    QString path() const;
    QString target() const;

    // Checks the written file (it exists, at least minimumSize bytes),
    // syncs it and renames it over the target, giving it the replaced
    // file's permissions. False with errorString(); the file beside is then
    // removed and the target unchanged.
    bool finish(qint64 minimumSize = 1);

    // Removes the file beside (nothing under the target's name).
    void discard();

    // Marks the write as failed with the caller's reason.
    void fail(const QString &reason);

    QString errorString() const;
    QString reason() const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};
