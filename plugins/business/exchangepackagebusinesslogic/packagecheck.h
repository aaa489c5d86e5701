#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QStandardItemModel;

// The files of an import: the chosen file copied or unpacked into the
// temporary directory, listed from the package's manifest, each matched to
// its protocol by UUID, and the checks a file passes before it is loaded
// (the integrity hash of its header and the XSD of its protocol).

// One file of an import run.
struct LoadFileManifestInfo
{
    QString name;         // base name of filePath
    QString file;         // the manifest's "file": the name inside the package
    QString filePath;     // the temporary copy to import; empty when missing
    QString fileType;     // the manifest's "fileType", else the extension
    QString csvSeparator;
    // The quote the platform's CSV writers enclose a value in (the
    // directory export of packages among them): proposed for every file.
    QString textSeparator = QStringLiteral("\"");
    QString logFile;
    QString xsdSchema;
    QString protocolView;
    QString protocolUuid;
    QString objectAlias;
    quint64 protocolId = 0;
    qint16 xmlValidation = -1; // -1 not validated, 0 failed, 1 passed
    QVariantMap parameters;
    // The parameters table kept for this file (owned by the window's
    // parameters panel) and the texts it shows, which the journal records.
    QStandardItemModel *parametersModel = nullptr;
    QVariantMap parameterTexts;
    bool requiredParametersFilled = true;
    bool archiveOldItems = false;
    bool clearBeforeLoad = false;
    int countUpdated = 0;
    int countInserted = 0;
    int countSkipped = 0;
    // The kind of file the run loads it as (LoadRun::loadObject), which the
    // window's options follow: the file type in any letter case.
    bool isCsv() const { return fileType.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0; }
    bool isXml() const { return fileType.compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0; }
};

namespace LoadPackage {

// What the chosen file became in the temporary directory.
struct PreparedFiles
{
    QStringList paths;    // the files to import
    QString manifestPath; // "manifest.xml" of a package, else empty
    QString error;        // why nothing could be prepared (for the user)
};

// Copies an ".xml" file to a fresh temporary name, any other file (".csv"
// too) into tmpDir under its own name, and unpacks a ".zip" into a fresh
// directory of tmpDir. An archive whose entries are absolute or climb out
// with ".." is refused whole and nothing is written; after unpacking every
// file must lie inside the fresh directory (no link leads out). Files of
// the top directory and of its first-level subdirectories ending in ".xml"
// or ".csv" are the files to import, "manifest.xml" the manifest.
PreparedFiles prepareFiles(const QString &path, const QString &tmpDir);

// The largest manifest read.
constexpr int MaxManifestSize = 2 << 20;

// Reads the entries of "files" of a manifest. The manifest comes from
// outside: it is read under the outside-XML rules (no DTD, bounded nesting)
// and at most MaxManifestSize bytes. False when the file cannot be opened,
// is larger or is refused by those rules; reason gets why, in words for
// the user.
bool readManifest(const QString &path, QList<LoadFileManifestInfo> *files, QString *reason = nullptr);

// The whole choice of a file: prepared, listed from the manifest (entries
// matched to their prepared paths and protocols, XML files validated
// against their protocol's XSD) or one entry per prepared path. An empty
// list has its reason in error; a manifest entry whose file the package
// lacks keeps an empty path.
QList<LoadFileManifestInfo> listFiles(const QString &path, const QString &tmpDir, QString *error);

// The record id of the protocol with that UUID (bound, never query text);
// 0 when there is none.
quint64 protocolIdByUuid(const QString &uuid);

// The XSD of a protocol; false when it has none or the query fails.
bool loadXsdSchema(quint64 protocolId, QString *xsd);

// "<tmpDir>/result_<base name>.txt".
QString logFileName(const QString &tmpDir, const QString &path);

// What the header of an exchange file says, for the information label.
struct XmlFileInfo
{
    bool opened = false;
    bool headerRead = false;
    bool hasHash = false;
    bool hashMismatch = false;
    QString versionMetadata;
    QString text; // "Информация о файле:" and one line per header entry
};
XmlFileInfo xmlFileInformation(const QString &path);

// What the import window shows of a CSV file: the columns of its first
// line and the number of records after it. The file comes from outside: of
// the first line at most MaxCsvHeaderLine bytes are read (a longer line is
// cut, its last, partial column left out, and the text says so), the rest
// is counted in blocks of that size, so no line is held whole in memory. A
// file whose beginning holds a NUL is no text: the text names the file and
// shows no columns.
constexpr int MaxCsvHeaderLine = 65536;
struct CsvFileInfo
{
    bool opened = false;
    bool isText = false;
    bool lineCut = false; // the first line is longer than MaxCsvHeaderLine
    QStringList columns;
    int records = 0;
    QString text; // "Информация о файле:" and the columns and records
};
CsvFileInfo csvFileInformation(const QString &path, const QString &separator);

// Validates an XML entry against its protocol's XSD when the protocol has
// one: xmlValidation 1 or 0 (-1 when there is no schema or the file cannot
// be read); errors gets the validator's text on failure.
void validateEntry(LoadFileManifestInfo &entry, QString *errors = nullptr);
// The text without the root element's noNamespaceSchemaLocation attribute
// (and the white space in front of it); unchanged when it has none.
QByteArray withoutSchemaLocation(const QByteArray &xml);

// "\nXML файл прошел валидацию." / "\nXML файл НЕ прошел валидацию." / "".
QString validationLine(int state);

} // namespace LoadPackage
