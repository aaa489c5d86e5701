#pragma once

#include "importpackage.h"

#include <QObject>

// The import of prepared files, in order: an exchange XML file by the rules
// of its protocol (or, without a protocol, by the rules the file carries),
// stopping at the first file that fails; the run leaves one journal row
// "Загрузка данных" with its result, the chosen file, the protocol (when
// all files share one) and the service information of its files.
class ImportRun : public QObject
{
    Q_OBJECT

public:
    explicit ImportRun(QObject *parent = nullptr);

    bool run(const QList<ImportPackage::FileEntry> &files, const QString &chosenFile);

    QString resultMessage;
    int importedFiles = 0;
    int insertedItems = 0;
    int updatedItems = 0;

    // "Загрузка выполнена успешно!" or "Ошибка при загрузке! <message>".
    static QString resultText(bool success, const QString &message);

private:
    bool importOne(const ImportPackage::FileEntry &file, QString *error);
    void journal(const QList<ImportPackage::FileEntry> &files, const QString &chosenFile, bool success,
                 const QString &message);
};
