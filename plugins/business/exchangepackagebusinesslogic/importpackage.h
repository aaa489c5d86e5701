#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The import side of the exchange package: the chosen file copied, or the
// package unpacked, into the temporary directory (an archive entry that
// climbs out with ".." or has an absolute name refuses the whole archive
// before anything is written), its manifest read, a manifest entry's
// protocol found by its UUID and an exchange file's integrity hash checked.
namespace ImportPackage {

// One file of an import, as the manifest (or, without one, the file's own
// name) describes it.
struct FileEntry
{
    QString protocolUuid;
    QString fileType;
    QString csvSeparator;
    QString file;        // the entry name in the package
    QString objectAlias;
    QString filePath;    // the unpacked or copied file
    quint64 protocolId = 0;
};

// The paths to import and, for a package, the manifest's path. An empty
// list with the reason in error (a Russian text for the user) when the
// file cannot be copied, the archive is refused or cannot be unpacked.
QStringList prepareFiles(const QString &chosen, QString *manifestPath, QString *error);

// The files of a manifest in order; false when it cannot be read.
bool readManifest(const QString &path, QList<FileEntry> *entries);

// The entries of a prepared import: from the manifest (each matched to its
// unpacked file and its protocol), else one per file with its extension as
// type. Empty with the reason in error when nothing can be imported.
QList<FileEntry> entriesOf(const QString &chosen, QString *error);

// The "Код" of the protocol with that UUID (bound into the query); 0 when
// there is none.
quint64 protocolIdByUuid(const QString &uuid);

enum class HashState { NoHash, Valid, Mismatch, Unreadable };

// The file's integrity hash ("hash2" over its 32-character placeholder, or
// "hash" over "##hash##") checked against its content; the file is not
// changed.
HashState checkHash(const QString &path);

// The text the import window shows for a hash state.
QString hashStateText(HashState state);

} // namespace ImportPackage
