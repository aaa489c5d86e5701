#pragma once

#include "unzip.h"
#include "zvzip_global.h"

#include <QIODevice>

#include <memory>

// One file entry of an archive read as a device, so that a large entry is
// streamed and never held whole: the archive gets the checks of UnZip
// (names, declared sizes, total, entry count and packing ratio) when the
// device opens, and the data is held to the entry's declared size. A read
// that brings nothing before the declared end, or a checksum that does not
// match at the end, is an error of the device (read gives -1, failed() is
// true) — damaged data or a wrong password never loops.
class ZVZIP_EXPORT UnZipEntryDevice : public QIODevice
{
    Q_OBJECT

public:
    UnZipEntryDevice(const QString &zipFileName, const QString &entryName,
                     const UnZip::Limits &limits = UnZip::Limits(), QObject *parent = nullptr);
    ~UnZipEntryDevice() override;

    // ReadOnly only; false when the archive or the entry is refused or
    // missing (errorString says why).
    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    bool atEnd() const override;

    // The entry's declared size.
    qint64 entrySize() const;
    // True once the data proved damaged.
    bool failed() const;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
