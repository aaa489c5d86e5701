// The selection conditions tree of the free choice export.
#include "wherestreewidget.h"
#include "focusrouter.h"

#include "fieldedits/fieldedit.h"
#include "fieldedits/fieldeditcreator.h"
#include "itemdelegates.h"
#include "objecthelper.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QVBoxLayout>

// Sets up the table's behaviour: drag, drop and moving of rows are off, and three columns get
// delegates. The object column is read-only, the field and comparison columns use combo boxes. The
// value column gets no delegate of its own, since its values are chosen in the dialog that
// onItemActivated opens. Cell edits come back through itemChanged, where onItemChanged keeps the
// row's hidden roles in step with the text.
WheresTreeWidget::WheresTreeWidget(QWidget *parent) : QTreeWidget(parent)
{
    setDragEnabled(false);
    setAcceptDrops(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Created without a parent, and a view does not take ownership of its delegates, so the
    // destructor deletes all three.
    objectDelegate = new LineEditDelegate();
    objectDelegate->setReadOnly(true);
    fieldDelegate = new ComboBoxDelegate();
    conditionDelegate = new ComboBoxDelegate();
    conditionDelegate->setItems(SelectionQuery::comparisons());
    // One field delegate serves every row, so its items have to be filled again for the row being
    // edited; onRefreshItems does that.
    connect(fieldDelegate, &ComboBoxDelegate::refreshItems, this, &WheresTreeWidget::onRefreshItems);
    setItemDelegateForColumn(ObjectColumn, objectDelegate);
    setItemDelegateForColumn(FieldColumn, fieldDelegate);
    setItemDelegateForColumn(ConditionColumn, conditionDelegate);
    connect(this, &QTreeWidget::itemActivated, this, &WheresTreeWidget::onItemActivated);
    connect(this, &QTreeWidget::itemChanged, this, &WheresTreeWidget::onItemChanged);
}

WheresTreeWidget::~WheresTreeWidget()
{
    // The view still refers to the delegates, and its base destructor runs after this one, so they
    // are detached before they are deleted.
    setItemDelegateForColumn(ObjectColumn, nullptr);
    setItemDelegateForColumn(FieldColumn, nullptr);
    setItemDelegateForColumn(ConditionColumn, nullptr);
    delete objectDelegate;
    delete fieldDelegate;
    delete conditionDelegate;
}

// Builds one row from stored settings and returns it; the tree owns the item. The row starts
// without a value: callers supply it afterwards with setConditionValue or setConditionElements.
QTreeWidgetItem *WheresTreeWidget::addCondition(const QString &objectCaption, const QString &fieldText,
                                                const QString &condition, const QString &fieldObjectId,
                                                const FieldInfo &field, const QList<ObjectHelper::ObjectInfo> &objects)
{
    auto *item = new QTreeWidgetItem();
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // Keeps itemChanged from reaching onItemChanged, which would treat the loaded field and
    // comparison as edits by the user and could clear or convert the value.
    const QSignalBlocker blocker(this);
    // The first object alone identifies the row. With an empty list the id role stays unset and
    // reads as 0, which the other methods take as "no object": no field aliases are offered and no
    // field is looked up.
    if (!objects.isEmpty()) {
        item->setData(ObjectColumn, ObjectIdRole, QVariant::fromValue<qulonglong>(objects.first().objectId));
        item->setData(ObjectColumn, ObjectPurposeRole, objects.first().objectPurpose);
    }
    item->setText(ObjectColumn, objectCaption);
    item->setText(FieldColumn, fieldText);
    // Has to equal the comparison shown. A row loaded with "IN" and then switched to another
    // comparison is recognised as leaving "IN" by this remembered text.
    item->setData(ObjectColumn, RememberedConditionRole, condition);
    item->setText(ConditionColumn, condition);
    // Kept as text here but as a number after a field change; onItemActivated reads both with
    // toULongLong(), which gives 0 for text that is not a number.
    item->setData(ValueColumn, Qt::UserRole, fieldObjectId);
    item->setText(ValueColumn, getConditionValue(item));
    addTopLevelItem(item);
    // Lets onItemActivated open the editor without a metadata lookup. The entry holds for this
    // field and is dropped when the row gets another one.
    fieldInfos.insert(item, field);
    return item;
}

QString WheresTreeWidget::getConditionValue(QTreeWidgetItem *item)
{
    return item ? item->data(ValueColumn, ConditionValueRole).toString() : QString();
}

void WheresTreeWidget::setConditionValue(QTreeWidgetItem *item, const QString &valueForQuery, const QString &text)
{
    // Elements left from an earlier list would win over the new value in getConditionElements and
    // conditionsOf, so they are cleared with an invalid QVariant.
    item->setData(ValueColumn, ConditionElementsRole, QVariant());
    item->setData(ValueColumn, ConditionValueRole, valueForQuery);
    item->setText(ValueColumn, text);
}

// Keeps the list twice: as text to show and as separate elements. The text alone is ambiguous: the
// two elements "a" and "b" and the one element "a,b" both read "(a,b)", and ConditionElementsRole
// tells them apart.
void WheresTreeWidget::setConditionElements(QTreeWidgetItem *item, const QStringList &elements)
{
    const QString list = SelectionQuery::listForm(elements);
    item->setData(ValueColumn, ConditionValueRole, list);
    item->setText(ValueColumn, list);
    item->setData(ValueColumn, ConditionElementsRole, elements);
}

QStringList WheresTreeWidget::getConditionElements(QTreeWidgetItem *item)
{
    if (!item)
        return QStringList();
    const QVariant kept = item->data(ValueColumn, ConditionElementsRole);
    // An empty list that was set is still a valid QVariant, so it comes back as an empty list and
    // the text is not parsed.
    return kept.isValid() ? kept.toStringList() : SelectionQuery::listElements(getConditionValue(item));
}

// Collects the rows from top to bottom. Rows are matched by the exact caption text, not by the
// object id.
QList<SelectionQuery::Condition> WheresTreeWidget::conditionsOf(const QString &objectCaption) const
{
    QList<SelectionQuery::Condition> conditions;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = topLevelItem(i);
        if (item->text(ObjectColumn) != objectCaption)
            continue;
        SelectionQuery::Condition condition{item->text(FieldColumn), item->text(ConditionColumn), getConditionValue(item)};
        // An "IN" row with no values still gets hasElements, with an empty element list, so it can
        // be told from a row that holds a plain value.
        if (item->data(ValueColumn, ConditionElementsRole).isValid()) {
            condition.elements = getConditionElements(item);
            condition.hasElements = true;
        }
        conditions << condition;
    }
    return conditions;
}

