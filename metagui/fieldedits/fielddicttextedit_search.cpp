// The dictionary-link editor's record search: typing, commit on focus
// loss, the look-up with its selection filters, the pop-up list of matches
// with its keys and mouse, and the five buttons beside the line edit.

#include "fieldedits/fielddicttextedit.h"

#include "objectguihelper/objectguihelper.h"

#include "advancedlineedit.h"
#include "guihelper.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

namespace {

// Reads the id of the record chosen in the line edit. Zero stands for "no record" throughout: a
// null line edit, a missing helper and a value that does not parse as an unsigned number all end
// there, so callers test for zero alone.
quint64 selectedId(AdvancedLineEdit *edit)
{
    if (!edit || !guiHelper)
        return 0;
    bool ok = false;
    const quint64 id = guiHelper->getSelectedFromLineEdit(edit).toULongLong(&ok);
    return ok ? id : 0;
}

// Finds the field editor that a line edit belongs to, through its "fieldEdit" property. The search
// and button code asks this rather than using its own members, because the editor running the slot
// may be serving another field's line edit. Null means no owner, and callers then go on with their
// defaults.
FieldEdit *ownerOf(AdvancedLineEdit *edit)
{
    return edit ? qobject_cast<FieldEdit *>(edit->property("fieldEdit").value<QObject *>()) : nullptr;
}

// Only the style is set on the fresh font, so Qt resolves family and size from the parent or the
// application. Italic marks text that was typed but is not yet tied to a record.
void setItalic(AdvancedLineEdit *edit, bool italic)
{
    QFont font;
    font.setItalic(italic);
    edit->setFont(font);
}

// Releases the button that opened the list. In Qt setChecked() emits toggled() but not clicked(),
// so this does not count as another press.
void uncheckShowList(AdvancedLineEdit *edit)
{
    if (!edit || !guiHelper)
        return;
    if (QToolButton *button = guiHelper->getShowListButton(edit))
        button->setChecked(false);
}

// Gets back from a pop-up list to the line edit it was opened for, using the property that
// showPopupList stores. The stored value is a QPointer, so the result is null when the line edit
// was destroyed while the list was open.
AdvancedLineEdit *listLineEdit(QListWidget *list)
{
    return list ? list->property("lineEdit").value<QPointer<AdvancedLineEdit>>().data() : nullptr;
}

// The type alias a table-field filter is meant for (empty: any).
QString filterTypeAlias(const FieldInfo &filter)
{
    if (!filter.properties.contains(QStringLiteral("ftid")) || !objectHelper)
        return QString();
    return objectHelper->getTypeAlias(filter.properties.value(QStringLiteral("ftid")).toULongLong());
}

// The filters of the line edit's own table field that apply to the linked
// type.
QList<FieldInfo> tableFieldFilters(AdvancedLineEdit *edit, const QString &linkTypeAlias)
{
    QList<FieldInfo> result;
    if (!objectHelper)
        return result;
    const ObjectHelper::ObjectInfo table = objectHelper->getObjectByAlias(
        edit->property("tableMetaAlias").toString(), ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
        ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
    if (table.isEmpty())
        return result;
    // The field is looked up within the table just found, so both aliases must resolve. If either
    // does not, the line edit simply has no filters of its own.
    const ObjectHelper::ObjectInfo field = objectHelper->getObjectByAlias(
        edit->property("fieldMetaAlias").toString(), ObjectHelper::ObjectInfo(QStringLiteral("table_field")), table);
    if (field.isEmpty())
        return result;
    for (const FieldInfo &filter : objectHelper->getTableFieldFilters(field, false)) {
        // A filter naming a type is kept only if that type is the one the link leads to; a filter
        // without a type suits every link.
        const QString typeAlias = filterTypeAlias(filter);
        if (typeAlias.isEmpty() || typeAlias == linkTypeAlias)
            result.append(filter);
    }
    return result;
}

// Wraps the constraint text from the field's "scq" property as a filter, so that it goes through
// the same placeholder filling and condition building as the stored filters.
FieldInfo constraintFilter(const QString &constraint)
{
    FieldInfo filter(QStringLiteral("customFilterFieldName"), QVariant(), QString(), QString());
    // The parentheses keep the constraint one unit: "a = 1 or b = 2" becomes "(a = 1 or b = 2)",
    // so an operator placed next to it cannot bind to just one half.
    filter.currentValue = QStringLiteral("(%1)").arg(constraint);
    filter.properties.insert(QStringLiteral("e"), false);
    filter.properties.insert(QStringLiteral("p"), true);
    filter.properties.insert(QStringLiteral("f"),
                             FieldInfo::getArbitraryRepresentativeFilter(filter, constraint, QStringLiteral("Из запроса"),
                                                                         QStringLiteral("filterQuery"), false));
    return filter;
}

} // namespace

// Works in two passes: first collect the match positions in the plain view, then build the HTML
// from the pieces. Matching before escaping matters, since a search for "amp" would otherwise hit
// the inside of an escaped ampersand.
QString markSearchText(const QString &view, const QString &text)
{
    const QString simplified = view.simplified();
    // An empty search text would be found at every position without moving forward, and the loop
    // below would never end.
    if (text.isEmpty())
        return simplified.toHtmlEscaped();
    QList<int> positions;
    int from = 0;
    while (true) {
        const int found = simplified.indexOf(text, from, Qt::CaseInsensitive);
        if (found < 0)
            break;
        positions.append(found);
        // Continues behind the match, so marks never overlap: "ana" in "banana" is found at 1, the
        // search resumes at 4 and finds nothing more.
        from = found + text.length();
    }
    // Escape piece by piece so the marks stay the only markup.
    QString result;
    // Start of the part not yet written. For the view "Anna & Ann" and the text "ann" the
    // positions are 0 and 7: the first three letters go bold, "a & " is escaped as plain text, and
    // the last three letters go bold.
    int last = 0;
    for (int position : positions) {
        result += simplified.mid(last, position - last).toHtmlEscaped();
        // The bold piece is cut from the view, not from the search text, so the record keeps its
        // own letter case.
        result += QStringLiteral("<b>%1</b>").arg(simplified.mid(position, text.length()).toHtmlEscaped());
        last = position + text.length();
    }
    // The rest after the last match, or the whole view when nothing matched.
    result += simplified.mid(last).toHtmlEscaped();
    return result;
}

// Maps the clicked button to the line edit it stands beside. It relies on sender(), so it works
// only inside a slot run by a button's signal; called directly, the button slots get null and
// return without doing anything.
AdvancedLineEdit *FieldDictTextEdit::senderLineEdit() const
{
    auto *button = qobject_cast<QToolButton *>(sender());
    return button && guiHelper ? guiHelper->getLineEdit(button) : nullptr;
}

// Describes the linked dictionary in the form the data and form helpers take. A unit with "fmd"
// set is identified by its data purpose and properties, any other by its object purpose and id.
// Without a unit the result is empty.
ObjectHelper::ObjectInfo FieldDictTextEdit::linkedObjectOf(AdvancedLineEdit *edit) const
{
    const DataHelper::DataUnit *unit = getLinkedDataUnitForWidget(edit);
    if (!unit)
        return ObjectHelper::ObjectInfo();
    if (unit->properties.value(QStringLiteral("fmd")).toBool())
        return ObjectHelper::ObjectInfo(unit->dataPurpose, unit->properties);
    return ObjectHelper::ObjectInfo(unit->objectPurpose, unit->objectId);
}

// ---- typing -----------------------------------------------------------------------------------

void FieldDictTextEdit::fieldLineEditTextChanged(QString text)
{
    // Raises the flag that setFocusOut checks before it looks anything up. An emptied text does
    // not raise it, but does not lower it either.
    if (!text.isEmpty())
        lineEditEdited = true;
}

void FieldDictTextEdit::fieldLineEditTextEdited(QString text)
{
    auto *edit = qobject_cast<AdvancedLineEdit *>(sender());
    if (!edit)
        return;
    // Remembered because sender() will no longer name the line edit when the timer fires.
    editedLineEdit = edit;
    setItalic(edit, true);
    if (text.isEmpty()) {
        // Emptying the text drops the chosen record at once instead of after the delay. The timer
        // is stopped as well, since a look-up of an empty text would offer the whole dictionary.
        if (selectedId(edit) != 0)
            setIdToLineEdit(edit, 0, false);
        if (typingTimer)
            typingTimer->stop();
        return;
    }
    // Starting a running timer restarts it. Keys at 0, 400 and 700 ms therefore cause one look-up,
    // at about 1700 ms.
    if (typingTimer)
        typingTimer->start(1000);
}

// Stopping the timer first makes each firing a single look-up until the next key. The remembered
// line edit is a QPointer, so one destroyed during the delay is skipped.
void FieldDictTextEdit::lineEditTimeoutEdited()
{
    if (typingTimer)
        typingTimer->stop();
    if (editedLineEdit)
        lineEditList(editedLineEdit, editedLineEdit->text(), false);
}

void FieldDictTextEdit::setFocusOut(int reason)
{
    FieldEdit::setFocusOut(reason);
    if (typingTimer)
        typingTimer->stop();
    // Focus that moves to a pop-up or is moved by code is not the user leaving the field, so
    // nothing is committed. The edited flag stays up, and the next real focus loss does the work.
    if (reason == Qt::PopupFocusReason || reason == Qt::OtherFocusReason || !lineEditEdited || !lineEdit)
        return;
    setItalic(lineEdit, false);
    // Asks for a commit without a list: only a single match is taken. No match and several matches
    // both return false and are told apart from blanks below.
    if (lineEditList(lineEdit, lineEdit->text(), true)) {
        markUnmatched(false);
        return;
    }
    const QString typed = lineEdit->text();
    if (typed.trimmed().isEmpty()) {
        // Blanks name no record: the record held shows again (emptied, the
        // field looked empty yet kept and saved that record).
        const quint64 id = selectedId(lineEdit);
        // The look-up runs on a copy, so putting the held id in as the current value does not
        // touch the field's own description.
        FieldInfo lookup = fieldInfo;
        lookup.currentValue = QVariant::fromValue<quint64>(id);
        const QString view = id != 0 && objectDataHelper ? objectDataHelper->getLinkFieldView(lookup) : QString();
        if (view.isEmpty())
            lineEdit->clear();
        else
            lineEdit->setText(view);
        markUnmatched(false);
    } else {
        // A name that no record has (or that several have) stays as typed,
        // marked, and the field is invalid until the user corrects it;
        // emptied or put back to the earlier record's view, it was lost
        // without a word. The record held before stays the value, so a
        // save of a field that may stay empty loses nothing either.
        heldView.clear();
        // The view is fetched now because the line edit shows the unmatched text instead. With no
        // record held, heldView stays empty.
        const quint64 id = selectedId(lineEdit);
        if (id != 0 && objectDataHelper) {
            FieldInfo lookup = fieldInfo;
            lookup.currentValue = QVariant::fromValue<quint64>(id);
            heldView = objectDataHelper->getLinkFieldView(lookup);
        }
        markUnmatched(true);
    }
    // Lowered last, after any setText() above, so that a text change made here does not count as
    // an edit by the user at the next focus loss.
    lineEditEdited = false;
}

// An empty result lets the save go on. The refusal depends on the flag that markUnmatched keeps,
// and quotes the text that stands in the line edit at the time of the call.
QString FieldDictTextEdit::saveRefusal() const
{
    if (!unmatchedText || !lineEdit)
        return QString();
    return QStringLiteral("нет записи «%1»; выберите запись из списка").arg(lineEdit->text());
}

// Keeps the flag, the tool tip and the visual state in step, so the unmatched state should be
// changed through here and not by setting the flag alone. The flag is stored before the line edit
// is checked and so holds even without one.
void FieldDictTextEdit::markUnmatched(bool unmatched)
{
    unmatchedText = unmatched;
    if (!lineEdit)
        return;
    QString hint;
    if (unmatched) {
        const QString name = fieldInfo.shownName();
        hint = QStringLiteral("Поле «%1»: нет записи «%2»; выберите запись из списка").arg(name, lineEdit->text());
    }
    // When the mark is being cleared the hint is empty, which removes the earlier tool tip.
    lineEdit->setToolTip(hint);
    // The mark on the field's box (the container where there is one) and
    // on the line edit itself.
    if (guiHelper)
        guiHelper->setWidgetProperties(lineEdit, readOnly, fieldInfo.necessaryField, !unmatched);
    // The property has to be set before the style sheet is applied: Qt does not re-evaluate
    // property selectors just because a dynamic property changed.
    lineEdit->setProperty("isValid", !unmatched);
    if (styleHelper)
        styleHelper->setStyleSheet(lineEdit, QStringLiteral("widget"));
}

// ---- the search -------------------------------------------------------------------------------

bool FieldDictTextEdit::lineEditList(AdvancedLineEdit *edit, QString text, bool doNotShowList)
{
    // Collects the filters, queries the dictionary, then decides by the number of records found.
    // True means that one record was settled on and written to the line edit. False covers
    // everything else, including a list being shown, because the user's choice then arrives later
    // through onItemSelection.
    if (!edit)
        return false;
    const quint64 currentId = selectedId(edit);
    QList<FieldInfo> selectionFilters;
    QString linkTypeAlias;
    QString viewFormula;
    bool forbidGroups = false;
    if (FieldEdit *owner = ownerOf(edit)) {
        const FieldInfo ownerField = owner->getFieldInfo();
        const QString constraint = ownerField.properties.value(QStringLiteral("scq")).toString();
        if (!constraint.isEmpty())
            selectionFilters.append(constraintFilter(constraint));
        linkTypeAlias = ownerField.fieldType.typeAlias;
        // A view formula set on the field wins over the view of the linked table, which is used
        // further down when this one is empty.
        if (ownerField.properties.contains(QStringLiteral("lvf")))
            viewFormula = ownerField.properties.value(QStringLiteral("lvf")).toString();
        forbidGroups =
            ownerField.properties.value(QStringLiteral("ps")).toString().contains(QLatin1String("forbiddenGroupChoice"));
    }
    // The field's constraint and the filters stored for its table field are treated alike from
    // here on. They are kept apart from the linked table's own filters because only they go
    // through placeholder filling.
    selectionFilters.append(tableFieldFilters(edit, linkTypeAlias));

    // The filters could be collected without a data unit, but the query cannot run without one, so
    // the method ends before asking for records.
    const DataHelper::DataUnit *unit = getLinkedDataUnitForWidget(edit);
    if (!unit || !objectDataHelper)
        return false;
    if (viewFormula.isEmpty())
        viewFormula = unit->tableViewMetaAlias;

    // Conditions come from two sources: the linked table's own filters first, then the selection
    // filters. Filters that yield no text are left out, so no empty condition reaches the request.
    QStringList conditions;
    if (objectHelper) {
        const ObjectHelper::ObjectInfo table = objectHelper->getObjectByAlias(
            unit->tableMetaAlias, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
            ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
        for (const FieldInfo &filter : objectHelper->getTableFilters(table)) {
            const QString condition = FieldInfo::getFilterContentForMetaSQL(filter);
            if (!condition.isEmpty())
                conditions.append(condition);
        }
    }
    // Has to run before the loop below turns the filters into text; afterwards the placeholders
    // would already be part of the conditions.
    fillFiltersWithFieldValues(selectionFilters,
                               qobject_cast<ObjectWidget *>(edit->property("rootWidget").value<QObject *>()));
    for (const FieldInfo &filter : selectionFilters) {
        const QString condition = FieldInfo::getFilterContentForMetaSQL(filter);
        if (!condition.isEmpty())
            conditions.append(condition);
    }

    // The typed text travels as its own entry and is never joined to the conditions.
    QVariantMap request;
    request.insert(QStringLiteral("fieldEditHasForbiddenGroupChoice"), forbidGroups);
    request.insert(QStringLiteral("additionalSelection"), edit->property("additionalSelection").toString());
    request.insert(QStringLiteral("forSearchFilters"), conditions);
    request.insert(QStringLiteral("tableViewFormula"), viewFormula);
    request.insert(QStringLiteral("text"), text);

    // The limit is the second part of "ve" when split at the hash sign: "a#25" gives 25. Without a
    // second part, or with one that is not a positive number, the limit is 1000.
    int limit = fieldInfo.properties.value(QStringLiteral("ve")).toString().toUpper().section(QLatin1Char('#'), 1, 1)
                    .toInt();
    if (limit < 1)
        limit = 1000;

    // Both are filled by the call. The total can exceed the number of items when the limit cuts
    // the result, and the list then says how many are left out.
    QList<QPair<quint64, QString>> items;
    int total = 0;
    objectDataHelper->getContentDataUnitItems(linkedObjectOf(edit), ObjectHelper::ObjectInfo(),
                                              ObjectHelper::ObjectInfo(QStringLiteral("forListWidget")), request,
                                              items, total, limit);
    // No list will open, so the button that may have asked for one must not stay pressed.
    if (items.isEmpty()) {
        uncheckShowList(edit);
        return false;
    }
    // A single match for a typed text is taken in either mode. With an empty text it is taken only
    // when no list may be shown, so the show-list button still opens a list for a dictionary of
    // one record.
    if ((items.size() == 1 && !text.isEmpty()) || (doNotShowList && items.size() == 1)) {
        const QPair<quint64, QString> &item = items.first();
        // The same record was found again: restoring its view and the upright font is enough, and
        // the value is not set a second time.
        if (currentId == item.first) {
            setItalic(edit, false);
            edit->setText(item.second);
        } else {
            setIdToLineEdit(edit, item.first, false);
        }
        return true;
    }
    // Several records match and the user cannot be asked, so none is picked. On focus loss this
    // leads to the unmatched mark.
    if (doNotShowList)
        return false;
    showPopupList(edit, items, total, text);
    return false;
}

// Builds a new list for each search, sizes it to its rows, ties it to its line edit and hands it
// the keyboard. From then on eventFilter and onItemSelection drive it.
void FieldDictTextEdit::showPopupList(AdvancedLineEdit *edit, const QList<QPair<quint64, QString>> &items, int total,
                                      const QString &text)
{
    // The list takes the width of the box around the line edit, buttons included, when there is
    // such a parent.
    QWidget *reference = edit->parentWidget() ? edit->parentWidget() : edit;
    if (popupList)
        closePopupList(popupList);
    auto *list = new QListWidget();
    // A closed list is deleted: each search makes a new one.
    list->setAttribute(Qt::WA_DeleteOnClose);
    // As a Qt pop-up the list also receives mouse presses outside its own area, which eventFilter
    // uses to close it.
    list->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setSpacing(0);
    list->resize(reference->width(), 10);
    const quint64 currentId = selectedId(edit);
    for (const auto &entry : items) {
        auto *item = new QListWidgetItem();
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Each row carries its record id, from which onItemSelection sets the value. Zero is
        // reserved for the row that tells of further records.
        item->setData(Qt::UserRole, QVariant::fromValue<quint64>(entry.first));
        list->addItem(item);
        const QString marked = markSearchText(entry.second, text);
        // A label is laid over the row because an item's own text cannot be partly bold.
        auto *label = new QLabel(marked);
        label->setTextFormat(Qt::RichText);
        // Without this the label would take the clicks and the list would not report itemClicked.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        list->setItemWidget(item, label);
        // The item has no text of its own, so the row height must come from the label.
        item->setSizeHint(label->sizeHint());
        item->setToolTip(marked);
        // Preselecting the held record makes Enter keep it and lets the arrow keys start from it.
        if (entry.first == currentId)
            list->setCurrentItem(item);
    }
    // Sums at most ten rows plus a few pixels: 2 for the first row, 1 each for the next three and
    // 1 for the last if it is among the ten. Three rows of 20 give 60 + 2 + 1 + 1 + 1 = 65; twelve
    // such rows give 200 + 2 + 3 = 205, and the rest is reached by scrolling.
    int height = 0;
    const int count = list->count();
    for (int i = 0; i < count && i < 10; ++i) {
        height += list->sizeHintForRow(i);
        if (i == 0)
            height += 2;
        else if (i <= 3)
            height += 1;
        if (i == count - 1)
            height += 1;
    }
    // With 1000 items of 1250 the extra row announces 250 more. Its id of zero tells
    // onItemSelection to open the dictionary's form instead of setting a value.
    if (items.size() < total) {
        auto *more = new QListWidgetItem(QStringLiteral("и еще %1 записей...").arg(total - items.size()));
        more->setToolTip(more->text());
        more->setData(Qt::UserRole, QVariant::fromValue<quint64>(0));
        more->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        list->addItem(more);
    }
    const QSize size(reference->width(), height);
    list->resize(size);
    const QPoint global = edit->mapToGlobal(QPoint(0, edit->height()));
    list->move(guiHelper ? guiHelper->fixPopupPos(global, size, edit->height()) : global);
    list->setMinimumSize(list->size());
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Slots and filters receive only the list, so this property is their way back to the line
    // edit.
    list->setProperty("lineEdit", QVariant::fromValue(QPointer<AdvancedLineEdit>(edit)));
    connect(list, SIGNAL(itemClicked(QListWidgetItem*)), this, SLOT(onItemSelection(QListWidgetItem*)));
    // Installed before the list is shown and focused, so that the first key already passes through
    // the filter.
    list->installEventFilter(this);
    popupList = list;
    list->show();
    // This reason is one that setFocusOut ignores, so opening the list does not commit the text
    // being searched.
    list->setFocus(Qt::OtherFocusReason);
}

// The filter goes first: closing the list makes it lose focus, and the filter would call this
// method again. A visible list is deleted by closing it, a hidden one is deleted directly. Both
// deletions are deferred by Qt, so the event handler in progress can still finish.
void FieldDictTextEdit::closePopupList(QListWidget *list)
{
    if (!list)
        return;
    list->removeEventFilter(this);
    if (list->isVisible())
        list->close();
    else
        list->deleteLater();
}

void FieldDictTextEdit::onItemSelection(QListWidgetItem *listWidgetItem)
{
    // Without an item there is nothing to choose, and the call just closes the current list.
    QListWidget *list = listWidgetItem ? listWidgetItem->listWidget() : popupList.data();
    AdvancedLineEdit *edit = listLineEdit(list);
    uncheckShowList(edit);
    if (listWidgetItem) {
        const quint64 id = listWidgetItem->data(Qt::UserRole).toULongLong();
        if (id != 0) {
            setIdToLineEdit(edit, id, false);
        } else if (edit && guiHelper) {
            // The row for further records acts as a press of the select button, if the user could
            // press it too. A real click is needed because the button's slot finds its line edit
            // through sender().
            QToolButton *select = guiHelper->getEditButton(edit);
            if (select && guiHelper->isWidgetVisible(select) && select->isEnabled())
                select->click();
        }
    }
    closePopupList(list);
}

// Serves three kinds of objects in turn: the pop-up list, the show-list button and the line edit.
// Returning true swallows the event; what is not handled here goes on to the base class.
bool FieldDictTextEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (auto *list = qobject_cast<QListWidget *>(watched)) {
        AdvancedLineEdit *edit = listLineEdit(list);
        QToolButton *button = edit && guiHelper ? guiHelper->getShowListButton(edit) : nullptr;
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (!list->rect().contains(mouse->pos())) {
                if (button && button->parentWidget()) {
                    // geometry() is given in the parent's coordinates, so the global position is
                    // mapped to the button's parent and not to the button.
                    const QPoint local = button->parentWidget()->mapFromGlobal(mouse->globalPos());
                    // The press that closes the list may also reach the button beneath it, which
                    // would open the list again. The mark makes the button branch below ignore
                    // that one click.
                    if (button->geometry().contains(local))
                        button->setProperty("doNotProcessMouseEvents", true);
                }
                uncheckShowList(edit);
                closePopupList(list);
                return true;
            }
            break;
        }
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            switch (key->key()) {
            case Qt::Key_Escape:
            case Qt::Key_Back:
                uncheckShowList(edit);
                closePopupList(list);
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (list->currentItem())
                    onItemSelection(list->currentItem());
                break;
            case Qt::Key_Up:
            case Qt::Key_Down:
                // Left to the list, which moves its current row itself.
                return false;
            default:
                uncheckShowList(edit);
                closePopupList(list);
                if (edit) {
                    // Any other key means the user goes on typing: the list closes and a copy of
                    // the key is passed to the line edit. sendEvent() works synchronously, so the
                    // copy can live on the stack.
                    QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                                   ushort(key->count()));
                    QApplication::sendEvent(edit, &copy);
                }
                return true;
            }
            break;
        }
        case QEvent::FocusOut:
            // Closing on focus loss keeps no list open without the keyboard. The visibility check
            // skips a list that is already closing.
            if (list->isVisible()) {
                uncheckShowList(edit);
                closePopupList(list);
            }
            break;
        default:
            break;
        }
        return FieldEdit::eventFilter(watched, event);
    }
    if (auto *button = qobject_cast<QToolButton *>(watched)) {
        // Swallows the press and its release as a pair. The mark is dropped at the release, so the
        // next click works normally again.
        if (button->property("doNotProcessMouseEvents").toBool()) {
            if (event->type() == QEvent::MouseButtonPress)
                return true;
            if (event->type() == QEvent::MouseButtonRelease) {
                button->setProperty("doNotProcessMouseEvents", false);
                return true;
            }
        }
        return FieldEdit::eventFilter(watched, event);
    }
    if (auto *edit = qobject_cast<AdvancedLineEdit *>(watched)) {
        if (!readOnly && event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            const bool control = key->modifiers() & Qt::ControlModifier;
            // The look-up on request: it runs at once instead of waiting for the typing delay.
            if (control && key->key() == Qt::Key_Space) {
                lineEditList(edit, edit->text(), false);
                return true;
            }
            if ((control && key->key() == Qt::Key_V) ||
                ((key->modifiers() & Qt::ShiftModifier) && key->key() == Qt::Key_Insert)) {
                // The paste is done here so that the look-up sees the new text, and the event is
                // then swallowed, otherwise the line edit would paste a second time.
                edit->paste();
                // Nothing was pasted into an empty field, and an empty text would list the whole
                // dictionary.
                if (!edit->text().isEmpty())
                    lineEditList(edit, edit->text(), false);
                return true;
            }
        }
    }
    return FieldEdit::eventFilter(watched, event);
}

