/*
 * Lets the user build a sort order as a list of rows, one field with one direction per row, and
 * hands the result on as a list of settings. Rows come in through refreshWidget, which reads the
 * stored sorts, or through a drop on the editor. They are moved, deleted or dragged in the tree,
 * and save turns them back into codes and sends them. The tree itself holds the state: two hidden
 * columns carry a field's alias and group beside the visible caption and direction. Signals climb
 * from tree to editor to frame, where dataChanged(true) marks an unsaved edit and
 * dataChanged(false) follows a load or a save.
 */
#include "sortorderframe.h"

#include "itemdelegates.h"
#include "objecthelper.h"
#include "systemutils.h"

#include <QDataStream>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QScrollArea>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

namespace {

// The row with this alias cannot be edited, and save puts it at the head of the settings wherever
// it stands in the tree.
const QString serialNumberAlias = QStringLiteral("ПорядковыйНомер");
// This alias gets no row when sorts are loaded: refreshWidget skips it and save appends it as the
// last entry.
const QString codeAlias = QStringLiteral("Код");
// Stands in for a code or a text that is not recognised, and is the direction of a freshly dropped
// field.
const QString defaultCode = QStringLiteral("ASC NULLS FIRST");

// The constructor sets the column count to 4 and swapRows loops over 4 columns. A new column must
// be added in both places, or its text stays behind when rows are swapped.
enum Column { CaptionColumn = 0, DirectionColumn = 1, AliasColumn = 2, GroupColumn = 3 };

// Rows lack ItemIsDropEnabled, so a dragged row can land between others but not inside one. The
// rest of the code depends on that, as it walks top-level items only.
Qt::ItemFlags rowFlags(const QString &alias)
{
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled;
    if (alias != serialNumberAlias)
        flags |= Qt::ItemIsEditable;
    return flags;
}

} // namespace

// ---- the tree ----------------------------------------------------------------------------------

CustomTreeWidget::CustomTreeWidget(QWidget *parent) : AdvancedTreeWidget(parent)
{
}

// Runs the whole drag and works out afterwards what it did, by comparing the tree with notes taken
// before it. A changed row count means the dragged row has left the tree; the same count with
// another order of aliases means a move.
void CustomTreeWidget::startDrag(Qt::DropActions supportedActions)
{
    emit trashBoxVisibleChanged(true);
    QTreeWidgetItem *current = currentItem();
    const int countBefore = topLevelItemCount();
    QString caption;
    QString alias;
    QString group;
    QStringList aliasesBefore;
    // The texts are copied now because the drag may delete the item. Afterwards the pointer is
    // only tested for null and not followed.
    if (current) {
        caption = current->text(CaptionColumn);
        alias = current->text(AliasColumn);
        group = current->text(GroupColumn);
        for (int i = 0; i < countBefore; ++i)
            aliasesBefore << topLevelItem(i)->text(AliasColumn);
    }
    AdvancedTreeWidget::startDrag(supportedActions);
    // Sent before the early return, so the box is hidden again even when no row was current.
    emit trashBoxVisibleChanged(false);
    if (!current)
        return;
    if (topLevelItemCount() != countBefore)
        emit deleteDroppedItem(alias, caption, group);
    QStringList aliasesAfter;
    for (int i = 0; i < topLevelItemCount(); ++i)
        aliasesAfter << topLevelItem(i)->text(AliasColumn);
    // Aliases A, B, C that come back as B, A, C are a change; a row dropped back in its own place
    // gives equal lists and leaves the data unmarked.
    if (aliasesAfter != aliasesBefore)
        emit dataChanged(true);
}

// ---- the editor widget -------------------------------------------------------------------------

