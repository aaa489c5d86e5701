/*
 * Shows an XLSX or CSV file in a table and lets scripts read and adjust it. openFile is the
 * centre: it drops the old model and header, has a reader build the new model, then installs a
 * header with one item per column and a border delegate. The script-facing methods work on what it
 * left behind, and with no view, model or header item they do nothing or return an empty result.
 * Cell and column arguments count from 0, whereas getDataRange answers with numbers counted from
 * 1. Border painting must be chosen before openFile, because the delegate is built there.
 */
#include "spreadsheetpreviewwidget.h"

#include "exchangetablereaders.h"
#include "guihelper.h"
#include "officetableview.h"

#include <QAction>
#include <QCursor>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QScriptEngine>

using namespace zvxchange;

SpreadsheetPreviewWidget::SpreadsheetPreviewWidget(const ObjectPropertyList &properties)
{
    view = new OfficeTableView();
    setObjectName(QStringLiteral("SpreadsheetPreviewWidget"));
    view->setObjectName(QStringLiteral("spreadsheetPreviewWidget"));
    if (guiHelper)
        guiHelper->initTableView(view);
    // These settings follow initTableView so that they have the last word over whatever the helper
    // sets. Contiguous selection keeps the selection a single block, which suits the four numbers
    // selectedRange returns.
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    view->setSelectionMode(QAbstractItemView::ContiguousSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->verticalHeader()->show();
    // With this policy the view emits a signal instead of handling the menu itself; the menu is
    // then built on demand from contextMenuItems.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this,
            &SpreadsheetPreviewWidget::onCustomContextMenuRequested);
    ObjectWidget::setProperties(properties);
}

SpreadsheetPreviewWidget::~SpreadsheetPreviewWidget()
{
    // The view goes first, while the model it may still be showing exists. After destructWidget
    // the pointer is null and this delete does nothing.
    delete view.data();
    delete dataModel;
}

QString SpreadsheetPreviewWidget::getObjectClassAlias() const
{
    return QString::fromUtf8("ВиджетТаблицыOffice");
}

ObjectPropertyList SpreadsheetPreviewWidget::getProperties() const
{
    return ObjectWidget::getProperties();
}

QWidget *SpreadsheetPreviewWidget::getWidget() const
{
    return view.data();
}

void SpreadsheetPreviewWidget::refreshWidget()
{
    ObjectWidget::refreshWidget();
}

void SpreadsheetPreviewWidget::destructWidget()
{
    // Only the view is released; the loaded data stays until the destructor. From here getWidget
    // returns null, and openFile returns at once.
    delete view.data();
    view = nullptr;
}

QString SpreadsheetPreviewWidget::convertToTitle(int _number)
{
    return columnTitle(_number);
}

// Reads "red.green.blue" with an optional fourth part for alpha. "255.200.0" is an opaque orange,
// and "300.-5.10" is clamped to 255, 0, 10. A missing or non-numeric colour part counts as 0; a
// missing or blank alpha means 255, but a non-numeric one gives 0, fully transparent.
QColor SpreadsheetPreviewWidget::colourOf(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    const auto part = [&parts](int i) { return parts.value(i).trimmed().toInt(); };
    const int alpha = parts.size() > 3 && !parts.at(3).trimmed().isEmpty() ? part(3) : 255;
    return QColor(qBound(0, part(0), 255), qBound(0, part(1), 255), qBound(0, part(2), 255), qBound(0, alpha, 255));
}

void SpreadsheetPreviewWidget::setCellRole(int row, int column, int role, const QVariant &value)
{
    // Without a view, a model or a valid cell the call is dropped silently, so the public setters
    // need no range checks of their own.
    QAbstractItemModel *model = view ? view->model() : nullptr;
    if (!model)
        return;
    const QModelIndex index = model->index(row, column);
    if (!index.isValid())
        return;
    // The roles the model reports are read, one is changed and the whole set is written back, so
    // the cell's text travels along with the new value.
    QMap<int, QVariant> roles = model->itemData(index);
    roles.insert(role, value);
    model->setItemData(index, roles);
}

void SpreadsheetPreviewWidget::setCellBackgroundColor(int _row, int _column, QString _color)
{
    setCellRole(_row, _column, Qt::BackgroundRole, QBrush(colourOf(_color)));
}

void SpreadsheetPreviewWidget::setRowBackgroundColor(int _row, QString _color)
{
    const int columns = getColumnCount();
    for (int c = 0; c < columns; ++c)
        setCellBackgroundColor(_row, c, _color);
}

void SpreadsheetPreviewWidget::setCellTooltip(int _row, int _column, QString _tooltip)
{
    setCellRole(_row, _column, Qt::ToolTipRole, _tooltip);
}