// ---- filter placeholders ----------------------------------------------------------------------

void FieldDictTextEdit::fillFiltersWithFieldValues(QList<FieldInfo> &filters, ObjectWidget *rootWidget)
{
    // Names are Cyrillic as often as Latin: \w must match any letter.
    static const QRegularExpression reference(QStringLiteral("#(([\\d\\w_]+)(\\.([\\d\\w_]+))?)#"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    // For each filter, first collects the fields its expression refers to, then finds each field
    // on the form and puts its value in. Filters without a hash sign stay as they are.
    for (FieldInfo &filter : filters) {
        const QString expression = filter.currentValue.toString().trimmed();
        if (!expression.contains(QLatin1Char('#')))
            continue;
        QMap<QString, QString> references;
        QRegularExpressionMatchIterator it = reference.globalMatch(expression);
        while (it.hasNext()) {
            // "#orders.client#" splits into widget "orders" and field "client"; "#client#" has a
            // field only.
            const QStringList parts = it.next().captured(1).split(QLatin1Char('.'), Qt::SkipEmptyParts);
            QString widgetName;
            QString fieldName;
            if (parts.size() == 2) {
                widgetName = parts.at(0);
                fieldName = parts.at(1);
            } else if (parts.size() == 1) {
                fieldName = parts.at(0);
            } else {
                continue;
            }
            // A reference may ask for a field's type by the ending "Type": "#clientType#" is
            // entered as "client", and that field's type is passed along with its value below.
            if (fieldName.endsWith(QLatin1String("Type")))
                fieldName.chop(4);
            references.insert(fieldName, widgetName);
        }
        for (auto entry = references.cbegin(); entry != references.cend(); ++entry) {
            const QString &fieldName = entry.key();
            const QString &widgetName = entry.value();
            FieldInfo source;
            // Looks through the form's editors and then its system fields; a match among the
            // latter replaces one among the former. Without a root widget the source stays empty.
            const auto find = [&](bool byTable) {
                if (!rootWidget)
                    return;
                for (QObject *object : rootWidget->getFieldEdits()) {
                    auto *edit = qobject_cast<FieldEdit *>(object);
                    if (!edit)
                        continue;
                    const FieldInfo field = edit->getField();
                    if (field.fieldMetaAlias == fieldName && (!byTable || field.tableMetaAlias == widgetName)) {
                        source = field;
                        break;
                    }
                }
                for (const FieldInfo &field : rootWidget->getSystemFieldInfos()) {
                    if (field.fieldMetaAlias == fieldName && (!byTable || field.tableMetaAlias == widgetName)) {
                        source = field;
                        break;
                    }
                }
            };
            // The exact table and field are tried first, then the field name alone. For "#client#"
            // the widget name is empty, so the first pass matches only a field without a table
            // alias and the second usually decides.
            find(true);
            if (source.fieldMetaAlias.isEmpty())
                find(false);
            // The type the field holds at the moment goes before the one it is declared with.
            const QString type = !source.currentType.isEmpty() ? source.currentType : source.fieldType.typeAlias;
            const QString placeholder =
                widgetName.isEmpty() ? fieldName : QStringLiteral("%1.%2").arg(widgetName, fieldName);
            // The value reaches the condition only as a literal: quoted with
            // its quotes doubled, bare only when it reads as a number or a
            // boolean. A template that quotes the placeholder itself gets the
            // doubled quotes only.
            bool quoted = false;
            const QString text = FieldInfo::convertFieldValueForDb(source.currentValue, filter, quoted);
            const QString lowered = text.trimmed().toLower();
            const bool bare = FieldInfo::isNumberText(text) || lowered == QLatin1String("true") ||
                              lowered == QLatin1String("false");
            const QVariantMap filterMap = filter.properties.value(QStringLiteral("f")).toMap();
            const QString quotedPlaceholder = QStringLiteral("'#%1#'").arg(placeholder);
            // Either of the two template texts quoting this placeholder is enough to treat the
            // template as bringing its own quotes.
            const bool templateQuotes =
                filterMap.value(QStringLiteral("cmSQL")).toString().contains(quotedPlaceholder) ||
                filterMap.value(QStringLiteral("cpSQL")).toString().contains(quotedPlaceholder);
            // For O'Neil a template that quotes the placeholder gets O''Neil, any other gets
            // 'O''Neil'; the number 42 goes in bare. An empty text becomes a quoted empty literal,
            // so the condition is not left with a gap.
            QString replacement;
            if (templateQuotes)
                replacement = QString(text).replace(QLatin1Char('\''), QStringLiteral("''"));
            else if (bare && !text.isEmpty())
                replacement = text;
            else
                replacement = FieldInfo::quotedLiteral(text);
            FieldInfo::setFilterExpressionValue(filter, placeholder, source.currentValue, source.currentView,
                                                replacement, QVariant(type));
        }
    }
}

// ---- the buttons ------------------------------------------------------------------------------

void FieldDictTextEdit::lineEdit_showListButton_clicked()
{
    auto *button = qobject_cast<QToolButton *>(sender());
    AdvancedLineEdit *edit = senderLineEdit();
    if (!button || !edit)
        return;
    // The button is checkable, so a click that releases it opens nothing. The empty search text
    // lists the dictionary's records up to the limit.
    if (button->isChecked())
        lineEditList(edit, QString(), false);
}

void FieldDictTextEdit::lineEdit_editButton_clicked()
{
    AdvancedLineEdit *edit = senderLineEdit();
    if (!edit)
        return;
    // Gathers the same filters as lineEditList but hands them to the form as filter objects
    // instead of condition texts. A restriction added to only one of the two would let the form
    // and the list offer different records.
    const quint64 currentId = selectedId(edit);
    QList<FieldInfo> selectionFilters;
    QVariantMap extra;
    bool forbidGroups = false;
    bool readOnlyOnSelect = false;
    bool metaData = false;
    QString linkTypeAlias;
    if (FieldEdit *owner = ownerOf(edit)) {
        const FieldInfo ownerField = owner->getFieldInfo();
        const QString constraint = ownerField.properties.value(QStringLiteral("scq")).toString();
        if (!constraint.isEmpty())
            selectionFilters.append(constraintFilter(constraint));
        // The "lp" property holds JSON with further parameters for the form; they are appended
        // last, below.
        if (ownerField.properties.contains(QStringLiteral("lp")) && systemUtils)
            extra = systemUtils->variantMapFromJson(ownerField.properties.value(QStringLiteral("lp")).toString());
        const QString ps = ownerField.properties.value(QStringLiteral("ps")).toString();
        forbidGroups = ps.contains(QLatin1String("forbiddenGroupChoice"));
        readOnlyOnSelect = ps.contains(QLatin1String("readOnlyOnSelect"));
        metaData = owner->isForMetaData();
        linkTypeAlias = ownerField.fieldType.typeAlias;
    }
    selectionFilters.append(tableFieldFilters(edit, linkTypeAlias));
    // The form gets the filters with the values filled in, so this has to precede building the
    // properties.
    fillFiltersWithFieldValues(selectionFilters,
                               qobject_cast<ObjectWidget *>(edit->property("rootWidget").value<QObject *>()));
    if (!getLinkedDataUnitForWidget(edit) || !objectGuiHelper)
        return;
    ObjectPropertyList properties;
    // Returns the property just appended, so that the last loop can still set a flag on it.
    const auto value = [&properties](const QString &name, const QVariant &v) {
        properties.append(ObjectPropertyPointer(new ObjectQVariantProperty(name, v)));
        return properties.last();
    };
    value(QStringLiteral("unique"), false);
    value(QStringLiteral("currentObjectId"), QVariant::fromValue<quint64>(currentId));
    value(QStringLiteral("additionalSelection"), edit->property("additionalSelection").toString());
    value(QStringLiteral("rootWhereCondition"), edit->property("rootWhereCondition").toString());
    properties.append(ObjectPropertyPointer(new ObjectFieldsProperty(QStringLiteral("additionalFilters"),
                                                                     selectionFilters)));
    properties.append(ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("lineEdit"), edit)));
    value(QStringLiteral("modal"), true);
    if (forbidGroups)
        value(QStringLiteral("additionalTableFeatures"), QStringLiteral("forbiddenGroupChoice"));
    if (readOnlyOnSelect)
        value(QStringLiteral("readOnly"), true);
    if (metaData)
        value(QStringLiteral("powerlessMode"), true);
    // The flag tells these parameters from the fixed properties above.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        value(it.key(), it.value())->logicParamProperty = true;
    objectGuiHelper->executeOperation(linkedObjectOf(edit), ObjectHelper::ObjectInfo(), QStringLiteral("GET"),
                                      properties);
}

