/*
 * Supplies the editors of item view cells: a combo box over a text list, a map of keys to texts or
 * a set of colours, and a plain line edit. The view calls createEditor, then setEditorData, and
 * setModelData on commit. The last two choose the combo box's mode in the same order: dataItems if
 * not empty, then colorItems, then items. With filterItems set, the combo box and its completer
 * share one proxy model that compares entries with the typed text.
 */
#include "itemdelegates.h"

#include "advancedlineedit.h"

#include <QCompleter>
#include <QEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStandardItemModel>

// ---------------------------------------------------------------- filter model

ComboBoxItemsFilterProxyModel::ComboBoxItemsFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

void ComboBoxItemsFilterProxyModel::setFilterString(const QString &_filterString)
{
    filterString = _filterString;
}

// While firstPass holds, every row is accepted, so the whole list can be seen although the field
// already holds the cell's text. The pass ends at the last source row, once a start text is set
// and the filter differs from it; that row is still accepted. With start text "Red" and filter
// "Re", the next filtering keeps only entries that begin with "Re", and the headings.
bool ComboBoxItemsFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (firstPass) {
        if (sourceRow == sourceModel()->rowCount() - 1 && filterString != startString && !startString.isEmpty())
            firstPass = false;
        return true;
    }
    if (filterString.isEmpty())
        return true;
    const QModelIndex entry = sourceModel()->index(sourceRow, 0, sourceParent);
    // Headings stay whatever is typed. A separator has neither this mark nor a text, so a filter
    // removes it.
    if (entry.data(ComboBoxDelegate::GroupHeadingRole).toBool())
        return true;
    return entry.data(Qt::DisplayRole).toString().startsWith(filterString, Qt::CaseSensitive);
}

// ---------------------------------------------------------------- colour list

ColorListEditor::ColorListEditor(QWidget *parent)
    : QComboBox(parent)
{
}

// The colour is the item's only content, kept under BackgroundRole, where color and setColor look
// for it. The item must be added first, as count() - 1 then addresses it.
void ColorListEditor::addColor(const QString &name)
{
    QColor colour;
    colour.setNamedColor(name);
    addItem(QString());
    setItemData(count() - 1, colour, Qt::BackgroundRole);
}

QColor ColorListEditor::color() const
{
    return qvariant_cast<QColor>(itemData(currentIndex(), Qt::BackgroundRole));
}

// A colour that is not in the list gives index -1, so nothing is selected and color() returns an
// invalid colour.
void ColorListEditor::setColor(const QColor &colour)
{
    setCurrentIndex(findData(colour, Qt::BackgroundRole));
    update();
}

// Replaces the combo box's own drawing with the chosen colour and a drop-down triangle. At a size
// of 100 by 20, h6 is 12 and h3 is 6, which puts the corners at (95, 6), (83, 6) and (89, 14).
void ColorListEditor::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(QRect(0, 0, width(), height()).adjusted(3, 3, -3, -3), color());
    const int h6 = int(height() * 0.6);
    const int h3 = int(height() * 0.3);
    const int w = width();
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.moveTo(w - 5, h3);
    path.lineTo(w - 5 - h6, h3);
    path.lineTo(w - 5 - h6 / 2, height() - h3);
    path.closeSubpath();
    painter.setPen(QPen(Qt::darkGray, 1));
    painter.setBrush(Qt::darkGray);
    painter.drawPath(path);
    event->accept();
}

// ---------------------------------------------------------------- combo delegate

ComboBoxDelegate::ComboBoxDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

