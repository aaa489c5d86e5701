/*
 * Builds the head of a side's column and keeps two table views in step. The follow functions share
 * one flag passed by reference: each returns at once when it is raised and otherwise raises it
 * through Syncing while it changes the other view. Vertical following goes through the models,
 * because paired rows may stand at different view rows once a filter hides some.
 */
#include "compareside.h"

#include "modeltablecompare.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTableView>
#include <QVBoxLayout>

namespace zvcompare {

QVBoxLayout *sideHead(QWidget *parent, const char *layoutName, const char *rowName, const char *labelName,
                      const QString &caption, const char *countName, const QString &countText, QLabel **count,
                      const char *captionName, QLineEdit **captionEdit)
{
    auto *column = new QVBoxLayout();
    column->setObjectName(QLatin1String(layoutName));
    auto *row = new QHBoxLayout();
    row->setObjectName(QLatin1String(rowName));
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(labelName));
    *count = new QLabel(countText, parent);
    (*count)->setObjectName(QLatin1String(countName));
    row->addWidget(label);
    row->addWidget(*count);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    column->addLayout(row);
    *captionEdit = new QLineEdit(parent);
    (*captionEdit)->setObjectName(QLatin1String(captionName));
    (*captionEdit)->setReadOnly(true);
    column->addWidget(*captionEdit);
    return column;
}

void followSection(bool &syncing, QTableView *other, int section, int size)
{
    if (syncing)
        return;
    // resizeSection emits its signal before it returns, so a slot answering it finds the flag
    // still raised and stops there.
    Syncing guard(syncing);
    other->horizontalHeader()->resizeSection(section, size);
}

void followHorizontal(bool &syncing, QTableView *other, int value)
{
    if (syncing)
        return;
    Syncing guard(syncing);
    other->horizontalScrollBar()->setValue(value);
}

void followVertical(bool &syncing, QTableView *ownView, const ModelTableCompare *own, QTableView *otherView,
                    const ModelTableCompare *other, int start)
{
    if (syncing)
        return;
    // rowAt gives -1 when the rows end above the bottom edge; the row count then bounds the
    // search, and the lookup below skips numbers without a row.
    int bottom = ownView->rowAt(ownView->viewport()->height() - 1);
    if (bottom < 0)
        bottom = own->rowCount();
    for (int i = start; i <= bottom; ++i) {
        const auto row = own->viewRows.constFind(i);
        if (row == own->viewRows.constEnd())
            continue;
        const auto info = own->rowInfos.constFind(row.value());
        if (info == own->rowInfos.constEnd() || info->pairedRow == -1)
            continue;
        // Example: start is 10, row 12 is the first with a pair, and the pair is at view row 20.
        // The other bar goes to 20 - 2 = 18, which puts both two rows below the top. A negative
        // result becomes 0.
        const int t = other->rowInfos.value(info->pairedRow).viewRow;
        Syncing guard(syncing);
        otherView->verticalScrollBar()->setValue(qMax(0, t - (i - start)));
        return;
    }
}

} // namespace zvcompare