// Gives an empty list without an object helper or for object id 0. The aliases are made with the
// same fillObjectAlias arguments as in onItemChanged, which finds the chosen field by comparing
// these texts; change both together.
QStringList WheresTreeWidget::objectFieldAliases(quint64 objectId, const QString &purpose)
{
    QStringList aliases;
    if (!objectHelper || objectId == 0)
        return aliases;
    const ObjectHelper::ObjectInfo object(purpose, objectId);
    for (const ObjectHelper::ObjectInfo &child : objectHelper->getObjectChilds(object))
        aliases << objectHelper->fillObjectAlias(child, ObjectHelper::ObjectInfo(), false);
    return aliases;
}

void WheresTreeWidget::onRefreshItems(QModelIndex index)
{
    // The delegate is taken from sender(), so this slot works when reached through the signal; a
    // direct call returns here.
    auto *delegate = qobject_cast<ComboBoxDelegate *>(sender());
    if (!delegate)
        return;
    QStringList items;
    if (QTreeWidgetItem *item = itemFromIndex(index))
        items = objectFieldAliases(item->data(ObjectColumn, ObjectIdRole).toULongLong(),
                                   item->data(ObjectColumn, ObjectPurposeRole).toString());
    // Set even when the index has no item, so the combo box does not go on offering the fields of
    // the row edited before.
    delegate->setItems(items);
}

// Follows up an edit of the field or comparison cell. Changes in the other columns need nothing
// and fall through.
void WheresTreeWidget::onItemChanged(QTreeWidgetItem *item, int column)
{
    if (!item)
        return;
    // The setData and setText calls below would emit itemChanged again and re-enter this slot. The
    // model's own signals are not blocked, so the view still repaints.
    const QSignalBlocker blocker(this);
    if (column == FieldColumn) {
        const ObjectHelper::ObjectInfo object(item->data(ObjectColumn, ObjectPurposeRole).toString(),
                                              item->data(ObjectColumn, ObjectIdRole).toULongLong());
        if (!objectHelper || object.objectId == 0)
            return;
        for (const ObjectHelper::ObjectInfo &child : objectHelper->getObjectChilds(object)) {
            if (objectHelper->fillObjectAlias(child, ObjectHelper::ObjectInfo(), false) != item->text(FieldColumn))
                continue;
            // The first child whose alias equals the cell's text becomes the row's field. If none
            // matches, the row keeps its previous field id and value.
            item->setData(ValueColumn, Qt::UserRole, QVariant::fromValue<qulonglong>(child.objectId));
            item->setData(ValueColumn, Qt::UserRole + 1, child.objectPurpose);
            // The old value belonged to the previous field, so it is emptied. The cached FieldInfo
            // goes too, which makes the next onItemActivated look up the new field.
            setConditionValue(item, QString(), QString());
            fieldInfos.remove(item);
            return;
        }
    } else if (column == ConditionColumn) {
        const QString now = item->text(ConditionColumn);
        // When itemChanged arrives the cell already holds the new text, so the previous comparison
        // has to come from the remembered role. A change between two comparisons other than "IN"
        // leaves the value alone.
        const QString before = item->data(ObjectColumn, RememberedConditionRole).toString();
        const bool toIn = now == QLatin1String("IN") && before != QLatin1String("IN");
        const bool fromIn = before == QLatin1String("IN") && now != QLatin1String("IN");
        if (toIn) {
            // The value whole, a comma inside it too, as the list's one
            // element ("()" for no value).
            const QString value = getConditionValue(item);
            setConditionElements(item, value.isEmpty() ? QStringList() : QStringList{value});
        } else if (fromIn) {
            // Leaving "IN" keeps the first element and drops the rest: "a" and "b" become the
            // value "a", and an empty list becomes an empty value.
            const QStringList elements = getConditionElements(item);
            const QString first = elements.isEmpty() ? QString() : elements.first();
            setConditionValue(item, first, first);
        }
        // Without this, a row that went from "IN" to "=" and back would still be remembered as
        // "IN", and its value would not be turned into a list again.
        item->setData(ObjectColumn, RememberedConditionRole, now);
    }
}

