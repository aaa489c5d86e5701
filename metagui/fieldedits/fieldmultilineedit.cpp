/*
 * Edits a value that is a JSON array, either as a stack of row editors with plus, minus and drag
 * buttons or, in table view, through one table component picked at run time. Setting a field
 * parses the array into rows or into the table's selection, and reading it back collects the
 * filled rows or selected items into compact JSON. Row editors report to a private checker, whose
 * signal marks the whole field as changed. The row list and the layout share one order and have to
 * change together. A drag takes a row out of both and keeps its place with a marker until the
 * button is released.
 */
#include "fieldedits/fieldmultilineedit.h"

#include "fieldedits/fieldeditcreator.h"

#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

#include "changeschecker.h"
#include "log.h"
#include "objectbasetemplate.h"
#include "objectitem.h"
#include "guihelper.h"
#include "stylehelper.h"

#include <QEvent>
#include <QFocusEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>

namespace {

// The odd spelling is part of the value: a field's edit type is compared with exactly this text.
const char *const multiLineType = "multyline";

// Broken JSON, an object or an empty text all give an empty list, so a caller cannot tell them
// apart from "[]".
QVariantList listFromJson(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    return document.isArray() ? document.array().toVariantList() : QVariantList();
}

// Compact form keeps the value on one line, for example ["a","b"]; an empty list gives "[]", not
// an empty text.
QString listToJson(const QVariantList &list)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(list)).toJson(QJsonDocument::Compact));
}

// An empty row: text editors give an empty text rather than null.
bool isEmptyElement(const QVariant &value)
{
    // Zero and false are real values and stay: only null and the empty string count as empty.
    return value.isNull() || (value.type() == QVariant::String && value.toString().isEmpty());
}

} // namespace

// The mode text is matched in upper case and by substring, so one text can switch on both the
// for-filters form and the table view.
FieldMultiLineEdit::FieldMultiLineEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent)
    : FieldEdit(_fieldInfo, _changesChecker, parent)
{
    setObjectName(QStringLiteral("FieldMultiLineEdit"));
    const QString mode = fieldInfo.properties.value(QStringLiteral("mlem")).toString().toUpper();
    forFilters = mode.contains(QStringLiteral("ДляФильтров").toUpper());
    tableView = mode.contains(QStringLiteral("ТабличноеПредставление").toUpper());
    horizontal = fieldInfo.properties.value(QStringLiteral("isHorizontalMultyLineEdit")).toBool();
    mainFrame = new QFrame(parent);
    mainLayout = new QBoxLayout(horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, mainFrame);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    // Rows get this checker instead of the field's own, so a change in a row arrives at
    // fieldChanged and is passed on as a change of the whole list.
    ownChecker = new ChangesChecker();
    connect(ownChecker, SIGNAL(changed(bool, QString, QString)), this, SLOT(fieldChanged(bool, QString, QString)));

    // The drop marker of a row's drag: the table view has no rows.
    if (!tableView) {
        blueFrame.frame = new QFrame(mainFrame);
        blueFrame.frame->setProperty("blue", true);
        blueFrame.frame->setMinimumHeight(25);
        restyle(blueFrame.frame);
        blueFrame.frame->hide();
    }
}

// Rows go first because their editors were given ownChecker. The table component is taken down
// before mainFrame, since its widget is a child of mainFrame and would otherwise be deleted
// underneath it.
FieldMultiLineEdit::~FieldMultiLineEdit()
{
    removeAll();
    if (auto *frameObject = qobject_cast<ObjectWidget *>(tableFrame.data()))
        frameObject->destructWidget();
    delete tableFrame.data();
    delete ownChecker;
    delete mainFrame.data();
}

// A copy of the list as it stands. During a drag it holds the marker, which has no editor, and
// lacks the lifted row, so callers have to check fieldEdit.
QList<FieldMultiLineEdit::FieldEditFrame> FieldMultiLineEdit::rows() const
{
    return frames;
}

