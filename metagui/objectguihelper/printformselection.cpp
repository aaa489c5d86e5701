/*
 * Builds the window for choosing reports to print and keeps its check boxes in step.
 * makeSelectionDialog returns the dialog, its tree and the select-all item, under which the
 * reports belong as children. It connects no item signal, so the caller has to pass each changed
 * item to keepChecksConsistent.
 */
#include "objectguihelper/printformselection.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zvprintforms {

// The parent owns the dialog; with a null parent the caller must delete it. Tree and item go with
// the dialog.
SelectionDialog makeSelectionDialog(QWidget *parent, int width, int height)
{
    SelectionDialog made;
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("selectedReportsForPrintDialog"));
    dialog->setWindowTitle(QStringLiteral("Выбор отчетов для печати"));
    dialog->setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                           | Qt::WindowCloseButtonHint);
    // A dialog without a parent opens on the primary screen.
    const QRect desktop = parent ? QApplication::desktop()->availableGeometry(parent)
                                 : QGuiApplication::primaryScreen()->availableGeometry();
    // The size is a wish capped by the free screen area: width 1200 on 1024 available pixels gives
    // 1024.
    dialog->resize(qMin(width, desktop.width()), qMin(height, desktop.height()));
    dialog->setStyleSheet(QString());
    auto *layout = new QVBoxLayout(dialog);
    layout->setObjectName(QStringLiteral("reportSelectedDialogLayout"));
    auto *tree = new QTreeWidget(dialog);
    tree->setObjectName(QStringLiteral("listReportPrintTreeWidget"));
    tree->setAlternatingRowColors(true);
    tree->setRootIsDecorated(false);
    tree->setUniformRowHeights(true);
    tree->setItemsExpandable(true);
    tree->setAllColumnsShowFocus(true);
    tree->setColumnCount(1);
    tree->setHeaderLabel(QStringLiteral("Список отчетов доступных для печати"));
    tree->setDragDropMode(QAbstractItemView::InternalMove);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, dialog);
    buttons->setObjectName(QStringLiteral("okAndCancelButtonBox"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(tree);
    layout->addWidget(buttons);

    // Nothing can be dropped at the top level, beside the select-all item.
    auto *all = new QTreeWidgetItem(tree);
    tree->invisibleRootItem()->setFlags(Qt::NoItemFlags);
    // No auto-tristate flag is set, so Qt passes no check state between parent and children;
    // keepChecksConsistent does that.
    all->setFlags(Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    all->setText(0, QStringLiteral("Выбрать все"));
    // This string is the mark isSelectAll looks for, so the two must change together; the visible
    // text can change freely.
    all->setData(0, Qt::DecorationRole, QStringLiteral("allChecked"));
    all->setExpanded(true);
    made.dialog = dialog;
    made.tree = tree;
    made.all = all;
    return made;
}

bool isSelectAll(const QTreeWidgetItem *item)
{
    return item && item->data(0, Qt::DecorationRole).toString() == QLatin1String("allChecked");
}

void keepChecksConsistent(QTreeWidgetItem *item)
{
    if (!item)
        return;
    QTreeWidget *tree = item->treeWidget();
    // setCheckState would emit itemChanged and could re-enter this function. The previous blocking
    // state is kept for restoring at the end.
    const bool blocked = tree ? tree->blockSignals(true) : false;
    const auto setChildren = [](QTreeWidgetItem *parent, Qt::CheckState state) {
        for (int i = 0; i < parent->childCount(); ++i)
            parent->child(i)->setCheckState(0, state);
    };
    // Only Unchecked counts: a partially checked child passes, and a parent without children gives
    // false.
    const auto someUnchecked = [](const QTreeWidgetItem *parent) {
        for (int i = 0; i < parent->childCount(); ++i) {
            if (parent->child(i)->checkState(0) == Qt::Unchecked)
                return true;
        }
        return false;
    };
    // Clearing select-all clears the children only if none is unchecked yet. With A and C checked
    // and B unchecked, A and C stay.
    if (isSelectAll(item)) {
        if (item->checkState(0) == Qt::Checked)
            setChildren(item, Qt::Checked);
        else if (item->checkState(0) == Qt::Unchecked && !someUnchecked(item))
            setChildren(item, Qt::Unchecked);
    } else if (QTreeWidgetItem *parent = item->parent()) {
        if (!someUnchecked(parent)) {
            // Turns partially checked children into checked ones.
            setChildren(parent, Qt::Checked);
            parent->setCheckState(0, Qt::Checked);
        } else if (item->checkState(0) == Qt::Unchecked) {
            // Clearing B among checked A, B and C clears the parent only; A and C keep their
            // checks.
            parent->setCheckState(0, Qt::Unchecked);
        }
    }
    if (tree)
        tree->blockSignals(blocked);
}

} // namespace zvprintforms
