// The table comparison frame of forms.
#include "tablediffframe.h"

#include "comparecountrow.h"
#include "compareside.h"
#include "modeltablecompare.h"

#include "objecthelper.h"
#include "objectproperty.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMetaType>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTableView>
#include <QTextCodec>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Looks the text up under the "TableDiffFrame" context, so a translation file must list the
// captions there. With no translation found, the source text itself comes back.
QString tr8(const char *text)
{
    return QCoreApplication::translate("TableDiffFrame", text);
}

// Decodes property captions with the application's codec and without any translation, unlike tr8.
// UTF-8 stands in when systemUtils is null, for instance where the frame runs outside the full
// application.
QString codecText(const char *utf8)
{
    return systemUtils ? systemUtils->getCodec()->toUnicode(utf8) : QString::fromUtf8(utf8);
}

// The edit and check arguments are the addresses of ui fields. The constructor uses those fields
// right after buildForm, so each row has to fill both.
QHBoxLayout *legendRow(QWidget *parent, const char *layoutName, const char *field, QLineEdit **edit,
                       const char *box, QCheckBox **check, const char *caption)
{
    return zvcompare::countRow(parent, layoutName, field, edit, box, check, tr8(caption), 50);
}

// Builds one side of the comparison: the head from sideHead, then a boxed frame holding the table.
// Results come back through the pointer arguments. The returned layout belongs to no other layout
// until the caller adds it.
QVBoxLayout *sideColumn(QWidget *parent, const char *layoutName, const char *rowName, const char *labelName,
                        const char *caption, const char *countName, QLabel **count, const char *captionName,
                        QLineEdit **captionEdit, const char *frameName, const char *frameLayoutName,
                        const char *viewName, QTableView **view)
{
    QVBoxLayout *column = zvcompare::sideHead(parent, layoutName, rowName, labelName, tr8(caption), countName,
                                              tr8("(0 записей)"), count, captionName, captionEdit);
    auto *frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(frameName));
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Plain);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setObjectName(QLatin1String(frameLayoutName));
    frameLayout->setSpacing(2);
    frameLayout->setContentsMargins(2, 2, 2, 2);
    *view = new QTableView(frame);
    (*view)->setObjectName(QLatin1String(viewName));
    frameLayout->addWidget(*view);
    column->addWidget(frame);
    return column;
}

} // namespace