void SpreadsheetPreviewWidget::clear()
{
}

void SpreadsheetPreviewWidget::openFile(QString _filePath, int _linesCount, QString _separator,
                                        QString _textSeparator)
{
    // An early return here leaves the table already on screen untouched. Past this point the old
    // table is dropped, even if the new file then yields no model.
    if (!view || !QFileInfo::exists(_filePath))
        return;
    QHash<QString, QVariant> parameters;
    parameters.insert(QString::fromUtf8("ИмяФайла"), _filePath);
    if (_linesCount > 0)
        parameters.insert(QString::fromUtf8("ЗагрузитьСтрок"), _linesCount);
    const QString suffix = QFileInfo(_filePath).suffix();
    IExchangeDataReader *reader = nullptr;
    // The suffix is compared exactly, in lower case. Anything other than these two leaves reader
    // null, and the view ends up empty. Separators are passed on for CSV only, and only when
    // given.
    if (suffix == QLatin1String("xlsx")) {
        reader = ExchangeDataReaderCreator::createReader(ExchangeDataReaderCreator::XLSX);
    } else if (suffix == QLatin1String("csv")) {
        if (!_separator.isEmpty())
            parameters.insert(QString::fromUtf8("Разделитель"), _separator);
        if (!_textSeparator.isEmpty())
            parameters.insert(QString::fromUtf8("РазделительТекста"), _textSeparator);
        reader = ExchangeDataReaderCreator::createReader(ExchangeDataReaderCreator::CSV);
    }
    // The view must let go of the model before it is deleted, or it would go on using freed data.
    view->setModel(nullptr);
    delete dataModel;
    dataModel = nullptr;
    // The header items belong to the table just released: the empty view
    // gets a plain header back, so that no caption, check box or combo box
    // of the old columns stays on screen or answers the scripts.
    if (qobject_cast<OfficeTableViewHeader *>(view->horizontalHeader())) {
        auto *plain = new QHeaderView(Qt::Horizontal, view);
        plain->setSectionsClickable(true);
        plain->setHighlightSections(true);
        // The view deletes its former header here, and the items the header had adopted go with
        // it.
        view->setHorizontalHeader(plain);
        plain->show();
    }
    if (reader) {
        // The reader is deleted right after this call, so the returned model must not depend on
        // it.
        dataModel = reader->getModel(parameters);
        delete reader;
    }
    if (!dataModel)
        return;

    auto *header = new OfficeTableViewHeader(Qt::Horizontal, view);
    auto *creator = new OfficeTableViewHeaderItemCreatorCombo();
    // The header now owns the creator. The local pointer stays usable in the loop below because
    // the header lives on.
    header->setItemCreator(creator);
    const int n = dataModel->getModel()->columnCount();
    // Starting height for a table without columns. With at least one item the maximum becomes the
    // item's 70.
    int h = 30;
    for (int i = 0; i < n; ++i) {
        // i + 1 because titles count from 1: section 0 gets "A". The view is only a temporary
        // parent, since the header adopts the items when it is shown.
        QWidget *w = creator->createItem(i + 1, view);
        if (auto *item = qobject_cast<OfficeTableViewHeaderItem *>(w)) {
            header->setItem(i, item);
            h = qMax(h, item->minimumHeight());
        } else {
            delete w;
        }
    }
    dataModel->setDataView(view);
    QAbstractItemDelegate *old = view->itemDelegate();
    // setItemDelegate takes no ownership, so the previous delegate would pile up with each opened
    // file. It is released here, but only if the view is its parent; one owned elsewhere is left
    // alone.
    view->setItemDelegate(new CellItemDelegate1(paintBorders, view));
    if (old && old->parent() == view)
        old->deleteLater();
    // The header takes its sections from the view's model at this step, so it must come after
    // setDataView and before the section sizes are read below.
    view->setHorizontalHeader(header);
    header->setMinimumHeight(h);
    view->setMouseTracking(true);
    header->setMouseTracking(true);
    int sum = 0;
    for (int i = 0; i < n; ++i)
        sum += header->sectionSize(i);
    // Spreads unused width evenly when the columns do not fill the view. Three sections of 250 in
    // a view 1100 wide leave 350, so each grows by 116 to 366; the 2 pixels left over stay empty.
    // Testing n first also avoids a division by zero.
    if (n > 0 && sum < view->width()) {
        const int extra = (view->width() - sum) / n;
        for (int i = 0; i < n; ++i)
            header->resizeSection(i, header->sectionSize(i) + extra);
    }
    header->show();
}

int SpreadsheetPreviewWidget::getRowCount()
{
    return view && view->model() ? view->model()->rowCount() : 0;
}