// Has to be called after each change of the "standart" or "blue" property: Qt does not apply
// property-based style rules again just because a dynamic property changed.
void FieldMultiLineEdit::restyle(QFrame *frame)
{
    if (styleHelper)
        styleHelper->setStyleSheet(frame, QStringLiteral("fieldMultiLineEdit"));
}

// Builds one row and puts it at the same index in the layout and in the list. The row starts as a
// copy of this field's own info, so it keeps the field's type and properties, and only the value,
// view and type are replaced.
void FieldMultiLineEdit::addFieldEditFrame(const QVariant &value, int index)
{
    // The row's field: the element's value, view and type when the element
    // carries them (the for-filters form), else the element read as a
    // database text of the field's type. An empty row has no value.
    FieldInfo element = fieldInfo;
    const QVariantMap map = value.type() == QVariant::Map ? value.toMap() : QVariantMap();
    // All three keys have to be there. A map such as {"value":5} alone is not taken as the full
    // form and goes on to the branches below.
    if (!map.isEmpty() && map.contains(QStringLiteral("value")) && map.contains(QStringLiteral("view"))
        && map.contains(QStringLiteral("type"))) {
        element.currentValue = map.value(QStringLiteral("value"));
        element.currentView = map.value(QStringLiteral("view")).toString();
        element.currentType = map.value(QStringLiteral("type")).toString();
        if (map.contains(QStringLiteral("fieldEditProperties")))
            element.properties.insert(QStringLiteral("fieldEditProperties"),
                                      map.value(QStringLiteral("fieldEditProperties")));
    } else if (value.isNull()) {
        element.currentValue = QVariant();
        element.currentView.clear();
    } else {
        // A text the field's type does not read (a date written by the
        // JSON form, "2024-01-31") stays as it is for the row editor.
        // A row of a text type is the text itself, not a database literal: a
        // "::" or a quote in it is part of the value.
        const QString text = value.toString();
        QString castType;
        // The converter itself is asked whether the type is textual: if a plain "x" comes back as
        // a String, the type reads any text as it is. This avoids a separate list of text types
        // here that would have to be kept in step with the converter.
        const bool takesText =
            FieldInfo::convertFieldValueFromDb(QStringLiteral("x"), element, castType).type() == QVariant::String;
        const QVariant converted =
            takesText ? QVariant(text) : FieldInfo::convertFieldValueFromDb(text, element, castType);
        element.currentValue = converted.isNull() ? value : converted;
        element.currentView = text;
    }
    // Rows of a field that is itself multi-line edit plain text, not
    // another list of rows.
    if (element.fieldType.editType == QLatin1String(multiLineType))
        element.fieldType.editType = QStringLiteral("string");
    // From here the row is assembled locally and enters the list only at the end, so a failure
    // halfway leaves the list and the layout as they were.
    FieldEditFrame row;
    row.frame = new QFrame(mainFrame);
    row.frame->setProperty("standart", true);
    restyle(row.frame);
    row.layout = new QHBoxLayout(row.frame);
    row.layout->setContentsMargins(0, 0, 0, 0);
    row.fieldEdit = FieldEditCreator::createFieldEdit(element, ownChecker, row.frame);
    if (!row.fieldEdit || !row.fieldEdit->widget()) {
        // No editor (or one without a widget) for the element type: no row
        // around nothing.
        delete row.fieldEdit;
        delete row.frame;
        return;
    }
    // The checking and read-only states are copied by hand because setCheckingEnabled and
    // setReadOnly only reach the rows that exist when they are called.
    row.fieldEdit->setCheckingEnabled(isCheckingEnabled());
    row.fieldEdit->addProperty(QStringLiteral("forMetaData"), forMetaData);
    row.fieldEdit->setField(element);
    row.fieldEdit->setValueForQuery(value.toString());
    row.fieldEdit->setReadOnly(readOnly);
    // Focus events of the inner widget come to eventFilter, which passes them on to the row editor
    // that owns it.
    if (QWidget *focus = row.fieldEdit->focusWidget())
        focus->installEventFilter(this);
    row.moveButton = new QToolButton(row.frame);
    row.moveButton->setText(QStringLiteral(":::"));
    row.moveButton->setAutoRaise(true);
    row.moveButton->setCursor(Qt::OpenHandCursor);
    // The handle has no slot: its press, move and release are all read in eventFilter, and without
    // this filter rows could not be dragged.
    row.moveButton->installEventFilter(this);
    row.moveButton->setVisible(!forFilters);
    row.plusButton = new QToolButton(row.frame);
    row.plusButton->setText(QStringLiteral("+"));
    connect(row.plusButton, &QToolButton::clicked, this, &FieldMultiLineEdit::onPlusButton);
    row.minusButton = new QToolButton(row.frame);
    row.minusButton->setText(QStringLiteral("-"));
    connect(row.minusButton, &QToolButton::clicked, this, &FieldMultiLineEdit::onMinusButton);
    QWidget *rowWidget = row.fieldEdit->widget();
    row.layout->addWidget(row.moveButton);
    row.layout->addWidget(rowWidget);
    row.layout->addWidget(row.minusButton);
    row.layout->addWidget(row.plusButton);
    // Clamping lets callers pass an index past the end to append. The bounded index then serves
    // both the layout and the list, which keeps their orders equal.
    index = qBound(0, index, frames.size());
    mainLayout->insertWidget(index, row.frame);
    row.frame->installEventFilter(this);
    // The row is as high as its editor's widget and 5 pixels more.
    rowWidget->adjustSize();
    row.frame->setMinimumHeight(rowWidget->height() + 5);
    row.frame->setMaximumHeight(rowWidget->height() + 5);
    frames.insert(index, row);
    updateButtons();
}

