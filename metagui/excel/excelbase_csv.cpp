// The records of a data unit as ";"-separated text: the UUID, then the
// display texts of the fields the user may see, as cells of CsvText.
#include "excelbase.h"
#include "excelbase_p.h"

#include "csvtext.h"
#include "datahelper.h"
#include "fieldshelper/shownfields.h"
#include "systemutils.h"

#include <QFile>
#include <QTextStream>

namespace {

const QString separator = QStringLiteral(";");

// One column text: the display text on one line.
QString csvText(const QString &text)
{
    return text.simplified();
}

void writeCsvLine(QTextStream &stream, const ObjectDataUnit::DataItem &item, const QList<FieldInfo> &columns,
                  const QList<CsvText::Column> &kinds)
{
    QStringList values{item.getUuid()};
    for (const FieldInfo &column : columns) {
        const ObjectDataUnit::DataItem::DataField data = item.getDataField(column.dataUnitFieldMetaAlias(false));
        values << csvText(excelcell::shownText(data.getValue(), data.getView(), data.getType(), column));
    }
    // Without a visible field the line is still the uuid and one empty
    // field, as the header is.
    if (columns.isEmpty())
        values << QString();
    stream << CsvText::line(values, separator, CsvText::defaultQuote(), kinds) << '\n';
}

} // namespace

bool ExcelBase::exportToCsv(ObjectDataUnit *objectDataUnit, const QString &fileName,
                            QList<QStandardItem *> headerItems, const QList<uint> &selectedRows)
{
    Q_UNUSED(headerItems)
    Q_UNUSED(selectedRows)
    if (!objectDataUnit)
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    stream.setGenerateByteOrderMark(false);
    systemUtils->showWaitDialog(false, false);

    // A hidden field (a password hash) is never written out.
    const QList<FieldInfo> columns = zvfields::shownFields(objectDataUnit->getObjectFields(false));
    // The titles are cells as the values are, so that a title with ";"
    // does not split its column.
    QStringList titles{QStringLiteral("УУИД")};
    QList<CsvText::Column> kinds{CsvText::Column::Text};
    for (const FieldInfo &column : columns) {
        titles << csvText(column.comment);
        kinds << CsvText::columnForType(column.fieldType.editType);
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
    for (int page = 0; page < pages; ++page) {
        if (keepOrder) {
            for (int row = page * pageSize; row < page * pageSize + pageSize && row < objectDataUnit->getDataItemsCount();
                 ++row) {
                writeCsvLine(stream, objectDataUnit->getObjectDataItem(row, page * pageSize + pageSize - row), columns,
                             kinds);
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
            writeCsvLine(stream, item, columns, kinds);
            systemUtils->refreshWaitDialog(qint64(pageSize) * page + row, true);
            if (row == pageSize - 1) {
                lastId = item.getId();
                lastView = excelkeyset::viewOf(item, viewAlias);
            }
        }
    }
    systemUtils->hideWaitDialog(QString(), true);
    stream.flush();
    const bool written = stream.status() == QTextStream::Ok && file.error() == QFileDevice::NoError;
    file.close();
    return written;
}