int SpreadsheetPreviewWidget::getColumnCount()
{
    return view && view->model() ? view->model()->columnCount() : 0;
}

// Gives an empty map when the column has no item, which includes the time before a file is loaded,
// when the view has a plain header. The list of combo entries is not included, only the current
// one.
QVariantMap SpreadsheetPreviewWidget::headerItemState(int column) const
{
    auto *header = view ? qobject_cast<OfficeTableViewHeader *>(view->horizontalHeader()) : nullptr;
    auto *item = header ? qobject_cast<OfficeTableViewHeaderItem *>(header->item(column)) : nullptr;
    if (!item)
        return QVariantMap();
    return QVariantMap{{QStringLiteral("isCheckable"), item->isCheckable()},
                       {QStringLiteral("isChecked"), item->isChecked()},
                       {QStringLiteral("labelText"), item->labelText()},
                       {QStringLiteral("isCombining"), item->isCombining()},
                       {QStringLiteral("comboCurrentItemIdx"), item->comboCurrentItemIdx()},
                       {QStringLiteral("comboCurrentItemData"), item->comboCurrentItemData()}};
}

void SpreadsheetPreviewWidget::applyHeaderItemState(int column, const QVariantMap &state)
{
    auto *header = view ? qobject_cast<OfficeTableViewHeader *>(view->horizontalHeader()) : nullptr;
    auto *item = header ? qobject_cast<OfficeTableViewHeaderItem *>(header->item(column)) : nullptr;
    if (!item)
        return;
    // Keys missing from the map leave that part of the item as it is, so a caller may send only
    // what changes.
    if (state.contains(QStringLiteral("isCheckable")))
        item->setCheckable(state.value(QStringLiteral("isCheckable")).toBool());
    if (state.contains(QStringLiteral("isChecked")))
        item->setChecked(state.value(QStringLiteral("isChecked")).toBool());
    if (state.contains(QStringLiteral("labelText")))
        item->setLabelText(state.value(QStringLiteral("labelText")).toString());
    if (state.contains(QStringLiteral("isCombining")))
        item->setCombining(state.value(QStringLiteral("isCombining")).toBool());
    // Unlike the other parts, the combo list is rebuilt on each call: a state without "comboItems"
    // empties it. Passing back the result of headerItemState therefore clears the entries. When
    // entries are added, the first becomes the current one.
    item->clearComboItems();
    for (const QVariant &entry : state.value(QStringLiteral("comboItems")).toList()) {
        const QVariantMap e = entry.toMap();
        item->addComboItem(e.value(QStringLiteral("text")).toString(), e.value(QStringLiteral("toolTip")).toString(),
                           e.value(QStringLiteral("userData")).toMap());
    }
}

void SpreadsheetPreviewWidget::setHorizontalHeaderItemData(int _idx, QScriptValue _sv)
{
    // A script value that is not an object turns into an empty map, which still clears the combo
    // list.
    applyHeaderItemState(_idx, _sv.toVariant().toMap());
}

QScriptValue SpreadsheetPreviewWidget::getHorizontalHeaderItemData(QScriptValue _sv)
{
    // The argument serves twice: it carries the column number and gives access to the engine
    // needed to build the result. A value tied to no engine yields an invalid result, while a
    // column without an item yields an object with no properties.
    QScriptEngine *engine = _sv.engine();
    if (!engine)
        return QScriptValue();
    QScriptValue result = engine->newObject();
    const QVariantMap state = headerItemState(_sv.toInt32());
    for (auto it = state.constBegin(); it != state.constEnd(); ++it)
        result.setProperty(it.key(), engine->toScriptValue(it.value()));
    return result;
}

void SpreadsheetPreviewWidget::setContextMenu(QStringList _items)
{
    // Order matters: the position in this list is the number contextMenuActivated reports. An
    // empty list turns the menu off.
    contextMenuItems = _items;
}

// Returns first column, first row, last column, last row, counted from 0, so a selection of B2 to
// D5 gives {1, 1, 3, 4}. Four times -1 means nothing is selected; an empty list means there is no
// selection model to ask.
QList<int> SpreadsheetPreviewWidget::selectedRange() const
{
    QItemSelectionModel *selection = view ? view->selectionModel() : nullptr;
    if (!selection)
        return QList<int>();
    const QModelIndexList indexes = selection->selectedIndexes();
    if (indexes.isEmpty())
        return {-1, -1, -1, -1};
    int minColumn = indexes.first().column(), maxColumn = minColumn;
    int minRow = indexes.first().row(), maxRow = minRow;
    for (const QModelIndex &i : indexes) {
        minColumn = qMin(minColumn, i.column());
        maxColumn = qMax(maxColumn, i.column());
        minRow = qMin(minRow, i.row());
        maxRow = qMax(maxRow, i.row());
    }
    return {minColumn, minRow, maxColumn, maxRow};
}