// An index outside the list is ignored. The row leaves the list before anything is deleted, so the
// list never holds a dead row.
void FieldMultiLineEdit::removeFieldEditFrame(int index)
{
    if (index < 0 || index >= frames.size())
        return;
    const FieldEditFrame row = frames.takeAt(index);
    // The drop marker is a single frame reused by each drag, so it is only taken out and hidden,
    // not deleted.
    if (row.frame == blueFrame.frame) {
        mainLayout->removeWidget(row.frame);
        row.frame->hide();
        return;
    }
    delete row.fieldEdit;
    delete row.frame;
}

void FieldMultiLineEdit::removeAll()
{
    if (dragging || (draggedFrame.frame && draggedFrame.frame->property("isTake").toBool())) {
        // A lifted row is not in the list: put it back to be removed.
        dragging = false;
        mouseReleaseEvent();
    }
    // Goes from the end so that removing a row does not shift the indexes still to be visited.
    for (int index = frames.size() - 1; index >= 0; --index)
        removeFieldEditFrame(index);
}

// Run after each change in the number of rows. The marker has no minus button and is not counted,
// so the last real row cannot be removed with its button.
void FieldMultiLineEdit::updateButtons()
{
    if (frames.isEmpty())
        return;
    int count = 0;
    for (const FieldEditFrame &row : qAsConst(frames))
        if (row.minusButton)
            ++count;
    for (const FieldEditFrame &row : qAsConst(frames))
        if (row.minusButton)
            row.minusButton->setEnabled(count >= 2);
    // Takes the first entry's height for all. Three rows of 27 pixels with a spacing of 6 need 3 *
    // 27 + 6 * 2 = 93; in the horizontal form one row's height is enough.
    const int height = frames.first().frame->minimumHeight();
    mainFrame->setMinimumHeight(horizontal ? height
                                           : frames.size() * height + mainLayout->spacing() * (frames.size() - 1));
}

ObjectWidget *FieldMultiLineEdit::getTableFrame() const
{
    return qobject_cast<ObjectWidget *>(tableFrame.data());
}

void FieldMultiLineEdit::tableFrameDataChanged(bool _haveChanges)
{
    setChanged(_haveChanges);
}

