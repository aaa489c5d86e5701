// The records of a data unit as ";"-separated text: the UUID, then the
// display texts of the fields the user may see, as cells of CsvText.
#include "excelbase.h"
#include "excelbase_p.h"

#include "csvtext.h"
#include "datahelper.h"
#include "filewriter.h"
#include "fieldshelper/shownfields.h"
#include "log.h"
#include "objecthelper.h"
#include "systemutils.h"

#include <QTextStream>

namespace {

const QString separator = QStringLiteral(";");

// The text of one cell of the data unit's export: the field's display text
// for the row's value, view and type (FieldInfo::convertFieldValueForShow,
// a link and an interval as the list shows them), a NULL as the field shows
// it ("Нет" for a flag, 0 for a number), a complex field as its own value;
// a picture field without a picture is empty ("Картинка" would tell of
// one). The list window's export writes what the list shows instead: a
// missing value empty, a complex field as the type it holds (the name of
// the record it links to). A column the user may not see is empty. The
// text goes out as it stands, tabs, line breaks and runs of blanks included
// (CsvText quotes a cell with a line break): the list's one-line display is
// for the screen, and a file read back must give the values.
QString cellText(const ObjectDataUnit::DataItem::DataField &data, const FieldInfo &column, bool listTexts)
{
    const QVariant value = data.getValue();
    if (!column.isAccessible())
        return QString();
    if (listTexts) {
        if (value.isNull())
            return QString();
        FieldInfo description = column;
        if (FieldInfo::isComplexType(column.fieldType.editType) && objectHelper && !data.getType().isNull())
            description = objectHelper->getFieldInfoByType(column, data.getType());
        return excelcell::shownText(value, data.getView(), data.getType(), description);
    }
    const QString &editType = column.fieldType.editType;
    if (value.isNull() && (editType == QLatin1String("image") || editType == QLatin1String("imageplus")))
        return QString();
    return excelcell::shownText(value, data.getView(), data.getType(), column);
}

// withUuid: the data unit's export (the UUID first, the fields' display
// texts); without it the list window's (what the list shows).
void writeCsvLine(QTextStream &stream, const ObjectDataUnit::DataItem &item, const QList<FieldInfo> &columns,
                  const QList<CsvText::Column> &kinds, bool withUuid)
{
    QStringList values;
    if (withUuid)
        values << item.getUuid();
    for (const FieldInfo &column : columns)
        values << cellText(item.getDataField(column.dataUnitFieldMetaAlias(false)), column, !withUuid);
    // Without a visible field the line is still the uuid and one empty
    // field, as the header is.
    if (columns.isEmpty())
        values << QString();
    stream << CsvText::line(values, separator, CsvText::defaultQuote(), kinds) << '\n';
}

bool writeCsv(ObjectDataUnit *objectDataUnit, const QString &fileName, const QList<FieldInfo> &columns,
              const QStringList &captions, bool withUuid, QString *error);

} // namespace

bool ExcelBase::exportToCsv(ObjectDataUnit *objectDataUnit, const QString &fileName,
                            QList<QStandardItem *> headerItems, const QList<uint> &selectedRows, QString *error)
{
    Q_UNUSED(headerItems)
    Q_UNUSED(selectedRows)
    if (!objectDataUnit)
        return false;
    // A hidden field (a password hash) is never written out.
    const QList<FieldInfo> columns = zvfields::shownFields(objectDataUnit->getObjectFields(false));
    QStringList captions;
    for (const FieldInfo &column : columns)
        captions << column.comment;
    return writeCsv(objectDataUnit, fileName, columns, captions, true, error);
}

bool ExcelBase::exportListToCsv(ObjectDataUnit *objectDataUnit, const QString &fileName,
                                const QList<FieldInfo> &columns, QString *error)
{
    if (!objectDataUnit)
        return false;
    QStringList captions;
    for (const FieldInfo &column : columns) {
        const QString caption = column.properties.value(QStringLiteral("cc")).toString();
        captions << (caption.isEmpty() ? column.comment : caption);
    }
    return writeCsv(objectDataUnit, fileName, columns, captions, false, error);
}