void FieldDictTextEdit::lineEdit_addButton_clicked()
{
    AdvancedLineEdit *edit = senderLineEdit();
    if (!edit || !getLinkedDataUnitForWidget(edit) || !objectGuiHelper)
        return;
    ObjectPropertyList properties;
    properties.append(ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("refreshReceiver"), this)));
    // The leading "1" is how Qt's SLOT() macro encodes a slot. The name and argument type must
    // match updateLineEditAfterAdd exactly; after a rename the compiler would not notice that this
    // text is out of date.
    properties.append(ObjectPropertyPointer(new ObjectQVariantProperty(
        QStringLiteral("refreshMethod"), QStringLiteral("1updateLineEditAfterAdd(ObjectPropertyList)"))));
    // Sent along so that updateLineEditAfterAdd, run by the shared editor, knows which line edit
    // asked for the new record.
    properties.append(ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("lineEdit"), edit)));
    properties.append(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("modal"), true)));
    objectGuiHelper->executeChildOperation(linkedObjectOf(edit), ObjectHelper::ObjectInfo(), QStringLiteral("GET"),
                                           properties);
}

void FieldDictTextEdit::updateLineEditAfterAdd(ObjectPropertyList properties)
{
    AdvancedLineEdit *edit = nullptr;
    ObjectHelper::ObjectInfo record;
    // Properties are found by name, so their order does not matter, and each is cast before use,
    // so one of another kind under the same name is passed over.
    for (const ObjectPropertyPointer &property : properties) {
        if (!property)
            continue;
        if (property->name == QLatin1String("lineEdit")) {
            if (auto *object = qobject_cast<ObjectQObjectProperty *>(property.data()))
                edit = qobject_cast<AdvancedLineEdit *>(object->object.data());
        } else if (property->name == QLatin1String("objectInfo")) {
            if (auto *info = qobject_cast<ObjectInfoProperty *>(property.data()))
                record = info->objectInfo;
        }
    }
    // Takes the added record as the value and asks for focus, unlike a choice from the list or a
    // clearing.
    if (edit)
        setIdToLineEdit(edit, record.objectId, true);
}

void FieldDictTextEdit::lineEdit_viewButton_clicked()
{
    AdvancedLineEdit *edit = senderLineEdit();
    if (!edit || !objectGuiHelper)
        return;
    const quint64 id = selectedId(edit);
    // Without a chosen record there is nothing to open. Passing the id is also what sets this call
    // apart from adding, which sends none.
    if (id == 0 || !getLinkedDataUnitForWidget(edit))
        return;
    ObjectPropertyList properties;
    properties.append(ObjectPropertyPointer(
        new ObjectQVariantProperty(QStringLiteral("objectId"), QVariant::fromValue<quint64>(id))));
    properties.append(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("modal"), true)));
    objectGuiHelper->executeChildOperation(linkedObjectOf(edit), ObjectHelper::ObjectInfo(), QStringLiteral("GET"),
                                           properties);
}

// Setting id zero removes the chosen record, the same way as emptying the text by hand.
void FieldDictTextEdit::lineEdit_clearButton_clicked()
{
    if (AdvancedLineEdit *edit = senderLineEdit())
        setIdToLineEdit(edit, 0, false);
}