// Committing makes the view call setModelData and leaves the editor open; otherwise the editor is
// closed and its content dropped.
void ComboBoxDelegate::commitChanges(QWidget *editor, bool commit)
{
    if (commit)
        emit commitData(editor);
    else
        emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

QWidget *ComboBoxDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // Emitted before the lists are read, so that a directly connected slot can still fill them for
    // this cell.
    emit refreshItems(index);
    QComboBox *editor;
    auto *colourEditor = colorItems ? new ColorListEditor(parent) : nullptr;
    if (colourEditor) {
        editor = colourEditor;
        editor->setEditable(false);
    } else {
        editor = new QComboBox(parent);
        editor->setEditable(filterItems);
    }
    // Owned by the editor, as are the proxy and the completer below, so they go when the view
    // deletes it.
    auto *entries = new QStandardItemModel(editor);
    if (dataItems.isEmpty()) {
        QString group;
        for (const QString &text : items) {
            const bool groupMarker = text.startsWith(QLatin1String("#group#")) || text.startsWith(QLatin1String("###"));
            if (groupMarker) {
                // The group keeps its marker: entries after "#group#Fruit" carry that whole text
                // under Qt::UserRole, while the heading shows "Fruit", cut after 7 characters, or
                // after 3 for "###". Entries before the first heading carry an empty group.
                group = text;
                auto *heading = new QStandardItem(text.mid(text.startsWith(QLatin1String("#group#")) ? 7 : 3));
                QFont font = heading->font();
                font.setWeight(75);
                font.setUnderline(true);
                heading->setFont(font);
                // Disabled, so that a heading cannot be picked from the list.
                heading->setEnabled(false);
                heading->setData(true, GroupHeadingRole);
                entries->appendRow(heading);
            } else if (text.startsWith(QLatin1String("#separator#"))) {
                auto *separator = new QStandardItem();
                // The mark by which QComboBox itself recognises a separator and draws a line.
                separator->setData(QStringLiteral("separator"), Qt::AccessibleDescriptionRole);
                entries->appendRow(separator);
            } else if (colourEditor) {
                // Colours go into the combo box's own model, not into entries. The cell's colour
                // is selected again after each addition, since it can be found only once it has
                // been added.
                colourEditor->addColor(text);
                colourEditor->setColor(qvariant_cast<QColor>(index.data(ColorRole)));
            } else {
                auto *entry = new QStandardItem(text);
                entry->setData(group, Qt::UserRole);
                entry->setData(false, GroupHeadingRole);
                entries->appendRow(entry);
            }
        }
    } else {
        for (auto it = dataItems.cbegin(); it != dataItems.cend(); ++it) {
            auto *entry = new QStandardItem(it.value());
            entry->setData(it.key(), Qt::UserRole);
            entry->setData(false, GroupHeadingRole);
            entries->appendRow(entry);
        }
    }
    if (!colourEditor) {
        if (filterItems) {
            auto *proxy = new ComboBoxItemsFilterProxyModel(editor);
            proxy->setSourceModel(entries);
            if (editor->lineEdit())
                connect(editor->lineEdit(), &QLineEdit::textChanged, proxy,
                        &ComboBoxItemsFilterProxyModel::setFilterString);
            editor->setModel(proxy);
            auto *completer = new QCompleter(proxy, editor);
            // The completer shows all that its model offers, so the narrowing is left to the
            // proxy.
            completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
            completer->setCaseSensitivity(Qt::CaseInsensitive);
            editor->setCompleter(completer);
        } else {
            editor->setModel(entries);
        }
    }
    if (editor->lineEdit())
        editor->lineEdit()->installEventFilter(const_cast<ComboBoxDelegate *>(this));
    auto *self = const_cast<ComboBoxDelegate *>(this);
    // Connected after the list is in place, so filling it emits nothing; a selection made later by
    // setEditorData does.
    connect(editor, QOverload<int>::of(&QComboBox::currentIndexChanged), self,
            [self, editor](int row) { emit self->on_comboBox_currentIndexChanged(editor->itemText(row)); });
    return editor;
}

void ComboBoxDelegate::setEditorData(QWidget *widget, const QModelIndex &index) const
{
    auto *editor = qobject_cast<QComboBox *>(widget);
    if (!editor)
        return;
    if (!dataItems.isEmpty()) {
        // The entry is found by its key, not its text; an unknown key leaves nothing selected.
        editor->setCurrentIndex(editor->findData(index.data(Qt::UserRole), Qt::UserRole));
    } else if (colorItems) {
        if (auto *colourEditor = dynamic_cast<ColorListEditor *>(editor))
            colourEditor->setColor(qvariant_cast<QColor>(index.data(ColorRole)));
    } else {
        const QString text = index.data(Qt::EditRole).toString();
        editor->setCurrentIndex(editor->findData(text, Qt::DisplayRole));
        // In an editable box this shows the cell's text even when no entry has it.
        editor->setCurrentText(text);
        // The proxy is reached through the completer, which exists only with filterItems. The
        // cell's text becomes the start text that filterAcceptsRow compares with.
        if (editor->completer())
            if (auto *proxy = qobject_cast<ComboBoxItemsFilterProxyModel *>(editor->completer()->model()))
                proxy->setStartString(text);
    }
}