// The table frame is a form component of the application's storage; only a
// class that has a creator is asked for (a missing class would show the
// user a template error).
void FieldMultiLineEdit::initTableFrame()
{
    const QString objectClass = QStringLiteral("tableFrame");
    if (!ObjectBaseCreator::getObjectCreator(objectClass)) {
        ZV_LOG(Log::ObjectsErrors) << "FieldMultiLineEdit::No table frame component for" << fieldInfo.fieldMetaAlias;
        return;
    }
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gui version=\"0.1\">\n"
                                        "<widget class=\"%1\" name=\"ФреймТабличногоПредставления\"/>\n</gui>")
                             .arg(objectClass);
    ObjectBaseTemplate *objectTemplate = ObjectBaseTemplate::parseObjectTemplate(text.toUtf8());
    if (!objectTemplate)
        return;
    ObjectWidget *frameObject =
        ObjectWidgetCreator::createObjectWidget(objectTemplate, ObjectPropertyList(), nullptr, nullptr, true);
    if (!frameObject) {
        ObjectBaseTemplate::deleteTree(objectTemplate);
        return;
    }
    if (!frameObject->getWidget()) {
        delete frameObject;
        return;
    }
    tableFrame = frameObject;
    const QList<QPair<QString, const char *>> virtualSignals{
        {QStringLiteral("init(QVariantMap)"), SIGNAL(tableFrameInit(QVariantMap))},
        {QStringLiteral("refresh(QVariantMap)"), SIGNAL(tableFrameRefresh(QVariantMap))},
        {QStringLiteral("getSelectedItemsData(QObject*)"), SIGNAL(tableFrameGetSelectedItemsData(QObject*))}};
    // Each signal is joined by name, and also to a real slot if the component has one. The "1" in
    // front is what the SLOT macro adds, which cannot be used on a name known only at run time.
    // The signatures carry no spaces because indexOfSlot expects the normalized form.
    for (const auto &entry : virtualSignals) {
        frameObject->connectToVirtualSignal(entry.first, this, QString::fromLatin1(entry.second));
        // A component built in C++ answers through a slot of that name.
        if (frameObject->metaObject()->indexOfSlot(entry.first.toLatin1().constData()) >= 0)
            connect(this, entry.second, frameObject, QByteArray("1" + entry.first.toLatin1()).constData());
    }
    connect(frameObject, SIGNAL(dataChanged(bool)), this, SLOT(tableFrameDataChanged(bool)));
    QWidget *frameWidget = frameObject->getWidget();
    frameWidget->setParent(mainFrame);
    mainLayout->addWidget(frameWidget);

    QVariantMap params{{QStringLiteral("fieldMetaAlias"), fieldInfo.fieldMetaAlias},
                       {QStringLiteral("tableMetaAlias"), fieldInfo.tableMetaAlias},
                       {QStringLiteral("editType"), fieldInfo.fieldType.editType},
                       {QStringLiteral("typeAlias"), fieldInfo.fieldType.typeAlias},
                       {QStringLiteral("tableFrame"), QVariant::fromValue<QObject *>(frameObject)}};
    if (fieldInfo.properties.contains(QStringLiteral("fsp"))) {
        const QVariantMap settings =
            QJsonDocument::fromJson(fieldInfo.properties.value(QStringLiteral("fsp")).toString().toUtf8())
                .object()
                .toVariantMap();
        QVariantList conditions = settings.value(QStringLiteral("whereConditions")).toList();
        const QString scq = fieldInfo.properties.value(QStringLiteral("scq")).toString();
        // The brackets hold the condition together when it stands beside others: "a = 1 or b = 2"
        // becomes "(a = 1 or b = 2)".
        if (!scq.isEmpty())
            conditions << QStringLiteral("(%1)").arg(scq);
        params.insert(QStringLiteral("whereConditions"), conditions);
        if (settings.contains(QStringLiteral("filterOperatorProperties"))) {
            const QVariantMap operatorProperties = settings.value(QStringLiteral("filterOperatorProperties")).toMap();
            const QString table = operatorProperties.value(QStringLiteral("tableMetaAlias")).toString();
            // A table named in the operator properties replaces the field's own table set above;
            // an empty name leaves it alone.
            if (!table.isEmpty())
                params.insert(QStringLiteral("tableMetaAlias"), table);
            if (operatorProperties.contains(QStringLiteral("tableFrameParams")))
                params.insert(QStringLiteral("tableFrameParams"),
                              operatorProperties.value(QStringLiteral("tableFrameParams")));
        }
        params.insert(QStringLiteral("fsp"), fieldInfo.properties.value(QStringLiteral("fsp")));
    }
    // Has to come after the connections above, or the component would never receive its
    // parameters.
    emit tableFrameInit(params);
    frameObject->refreshWidget();
    frameObject->showWidget();
}