SortOrderFrameWidget::SortOrderFrameWidget(const QVariantList &rows, QWidget *parent) : QWidget(parent), rows(rows)
{
    setAcceptDrops(true);
    auto *mainLayout = new QVBoxLayout(this);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setAlignment(Qt::AlignTop);
    auto *scrollArea = new QScrollArea(this);
    mainLayout->addWidget(scrollArea);
    auto *scrollLayout = new QVBoxLayout(scrollArea);
    scrollLayout->setContentsMargins(0, 0, 0, 0);
    scrollLayout->setAlignment(Qt::AlignTop);
    tree = new CustomTreeWidget(scrollArea);
    tree->setObjectName(QStringLiteral("advancedTreeWidget"));
    scrollLayout->addWidget(tree);
    tree->setRootIsDecorated(false);
    tree->setColumnCount(4);
    tree->setColumnHidden(AliasColumn, true);
    tree->setColumnHidden(GroupColumn, true);
    tree->setHeaderLabels(QStringList{QStringLiteral("Наименование поля"), QStringLiteral("Направление сортировки")});
    tree->setItemsExpandable(false);
    tree->setDragEnabled(true);
    tree->viewport()->setAcceptDrops(true);
    tree->setDropIndicatorShown(true);
    tree->setDragDropMode(QAbstractItemView::InternalMove);
    tree->header()->setStretchLastSection(true);

    // Codes and texts are paired by position, so both lists must keep the same order and length.
    // The plain "ASC" and "DESC" stand for PostgreSQL's own placement of empty values: last when
    // ascending, first when descending.
    const QStringList codes = directionCodes();
    const QStringList texts{QStringLiteral("По возрастанию (пустые значения в начале)"),
                            QStringLiteral("По возрастанию (пустые значения в конце)"),
                            QStringLiteral("По убыванию (пустые значения в конце)"),
                            QStringLiteral("По убыванию (пустые значения в начале)")};
    for (int i = 0; i < codes.size(); ++i)
        directions.insert(codes.at(i), texts.at(i));

    captionDelegate = new LineEditDelegate(tree);
    captionDelegate->setReadOnly(true);
    tree->setItemDelegateForColumn(CaptionColumn, captionDelegate);
    directionDelegate = new ComboBoxDelegate(tree);
    // The combo box offers the same texts that the directions map holds, which lets directionCode
    // turn a choice back into its code.
    directionDelegate->setItems(texts);
    tree->setItemDelegateForColumn(DirectionColumn, directionDelegate);
    // The captions take what they need, at most half of the view: the
    // direction starts inside the view (at a fixed 390 px it began past the
    // dialog's edge) and takes the rest.
    tree->viewport()->installEventFilter(this);
    fitColumns();

    // Connected after the tree is set up, so building it reports no change to the outside.
    connect(tree, &CustomTreeWidget::trashBoxVisibleChanged, this, &SortOrderFrameWidget::trashBoxVisibleChanged);
    connect(tree, &CustomTreeWidget::dataChanged, this, &SortOrderFrameWidget::dataChanged);
    connect(tree, &QTreeWidget::itemDoubleClicked, this, &SortOrderFrameWidget::onItemDoubleClicked);
    connect(tree, &QTreeWidget::itemChanged, this, &SortOrderFrameWidget::onTreeItemChanged);
    connect(tree, &CustomTreeWidget::deleteDroppedItem, this, &SortOrderFrameWidget::updateTreeAfterDelete);
}

// Gives the caption column the larger of its content and header widths plus 16 px, kept between 80
// px and half of the viewport. Content of 300 px in a 500 px viewport wants 316 and gets 250.
void SortOrderFrameWidget::fitColumns()
{
    if (!tree)
        return;
    // sizeHintForColumn is public in QAbstractItemView but protected in QTreeView, hence the call
    // through the base type.
    const QAbstractItemView *view = tree;
    const int wanted = qMax(view->sizeHintForColumn(CaptionColumn), tree->header()->sectionSizeHint(CaptionColumn)) + 16;
    // The floor of 80 keeps the upper bound from falling below the lower one: a 120 px viewport
    // would give 60, and qBound needs its minimum not above its maximum.
    const int half = qMax(80, tree->viewport()->width() / 2);
    tree->setColumnWidth(CaptionColumn, qBound(80, wanted, half));
}