namespace {

// The data of the entry the editor's text names. A text typed into the field
// leaves the entry current before the typing in place (the combo box moves
// only on Return or a pick from the list), so the current entry counts only
// when its text is the one shown; else the first ordinary entry of that text.
QVariant chosenEntryData(const QComboBox *editor, const QString &text)
{
    const int current = editor->currentIndex();
    if (current >= 0 && editor->itemText(current) == text)
        return editor->itemData(current, Qt::UserRole);
    const QAbstractItemModel *entries = editor->model();
    // If "Apple" is current and "Pear" was typed, this finds the data of "Pear". Headings are
    // passed over, because one may have the same text as an entry.
    for (int row = 0; row < editor->count(); ++row) {
        const QModelIndex entry = entries->index(row, editor->modelColumn(), editor->rootModelIndex());
        if (entry.data(Qt::DisplayRole).toString() == text &&
            !entry.data(ComboBoxDelegate::GroupHeadingRole).toBool())
            return entry.data(Qt::UserRole);
    }
    return editor->currentData(Qt::UserRole);
}

} // namespace

// Text outside the lists is refused: the method returns before any write, the cell keeps its
// values and itemDataChanged is not emitted.
void ComboBoxDelegate::setModelData(QWidget *widget, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *editor = qobject_cast<QComboBox *>(widget);
    if (!editor)
        return;
    const QString text = editor->currentText();
    if (!dataItems.isEmpty()) {
        if (!dataItems.values().contains(text))
            return;
        model->setData(index, chosenEntryData(editor, text), Qt::UserRole);
        model->setData(index, text, Qt::EditRole);
        model->setData(index, text, Qt::DisplayRole);
    } else if (colorItems) {
        auto *colourEditor = dynamic_cast<ColorListEditor *>(editor);
        if (!colourEditor)
            return;
        model->setData(index, colourEditor->color(), ColorRole);
    } else {
        // The list holds headings with their markers, so typing "Fruit" is refused when only
        // "#group#Fruit" is there.
        if (!items.contains(text))
            return;
        model->setData(index, text, Qt::EditRole);
        model->setData(index, text, Qt::DisplayRole);
        model->setData(index, chosenEntryData(editor, text), Qt::UserRole);
    }
    emit itemDataChanged(index);
}

void ComboBoxDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    if (!colorItems)
        return;
    painter->save();
    // Painted over the normal cell; the margin of 3 pixels leaves the cell's own background
    // visible around the colour.
    painter->fillRect(option.rect.adjusted(3, 3, -3, -3), qvariant_cast<QColor>(index.data(ColorRole)));
    painter->restore();
}

bool ComboBoxDelegate::eventFilter(QObject *object, QEvent *event)
{
    // The double click is only reported, not consumed: the base class still gets the event, as it
    // does the keys that commit or close an editor.
    if (event->type() == QEvent::MouseButtonDblClick)
        if (auto *edit = qobject_cast<QLineEdit *>(object))
            emit on_comboBoxLineEdit_dblClicked(edit->text());
    return QStyledItemDelegate::eventFilter(object, event);
}

// ---------------------------------------------------------------- line edit delegate

LineEditDelegate::LineEditDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QWidget *LineEditDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    // Without an editor widget the view does not start editing.
    if (readOnly)
        return nullptr;
    return new AdvancedLineEdit(parent, false);
}

void LineEditDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *edit = qobject_cast<AdvancedLineEdit *>(editor))
        edit->setText(index.data(Qt::EditRole).toString());
}

// Takes the text as typed, with no check against a list, and writes the edit role alone.
void LineEditDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *edit = qobject_cast<AdvancedLineEdit *>(editor))
        model->setData(index, edit->text(), Qt::EditRole);
}
