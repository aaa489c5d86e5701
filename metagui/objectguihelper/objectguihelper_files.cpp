// Uploaded files out of large objects, and the Excel export of a dictionary.
#include "objectguihelper/objectguihelper.h"
#include "objectguihelper/objectguihelper_p.h"

#include "excel/excelbase.h"
#include "fieldshelper/fieldshelper.h"

#include "datahelper.h"
#include "dbstoredfile.h"
#include "log.h"
#include "objects/objectholdingproperties.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "systemutils.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStandardItem>

using namespace zvguihelper;

// Serves link buttons, brings stored files to disk and writes a dictionary's rows to Excel. A
// button's object name decides between opening a record, viewing a file and saving one, and its
// dynamic properties carry the id and the purpose. The file methods come in pairs: the short form
// looks up name and oid by upload id, the full one fetches the content by oid and stamps the usage
// time after a successful fetch. The export checks the ids, narrows the data unit to them, builds
// the header items and passes everything on together.
void ObjectGuiHelper::openLinkButtonObject(QObject *button, QObject *refreshReceiver, QString refreshMethod, bool modal)
{
    if (!button)
        return;
    const DBSerial id = button->property("objectId").toULongLong();
    const QString purpose = button->property("objectPurpose").toString();
    // A property that was not set reads as an invalid QVariant, which gives 0 and an empty string,
    // so such a button does nothing. The purpose is required of the file buttons too, although
    // only openButton uses its value.
    if (id == 0 || purpose.isEmpty())
        return;
    if (button->objectName() == QLatin1String("openButton")) {
        ObjectPropertyList properties;
        properties << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("objectId"), QVariant::fromValue<DBSerial>(id)))
                   << ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("refreshReceiver"), refreshReceiver))
                   << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("refreshMethod"), refreshMethod))
                   << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("modal"), modal));
        // The purpose finds the data unit, and the object info is built from that unit's own
        // purpose and id. The info goes through checkAndCorrectTableObjectInfo with the record's
        // id before the GET uses it. Without a data unit nothing is opened.
        if (DataHelper::DataUnit *unit = dataHelper ? dataHelper->getDataUnit(purpose) : nullptr) {
            ObjectHelper::ObjectInfo info(unit->objectPurpose, unit->objectId);
            if (objectDataHelper)
                objectDataHelper->checkAndCorrectTableObjectInfo(info, id);
            executeChildOperation(info, ObjectHelper::ObjectInfo(), QStringLiteral("GET"), properties);
        }
    } else if (button->objectName() == QLatin1String("openFileButton")) {
        // For the two file buttons objectId is an upload id; the refresh arguments and modal play
        // no part.
        openFile(id);
    } else if (button->objectName() == QLatin1String("loadFileButton")) {
        loadFile(id);
    }
}

void ObjectGuiHelper::loadFile(DBSerial uploadId)
{
    if (uploadId == 0 || !objectDataHelper)
        return;
    loadFile(uploadId, objectDataHelper->getUploadName(uploadId), objectDataHelper->getUploadOid(uploadId));
}

// The oid fetches the content while the upload id marks the usage, so both must belong to the same
// file.
void ObjectGuiHelper::loadFile(DBSerial uploadId, QString uploadName, uint uploadOid)
{
    if (uploadId == 0 || !systemUtils || !dbUtils)
        return;
    const QString proposed = QStringLiteral("%1/%2").arg(systemUtils->getLastDir(), uploadName);
    QStringList filters;
    // suffix() is the part after the last dot: "report.pdf" gives the filters "Файлы pdf
    // (*.pdf);;Все файлы (*.*)", and "a.tar.gz" gives gz. A name without a suffix leaves only the
    // filter for all files.
    const QString suffix = QFileInfo(uploadName).suffix();
    if (!suffix.isEmpty())
        filters.append(text("Файлы %1 (*.%1)").arg(suffix));
    filters.append(text("Все файлы (*.*)"));
    const QString path =
        QFileDialog::getSaveFileName(nullptr, text("Выберите путь к файлу"), proposed, filters.join(QStringLiteral(";;")));
    // An empty path means that the user cancelled, so neither the last file name nor the usage
    // time changes.
    if (path.isEmpty())
        return;
    // Set before the fetch, so the chosen path is remembered even when the download fails.
    systemUtils->setLastFileName(path);
    // A file the disk refused is no download: the box tells the system's
    // reason, nothing is left under the name and its use is not stamped.
    QString error;
    if (storedfile::fetch(uploadOid, path, DBUtils::defaultConnectionName, &error)) {
        if (objectDataHelper)
            objectDataHelper->updateFileLastUsageTime(uploadId);
    } else {
        // Path and error go in through one arg() call, which fills both places in a single pass.
        // With chained calls a "%3" inside the path would be taken for the place of the error
        // text.
        systemUtils->showErrorMessage(text("Не удалось скачать файл"), QString(),
                                      text("Идентификатор файла: %1, Путь для выгрузки: %2\n%3")
                                          .arg(uploadOid)
                                          .arg(path, error),
                                      QString(), 0, 3);
    }
}

void ObjectGuiHelper::openFile(DBSerial uploadId)
{
    if (uploadId == 0 || !objectDataHelper)
        return;
    openFile(uploadId, objectDataHelper->getUploadName(uploadId), objectDataHelper->getUploadOid(uploadId));
}