void WheresTreeWidget::onItemActivated(QTreeWidgetItem *item, int column)
{
    if (!item || column != ValueColumn)
        return;
    // A row with no cached entry gives a default FieldInfo, whose empty alias starts the lookup by
    // the ids kept in the row. The result is not cached, so it is looked up at each opening.
    FieldInfo field = fieldInfos.value(item);
    if (field.fieldMetaAlias.isEmpty() && objectHelper) {
        const ObjectHelper::ObjectInfo fieldObject(item->data(ValueColumn, Qt::UserRole + 1).toString(),
                                                   item->data(ValueColumn, Qt::UserRole).toULongLong());
        const ObjectHelper::ObjectInfo owner(item->data(ObjectColumn, ObjectPurposeRole).toString(),
                                             item->data(ObjectColumn, ObjectIdRole).toULongLong());
        if (fieldObject.objectId != 0)
            field = objectHelper->getObject(QString(), fieldObject, owner, true);
    }
    const bool inList = item->text(ConditionColumn) == QLatin1String("IN");
    QDialog dialog(this);
    auto *layout = new QVBoxLayout(&dialog);
    FieldEdit *edit = FieldEditCreator::createFieldEdit(field, nullptr, &dialog, inList);
    if (!edit)
        return;
    if (inList) {
        // The rows of the list editor: the elements of the row's list form.
        QJsonArray elements;
        for (const QString &element : getConditionElements(item))
            elements.append(element);
        // JSON keeps the element borders: the one element "a,b" is passed as ["a,b"], while "a"
        // and "b" are passed as ["a","b"].
        field.currentValue = QString::fromUtf8(QJsonDocument(elements).toJson(QJsonDocument::Compact));
        edit->setField(field);
    } else {
        // The row keeps the value itself (below), which the editor shows as
        // its value: as a query fragment a text editor reads nothing of it,
        // the dialog opened empty and "OK" emptied the condition.
        const QString value = getConditionValue(item);
        // For an empty row value, currentValue and currentView stay as the FieldInfo brought them.
        if (!value.isEmpty()) {
            field.currentValue = value;
            field.currentView = item->text(ValueColumn);
        }
        edit->setField(field);
    }
    FieldEditFocusRouter::attach(edit);
    if (QWidget *w = edit->widget())
        layout->addWidget(w);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(box);
    dialog.setWindowTitle(QStringLiteral("Выбор значения"));
    dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog.adjustSize();
    dialog.resize(800, dialog.height());
    // Cancel leaves the row as it was, as nothing is written to it before this point.
    if (dialog.exec() == QDialog::Accepted) {
        edit->prepare();
        // The value itself, not a query fragment: the export writes it as a
        // literal with its quotes doubled. A list is kept as its elements,
        // each as the user gave it (a comma inside one kept: its list form
        // "(a,b)" is only what the row shows; the editor's query form
        // quotes them already, and the export would take the quoted text
        // for one element).
        if (inList) {
            QStringList elements;
            // An element may be a plain value or an object with a "value" key:
            // [{"value":"x"},"y",""] gives "x" and "y". Text that is not a JSON array gives no
            // elements, and the row then shows "()".
            for (const QJsonValue &element : QJsonDocument::fromJson(edit->getValue().toString().toUtf8()).array()) {
                const QString text = element.isObject() ? element.toObject().value(QStringLiteral("value")).toVariant().toString()
                                                        : element.toVariant().toString();
                // Also drops an object without a "value" key, which reads as empty text.
                if (!text.isEmpty())
                    elements << text;
            }
            setConditionElements(item, elements);
        } else {
            setConditionValue(item, edit->getValue().toString(), edit->getView());
        }
    }
}

void WheresTreeWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The rows are editable, so the base handler would start an inline text editor in the value
    // cell. The value dialog is opened instead and the base call skipped.
    if (currentItem() && currentColumn() == ValueColumn) {
        event->ignore();
        onItemActivated(currentItem(), ValueColumn);
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}
