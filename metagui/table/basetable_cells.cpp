// The link buttons of the current row: a linked cell that has a record
// offers the button that opens it (and a file cell those of its file),
// shown to a user who may see the linked record. The context menu of the
// component's tool buttons.
#include "table/basetable.h"

#include "datasource/basedatasource.h"
#include "fieldshelper/universalstoragelink.h"
#include "objectguihelper/objectguihelper.h"
#include "table/basetablemodel.h"

#include "guihelper.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "securityhelper.h"

#include <QFrame>
#include <QMenu>
#include <QToolButton>

void BaseTable::createCellWidgets(QModelIndex current, QModelIndex previous)
{
    if (!tableModel || !tableView || inDirectEditing)
        return;
    for (int column = 0; column < tableModel->columnCount(); ++column) {
        QTableView *view = tableView->viewOfColumn(column);
        if (previous.isValid() && (!current.isValid() || previous.row() != current.row())
            && previous.row() < tableModel->rowCount())
        {
            // Hidden at once: the view deletes it only later.
            const QModelIndex old = tableModel->index(previous.row(), column);
            if (QWidget *widget = view->indexWidget(old)) {
                widget->hide();
                view->setIndexWidget(old, nullptr);
            }
        }
        if (!current.isValid() || !objectHelper || !guiHelper)
            continue;
        const QModelIndex cell = tableModel->index(current.row(), column);
        FieldInfo field = tableModel->fields().at(column);
        FieldInfo typed = objectHelper->getFieldInfoByType(field, cell.data(BaseTableModel::ValueTypeRole));
        const DBSerial rowId = cell.data(BaseTableModel::IdRole).value<DBSerial>();
        DBSerial linkId = 0;
        FieldInfo storageLink;
        if (zvlinks::universalStorageLink(
                typed, [&](const QString &alias, FieldInfo *companion) { emit getFieldWithValue(alias, companion, rowId); },
                storageLink)) {
            typed = storageLink;
            linkId = storageLink.currentValue.toULongLong();
        } else {
            if (!cell.data(BaseTableModel::ViewButtonRole).toBool() || !FieldInfo::isLinkedType(typed.fieldType.editType))
                continue;
            // The linked field with its value in the row's record: the data
            // source answers; what the row shows stands when nobody does (or
            // the receiver does not know the record).
            field.currentValue = cell.data(BaseTableModel::ValueRole);
            field.currentType = cell.data(BaseTableModel::ValueTypeRole).toString();
            field.currentView = cell.data(Qt::DisplayRole).toString();
            FieldInfo answered = field;
            emit getFieldWithValue(field.fieldMetaAlias, &answered, rowId);
            if (answered.currentValue.isValid() && !answered.currentValue.isNull())
                field = answered;
            typed = objectHelper->getFieldInfoByType(
                field, field.currentType.isEmpty() ? cell.data(BaseTableModel::ValueTypeRole) : QVariant(field.currentType));
            linkId = field.currentValue.toULongLong();
        }
        if (!FieldInfo::isLinkedType(typed.fieldType.editType))
            continue;
        // The field's view settings may leave the button out ("П"/"V" keep
        // it; empty settings too).
        const QString settings = typed.properties.value(QStringLiteral("ve")).toString().toUpper();
        if (!settings.trimmed().isEmpty() && !settings.contains(QString::fromUtf8("П"))
            && !settings.contains(QLatin1Char('V')))
            continue;
        QString purpose = typed.properties.value(QStringLiteral("ltp")).toString();
        const DBSerial linkTableId = typed.properties.value(QStringLiteral("ltid")).toULongLong();
        if (purpose.isEmpty())
            purpose = objectHelper->getDataUnit(ObjectHelper::ObjectInfo(QStringLiteral("dict_table"), linkTableId));
        if (securityHelper
            && !(securityHelper->isAccessCurrentUser(purpose, QStringLiteral("SELECT"))
                 && securityHelper->isAccessCurrentUser(purpose, QStringLiteral("VIEW"))
                 && securityHelper->isAccessCurrentUser(ObjectHelper::ObjectInfo(QStringLiteral("dict_item"), linkId),
                                                        ObjectHelper::ObjectInfo(QStringLiteral("dict_table"), linkTableId),
                                                        QStringLiteral("SELECT"))))
            continue;
        QFrame *frame = guiHelper->createLinkFieldFrame(linkId, purpose, typed.fieldType.editType, this,
                                                        SLOT(showLinkObjectButtonClicked()));
        if (frame)
            view->setIndexWidget(cell, frame);
    }
}

void BaseTable::showLinkObjectButtonClicked()
{
    if (objectGuiHelper)
        objectGuiHelper->openLinkButtonObject(qobject_cast<QToolButton *>(sender()), this,
                                              QStringLiteral("1refreshTable()"), isModal());
}

void BaseTable::customContextMenuRequested(QPoint pos)
{
    if (directEdit && inDirectEditing && !commitAllRows(true, true, true))
        return;
    ObjectBase *component = getComponentObject();
    if (!component || !tableView || !objectGuiHelper)
        return;
    const QPoint global = tableView->viewport()->mapToGlobal(pos);
    emit customContextMenuStarted(global.x(), global.y());
    QMenu *menu = objectGuiHelper->makeToolButtonMenu(component, contextMenuItems, tableView);
    if (!menu)
        return;
    menu->move(global);
    menu->exec();
    menu->deleteLater();
}