// Only watches the resize of the viewport; the event goes on to its usual handling.
bool SortOrderFrameWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (tree && watched == tree->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    return QWidget::eventFilter(watched, event);
}

QStringList SortOrderFrameWidget::directionCodes()
{
    return QStringList{defaultCode, QStringLiteral("ASC"), QStringLiteral("DESC NULLS LAST"), QStringLiteral("DESC")};
}

// Maps a stored code to the text shown. Blanks and case are evened out first, so "desc  nulls
// first" becomes "DESC NULLS FIRST" and then "DESC". An empty or unknown code shows the default
// direction.
QString SortOrderFrameWidget::directionText(const QString &code) const
{
    // A table's sort may spell its direction in any case, and with the
    // placement of empty values PostgreSQL gives it anyway ("DESC NULLS
    // FIRST" orders as "DESC"): it is shown as the table orders, not as the
    // default ascending one a save would then store.
    QString canonical = code.simplified().toUpper();
    if (canonical == QLatin1String("DESC NULLS FIRST"))
        canonical = QStringLiteral("DESC");
    else if (canonical == QLatin1String("ASC NULLS LAST"))
        canonical = QStringLiteral("ASC");
    return directions.value(canonical, directions.value(defaultCode));
}

// The reverse of directionText, found by comparing the shown text with the text of each code. A
// text that matches none gives the default code.
QString SortOrderFrameWidget::directionCode(const QString &text) const
{
    for (const QString &code : directionCodes()) {
        if (directions.value(code) == text)
            return code;
    }
    return defaultCode;
}

// A negative index appends the row, any other inserts it there. No signal about a created item is
// sent from here; callers do that themselves.
QTreeWidgetItem *SortOrderFrameWidget::addRow(const QString &alias, const QString &caption, const QString &group,
                                              const QString &text, int index)
{
    auto *item = new QTreeWidgetItem();
    item->setFlags(rowFlags(alias));
    item->setText(CaptionColumn, caption);
    item->setText(DirectionColumn, text);
    item->setText(AliasColumn, alias);
    item->setText(GroupColumn, group);
    // Filled before it joins the tree: no itemChanged for the set-up.
    if (index < 0)
        tree->addTopLevelItem(item);
    else
        tree->insertTopLevelItem(index, item);
    // The new caption may be wider than those before it.
    fitColumns();
    return item;
}

// Describes a field for the created and deleted signals. The first base row with the same name and
// group is returned whole; without one, a minimal row with a single column is built, and only then
// is the passed caption used.
QVariantMap SortOrderFrameWidget::makeJsonForCreatedItem(QString itemName, QString itemCaption, QString itemGroup)
{
    for (const QVariant &entry : qAsConst(rows)) {
        if (systemUtils)
            systemUtils->refreshWaitDialog(-1, true);
        QVariantMap row = entry.toMap();
        if (row.value(QStringLiteral("name")).toString() == itemName
            && row.value(QStringLiteral("group")).toString() == itemGroup) {
            // The entry is a copy, so the addition does not reach the stored rows.
            row.insert(QStringLiteral("roleForSearch"), 326);
            return row;
        }
    }
    QVariantMap column;
    column.insert(QStringLiteral("name"), itemName);
    column.insert(QStringLiteral("caption"), itemCaption);
    QVariantMap row;
    row.insert(QStringLiteral("name"), itemName);
    row.insert(QStringLiteral("columns"), QVariantList{column});
    row.insert(QStringLiteral("group"), itemGroup);
    row.insert(QStringLiteral("isGroup"), false);
    row.insert(QStringLiteral("autoGroup"), true);
    row.insert(QStringLiteral("roleForSearch"), 326);
    return row;
}

