#pragma once

#include "packagecheck.h"

#include <QList>
#include <QString>

#include <functional>

// The options of one press of "Загрузить данные".
struct ImportOptions
{
    QString chosenFile;           // the file the user chose (journal "ИмяФайла")
    QString tmpDir;               // where the second copies of XML files go
    bool continueOnError = false; // "Не останавливать загрузку, если возникла не критическая ошибка"
    bool logToFile = false;       // "Выводить информацию о загрузке в файл"
    bool trimValuesBegin = true;
    bool trimValuesEnd = true;
};

// The import of the import window: every file of the list in order, CSV
// through the CSV importer, exchange XML by the rules of its protocol (or
// the rules the file carries), other files by the protocol's load script.
// An XML file whose integrity hash or XSD check fails is refused before
// anything of it is loaded. The first file that fails stops the run; the
// run ends with one journal row "Загрузка данных" (ExchangeJournal), except
// when the list is empty or a file has neither a path nor a package entry
// ("Не выбран файл загрузки"); a manifest entry the package lacks stops the
// run with its name and is journaled. A cancel of the wait dialog is seen
// before each file and at the steps of a file: the run stops there, and
// nothing of the file it stopped in stays (a cancel inside the exchange
// rolls the file's transaction back); the files before it stay loaded.
class LoadRun
{
public:
    bool run(QList<LoadFileManifestInfo> &files, const ImportOptions &options);
    // Called with a file's index before it is imported (the window makes it
    // the shown one).
    std::function<void(int)> beforeFile;

    QString resultMessage; // the text for the user
    int failedIndex = -1;  // the file that stopped the run
    bool journaled = false;
    bool cancelled = false; // stopped by the user's cancel (an information, not an error)
    // The failure is told as an error, not an information: the second copy
    // of an XML file could not be made, or a changed file was refused.
    bool asError = false;

    // One file; false with resultMessage set (the caller journals).
    bool loadObject(LoadFileManifestInfo &file, const ImportOptions &options);
    // A CSV file through the CSV importer; a file neither CSV nor XML by
    // its protocol's load script.
    bool loadCsv(LoadFileManifestInfo &file, const ImportOptions &options);
    bool loadCustom(LoadFileManifestInfo &file, const ImportOptions &options);

private:
    bool loadXml(LoadFileManifestInfo &file, const ImportOptions &options);
    bool fail(const QString &text);
    bool failAsError(const QString &text);
    bool cancelledByUser();
    bool failCancelled();
    QString prepareXmlFile(const QString &path, const QString &tmpDir, QString *error);
    void appendLog(const LoadFileManifestInfo &file);
};