// Replaces the whole content. An empty or unreadable value still gives one empty row, so there is
// something to type into and a plus button to press.
void FieldMultiLineEdit::setField(FieldInfo _fieldInfo)
{
    if (tableView) {
        if (!tableFrame)
            initTableFrame();
        const QString text = _fieldInfo.currentValue.toString();
        QVariantList selected;
        // The for-filters form wraps each element, so [{"value":5}] is unwrapped to 5 before it is
        // given to the table as a selection.
        for (const QVariant &element : listFromJson(text))
            selected << (forFilters ? element.toMap().value(QStringLiteral("value")) : element);
        emit tableFrameRefresh(QVariantMap{{QStringLiteral("selectedItemsData"), selected}});
        FieldEdit::setField(_fieldInfo);
        return;
    }
    removeAll();
    const QString text = _fieldInfo.currentValue.toString();
    const QVariantList list = text.isEmpty() ? QVariantList() : listFromJson(text);
    if (list.isEmpty()) {
        addFieldEditFrame(QVariant(), 0);
    } else {
        for (const QVariant &element : list)
            addFieldEditFrame(element, frames.size());
    }
    FieldEdit::setField(_fieldInfo);
}

// Builds the value from what the rows or the table hold now, not from the value last set. Value
// and view both get the same JSON text.
FieldInfo FieldMultiLineEdit::getField() const
{
    FieldInfo field = FieldEdit::getField();
    QVariantList list;
    if (tableView) {
        ObjectItemPointers pointers;
        // The receiver fills the local object while the signal is being emitted, so the connection
        // has to be direct. The cast is needed because signals are not const. If nothing answers,
        // the result is "[]".
        emit const_cast<FieldMultiLineEdit *>(this)->tableFrameGetSelectedItemsData(&pointers);
        for (const ObjectItemPointer &pointer : qAsConst(pointers.itemPointers))
            list << (forFilters ? QVariant(QVariantMap{{QStringLiteral("value"), pointer.data}}) : pointer.data);
        field.currentValue = listToJson(list);
        field.currentView = field.currentValue.toString();
        return field;
    }
    for (const FieldEditFrame &row : frames) {
        if (!row.fieldEdit)
            continue;
        const QVariant value = row.fieldEdit->getValue();
        // Empty rows are skipped: rows "a", empty and "b" give ["a","b"], and a single empty row
        // gives "[]". This also keeps the row that setField adds for an empty value out of the
        // result.
        if (isEmptyElement(value))
            continue;
        if (forFilters)
            list << QVariantMap{{QStringLiteral("value"), value},
                                {QStringLiteral("view"), row.fieldEdit->getView()},
                                {QStringLiteral("type"), row.fieldEdit->getType()}};
        else
            list << value;
    }
    field.currentValue = listToJson(list);
    field.currentView = field.currentValue.toString();
    return field;
}

// Asks for the for-filters form whatever the mode is, by switching the flag for one call and
// putting it back. That switch is why this overload is not const.
FieldInfo FieldMultiLineEdit::getField(bool getFullValue)
{
    if (!getFullValue)
        return getField();
    const bool keep = forFilters;
    forFilters = true;
    const FieldInfo field = getField();
    forFilters = keep;
    return field;
}