// The list is copied and emptied before the signal goes out, so a slot that leads back here does
// not send the same row twice.
void SortOrderFrameWidget::emitItems(bool created, const QVariantMap &row)
{
    pendingItems.append(row);
    const QVariantList items = pendingItems;
    pendingItems.clear();
    if (created)
        emit sortItemsCreated(items);
    else
        emit sortItemsDeleted(items);
}

// Exchanges the contents of two rows while the item objects stay where they are. Callers must
// therefore move the current item themselves to follow the row.
void SortOrderFrameWidget::swapRows(int first, int second)
{
    QTreeWidgetItem *a = tree->topLevelItem(first);
    QTreeWidgetItem *b = tree->topLevelItem(second);
    if (!a || !b)
        return;
    // Without the blocker each setText would raise itemChanged and so dataChanged. The callers
    // report the swap once.
    const QSignalBlocker blocker(tree);
    for (int column = 0; column < 4; ++column) {
        const QString text = a->text(column);
        a->setText(column, b->text(column));
        b->setText(column, text);
    }
    // The flags travel with the texts; otherwise the read-only state of the serial number row
    // would stay at its old position.
    const Qt::ItemFlags flags = a->flags();
    a->setFlags(b->flags());
    b->setFlags(flags);
}

void SortOrderFrameWidget::onUpButtonClicked()
{
    QTreeWidgetItem *current = tree->currentItem();
    const int count = tree->topLevelItemCount();
    if (!current || count < 2)
        return;
    const int index = tree->indexOfTopLevelItem(current);
    // The first row wraps round by trading places with the last: A, B, C becomes C, B, A, so the
    // rows between keep their positions.
    const int other = index == 0 ? count - 1 : index - 1;
    swapRows(index, other);
    tree->setCurrentItem(tree->topLevelItem(other));
    emit dataChanged(true);
}

void SortOrderFrameWidget::onDownButtonClicked()
{
    QTreeWidgetItem *current = tree->currentItem();
    const int count = tree->topLevelItemCount();
    if (!current || count < 2)
        return;
    const int index = tree->indexOfTopLevelItem(current);
    // The mirror of the upward move: the last row trades places with the first.
    const int other = index == count - 1 ? 0 : index + 1;
    swapRows(index, other);
    tree->setCurrentItem(tree->topLevelItem(other));
    emit dataChanged(true);
}

void SortOrderFrameWidget::onDeleteButtonClicked()
{
    QTreeWidgetItem *current = tree->currentItem();
    if (!current)
        return;
    // Read before the delete, which also takes the item out of the tree.
    const QString caption = current->text(CaptionColumn);
    const QString alias = current->text(AliasColumn);
    const QString group = current->text(GroupColumn);
    delete current;
    emitItems(false, makeJsonForCreatedItem(alias, caption, group));
    emit dataChanged(true);
}

// Expects the row to be gone from the tree already and only announces it. Both a drag out of the
// tree and the clearing in refreshWidget end here.
void SortOrderFrameWidget::updateTreeAfterDelete(QString fieldMetaAlias, QString fieldCaption, QString group)
{
    emitItems(false, makeJsonForCreatedItem(fieldMetaAlias, fieldCaption, group));
    emit dataChanged(true);
}

// A double click on the direction counts as a change at once, before another direction has been
// chosen.
void SortOrderFrameWidget::onItemDoubleClicked(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(item)
    if (column == DirectionColumn)
        emit dataChanged(true);
}

// Catches edits made in the cells. Rows are filled before they join the tree and swaps block the
// signal, so neither arrives here.
void SortOrderFrameWidget::onTreeItemChanged(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(item)
    Q_UNUSED(column)
    emit dataChanged(true);
}

// Any drag is accepted while it enters and moves; the format is checked only at the drop.
void SortOrderFrameWidget::dragEnterEvent(QDragEnterEvent *event)
{
    event->accept();
}

