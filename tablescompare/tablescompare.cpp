// The compare window: two tables side by side kept in step, the counts with
// their filters, and the workbook export.
#include "tablescompare.h"

#include "comparecountrow.h"
#include "compareside.h"
#include "compare.h"
#include "modeltablecompare.h"
#include "tablescompareexceldialog.h"

#include "excel/excelbase.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Looks the text up in the "TablesCompare" translation context, named explicitly because this is a
// free function and not a QObject member. The literals in this source are UTF-8, and a text
// without a translation comes back unchanged.
QString tr8(const char *text)
{
    return QCoreApplication::translate("TablesCompare", text);
}

// Binds the shared row builder to this window's translation context. Through edit and check it
// hands the created widgets back into the Form, and the constructor uses those pointers soon
// afterwards.
QHBoxLayout *countRow(QWidget *parent, const char *layoutName, const char *field, QLineEdit **edit,
                      const char *box, QCheckBox **check, const char *caption)
{
    return zvcompare::countRow(parent, layoutName, field, edit, box, check, tr8(caption), 70);
}

// The caption line, the caption field and the view of one side.
QVBoxLayout *sideColumn(QWidget *parent, const char *layoutName, const char *rowName, const char *labelName,
                        const char *caption, const char *countName, QLabel **count, const char *captionName,
                        QLineEdit **captionEdit, const char *viewName, QTableView **view)
{
    // The "(0 записей)" caption is only a placeholder. runCompare replaces it with the real count
    // of each side.
    QVBoxLayout *column = zvcompare::sideHead(parent, layoutName, rowName, labelName, tr8(caption), countName,
                                              tr8("(0 записей)"), count, captionName, captionEdit);
    *view = new QTableView(parent);
    (*view)->setObjectName(QLatin1String(viewName));
    column->addWidget(*view);
    return column;
}

} // namespace

