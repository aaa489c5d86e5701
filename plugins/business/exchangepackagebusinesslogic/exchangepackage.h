#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The exchange package around the exchange files: a zip archive with the
// data files under "exfiles" and "manifest.xml" at its root, saying for each
// file its type, its protocol and how to read it. Also the pieces of an
// export that need no window: the operations the options allow, the
// integrity hash written over its placeholder, and the split of list
// parameters into one export per value.
namespace ExchangePackage {

// The text an exchange file carries in its attribute "hash2" until the
// export writes the file's hash over it (same length, 32 characters).
QString hashPlaceholder();

// The operation captions, which the journal's "Операция" holds too.
QString exportOperation();     // "Выгрузка данных"
QString fastExportOperation(); // "Быстрая выгрузка данных"
QString importOperation();     // "Загрузка данных"

// Option names of the metabase that forbid an operation when true.
QString exportForbiddenOption();
QString fastExportForbiddenOption();
QString importForbiddenOption();
QString protocolExchangeForbiddenOption();

// True when the option exists and its value converts to true (a missing
// option allows the operation).
bool optionForbids(const QString &optionName);

// The operations offered in the choice dialog, in order: the export (and
// after it the fast export, which a forbidden export hides too), then the
// import.
QStringList offeredOperations(bool exportForbidden, bool fastExportForbidden, bool importForbidden);

// The manifest of a package written by the export: "manifest" with
// "packageInfo" (one element per entry, in key order) and "files" (one
// "file" per entry name, each with "protocolUuid", "fileType", "csvSeparator"
// as CDATA when a separator is given, and "file").
QByteArray manifestDocument(const QVariantMap &packageInfo, const QString &protocolUuid, const QString &fileType,
                            const QStringList &entryNames, const QString &csvSeparator);

// Writes the manifest to "<workDir>/manifest.xml" (replacing, for this
// account only) and returns its path; an empty path when it cannot be
// written, with the reason in error (when given).
QString writeManifest(const QString &workDir, const QVariantMap &packageInfo, const QString &protocolUuid,
                      const QString &fileType, const QStringList &entryNames, const QString &csvSeparator,
                      QString *error = nullptr);

// Whether the archive at path ends with its end record (a zip written
// whole; an archive cut by a full disk has lost it).
bool zipTrailerWhole(const QString &path);

// The entry name of a data file in the package: "exfiles/<file name>".
QString entryName(const QString &filePath);

// Packs the files under "exfiles" and the manifest (last) at the root into
// a new archive at zipPath. False with the reason in error (a Russian text
// for the user) when the archive cannot be made or a file cannot be added;
// no partial archive is left behind.
bool writePackage(const QString &zipPath, const QStringList &files, const QString &manifestPath, QString *error);

// The field "УУИД" of the protocol with that id; empty for 0 or no record.
QString protocolUuid(quint64 protocolId);

// Writes the file's integrity hash over the first occurrence of the
// placeholder, in place. False when the file cannot be opened or holds no
// placeholder.
bool writeHashOverPlaceholder(const QString &path);

// One export per combination of the list values: the first list (in key
// order) is split value by value, then the next inside each value, and so
// on; every map holds the plain parameters plus one value of every list.
// An empty list gives no export at all.
QList<QVariantMap> exportCombinations(const QVariantMap &parameters, const QVariantMap &listParameters);

// Splits parameter values into plain values and lists: a value that is a
// list and whose name is not among the merged ones goes to the lists.
void splitListParameters(const QVariantMap &values, const QStringList &mergedNames, QVariantMap *parameters,
                         QVariantMap *listParameters);

// The file name of one export: the protocol's generated base name with
// every "." removed, in the directory of the chosen file, with its complete
// suffix. Empty when the name would leave that directory.
QString exportFileName(const QString &chosenFile, const QString &generatedBaseName);

} // namespace ExchangePackage