void SortOrderFrameWidget::dragMoveEvent(QDragMoveEvent *event)
{
    event->accept();
}

void SortOrderFrameWidget::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
}

void SortOrderFrameWidget::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!data || !data->hasFormat(QStringLiteral("itemNames"))) {
        event->ignore();
        return;
    }
    QByteArray bytes = data->data(QStringLiteral("itemNames"));
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    QString alias;
    QString caption;
    QString group;
    // Three strings in this order are the format of the drop, so the source of the drag must write
    // them the same way.
    stream >> alias >> caption >> group;
    // A dropped field goes to the top and so becomes the first row, with the default direction.
    addRow(alias, caption, group, directionText(defaultCode), 0);
    emitItems(true, makeJsonForCreatedItem(alias, caption, group));
    emit dataChanged(true);
    event->acceptProposedAction();
}

// ---- the frame ---------------------------------------------------------------------------------

SortOrderFrame::SortOrderFrame(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("SortOrderFrame"));
    // Stays empty without the property or the system utilities; the editor then describes fields
    // with the minimal row it builds itself.
    QVariantList rows;
    const ObjectPropertyPointer rowsProperty =
        objectHelper ? objectHelper->findProperty(properties, QStringLiteral("baseTreeWidgetRows"))
                     : ObjectProperty::findInList(properties, QStringLiteral("baseTreeWidgetRows"));
    if (const auto value = qSharedPointerObjectCast<ObjectQVariantProperty>(rowsProperty)) {
        if (systemUtils)
            rows = systemUtils->variantListFromJson(value->value.toString());
    }
    editor = new SortOrderFrameWidget(rows);
    editor->setObjectName(QStringLiteral("sortsMainWidget"));
    connect(editor.data(), &SortOrderFrameWidget::dataChanged, this, &ObjectWidget::dataChanged);
    connect(editor.data(), &SortOrderFrameWidget::sortItemsCreated, this, &SortOrderFrame::sortItemsCreated);
    connect(editor.data(), &SortOrderFrameWidget::sortItemsDeleted, this, &SortOrderFrame::sortItemsDeleted);
    connect(editor.data(), &SortOrderFrameWidget::trashBoxVisibleChanged, this,
            &SortOrderFrame::trashBoxVisibleChanged);
    ObjectWidget::setProperties(properties);
}

SortOrderFrame::~SortOrderFrame()
{
    if (editor)
        editor->deleteLater();
}

QWidget *SortOrderFrame::getWidget() const
{
    return editor.data();
}

void SortOrderFrame::destructWidget()
{
    // deleteLater leaves the widget alive until control returns to the event loop. Clearing the
    // pointer makes the later calls on this frame see no editor and do nothing with it.
    if (editor)
        editor->deleteLater();
    editor.clear();
}

// Replaces the rows with the stored sorts, announcing each removed row as deleted and each loaded
// one as created. Without stored sorts the present rows stay as they are.
void SortOrderFrame::refreshWidget()
{
    ObjectWidget::refreshWidget();
    const ObjectPropertyPointer found =
        objectHelper ? objectHelper->findProperty(properties, QStringLiteral("settingSorts"), getObjectName())
                     : ObjectProperty::findInList(properties, QStringLiteral("settingSorts"), getObjectName());
    const auto sorts = qSharedPointerObjectCast<ObjectFieldsProperty>(found);
    if (!sorts || !editor) {
        emit dataChanged(false);
        return;
    }
    CustomTreeWidget *tree = editor->getTree();
    // Goes from the end so that a deletion does not shift the rows still to be visited.
    for (int i = tree->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem *item = tree->topLevelItem(i);
        const QString caption = item->text(CaptionColumn);
        const QString alias = item->text(AliasColumn);
        const QString group = item->text(GroupColumn);
        delete item;
        editor->updateTreeAfterDelete(alias, caption, group);
    }
    // Each entry goes below the ones before it, so that the top row stays
    // the first sort key and a save without change keeps the order.
    for (const FieldInfo &field : qAsConst(sorts->fieldInfos)) {
        // save adds this entry anew, so a row for it would put it in the settings twice.
        if (field.fieldMetaAlias == codeAlias)
            continue;
        const QString text = editor->directionText(field.properties.value(QStringLiteral("so")).toString());
        editor->addRow(field.fieldMetaAlias, field.comment, field.fieldGroupMetaAlias, text, -1);
        emit sortItemsCreated(
            QVariantList{editor->makeJsonForCreatedItem(field.fieldMetaAlias, field.comment, field.fieldGroupMetaAlias)});
    }
    // Must come last: clearing the old rows has sent dataChanged(true), and a fresh load is not an
    // edit.
    emit dataChanged(false);
}