// Takes a JSON array or, failing that, a bracketed list as in a query condition.
void FieldMultiLineEdit::setValueForQuery(QString fieldValueForQuery)
{
    // The table frame holds the selection of the table view.
    if (tableView)
        return;
    removeAll();
    if (fieldValueForQuery.isEmpty()) {
        addFieldEditFrame(QVariant(), 0);
        return;
    }
    QVariantList list = listFromJson(fieldValueForQuery);
    if (list.isEmpty()) {
        // Reads from the first "(" to the next ")": "id in (1,2,3)" gives the rows 1, 2 and 3.
        // Empty parts are dropped, and spaces around a part are kept.
        const int open = fieldValueForQuery.indexOf(QLatin1Char('('));
        const int close = open < 0 ? -1 : fieldValueForQuery.indexOf(QLatin1Char(')'), open + 1);
        if (close > open)
            for (const QString &part :
                 fieldValueForQuery.mid(open + 1, close - open - 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
                list << part;
    }
    for (const QVariant &element : qAsConst(list))
        addFieldEditFrame(element, frames.size());
}

// Turns each element into a database literal of the field's type and joins them with commas,
// without brackets around the list. The table view gives an empty text here.
QString FieldMultiLineEdit::getValueForQuery() const
{
    if (tableView)
        return QString();
    QStringList literals;
    for (const QVariant &element : listFromJson(getValue().toString())) {
        // In the for-filters form only the "value" of an element goes into the query; its view and
        // type are for display and restoring.
        bool quoted = true;
        literals << FieldInfo::convertFieldValueForDb(
            forFilters && element.type() == QVariant::Map ? element.toMap().value(QStringLiteral("value")) : element,
            fieldInfo, quoted);
    }
    return literals.join(QLatin1Char(','));
}

// Joins the rows' own display texts, for example "Red, Blue", and skips empty rows so that no
// stray commas appear.
QVariant FieldMultiLineEdit::getValueForShow() const
{
    if (tableView)
        return FieldEdit::getValueForShow();
    QStringList texts;
    for (const FieldEditFrame &row : frames)
        if (row.fieldEdit && !isEmptyElement(row.fieldEdit->getValue()))
            texts << row.fieldEdit->getValueForShow().toString();
    return texts.join(QStringLiteral(", "));
}

// One invalid row makes the whole field invalid. Without rows, as in the table view, the answer is
// true.
bool FieldMultiLineEdit::isFieldValid() const
{
    for (const FieldEditFrame &row : frames)
        if (row.fieldEdit && !row.fieldEdit->isFieldValid())
            return false;
    return true;
}

void FieldMultiLineEdit::setCheckingEnabled(bool enabled)
{
    FieldEdit::setCheckingEnabled(enabled);
    for (const FieldEditFrame &row : qAsConst(frames))
        if (row.fieldEdit)
            row.fieldEdit->setCheckingEnabled(enabled);
}

// The base is called first because the lines below read the readOnly member and not the argument.
void FieldMultiLineEdit::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    if (guiHelper)
        guiHelper->setWidgetProperties(mainFrame, readOnly, fieldInfo.necessaryField, true);
    for (const FieldEditFrame &row : qAsConst(frames))
        if (row.fieldEdit)
            row.fieldEdit->setReadOnly(readOnly);
    // Disabling the parent disables its children too, which is what blocks the plus, minus and
    // drag buttons: they are not handled row by row.
    mainFrame->setEnabled(!readOnly);
}

void FieldMultiLineEdit::setFocus(Qt::FocusReason reason)
{
    FieldEdit::setFocus(reason);
    mainFrame->setFocus(reason);
}

QWidget *FieldMultiLineEdit::widget() const
{
    return mainFrame.data();
}

QList<QWidget *> FieldMultiLineEdit::widgets() const
{
    return {mainFrame.data()};
}

bool FieldMultiLineEdit::isBigEditor() const
{
    return true;
}

void FieldMultiLineEdit::fieldChanged(bool _haveChanges, QString, QString)
{
    setChanged(_haveChanges);
}

// The pressed button is found through sender(), so this works only when called by a button's
// signal. The new empty row goes right below, or beside, the row pressed.
void FieldMultiLineEdit::onPlusButton()
{
    for (int index = 0; index < frames.size(); ++index) {
        if (frames.at(index).plusButton == sender()) {
            addFieldEditFrame(QVariant(), index + 1);
            updateButtons();
            setChanged(true);
            emit widgetsChanged();
            return;
        }
    }
}

void FieldMultiLineEdit::onMinusButton()
{
    for (int index = 0; index < frames.size(); ++index) {
        if (frames.at(index).minusButton == sender()) {
            // Deleted later: the button that sent the click is in the row.
            FieldEditFrame row = frames.takeAt(index);
            // Deletion waits for the event loop, so the row is taken out of the layout and hidden
            // now, or it would keep its space until then. It has already left the list, so a value
            // read while the signals below are handled no longer includes it.
            mainLayout->removeWidget(row.frame);
            row.frame->hide();
            row.fieldEdit->deleteLater();
            row.frame->deleteLater();
            updateButtons();
            setChanged(true);
            emit widgetsChanged();
            return;
        }
    }
}

// Gives -1 when no row is lifted, since the marker is in the list only during a drag.
int FieldMultiLineEdit::blueIndex() const
{
    for (int index = 0; index < frames.size(); ++index)
        if (frames.at(index).frame == blueFrame.frame)
            return index;
    return -1;
}

// Moves the marker, or adds it if it is not in the list yet. With B, marker, C and index 2, it is
// first removed, leaving B, C, and then inserted at 2, giving B, C, marker.
void FieldMultiLineEdit::moveBlueFrame(int index)
{
    if (!blueFrame.frame)
        return;
    const int current = blueIndex();
    if (current >= 0) {
        mainLayout->removeWidget(blueFrame.frame);
        frames.removeAt(current);
    }
    index = qBound(0, index, frames.size());
    mainLayout->insertWidget(index, blueFrame.frame);
    frames.insert(index, blueFrame);
    blueFrame.frame->show();
}

// Only prepares a drag: nothing moves until the first mouse move. The row is kept as a copy, which
// is what lets it survive being taken out of the list later.
void FieldMultiLineEdit::mousePressEvent(FieldMultiLineEdit::FieldEditFrame &frame)
{
    int row = -1;
    for (int index = 0; index < frames.size() && row < 0; ++index)
        if (frames.at(index).frame == frame.frame)
            row = index;
    if (row < 0)
        return;
    draggedFrame = frames.at(row);
    dragIndex = row;
    // A single row has nowhere to go, and the for-filters form does not offer reordering.
    dragging = frames.size() >= 2 && !forFilters;
    draggedFrame.moveButton->setCursor(Qt::ClosedHandCursor);
}

void FieldMultiLineEdit::mouseMoveEvent(QMouseEvent *event, FieldMultiLineEdit::FieldEditFrame &dragged)
{
    QFrame *frame = dragged.frame;
    if (!frame || !event || !blueFrame.frame)
        return;
    // The first move lifts the row. The "isTake" flag makes this run once per drag and tells
    // removeAll and the release that a row is out of the list.
    if (!frame->property("isTake").toBool()) {
        mainLayout->removeWidget(frame);
        frames.removeAt(dragIndex);
        frame->setProperty("isTake", true);
        frame->setProperty("standart", false);
        restyle(frame);
        // The lifted row is no longer placed by the layout but is still a child of mainFrame, so
        // it has to be raised to be drawn over the other rows.
        frame->raise();
        // The marker stands in the place of the lifted row, as high as it.
        blueFrame.frame->setMinimumHeight(frame->height());
        blueFrame.frame->setMaximumHeight(frame->height());
        blueFrame.frame->setMinimumWidth(frame->width());
        moveBlueFrame(dragIndex);
    }
    // The event position is relative to the handle, so it goes through screen coordinates before
    // it is used in other widgets. The row's top left corner then follows the pointer.
    const QPoint global = draggedFrame.moveButton->mapToGlobal(event->pos());
    frame->move(frame->mapToParent(frame->mapFromGlobal(global)));
    const QPoint inMain = mainFrame->mapFromGlobal(global);
    // Outside the main frame the marker stays at its last place, and a release there drops the row
    // at that place.
    if (!mainFrame->rect().contains(inMain))
        return;
    for (int index = 0; index < frames.size(); ++index) {
        QFrame *rowFrame = frames.at(index).frame;
        const QPoint local = rowFrame->mapFromGlobal(global);
        // Only the direction in which the rows are stacked counts, so the pointer may drift
        // sideways in a vertical list.
        const bool inside = horizontal ? (local.x() > 0 && local.x() < rowFrame->width())
                                       : (local.y() > 0 && local.y() < rowFrame->height());
        if (inside) {
            // Nothing is moved while the pointer is over the marker itself. The lifted row is not
            // in the list, so it cannot be found here although it lies under the pointer.
            if (rowFrame != blueFrame.frame)
                moveBlueFrame(index);
            return;
        }
    }
}

// Ends a drag and is also used by removeAll to put a lifted row back. The marker's index is read
// before it is removed because that is where the row goes: with B, C, marker, the lifted A lands
// at 2, giving B, C, A.
void FieldMultiLineEdit::mouseReleaseEvent()
{
    if (draggedFrame.moveButton)
        draggedFrame.moveButton->setCursor(Qt::OpenHandCursor);
    const int index = blueIndex();
    if (index >= 0) {
        mainLayout->removeWidget(blueFrame.frame);
        frames.removeAt(index);
    }
    QFrame *frame = draggedFrame.frame;
    if (frame && frame->property("isTake").toBool()) {
        // Without a marker in the list the row returns to its old place, limited to the present
        // size of the list.
        const int place = index >= 0 ? index : qMin(dragIndex, frames.size());
        mainLayout->insertWidget(place, frame);
        frames.insert(place, draggedFrame);
        frame->setProperty("isTake", false);
        frame->setProperty("standart", true);
        restyle(frame);
    }
    if (blueFrame.frame)
        blueFrame.frame->hide();
    // Forgets the row, so that a later removeAll finds nothing lifted.
    draggedFrame = FieldEditFrame();
    setChanged(true);
}

// Serves two kinds of watched widgets: the drag handles and the focus widgets of the row editors.
// The events are only observed here, and the base class decides whether they go further.
bool FieldMultiLineEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (qobject_cast<QToolButton *>(watched)) {
        switch (event->type()) {
        case QEvent::MouseMove:
            if (dragging && draggedFrame.frame)
                mouseMoveEvent(static_cast<QMouseEvent *>(event), draggedFrame);
            break;
        case QEvent::MouseButtonRelease:
            // After a lift the row is not in the list, so its handle is also compared with the
            // dragged copy; the marker keeps the list from being empty then. The loop has to stop
            // after the release, which changes the list it is walking through.
            for (const FieldEditFrame &row : qAsConst(frames))
                if (row.moveButton == watched || draggedFrame.moveButton == watched) {
                    dragging = false;
                    mouseReleaseEvent();
                    break;
                }
            break;
        case QEvent::MouseButtonPress:
            for (int index = 0; index < frames.size(); ++index)
                if (frames.at(index).moveButton == watched) {
                    mousePressEvent(frames[index]);
                    break;
                }
            break;
        default:
            break;
        }
    } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // A focus change is passed to the row whose editor owns the widget, since the filter sits
        // on the inner widget and not on the editor object.
        for (const FieldEditFrame &row : qAsConst(frames)) {
            if (row.fieldEdit && row.fieldEdit->focusWidget() == watched) {
                const int reason = static_cast<QFocusEvent *>(event)->reason();
                if (event->type() == QEvent::FocusIn)
                    row.fieldEdit->setFocusIn(reason);
                else
                    row.fieldEdit->setFocusOut(reason);
                break;
            }
        }
    }
    return FieldEdit::eventFilter(watched, event);
}