// Returns first column, first row, last column, last row, counted from 1. The start is where text
// first appears; the end is simply the size of the model. With 10 rows and 6 columns, first text
// in row index 2 and leftmost text in column index 1, the result is {2, 3, 6, 10}. A table without
// text starts at 0, 0.
QList<int> SpreadsheetPreviewWidget::dataRange() const
{
    QAbstractItemModel *model = view ? view->model() : nullptr;
    if (!model)
        return QList<int>();
    const int rows = model->rowCount(), columns = model->columnCount();
    int firstRow = -1, firstColumn = -1;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (model->index(r, c).data(Qt::DisplayRole).toString().trimmed().isEmpty())
                continue;
            if (firstRow < 0)
                firstRow = r;
            // The scan cannot stop at the first filled cell: a later row may have text further to
            // the left. It therefore visits the whole table, which costs time on large files.
            if (firstColumn < 0 || c < firstColumn)
                firstColumn = c;
        }
    }
    return {firstColumn + 1, firstRow + 1, columns, rows};
}

static QScriptValue toArray(QScriptEngine *engine, const QList<int> &values)
{
    QScriptValue array = engine->newArray(uint(values.size()));
    for (int i = 0; i < values.size(); ++i)
        array.setProperty(quint32(i), values.at(i));
    return array;
}

QScriptValue SpreadsheetPreviewWidget::getSelectedRange(QScriptValue _sv)
{
    // The argument is used only to reach the script engine; its value is ignored.
    QScriptEngine *engine = _sv.engine();
    const QList<int> range = selectedRange();
    if (!engine || range.isEmpty())
        return QScriptValue();
    return toArray(engine, range);
}

QScriptValue SpreadsheetPreviewWidget::getDataRange(QScriptValue _sv)
{
    QScriptEngine *engine = _sv.engine();
    const QList<int> range = dataRange();
    if (!engine || range.isEmpty())
        return QScriptValue();
    return toArray(engine, range);
}

// Takes the column first, unlike setCellBackgroundColor and setCellTooltip, which take the row
// first. A cell outside the table gives an empty string.
QString SpreadsheetPreviewWidget::getCellText(int _column, int _row)
{
    if (!dataModel || !view)
        return QString();
    const QModelIndex index = dataModel->getModel()->index(_row, _column);
    return index.isValid() ? index.data(Qt::DisplayRole).toString() : QString();
}

void SpreadsheetPreviewWidget::paintCellBorder(bool _flag)
{
    // Only remembered here. A table already on screen keeps its delegate, so the change shows
    // after the next openFile.
    paintBorders = _flag;
}

void SpreadsheetPreviewWidget::onCustomContextMenuRequested(const QPoint &)
{
    if (contextMenuItems.isEmpty() || !dataModel || !view)
        return;
    QMenu menu;
    for (const QString &text : qAsConst(contextMenuItems))
        connect(menu.addAction(text), &QAction::triggered, this, &SpreadsheetPreviewWidget::onContextMenuActivated);
    // exec blocks until the menu closes, so the menu and its actions can live on the stack and
    // still exist when the slot runs.
    menu.exec(QCursor::pos());
}

void SpreadsheetPreviewWidget::onContextMenuActivated()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    // An entry is recognised by its caption, so captions should differ: equal ones report the
    // position of the first. For "Open" and "Copy", choosing "Copy" emits 1.
    const int index = contextMenuItems.indexOf(action->text());
    if (index >= 0)
        emit contextMenuActivated(index);
}

// ---- the creator -------------------------------------------------------------------------------

SpreadsheetPreviewWidgetCreator::SpreadsheetPreviewWidgetCreator()
{
    // getObjectClass returns the same string, so a change must be made in both places.
    objectClass = QStringLiteral("spreadsheetPreviewWidget");
}

QString SpreadsheetPreviewWidgetCreator::getObjectClass() const
{
    return QStringLiteral("spreadsheetPreviewWidget");
}

QString SpreadsheetPreviewWidgetCreator::getObjectDescription() const
{
    return QString::fromUtf8("Таблица Office");
}

QString SpreadsheetPreviewWidgetCreator::getObjectIconName() const
{
    return QStringLiteral("components/components_base_table");
}

QString SpreadsheetPreviewWidgetCreator::getObjectGroup() const
{
    return QString::fromUtf8("Таблицы");
}

ObjectBase *SpreadsheetPreviewWidgetCreator::construct(const ObjectPropertyList &properties)
{
    // The creator keeps no pointer to the new object; releasing it is left to the caller.
    return new SpreadsheetPreviewWidget(properties);
}