// Builds the widgets first, then sets the initial state, and makes the connections last, so
// nothing done while building can reach a slot. The Form is allocated in the initializer list
// because the helpers write the widget pointers straight into its fields.
TablesCompare::TablesCompare(QWidget *parent)
    : QDialog(parent)
    , ui(new Form)
{
    // 1. The form.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TablesCompare"));
    resize(1239, 664);
    setWindowTitle(tr8("Результаты сравнения таблиц"));
    // This layout is installed on the window at once. The nested layouts are created without a
    // parent and are adopted when addLayout puts them into it.
    auto *main = new QVBoxLayout(this);
    main->setObjectName(QStringLiteral("verticalLayout_4"));
    auto *toolRow = new QHBoxLayout();
    toolRow->setObjectName(QStringLiteral("horizontalLayout_9"));
    ui->tbExportExcel = new QToolButton(this);
    ui->tbExportExcel->setObjectName(QStringLiteral("tbExportExcel"));
    ui->tbExportExcel->setToolTip(tr8("Экспорт в Excel"));
    ui->tbExportExcel->setText(QStringLiteral("..."));
    // The resource icon is the fallback. The style helper's icon replaces it further down, but
    // only when the helper exists and returns an icon that is not null.
    ui->tbExportExcel->setIcon(QIcon(QStringLiteral(":/icons/icons/export_excel.png")));
    ui->tbExportExcel->setIconSize(QSize(32, 32));
    toolRow->addWidget(ui->tbExportExcel);
    toolRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    main->addLayout(toolRow);
    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    main->addWidget(line);
    auto *tables = new QHBoxLayout();
    tables->setObjectName(QStringLiteral("horizontalLayout_8"));
    tables->addLayout(sideColumn(this, "verticalLayout_2", "horizontalLayout", "label_5", "Исходная таблица",
                                 "lLeftCountRecords", &ui->lLeftCountRecords, "leLeftCaption", &ui->leLeftCaption,
                                 "tableViewLeft", &ui->tableViewLeft));
    tables->addLayout(sideColumn(this, "verticalLayout_3", "horizontalLayout_7", "label_6", "Целевая таблица",
                                 "lRightCountRecords", &ui->lRightCountRecords, "leRightCaption",
                                 &ui->leRightCaption, "tableViewRight", &ui->tableViewRight));
    main->addLayout(tables);
    auto *legend = new QVBoxLayout();
    legend->setObjectName(QStringLiteral("verticalLayout"));
    legend->addLayout(countRow(this, "horizontalLayout_4", "leNone", &ui->leNone, "chbNone", &ui->chbNone,
                               "Идентичные записи"));
    legend->addLayout(countRow(this, "horizontalLayout_2", "leAdded", &ui->leAdded, "chbAdded", &ui->chbAdded,
                               "Дополнительные данные в целевой таблице"));
    legend->addLayout(countRow(this, "horizontalLayout_5", "leDelited", &ui->leDelited, "chbDelited",
                               &ui->chbDelited, "Дополнительные данные в исходной таблице"));
    legend->addLayout(countRow(this, "horizontalLayout_6", "leModified", &ui->leModified, "chbModified",
                               &ui->chbModified, "Отличающиеся записи"));
    main->addLayout(legend);
    auto *bottom = new QHBoxLayout();
    bottom->setObjectName(QStringLiteral("horizontalLayout_3"));
    bottom->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    ui->pbClose = new QPushButton(tr8("Закрыть"), this);
    ui->pbClose->setObjectName(QStringLiteral("pbClose"));
    bottom->addWidget(ui->pbClose);
    main->addLayout(bottom);

    // 2.-6.
    if (styleHelper) {
        const QIcon icon = styleHelper->getIcon(QStringLiteral("menu/export_compare"));
        if (!icon.isNull())
            ui->tbExportExcel->setIcon(icon);
    }
    // Replaces the whole flag set, so the dialog type is dropped and the window behaves as an
    // ordinary top-level window even when it has a parent.
    setWindowFlags(Qt::Window);
    // The export dialog is a child of this window and is deleted with it. The Compare object on
    // the next line gets no parent, so the destructor has to delete it.
    excelDialog = new TablesCompareExcelDialog(this);
    compare = new Compare();
    if (styleHelper)
        styleHelper->setStyleSheet(this, QStringLiteral("tableCompare"));
    // 15 is 1 + 2 + 4 + 8, which means all four row states are shown. The models start with the
    // same mask.
    filter = 15;

    // 7., 8.
    for (QTableView *view : {ui->tableViewLeft, ui->tableViewRight}) {
        // With per-pixel scrolling the horizontal bar's value is a pixel offset and not a column
        // number, and the two sides exchange that value. The bar is kept visible on both sides so
        // that both views lose the same height to it, even when only one of them overflows.
        view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    ui->leNone->setStyleSheet(QStringLiteral("background-color: rgb(255,255,255);"));
    ui->leAdded->setStyleSheet(QStringLiteral("background-color: rgb(200,255,200);"));
    ui->leDelited->setStyleSheet(QStringLiteral("background-color: rgb(255,200,200);"));
    ui->leModified->setStyleSheet(QStringLiteral("background-color: rgb(200,200,255);"));

    // 9.
    connect(excelDialog, &TablesCompareExcelDialog::runToExcel, this, &TablesCompare::on_runToExcel);
    // The export dialog only collects the settings. Its runToExcel signal, connected just above,
    // brings them back here, where the models are at hand.
    connect(ui->pbClose, &QPushButton::clicked, this, &TablesCompare::on_close);
    connect(ui->tbExportExcel, &QToolButton::clicked, this, &TablesCompare::on_exportExcel);
    // One slot serves all four boxes. It reads every box again, so it does not matter which one
    // changed.
    for (QCheckBox *box : {ui->chbNone, ui->chbAdded, ui->chbDelited, ui->chbModified})
        connect(box, &QCheckBox::stateChanged, this, &TablesCompare::on_changeFilter);
    // From here on each side is connected to a slot that moves the other side. These connections
    // form loops, left to right and back, and the syncing flag is what stops them.
    connect(ui->tableViewLeft->horizontalHeader(), &QHeaderView::sectionResized, this,
            &TablesCompare::on_leftSectionResized);
    connect(ui->tableViewRight->horizontalHeader(), &QHeaderView::sectionResized, this,
            &TablesCompare::on_rightSectionResized);
    connect(ui->tableViewLeft->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &TablesCompare::on_leftHSliderMoved);
    connect(ui->tableViewRight->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &TablesCompare::on_rightHSliderMoved);
    connect(ui->tableViewLeft->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &TablesCompare::on_leftVSliderMoved);
    connect(ui->tableViewRight->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &TablesCompare::on_rightVSliderMoved);
}

// Deletes the two objects that have no Qt parent. The widgets the Form points to are children of
// the window and are removed with it.
TablesCompare::~TablesCompare()
{
    delete compare;
    delete ui;
}

// The window keeps no model pointers of its own and asks the views instead. The result is null
// until runCompare has attached the models, so every caller tests it.
ModelTableCompare *TablesCompare::model(bool left) const
{
    return qobject_cast<ModelTableCompare *>((left ? ui->tableViewLeft : ui->tableViewRight)->model());
}

// Runs the comparison, shows its counts and attaches the models. With either model null it returns
// before anything changes, so the results of an earlier run stay on screen.
void TablesCompare::runCompare(ModelTableCompare *left, ModelTableCompare *right, bool _addEmptyRows,
                               const QMap<QString, QString> &_params)
{
    if (!left || !right)
        return;
    // This has to come first, because the record counts, the four outcome counts and the row count
    // used for the column widths are all read after it.
    compare->run(left, right, _addEmptyRows);
    addEmptyRows = _addEmptyRows;
    params = _params;
    // A caption is written only if its key is present; otherwise the field keeps its former text.
    // Moving the cursor to 0 makes a long caption show its beginning and not its end.
    if (params.contains(QStringLiteral("captionLeftTable"))) {
        ui->leLeftCaption->setText(QLatin1Char('"') + params.value(QStringLiteral("captionLeftTable")) + QLatin1Char('"'));
        ui->leLeftCaption->setCursorPosition(0);
    }
    if (params.contains(QStringLiteral("captionRightTable"))) {
        ui->leRightCaption->setText(QLatin1Char('"') + params.value(QStringLiteral("captionRightTable"))
                                    + QLatin1Char('"'));
        ui->leRightCaption->setCursorPosition(0);
    }
    ui->lLeftCountRecords->setText(countRecordsToString(left->realRowCount));
    ui->lRightCountRecords->setText(countRecordsToString(right->realRowCount));
    for (QTableView *view : {ui->tableViewLeft, ui->tableViewRight}) {
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->verticalHeader()->hide();
    }
    // Only the left vertical bar is hidden. It still exists, keeps its value and emits
    // valueChanged, so wheel or keyboard scrolling on the left still drives the right side.
    ui->tableViewLeft->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->leAdded->setText(QString::number(compare->countAdded));
    ui->leNone->setText(QString::number(compare->countNone));
    ui->leModified->setText(QString::number(compare->countModified));
    ui->leDelited->setText(QString::number(compare->countDelited));
    // The models must be attached before the widths are set and the selection slots connected: the
    // headers have no sections without a model, and attaching a different model gives the view a
    // new selection model.
    ui->tableViewLeft->setModel(left);
    ui->tableViewRight->setModel(right);

    // Column widths: the header and up to 101 rows of cells, at most 500.
    QHeaderView *leftHeader = ui->tableViewLeft->horizontalHeader();
    QHeaderView *rightHeader = ui->tableViewRight->horizontalHeader();
    // The loop below includes last, so at most rows 0 to 100 are measured. With 40 rows last is
    // 40, and the index of row 40 lies past the end; the isValid tests skip it, as they do rows
    // that only one side has.
    const int last = qMin(right->rowCount(), 100);
    for (int i = 0; i < left->fields.size() && i < left->columnCount(); ++i) {
        int width = qMax(leftHeader->sectionSizeHint(i), rightHeader->sectionSizeHint(i));
        // Measuring stops as soon as the width passes 500, since further rows could not change the
        // result. A cell hint of 620 gives 625, ends the loop and is cut to 500 below, while a
        // widest value of 480 is kept.
        for (int j = 0; j <= last && width <= 500; ++j) {
            const QModelIndex l = left->index(j, i);
            const QModelIndex r = right->index(j, i);
            if (l.isValid())
                width = qMax(width, ui->tableViewLeft->sizeHintForIndex(l).width() + 5);
            if (r.isValid())
                width = qMax(width, ui->tableViewRight->sizeHintForIndex(r).width() + 5);
        }
        if (width > 500)
            width = 500;
        // Only the left header is resized here. The right one follows through sectionResized and
        // on_leftSectionResized.
        leftHeader->resizeSection(i, width);
    }
    // When the same model is attached again the view keeps its selection model, and the unique
    // connection then prevents the slot from being called twice for one row change.
    connect(ui->tableViewLeft->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TablesCompare::on_leftSelectionChangedProperty, Qt::UniqueConnection);
    connect(ui->tableViewRight->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TablesCompare::on_rightSelectionChangedProperty, Qt::UniqueConnection);
}

// Builds the mask from the boxes: 1 identical, 2 modified, 4 added, 8 only in the source table.
// With the identical and added boxes checked it is 1 | 4 = 5. The models are not touched here;
// on_changeFilter passes the mask on to them.
void TablesCompare::setFilter()
{
    filter = 0;
    if (ui->chbNone->isChecked())
        filter |= 1;
    if (ui->chbModified->isChecked())
        filter |= 2;
    if (ui->chbAdded->isChecked())
        filter |= 4;
    if (ui->chbDelited->isChecked())
        filter |= 8;
}

void TablesCompare::on_changeFilter(int)
{
    setFilter();
    ModelTableCompare *left = model(true);
    ModelTableCompare *right = model(false);
    setCursor(Qt::WaitCursor);
    // Both models get the same mask, so the two sides show the same states. Before the first
    // runCompare both pointers are null and only the window's own mask changes.
    for (ModelTableCompare *m : {left, right}) {
        if (m) {
            m->filter = filter;
            m->applayFilter();
        }
    }
    setCursor(Qt::ArrowCursor);
    // The models signal only rows removed or inserted at the end, although a row that stays may
    // now show different data. The reset makes the views read everything again, and it also clears
    // the selection.
    ui->tableViewLeft->reset();
    ui->tableViewRight->reset();
}

void TablesCompare::on_close(bool)
{
    close();
}

// Selects the partner of the new current row in the other table. The way leads from the view row
// to the data row, through pairedRow to the other model's data row, and from there to that model's
// viewRow.
void TablesCompare::selectionChanged(bool fromLeft, const QModelIndex &index)
{
    // The selectRow call below changes the other view's current row, which would call this method
    // again for the opposite direction. The flag ends that second call here.
    if (syncing || !index.isValid())
        return;
    // The guard object holds the flag until the method is left, so the early returns below need no
    // cleanup of their own.
    zvcompare::Syncing guard(syncing);
    ModelTableCompare *own = model(fromLeft);
    ModelTableCompare *other = model(!fromLeft);
    QTableView *ownView = fromLeft ? ui->tableViewLeft : ui->tableViewRight;
    QTableView *otherView = fromLeft ? ui->tableViewRight : ui->tableViewLeft;
    if (!own || !other)
        return;
    const int dataRow = own->viewRows.value(index.row(), 0);
    const auto it = own->rowInfos.constFind(dataRow);
    // Row numbers of the two models must not be mixed: pairedRow is a data row of the other model
    // and is looked up only there. A missing record, a pairedRow of -1 and a negative viewRow all
    // end as "no target".
    const int target = it != own->rowInfos.constEnd() && it->pairedRow != -1
                           ? other->rowInfos.value(it->pairedRow).viewRow
                           : -1;
    // Without a visible partner the other side's selection is cleared, so that a row selected
    // earlier does not look like the match.
    if (target < 0) {
        otherView->clearSelection();
        return;
    }
    otherView->selectRow(target);
    // Puts the partner at the same distance from the top as the selected row. With the own bar at
    // 20, row 25 and target 40 the value is 40 + 20 - 25 = 35, so both rows stand five below the
    // top. A negative result becomes 0. The sum relies on the vertical bars counting rows, so
    // switching them to pixels would break it.
    otherView->verticalScrollBar()->setValue(qMax(0, target + ownView->verticalScrollBar()->value() - index.row()));
}

void TablesCompare::on_leftSelectionChangedProperty(const QModelIndex &index, const QModelIndex &)
{
    selectionChanged(true, index);
}

void TablesCompare::on_rightSelectionChangedProperty(const QModelIndex &index, const QModelIndex &)
{
    selectionChanged(false, index);
}

void TablesCompare::on_leftSectionResized(int idx, int, int size)
{
    // The opposite view is passed as the one to change, together with the new size only. The
    // shared flag goes along by name because the resize makes the other header emit the same
    // signal.
    zvcompare::followSection(syncing, ui->tableViewRight, idx, size);
}

void TablesCompare::on_rightSectionResized(int idx, int, int size)
{
    zvcompare::followSection(syncing, ui->tableViewLeft, idx, size);
}

void TablesCompare::on_leftHSliderMoved(int val)
{
    zvcompare::followHorizontal(syncing, ui->tableViewRight, val);
}

void TablesCompare::on_rightHSliderMoved(int val)
{
    zvcompare::followHorizontal(syncing, ui->tableViewLeft, val);
}

// Common part of the two vertical slots. A move caused by the other side is ignored through the
// flag, and nothing happens until both models are attached.
void TablesCompare::verticalMoved(bool fromLeft, int start)
{
    if (syncing)
        return;
    QTableView *ownView = fromLeft ? ui->tableViewLeft : ui->tableViewRight;
    QTableView *otherView = fromLeft ? ui->tableViewRight : ui->tableViewLeft;
    ModelTableCompare *own = model(fromLeft);
    ModelTableCompare *other = model(!fromLeft);
    if (!own || !other)
        return;
    // Equal view row numbers need not be a pair when no empty rows were added, so the models are
    // passed along with the views, unlike in the horizontal case.
    zvcompare::followVertical(syncing, ownView, own, otherView, other, start);
}

void TablesCompare::on_leftVSliderMoved(int val)
{
    verticalMoved(true, val);
}

void TablesCompare::on_rightVSliderMoved(int val)
{
    verticalMoved(false, val);
}

// Each click fills the dialog again with the current counts, filter and a fresh file name,
// overwriting what was set there before. The table choice and the open-file box keep their last
// state.
void TablesCompare::on_exportExcel(bool)
{
    excelDialog->setCountRecords(ui->leNone->text(), ui->leModified->text(), ui->leAdded->text(),
                                 ui->leDelited->text(), filter);
    const QString lastDir = systemUtils ? systemUtils->getLastDir() : QString();
    // The four-argument arg() replaces all markers in one pass, so a "%1" inside the folder or the
    // caption is left alone. In the time format MM is the month and mm the minutes, which means
    // two clicks within one minute suggest the same name.
    excelDialog->setFileName(QStringLiteral("%1/%2_%3.%4")
                                 .arg(lastDir, params.value(QStringLiteral("captionForExcelDialog")),
                                      QDateTime::currentDateTime().toString(QStringLiteral("dd_MM_yyyy_hh_mm")),
                                      QStringLiteral("xlsx")));
    // show() returns at once and does not wait for an answer. The export starts later, when the
    // dialog emits runToExcel.
    excelDialog->show();
}

// _filter is the choice made in the export dialog and applies to the workbook only. The window's
// own filter member and the rows on screen stay as they are.
void TablesCompare::on_runToExcel(int type, uchar _filter, const QString &fileName, bool isOpen)
{
    ModelTableCompare *left = model(true);
    ModelTableCompare *right = model(false);
    if (!left || !right)
        return;
    // The widths of the view columns go to the fields they show.
    for (const auto &side : {qMakePair(left, ui->tableViewLeft), qMakePair(right, ui->tableViewRight)}) {
        QHeaderView *header = side.second->horizontalHeader();
        for (int i = 0; i < header->count(); ++i) {
            // A view column without an entry is taken to show the field of the same number. If
            // view column 2 shows field 4, the width of section 2 goes to fields[4]; a result
            // outside the field list is skipped.
            const int field = side.first->viewColumns.value(i, i);
            if (field >= 0 && field < side.first->fields.size())
                side.first->fields[field].width = header->sectionSize(i);
        }
    }
    // The complete rows and display orders are passed, not the filtered view rows, with the mask
    // beside them. If the export reports failure the method returns here, and the dialog stays
    // open with its settings for another try.
    if (!ExcelBase::exportTablesCompareToExcel(fileName, type, _filter, addEmptyRows, compare->countNone,
                                               compare->countModified, compare->countAdded, compare->countDelited,
                                               &left->rows, &right->rows, &left->fields, &right->fields,
                                               &left->rowInfos, &right->rowInfos, &left->displayOrder,
                                               &right->displayOrder))
        return;
    excelDialog->close();
    if (isOpen) {
        // fromLocalFile is needed because a plain path is not a URL: a drive letter or a "#" in
        // the name would be misread.
        if (QFile::exists(fileName))
            QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
    } else if (systemUtils) {
        systemUtils->showInformationMessage(QStringLiteral("Операция завершена"), QString(), QString(),
                                            QStringLiteral("Выгрузка даных в excel"), 0);
    }
}
