// The appearance of the table's cells: the row icon by the record's state
// (group, committed, marked for deletion), the text colour of a row marked
// for deletion, cells drawn as pictures (check boxes, HTML, images,
// sliders) or colours, link texts, and the view button of a linked cell.
// The icon names and colours come from the theme's constants, which the
// table's own constants override.
#include "table/basetablemodel.h"

#include "datasource/basedatasource.h"
#include "fieldshelper/fieldshelper.h"

#include "boundedimage.h"
#include "datahelper.h"
#include "guihelper.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QBrush>
#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace {

const char deletionMarkAlias[] = "ПометкаУдаления";
const char committedAlias[] = "Зафиксирован";
const char groupMarkAlias[] = "ПризнакГруппы";
const char parentIdAlias[] = "ИдентификаторРодительскойЗаписи";

bool isPictureKind(const QString &kind)
{
    return kind == QLatin1String("CheckBox") || kind == QLatin1String("HtmlLabel")
           || kind == QLatin1String("ImageLabel") || kind == QLatin1String("NumberSlider");
}

} // namespace

void BaseTableModel::setConstants(const QVariantMap &constants)
{
    styleConstants = constants;
    constantTexts.clear();
    if (rows > 0 && !columns.isEmpty())
        emit dataChanged(index(0, 0), index(rows - 1, columns.size() - 1));
}

QString BaseTableModel::constantText(const QString &name, const QString &fallback, const QString &group) const
{
    const QString key = group + QLatin1Char('/') + name;
    const auto known = constantTexts.constFind(key);
    if (known != constantTexts.constEnd())
        return known.value();
    const QString text = styleHelper ? styleHelper->getConstant(name, fallback, group, styleConstants).toString()
                                     : (styleConstants.contains(name) ? styleConstants.value(name).toString() : fallback);
    constantTexts.insert(key, text);
    return text;
}

QString BaseTableModel::cellWidgetOf(int column) const
{
    if (column < 0 || column >= columns.size())
        return QString();
    // Worked out once per column after each reset (the columns change only
    // there).
    if (widgetKinds.size() != columns.size()) {
        widgetKinds = QVector<QString>(columns.size());
        widgetKindKnown = QVector<bool>(columns.size(), false);
    }
    if (!widgetKindKnown.at(column)) {
        FieldInfo field = columns.at(column);
        field.fieldMetaAlias = field.dataUnitFieldMetaAlias(false);
        widgetKinds[column] = FieldsHelper::getCellWidget(field);
        widgetKindKnown[column] = true;
    }
    return widgetKinds.at(column);
}

namespace {

quint64 cellKey(int row, int column)
{
    return (quint64(quint32(row)) << 32) | quint32(column);
}

} // namespace

bool BaseTableModel::setCellAppearance(int row, int column, int role, const QVariant &value)
{
    if (row < 0 || row >= rows || column < 0 || column >= columns.size())
        return false;
    appearance[cellKey(row, column)].insert(role, value);
    emit dataChanged(index(row, column), index(row, column), {role});
    return true;
}

QVariant BaseTableModel::cellAppearance(int row, int column, int role) const
{
    const auto cell = appearance.constFind(cellKey(row, column));
    return cell != appearance.constEnd() ? cell->value(role) : QVariant();
}

void BaseTableModel::cellChanged(int row, int column)
{
    if (row >= 0 && row < rows && column >= 0 && column < columns.size())
        emit dataChanged(index(row, column), index(row, column));
}

void BaseTableModel::setColumnCaptions(const QMap<QString, QString> &captions)
{
    if (captionsByAlias == captions)
        return;
    captionsByAlias = captions;
    rebuildHeader();
}

void BaseTableModel::clearCellAppearance(int row, int column)
{
    if (row < 0) {
        appearance.clear();
        return;
    }
    if (appearance.remove(cellKey(row, column)) > 0 && row < rows && column < columns.size())
        emit dataChanged(index(row, column), index(row, column));
}