// The order matters: buildForm creates the widgets that everything after it touches, and
// setProperties loads imagePath and isShowCentralButton before the button is styled and shown or
// hidden. The signals are connected last, so setting up the widgets calls none of the slots.
TableDiffFrame::TableDiffFrame(const ObjectPropertyList &properties)
{
    // Queued connections can carry a QItemSelection argument only when the type is registered by
    // name.
    qRegisterMetaType<QItemSelection>("QItemSelection");
    setObjectName(QStringLiteral("tableDiffFrame"));
    frameWidget = new QFrame();
    buildForm();
    TableDiffFrame::setProperties(properties);
    dataObject = nullptr;
    filterMask = 15;

    if (styleHelper) {
        styleHelper->setObjectIcon(ui.tbRun, imagePath);
        styleHelper->setStyleSheet(frameWidget, QStringLiteral("tableCompareFrame"));
    }
    ui.tbRun->setVisible(isShowCentralButton);
    // Pixel scrolling makes the bar's value an offset in pixels rather than a column number, which
    // suits two tables kept in step. With the bar always on in both, neither viewport becomes
    // taller than the other because its own columns happen to fit.
    for (QTableView *view : {ui.tableViewLeft, ui.tableViewRight}) {
        view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    ui.leNone->setStyleSheet(QStringLiteral("background-color: rgb(255,255,255);"));
    ui.leModified->setStyleSheet(QStringLiteral("background-color: rgb(200,200,255);"));
    ui.leAdded->setStyleSheet(QStringLiteral("background-color: rgb(200,255,200);"));
    ui.leDelited->setStyleSheet(QStringLiteral("background-color: rgb(255,200,200);"));

    // One slot serves all four boxes, because it ignores the state it is given and reads every box
    // again.
    for (QCheckBox *box : {ui.chbAdded, ui.chbDelited, ui.chbNone, ui.chbModified})
        connect(box, &QCheckBox::stateChanged, this, &TableDiffFrame::on_changeFilter);
    connect(ui.tableViewLeft->horizontalHeader(), &QHeaderView::sectionResized, this,
            &TableDiffFrame::on_leftSectionResized);
    connect(ui.tableViewRight->horizontalHeader(), &QHeaderView::sectionResized, this,
            &TableDiffFrame::on_rightSectionResized);
    connect(ui.tableViewLeft->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &TableDiffFrame::on_leftHSliderMoved);
    connect(ui.tableViewRight->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &TableDiffFrame::on_rightHSliderMoved);
    connect(ui.tableViewLeft->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &TableDiffFrame::on_leftVSliderMoved);
    connect(ui.tableViewRight->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &TableDiffFrame::on_rightVSliderMoved);
    connect(ui.tbRun, &QToolButton::clicked, this, &TableDiffFrame::on_centralButtonPush);
}

TableDiffFrame::~TableDiffFrame()
{
    // Deleted by a handler of the central button: the button is still in
    // its click, so the form goes when the click has ended.
    if (pushesReported > 0 && frameWidget) {
        // deleteLater waits for the event loop, so the form is hidden at once and does not linger
        // on screen without its object.
        frameWidget->hide();
        frameWidget->deleteLater();
        return;
    }
    // The guarded pointer is null if the form has already been destroyed, for example along with a
    // parent widget, and deleting null does nothing.
    delete frameWidget.data();
}

// Creates the whole form in code and fills ui. Nested layouts are made without a parent and are
// adopted by addLayout, while the widgets get the frame as their parent and are deleted with it.
void TableDiffFrame::buildForm()
{
    QFrame *w = frameWidget;
    if (w->objectName().isEmpty())
        w->setObjectName(QStringLiteral("TableDiffFrame"));
    w->setWindowTitle(QStringLiteral("Form"));
    w->resize(973, 579);
    auto *main = new QVBoxLayout(w);
    main->setObjectName(QStringLiteral("verticalLayout_7"));
    auto *tables = new QHBoxLayout();
    tables->setObjectName(QStringLiteral("horizontalLayout_8"));
    tables->addLayout(sideColumn(w, "verticalLayout_5", "horizontalLayout", "lLeftCaption", "Исходная таблица",
                                 "lLeftCountRecords", &ui.lLeftCountRecords, "leLeftCaption", &ui.leLeftCaption,
                                 "lFrameTableCompare", "verticalLayout_2", "tableViewLeft", &ui.tableViewLeft));
    ui.tbRun = new QToolButton(w);
    ui.tbRun->setObjectName(QStringLiteral("tbRun"));
    ui.tbRun->setText(QStringLiteral(">>"));
    tables->addWidget(ui.tbRun);
    tables->addLayout(sideColumn(w, "verticalLayout_6", "horizontalLayout_7", "lRightCaption", "Целевая таблица",
                                 "lRightCountRecords", &ui.lRightCountRecords, "leRightCaption",
                                 &ui.leRightCaption, "rFrameTableCompare", "verticalLayout_3", "tableViewRight",
                                 &ui.tableViewRight));
    main->addLayout(tables);
    auto *legend = new QHBoxLayout();
    legend->setObjectName(QStringLiteral("horizontalLayout_3"));
    auto *first = new QVBoxLayout();
    first->setObjectName(QStringLiteral("verticalLayout"));
    first->addLayout(legendRow(w, "horizontalLayout_4", "leNone", &ui.leNone, "chbNone", &ui.chbNone,
                               "Идентичные записи"));
    first->addLayout(legendRow(w, "horizontalLayout_6", "leModified", &ui.leModified, "chbModified",
                               &ui.chbModified, "Отличающиеся записи"));
    auto *second = new QVBoxLayout();
    second->setObjectName(QStringLiteral("verticalLayout_4"));
    second->addLayout(legendRow(w, "horizontalLayout_2", "leAdded", &ui.leAdded, "chbAdded", &ui.chbAdded,
                                "Дополнительные данные в целевом показателе"));
    second->addLayout(legendRow(w, "horizontalLayout_5", "leDelited", &ui.leDelited, "chbDelited",
                                &ui.chbDelited, "Дополнительные данные в исходном показателе"));
    legend->addLayout(first);
    legend->addLayout(second);
    legend->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Items 0 and 1 are the two legend columns and item 2 is the spacer, so spare width goes to
    // the spacer. Adding a column before it means changing this index.
    legend->setStretch(2, 1);
    main->addLayout(legend);
}

// The object keeps ownership and deletes the form in its destructor. The result is null once the
// form has been destroyed elsewhere.
QWidget *TableDiffFrame::getWidget() const
{
    return frameWidget.data();
}

// Extends the base class's list with the frame's own four properties, grouped under the class
// alias. The names must match those looked up in setProperties, or a value would be listed but not
// read back.
ObjectPropertyList TableDiffFrame::getProperties() const
{
    ObjectPropertyList list = ObjectWidget::getProperties();
    const QString group = getObjectClassAlias();
    const auto add = [this, &list, &group](const char *name, const QVariant &value, const char *caption,
                                           const QVariant &defaultValue, const char *editType) {
        ObjectQVariantProperty::addOrEditProperty(this, list, QLatin1String(name), value, codecText(caption),
                                                  defaultValue, group, QLatin1String(editType), QStringList(), true);
    };
    add("isShowCentralButton", isShowCentralButton, "Отображать центральную кнопку", true, "bool");
    add("isCheckedRows", isCheckedRows, "Включить режим множественного выбор", true, "bool");
    add("isSelectedMulti", isSelectedMulti, "Включить режим выбора с залипанием", true, "bool");
    add("imagePath", imagePath, "Путь к картинке кнопки", QString(), "string");
    return list;
}

// The base call comes first because the lookup below searches the member list, not the argument. A
// property that is not found leaves its field as it was, so the initial values in the class act as
// defaults.
void TableDiffFrame::setProperties(const ObjectPropertyList &_properties)
{
    ObjectWidget::setProperties(_properties);
    const auto value = [this](const char *name) {
        const ObjectPropertyPointer found =
            objectHelper ? objectHelper->findProperty(properties, QLatin1String(name), getObjectName())
                         : ObjectProperty::findInList(properties, QLatin1String(name), getObjectName());
        // The cast yields null for a property of another type, which is then treated like a
        // missing one.
        return qSharedPointerObjectCast<ObjectQVariantProperty>(found);
    };
    if (const auto p = value("isShowCentralButton"))
        isShowCentralButton = p->value.toBool();
    if (const auto p = value("isCheckedRows"))
        isCheckedRows = p->value.toBool();
    if (const auto p = value("isSelectedMulti"))
        isSelectedMulti = p->value.toBool();
    if (const auto p = value("imagePath"))
        imagePath = p->value.toString();
}

void TableDiffFrame::refresh()
{
}

// Returns the tables, record counts and legend numbers to the empty state. The models are detached
// but not deleted, and the captions and the filter boxes stay as they are.
void TableDiffFrame::clear()
{
    ui.tableViewLeft->setModel(nullptr);
    ui.tableViewRight->setModel(nullptr);
    dataObject = nullptr;
    leftModel = nullptr;
    rightModel = nullptr;
    ui.lLeftCountRecords->setText(countRecordsToString(0));
    ui.lRightCountRecords->setText(countRecordsToString(0));
    for (QLineEdit *edit : {ui.leNone, ui.leModified, ui.leAdded, ui.leDelited})
        edit->setText(QStringLiteral("0"));
}

void TableDiffFrame::onModelDestroyed()
{
    // The module deleted the pair while it was shown: back to the empty
    // state (the views have already let go of the model).
    clear();
}

// A missing model counts as 0, so this can be called whether or not a comparison is shown.
void TableDiffFrame::showCounts()
{
    ui.lLeftCountRecords->setText(countRecordsToString(leftModel ? leftModel->realRowCount : 0));
    ui.lRightCountRecords->setText(countRecordsToString(rightModel ? rightModel->realRowCount : 0));
}

// Swaps the shown comparison in a fixed order: let go of the old pair, check the new one, fill
// captions and counts, filter, and only then attach the models and size the columns. An argument
// that is not a comparison with both models leaves the tables detached.
void TableDiffFrame::showModel(QScriptValue _dataObject, QVariantMap _params)
{
    // 1., 2.
    ModelTableCompare *remembered = qobject_cast<ModelTableCompare *>(ui.tableViewLeft->model());
    // Read before the views are detached, since setModel(nullptr) drops the current index. It is
    // -1 when no row was current.
    const int rememberedRow = ui.tableViewLeft->currentIndex().row();
    // The old pair may be deleted later, when it is no longer on show. Without this disconnect its
    // end would empty the frame while another comparison is displayed.
    for (ModelTableCompare *model : {leftModel.data(), rightModel.data()})
        if (model)
            disconnect(model, &QObject::destroyed, this, &TableDiffFrame::onModelDestroyed);
    ui.tableViewLeft->setModel(nullptr);
    ui.tableViewRight->setModel(nullptr);
    leftModel = nullptr;
    rightModel = nullptr;

    // 3.-5.
    if (!_dataObject.isObject())
        return;
    // Parameters of the previous call must not carry over, so the map is emptied before the values
    // are stored as strings.
    showParams.clear();
    for (auto it = _params.constBegin(); it != _params.constEnd(); ++it)
        showParams.insert(it.key(), it.value().toString());
    // The cast gives null both for a script value that wraps no QObject and for an object of
    // another class; the next check covers both cases.
    dataObject = qobject_cast<CompareDataObject *>(_dataObject.toQObject());
    if (!dataObject || !dataObject->leftModel || !dataObject->rightModel) {
        dataObject = nullptr;
        return;
    }
    leftModel = dataObject->leftModel;
    rightModel = dataObject->rightModel;

    // 6.-9.
    if (showParams.contains(QStringLiteral("captionLeftTable"))) {
        ui.leLeftCaption->setText(QLatin1Char('"') + showParams.value(QStringLiteral("captionLeftTable"))
                                  + QLatin1Char('"'));
        // setText leaves the cursor at the end, which would scroll a long caption to its tail.
        // Position 0 keeps its beginning visible.
        ui.leLeftCaption->setCursorPosition(0);
    }
    if (showParams.contains(QStringLiteral("captionRightTable"))) {
        ui.leRightCaption->setText(QLatin1Char('"') + showParams.value(QStringLiteral("captionRightTable"))
                                   + QLatin1Char('"'));
        ui.leRightCaption->setCursorPosition(0);
    }
    showCounts();
    QAbstractItemView::SelectionMode leftMode = QAbstractItemView::SingleSelection;
    QAbstractItemView::SelectionMode rightMode = QAbstractItemView::SingleSelection;
    // With both flags set, a click on the left toggles a row and the right table takes no clicks.
    // NoSelection limits only the user: mirrorSelection still marks rows there through the
    // selection model. isSelectedMulti without isCheckedRows has no effect, and both tables stay
    // at single selection.
    if (isCheckedRows && isSelectedMulti) {
        leftMode = QAbstractItemView::MultiSelection;
        rightMode = QAbstractItemView::NoSelection;
    } else if (isCheckedRows) {
        leftMode = rightMode = QAbstractItemView::ExtendedSelection;
    }
    ui.tableViewLeft->setSelectionMode(leftMode);
    ui.tableViewRight->setSelectionMode(rightMode);
    // Whole-row selection is what getSelectedRows depends on, because selectedRows() reports only
    // rows selected in every column.
    for (QTableView *view : {ui.tableViewLeft, ui.tableViewRight}) {
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->verticalHeader()->hide();
    }
    // The hidden bar still changes its value when the left table scrolls by wheel or keyboard, so
    // on_leftVSliderMoved keeps working.
    ui.tableViewLeft->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The legend numbers come from the comparison object and are set once here; changing the
    // filter does not touch them.
    ui.leNone->setText(QString::number(dataObject->countNone));
    ui.leModified->setText(QString::number(dataObject->countModified));
    ui.leAdded->setText(QString::number(dataObject->countAdded));
    ui.leDelited->setText(QString::number(dataObject->countDelited));

    // 10., 11. The same comparison again keeps the user's filter.
    const bool same = remembered && remembered == leftModel.data();
    // A different comparison starts with all four kinds of row visible, whatever was unchecked for
    // the last one.
    if (!same) {
        for (QCheckBox *box : {ui.chbNone, ui.chbModified, ui.chbAdded, ui.chbDelited}) {
            // Without the blocker, every box that changes would run on_changeFilter and filter
            // both models again. The single call after the loop does it once.
            const QSignalBlocker blocker(box);
            box->setChecked(true);
        }
    }
    // Called even when no box changed, since the models still need the mask. It comes before the
    // models are attached, so the widths below are measured on the filtered rows.
    on_changeFilter(0);

    // 12.-14.
    ui.tableViewLeft->setModel(leftModel);
    ui.tableViewRight->setModel(rightModel);
    // After the views: when a model goes, the views let go of it first.
    for (ModelTableCompare *model : {leftModel.data(), rightModel.data()})
        connect(model, &QObject::destroyed, this, &TableDiffFrame::onModelDestroyed, Qt::UniqueConnection);
    QHeaderView *leftHeader = ui.tableViewLeft->horizontalHeader();
    QHeaderView *rightHeader = ui.tableViewRight->horizontalHeader();
    // Limits the measuring to the first 101 rows at most, as the loop includes last. With 30 rows
    // last is 30, and the rowCount checks skip row 30, which does not exist.
    const int last = qMin(100, rightModel->rows.size());
    for (int i = 0; i < leftModel->fields.size() && i < leftModel->columnCount(); ++i) {
        // Each column gets the widest of both headers and the sampled cells of both tables, with 5
        // added per cell. Measuring stops once 500 is passed: a cell hint of 510 gives 515, ends
        // the loop and is cut to 500.
        int width = qMax(leftHeader->sectionSizeHint(i), rightHeader->sectionSizeHint(i));
        for (int j = 0; j <= last && width <= 500; ++j) {
            const QModelIndex l = leftModel->index(j, i);
            const QModelIndex r = rightModel->index(j, i);
            if (l.isValid() && j < leftModel->rowCount())
                width = qMax(width, ui.tableViewLeft->sizeHintForIndex(l).width() + 5);
            if (r.isValid() && j < rightModel->rowCount())
                width = qMax(width, ui.tableViewRight->sizeHintForIndex(r).width() + 5);
        }
        if (width > 500)
            width = 500;
        // Only the left header is resized here; its sectionResized signal passes the width on to
        // the right table.
        leftHeader->resizeSection(i, width);
    }
    // setModel gives a view a new selection model, so these connections are made on every show and
    // only after the models are attached. They also have to exist before the selectRow below, so
    // that the restored row is marked on the right too.
    connect(ui.tableViewRight->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TableDiffFrame::on_rightSelectionChangedItem, Qt::UniqueConnection);
    connect(ui.tableViewLeft->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TableDiffFrame::on_leftSelectionChangedItem, Qt::UniqueConnection);

    // 15.
    if (same && rememberedRow >= 0 && rememberedRow < leftModel->rowCount())
        ui.tableViewLeft->selectRow(rememberedRow);
}

// Rebuilds the mask from the boxes and applies it to both models. Identical and added rows alone
// give 1 | 4 = 5, and all four boxes give 15, the initial value. With no comparison shown the mask
// is left alone.
void TableDiffFrame::on_changeFilter(int)
{
    if (!dataObject || !leftModel || !rightModel)
        return;
    filterMask = 0;
    if (ui.chbNone->isChecked())
        filterMask |= 1;
    if (ui.chbModified->isChecked())
        filterMask |= 2;
    if (ui.chbAdded->isChecked())
        filterMask |= 4;
    if (ui.chbDelited->isChecked())
        filterMask |= 8;
    // Both models must get the same mask, since getSelectedRows reads the two sides at the same
    // shown position.
    for (ModelTableCompare *model : {leftModel.data(), rightModel.data()}) {
        model->filter = filterMask;
        model->applayFilter();
    }
    showCounts();
    // Row positions have changed, so the views start afresh. A reset also clears the selection
    // without emitting selectionChanged, which is why both views are reset together.
    ui.tableViewLeft->reset();
    ui.tableViewRight->reset();
}

// Resizing the other table fires its own slot in turn. All the paired slots share the one syncing
// flag, so that such an echo is not taken for a new move by the user.
void TableDiffFrame::on_leftSectionResized(int idx, int, int size)
{
    zvcompare::followSection(syncing, ui.tableViewRight, idx, size);
}

void TableDiffFrame::on_rightSectionResized(int idx, int, int size)
{
    zvcompare::followSection(syncing, ui.tableViewLeft, idx, size);
}

void TableDiffFrame::on_leftHSliderMoved(int val)
{
    zvcompare::followHorizontal(syncing, ui.tableViewRight, val);
}

void TableDiffFrame::on_rightHSliderMoved(int val)
{
    zvcompare::followHorizontal(syncing, ui.tableViewLeft, val);
}

// Common part of both vertical slots. The models go along with the views because the position to
// show on the other side is worked out from rows, not simply copied.
void TableDiffFrame::verticalMoved(bool fromLeft, int start)
{
    if (syncing)
        return;
    QTableView *ownView = fromLeft ? ui.tableViewLeft : ui.tableViewRight;
    QTableView *otherView = fromLeft ? ui.tableViewRight : ui.tableViewLeft;
    ModelTableCompare *own = fromLeft ? leftModel.data() : rightModel.data();
    ModelTableCompare *other = fromLeft ? rightModel.data() : leftModel.data();
    // While showModel runs, the model pointers are already set before the views have their models.
    // Scroll signals from that stretch are dropped here.
    if (!own || !other || ownView->model() != own)
        return;
    zvcompare::followVertical(syncing, ownView, own, otherView, other, start);
}

void TableDiffFrame::on_leftVSliderMoved(int val)
{
    verticalMoved(true, val);
}

void TableDiffFrame::on_rightVSliderMoved(int val)
{
    verticalMoved(false, val);
}

void TableDiffFrame::on_centralButtonPush(bool)
{
    // A script handler may delete this frame during the emit, after which the counter must not be
    // touched. The destructor sees the raised counter and postpones deleting the form. A depth
    // rather than a flag is kept because a handler that runs its own event loop can let a second
    // click in: 1, 2, then back to 1.
    const QPointer<TableDiffFrame> self(this);
    ++pushesReported;
    emit centralButtonPush();
    if (self)
        --pushesReported;
}

// Carries a selection change over to the paired rows of the other table. A shown row is turned
// into its stored row, then into the paired stored row, then into that row's shown position. Shown
// row 3 may be stored row 7, paired with row 9, which the other table shows at 4; row 4 is then
// marked.
void TableDiffFrame::mirrorSelection(bool fromLeft, const QItemSelection &selected, const QItemSelection &deselected)
{
    if (syncing)
        return;
    ModelTableCompare *own = fromLeft ? leftModel.data() : rightModel.data();
    ModelTableCompare *other = fromLeft ? rightModel.data() : leftModel.data();
    QTableView *otherView = fromLeft ? ui.tableViewRight : ui.tableViewLeft;
    if (!own || !other || otherView->model() != other || !otherView->selectionModel())
        return;
    // Held until the method returns. The select calls below fire the other table's
    // selectionChanged, which comes back here and stops at the syncing check.
    zvcompare::Syncing guard(syncing);
    const int lastColumn = qMax(0, other->columnCount() - 1);
    const auto apply = [&](const QItemSelection &selection, QItemSelectionModel::SelectionFlags flags) {
        // indexes() lists every cell, so a selected row of ten columns appears ten times. The set
        // lets each row through once.
        QSet<int> done;
        for (const QModelIndex &index : selection.indexes()) {
            if (done.contains(index.row()))
                continue;
            done.insert(index.row());
            const auto row = own->viewRows.constFind(index.row());
            if (row == own->viewRows.constEnd())
                continue;
            // -1 marks a row without a counterpart, so there is nothing to select on the other
            // side.
            const int paired = own->rowInfo(row.value()).pairedRow;
            if (paired == -1)
                continue;
            // A negative position means the paired row is not shown at present.
            const int target = other->rowInfo(paired).viewRow;
            if (target < 0)
                continue;
            // The range spans all columns because the view's SelectRows behaviour does not apply
            // to calls made on the selection model. A single cell would not count as a row in
            // selectedRows().
            otherView->selectionModel()->select(QItemSelection(other->index(target, 0),
                                                               other->index(target, lastColumn)),
                                                flags);
        }
    };
    // Neither flag clears anything, so rows outside the two lists keep their state. Rows the user
    // has left arrive in the deselected list.
    apply(selected, QItemSelectionModel::Select);
    apply(deselected, QItemSelectionModel::Deselect);
}

void TableDiffFrame::on_leftSelectionChangedItem(const QItemSelection &item1, const QItemSelection &item2)
{
    mirrorSelection(true, item1, item2);
}

void TableDiffFrame::on_rightSelectionChangedItem(const QItemSelection &item1, const QItemSelection &item2)
{
    mirrorSelection(false, item1, item2);
}

// Returns one map per row selected in the left table; selections made on the right arrive there
// through mirrorSelection. The result is empty when no comparison is shown.
QVariantMap TableDiffFrame::getSelectedRows(bool _realRows)
{
    QVariantMap result;
    if (!dataObject || !leftModel || !rightModel || !ui.tableViewLeft->selectionModel())
        return result;
    const QModelIndexList selected = ui.tableViewLeft->selectionModel()->selectedRows();
    for (const QModelIndex &index : selected) {
        const int shown = index.row();
        // Selection indexes are positions under the current filter, while cells and states are
        // kept by stored row, hence the translation.
        const int stored = leftModel->viewRows.value(shown, -1);
        if (stored < 0)
            continue;
        QVariantMap row;
        // The prefixes l_ and r_ keep the sides apart when both have a column of the same alias:
        // id becomes l_id and r_id. Only fields flagged toResult are handed out.
        row.insert(QStringLiteral("StateCompare::Result"), leftModel->rowInfo(stored).state);
        for (int i = 0; i < leftModel->fields.size(); ++i)
            if (leftModel->fields.at(i).toResult)
                row.insert(QStringLiteral("l_") + leftModel->fields.at(i).columnAlias, leftModel->cell(stored, i));
        // The right row is taken from the same shown position, not through pairedRow, so this
        // relies on both models numbering their shown rows in step.
        const int target = rightModel->viewRows.value(shown, -1);
        for (int i = 0; i < rightModel->fields.size(); ++i)
            if (rightModel->fields.at(i).toResult)
                row.insert(QStringLiteral("r_") + rightModel->fields.at(i).columnAlias, rightModel->cell(target, i));
        // For stored row 4 shown first, the key is "4" with _realRows and "0" without. Keys are
        // strings and sort as text, so "10" comes before "2".
        result.insert(QString::number(_realRows ? stored : shown), row);
    }
    return result;
}