void ObjectGuiHelper::openFile(DBSerial uploadId, QString uploadName, uint uploadOid)
{
    if (uploadId == 0 || !systemUtils || !dbUtils)
        return;
    // Only the file-name part of the stored name: it must not lead out of
    // the temporary directory. A long one is cut before its extension to a
    // name the file system takes.
    const QFileInfo stored(uploadName);
    // QFileInfo drops the directories, so "../x/report.pdf" comes down to "report" and ".pdf".
    // completeBaseName() keeps the inner dots: "a.tar.gz" splits into "a.tar" and ".gz". Without a
    // suffix no dot is added.
    const QString path = systemUtils->generateTmpPath(
        SystemUtils::fitFileName(stored.completeBaseName(),
                                 stored.suffix().isEmpty() ? QString() : QLatin1Char('.') + stored.suffix()),
        true);
    QString error;
    if (storedfile::fetch(uploadOid, path, DBUtils::defaultConnectionName, &error)) {
        systemUtils->viewFile(path, false);
        if (objectDataHelper)
            objectDataHelper->updateFileLastUsageTime(uploadId);
    } else {
        systemUtils->showErrorMessage(text("Не удалось открыть файл"), QString(),
                                      text("Идентификатор файла: %1, Путь для выгрузки: %2\n%3")
                                          .arg(uploadOid)
                                          .arg(path, error),
                                      QString(), 0, 3);
    }
}

// The ids travel into the meta-query text, so only record ids (unsigned
// decimal numbers) are accepted; anything else refuses the export.
void ObjectGuiHelper::exportToExcel(QString tableMetaAlias, QString fileName, QStringList objectIds,
                                    QStringList fieldMetaAliases)
{
    QStringList ids;
    // The first bad id ends the whole export before the data unit is asked for, so no partial
    // selection is written.
    for (const QString &id : objectIds) {
        bool ok = false;
        const QString trimmed = id.trimmed();
        const qulonglong value = trimmed.toULongLong(&ok, 10);
        // toULongLong takes a leading plus sign, so that case is refused separately. Empty text
        // and numbers too large for 64 bits already leave ok false.
        if (!ok || trimmed.startsWith(QLatin1Char('+'))) {
            ZV_LOG(Log::ErrorMessages) << "ObjectGuiHelper::exportToExcel: not a record id" << id;
            if (systemUtils)
                systemUtils->showErrorMessage(text("Неверный идентификатор записи для выгрузки"), QString(), id,
                                              QString(), 0, 3);
            return;
        }
        // Written back from the parsed number, so " 007 " enters the query as 7 and none of the
        // caller's own text gets there.
        ids.append(QString::number(value));
    }
    QPointer<ObjectDataUnit> unit = contentUnit(findDictionary(tableMetaAlias), ObjectHelper::ObjectInfo(),
                                                info(QStringLiteral("exportToExcelDataUnit")));
    if (!unit)
        return;
    if (!unit->isRefreshed())
        unit->refresh(false);
    QStringList conditions;
    // With the aliases T and id, the ids 7 and 12 give "T.id IN (7,12)". An empty list adds no
    // condition, as "IN ()" would not be valid SQL; the ids then set no limit on the rows.
    if (!ids.isEmpty() && unit->getDataUnit()) {
        const DataHelper::DataUnit *dataUnit = unit->getDataUnit();
        conditions.append(QStringLiteral("%1.%2 IN (%3)")
                              .arg(dataUnit->tableMetaAlias, dataUnit->tableIdMetaAlias, ids.join(QLatin1Char(','))));
    }
    unit->refresh(conditions, QStringList(), QStringList(), fieldMetaAliases, true);

    // Each column's header comes from the fields helper, as the table's
    // header does: groups (nested as the metadata nests them) over their
    // fields, with the field's alias, order and marks in the item's roles.
    const QList<FieldInfo> groups = unit->getObjectFieldGroups();
    QList<FieldInfo> fields;
    QList<QStandardItem *> headerItems;
    for (const FieldInfo &field : unit->getObjectFields(false)) {
        fields.append(field);
        const QVariantMap map = field.toMap();
        // The custom caption, nested under p as cc, wins over the plain one when it is not empty.
        // The choice comes before the description is read, because an empty description falls back
        // to the caption chosen here.
        QString caption = map.value(QStringLiteral("c")).toString();
        const QString customCaption = map.value(QStringLiteral("p")).toMap().value(QStringLiteral("cc")).toString();
        if (!customCaption.isEmpty())
            caption = customCaption;
        const QString description = map.value(QStringLiteral("d")).toString();
        FieldsHelper::makeFieldsHeaderItem(caption, description.isEmpty() ? caption : description,
                                           map.value(QStringLiteral("fma")).toString(), QString(),
                                           map.value(QStringLiteral("fgma")).toString(),
                                           map.value(QStringLiteral("vo")).toInt(), false, -1, false, false,
                                           headerItems, groups);
    }
    ExcelBase::exportToExcel(unit, fileName, fields, headerItems, QList<uint>(), false, false);
    // The export works with these raw pointers, so they are freed only after it returns. A
    // QStandardItem deletes its children itself, so the list must hold top-level items only, or a
    // child would be freed twice.
    qDeleteAll(headerItems);
}