QVariant BaseTableModel::cellData(const QModelIndex &index, int role) const
{
    if (!source || !index.isValid() || index.row() >= rows || index.column() >= columns.size())
        return QVariant();
    if (!appearance.isEmpty()) {
        const auto cell = appearance.constFind(cellKey(index.row(), index.column()));
        if (cell != appearance.constEnd() && cell->contains(role))
            return cell->value(role);
    }
    const int row = index.row();
    const bool fresh = isNewRow(row);
    // The row's marks as the rows hold them: a mark the rows do not read
    // is not looked up in the stored record at each paint of a cell.
    const auto recordValue = [this, row, fresh](const char *alias) {
        ObjectDataUnit *unit = source->getObjectDataUnit();
        const int stored = unitRow(row);
        return fresh || !unit || stored < 0 || stored >= unit->getDataItemsCount()
                   ? QVariant()
                   : unit->getObjectFieldValue(QString::fromUtf8(alias), stored);
    };
    const QString kind = cellWidgetOf(index.column());
    // The cell's value, read when a role needs it (most do not).
    QVariant valueRead;
    bool haveValue = false;
    const auto value = [&]() -> const QVariant & {
        if (!haveValue) {
            valueRead = data(index, ValueRole);
            haveValue = true;
        }
        return valueRead;
    };
    switch (role) {
    case Qt::DisplayRole:
        // A link cell has no text of its own: the delegate draws the link.
        if (kind == QLatin1String("NumberSlider"))
            return cellView(row, columns.at(index.column()).fieldMetaAlias);
        return QString();
    case Qt::DecorationRole: {
        if (isPictureKind(kind))
            return data(index, CellPixmapRole);
        if (index.column() != 0 || !styleHelper)
            return QVariant();
        // The row's icon: a group, or a record with its commit state; a
        // record marked for deletion says so too.
        QString name;
        if (recordValue(groupMarkAlias).toBool()) {
            name = constantText(QStringLiteral("folderClosed"), QStringLiteral("tree/folder_closed"),
                                QStringLiteral("icons"));
        } else {
            name = constantText(QStringLiteral("folderFile"), QStringLiteral("tree/folder_file"),
                                QStringLiteral("icons"));
            const QVariant committed = recordValue(committedAlias);
            if (committed.isValid() && !committed.isNull())
                name += committed.toBool() ? QStringLiteral("-commited") : QStringLiteral("-uncommited");
        }
        if (recordValue(deletionMarkAlias).toBool())
            name += QStringLiteral("-deleted");
        return styleHelper->getIcon(name);
    }
    case Qt::BackgroundRole:
        if (kind == QLatin1String("ColorLabel") && QColor::isValidColor(value().toString()))
            return QBrush(QColor(value().toString()));
        return QVariant();
    case Qt::ForegroundRole:
        if (kind == QLatin1String("ColorLabel") && QColor::isValidColor(value().toString()))
            return QBrush(QColor(value().toString()));
        // A record marked for deletion is greyed out.
        if (recordValue(deletionMarkAlias).toBool())
            return QBrush(QColor(constantText(QStringLiteral("DeletedItemForegroundColor"), QStringLiteral("#8A8A8A"),
                                              QStringLiteral("default"))));
        return QVariant();
    case Qt::AccessibleTextRole:
        // The name a link cell gives the accessibility bus: its link text.
        if (kind == QLatin1String("UrlLabel"))
            return guiHelper ? guiHelper->getLinkText(value().toString()) : QString();
        return QVariant();
    case Qt::ToolTipRole: {
        if (kind == QLatin1String("HtmlLabel") || kind == QLatin1String("ImageLabel")) {
            QVariant toolTip;
            FieldsHelper::cellPicture(kind, value(), columns.at(index.column()), nullptr, &toolTip);
            return toolTip;
        }
        if (kind == QLatin1String("UrlLabel"))
            return guiHelper ? guiHelper->getLinkText(value().toString()) : QString();
        // A value that looks like HTML is shown as the text it is.
        const QString view = cellView(row, columns.at(index.column()).fieldMetaAlias);
        return BoundedRichText::plainToolTip(guiHelper ? guiHelper->getHintText(view, 100) : view);
    }
    case MarkedForDeletionRole:
        return recordValue(deletionMarkAlias).toBool();
    case HasCommittedFieldRole: {
        const QVariant committed = recordValue(committedAlias);
        return committed.isValid() && !committed.isNull();
    }
    case CommittedRole:
        return recordValue(committedAlias).toBool();
    case GroupRole:
        return recordValue(groupMarkAlias).toBool();
    case ParentIdRole:
        return QVariant::fromValue<quint64>(recordValue(parentIdAlias).toULongLong());
    case CellWidgetRole:
        return kind;
    case CellPixmapRole: {
        if (!isPictureKind(kind))
            return QVariant();
        // Pictures of the fixed images are made once.
        static QHash<QString, QPixmap> fixed;
        const QString key = kind + QLatin1Char('/') + QString::number(value().toBool());
        if (kind == QLatin1String("CheckBox") && fixed.contains(key))
            return fixed.value(key);
        QPixmap picture;
        FieldInfo field = columns.at(index.column());
        if (dataHelper && dataHelper->fieldsCache.contains(fieldKeys.value(index.column())))
            field = dataHelper->fieldsCache.value(fieldKeys.value(index.column()));
        if (!FieldsHelper::cellPicture(kind, value(), field, &picture, nullptr))
            return QVariant();
        if (kind == QLatin1String("CheckBox"))
            fixed.insert(key, picture);
        return picture;
    }
    case ViewButtonRole:
        return FieldInfo::isLinkedType(columns.at(index.column()).fieldType.editType) && guiHelper
               && guiHelper->isShowViewButton(value(), cellView(row, columns.at(index.column()).fieldMetaAlias));
    default:
        return QVariant();
    }
}