// Builds the settings from the rows top to bottom. Rows A "ASC" and B "DESC NULLS LAST" give A, B
// and then the closing code entry with "DESC"; an empty tree gives the closing entry alone, with
// "ASC".
void SortOrderFrame::save()
{
    if (!editor)
        return;
    CustomTreeWidget *tree = editor->getTree();
    QVariantList settings;
    QString lastCode;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tree->topLevelItem(i);
        // A direction editor still open is committed and closed before the item's text is read, so
        // that a choice just made is part of the save.
        if (QWidget *open = tree->indexWidget(tree->model()->index(i, DirectionColumn)))
            editor->getDirectionDelegate()->commitChanges(open, true);
        tree->closePersistentEditor(item, DirectionColumn);
        const QString alias = item->text(AliasColumn);
        const QString code = editor->directionCode(item->text(DirectionColumn));
        QVariantMap entry;
        entry.insert(QStringLiteral("fieldMetaAlias"), alias);
        entry.insert(QStringLiteral("sortOrder"), code);
        if (alias == serialNumberAlias)
            settings.prepend(entry);
        else
            settings.append(entry);
        // Follows the order in the tree, not in the settings: if the serial number row stands
        // last, its direction decides the closing entry although it was moved to the front.
        lastCode = code;
    }
    QVariantMap last;
    last.insert(QStringLiteral("fieldMetaAlias"), codeAlias);
    last.insert(QStringLiteral("sortOrder"),
                lastCode.isEmpty() || lastCode.startsWith(QLatin1String("ASC")) ? QStringLiteral("ASC")
                                                                                  : QStringLiteral("DESC"));
    settings.append(last);
    emit sendSortSettings(settings);
    // Sent after the loop, since committing an open editor can itself raise dataChanged(true).
    emit dataChanged(false);
}

void SortOrderFrame::onItemMoveUpClicked()
{
    if (editor)
        editor->onUpButtonClicked();
}

void SortOrderFrame::onItemMoveDownClicked()
{
    if (editor)
        editor->onDownButtonClicked();
}

void SortOrderFrame::onItemDeleteClicked()
{
    if (editor)
        editor->onDeleteButtonClicked();
}

// ---- the creator -------------------------------------------------------------------------------

SortOrderFrameCreator::SortOrderFrameCreator()
{
    // Begins with a small letter, unlike the object name the frame gives itself, so the two
    // strings do not compare equal.
    objectClass = QStringLiteral("sortOrderFrame");
    objectDescription = QStringLiteral("Редактор сортировки");
    objectGroup = QStringLiteral("Плагины");
}

QString SortOrderFrameCreator::getObjectClass() const
{
    return objectClass;
}

QString SortOrderFrameCreator::getObjectDescription() const
{
    return objectDescription;
}

QString SortOrderFrameCreator::getObjectGroup() const
{
    return objectGroup;
}

ObjectBase *SortOrderFrameCreator::construct(const ObjectPropertyList &properties)
{
    return new SortOrderFrame(properties);
}