namespace {

bool writeCsv(ObjectDataUnit *objectDataUnit, const QString &fileName, const QList<FieldInfo> &columns,
              const QStringList &captions, bool withUuid, QString *error)
{
    // Written beside the target and put under its name only once whole: a
    // refused write (a full disk) leaves no cut file under the chosen name
    // and a file it was to replace as it was.
    FileWriter file(fileName);
    if (!file.open()) {
        ZV_LOG(Log::ErrorMessages) << "ExcelBase::CSV export:" << file.errorString();
        if (error)
            *error = file.errorString();
        return false;
    }
    // The lines are made in memory and handed to the writer in blocks: its
    // write() tells a refused block at once, with the system's reason (a
    // stream straight over the file lost that reason in the file's buffer).
    QByteArray block;
    QTextStream stream(&block, QIODevice::WriteOnly);
    bool refused = false;
    const auto handOver = [&](bool always) {
        stream.flush();
        if (refused || (!always && block.size() < 64 * 1024) || block.isEmpty())
            return !refused;
        refused = !file.write(block);
        block.clear();
        stream.seek(0);
        return !refused;
    };
    stream.setCodec("UTF-8");
    stream.setGenerateByteOrderMark(false);
    systemUtils->showWaitDialog(false, false);

    // The titles are cells as the values are, so that a title with ";"
    // does not split its column.
    QStringList titles;
    QList<CsvText::Column> kinds;
    if (withUuid) {
        titles << QStringLiteral("УУИД");
        kinds << CsvText::Column::Text;
    }
    for (int n = 0; n < columns.size(); ++n) {
        titles << captions.value(n);
        kinds << CsvText::columnForType(columns.at(n).fieldType.editType);
    }
    if (columns.isEmpty())
        titles << QString();
    stream << CsvText::line(titles, separator) << '\n';

    const int pageSize = 1000;
    const int count = objectDataUnit->getDataItemsCount();
    const int pages = count / pageSize + 1;
    const QStringList whereConditions = objectDataUnit->getWhereConditions();

    bool keepOrder = true;
    if (count >= pageSize && objectDataUnit->getObjectInfo().objectPurpose != QLatin1String("part_table")) {
        keepOrder = systemUtils->showQuestionMessage(
                        QStringLiteral("Учитывать ли текущую сортировку (на больших объемах данных это может сильно "
                                       "замедлить выгрузку)?"),
                        QString(), QString(), QString(), QStringList(), 0, 4, true)
                    != 0;
    }
    if (objectDataUnit->isPrefilled())
        keepOrder = true;

    systemUtils->setupWaitDialogProgress(QStringLiteral("Формирование строк"), count);
    const DataHelper::DataUnit *dataUnit = objectDataUnit->getDataUnit();
    const QString table = dataUnit ? dataUnit->tableMetaAlias : QString();
    const QString viewAlias = dataUnit ? dataUnit->tableViewMetaAlias : QString();
    const QString idAlias = dataUnit ? dataUnit->tableIdMetaAlias : QString();
    quint64 lastId = 0;
    QString lastView;
    const excelkeyset::Snapshot snapshot;
    for (int page = 0; page < pages && !refused; ++page) {
        if (keepOrder) {
            for (int row = page * pageSize; row < page * pageSize + pageSize && row < objectDataUnit->getDataItemsCount();
                 ++row) {
                writeCsvLine(stream, objectDataUnit->getObjectDataItem(row, page * pageSize + pageSize - row), columns,
                             kinds, withUuid);
                if (!handOver(false))
                    break;
                systemUtils->refreshWaitDialog(row, true);
            }
            continue;
        }
        QStringList conditions = whereConditions;
        if (page > 0) {
            conditions << excelkeyset::condition(QStringLiteral("%1.%2").arg(table, viewAlias),
                                                 QStringLiteral("%1.%2").arg(table, idAlias), lastView, lastId);
        }
        objectDataUnit->refresh(conditions,
                                {QStringLiteral("%1.%2 %3, %1.%4 %5")
                                     .arg(table, viewAlias, QStringLiteral("ASC NULLS FIRST"), idAlias,
                                          QStringLiteral("ASC"))},
                                QStringList(), QStringList(), true);
        for (int row = 0; row < pageSize && row < objectDataUnit->getDataItemsCount(); ++row) {
            const ObjectDataUnit::DataItem item = objectDataUnit->getObjectDataItem(row, pageSize - row);
            writeCsvLine(stream, item, columns, kinds, withUuid);
            if (!handOver(false))
                break;
            systemUtils->refreshWaitDialog(qint64(pageSize) * page + row, true);
            if (row == pageSize - 1) {
                lastId = item.getId();
                lastView = excelkeyset::viewOf(item, viewAlias);
            }
        }
    }
    systemUtils->hideWaitDialog(QString(), true);
    handOver(true);
    if (refused || !file.commit()) {
        ZV_LOG(Log::ErrorMessages) << "ExcelBase::CSV export:" << file.errorString();
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace
