// The dictionary-link editor: construction, value, properties, read-only
// state, focus and fonts. The search, the pop-up list and the buttons are in
// fielddicttextedit_search.cpp.

#include "fieldedits/fielddicttextedit.h"

#include "objectguihelper/objectguihelper.h"

#include "advancedlineedit.h"
#include "dbutils.h"
#include "guihelper.h"
#include "objectdatahelper.h"
#include "zvconstants.h"
#include "objecthelper.h"
#include "projectsettings.h"
#include "securityhelper.h"

#include <QLabel>
#include <QTimer>
#include <QToolButton>

namespace {

// Null until getFieldEditForSlots() first needs it. This one editor receives the button clicks of
// the line edits set up by setUseMetaBaseUtilsForLineEdit().
FieldDictTextEdit *sharedSlotEditor = nullptr;

// Returns 0 for "no record", which also covers a missing line edit or helper and a selection that
// is not a number.
quint64 selectedId(AdvancedLineEdit *edit)
{
    if (!edit || !guiHelper)
        return 0;
    bool ok = false;
    const quint64 id = guiHelper->getSelectedFromLineEdit(edit).toULongLong(&ok);
    return ok ? id : 0;
}

void hideButton(QToolButton *button)
{
    if (button && guiHelper && guiHelper->isWidgetVisible(button))
        guiHelper->setWidgetVisible(button, false);
}

// The letters of a setting may be Cyrillic or Latin. Cyrillic С, Р and О only look like Latin C, P
// and O; retyped in Latin they would no longer match.
bool hasAnyLetter(const QString &text, const QString &cyrillic, QChar latin)
{
    return text.contains(cyrillic) || text.contains(latin);
}

} // namespace

FieldDictTextEdit::FieldDictTextEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent)
    : FieldEdit(_fieldInfo, _changesChecker, parent)
{
    setObjectName(QStringLiteral("FieldDictTextEdit"));
    // A line edit passed as the parent is adopted and not created, and the destructor must then
    // leave it alive.
    if (auto *given = qobject_cast<AdvancedLineEdit *>(parent)) {
        lineEdit = given;
        adoptedWidget = true;
    } else {
        lineEdit = new AdvancedLineEdit(parent);
    }
    // The line edit carries a pointer back to its editor, so code that is given only the widget,
    // such as setIdToLineEdit(), can find the owner.
    lineEdit->setProperty("fieldEdit", QVariant::fromValue<QObject *>(this));
    lineEdit->setProperty("fieldChecker", QVariant::fromValue<QObject *>(changesChecker.data()));

    // An empty field gets only a label: no buttons, timer or connections. An editor that returns
    // here also never reaches setUseMetaBaseUtilsForLineEdit(), and so does not ask for the shared
    // editor while that one is still being built.
    if (fieldInfo.isEmpty()) {
        container = new QLabel(QStringLiteral("Пустое поле"));
        return;
    }

    const QString purpose = linkedDataUnit(fieldInfo);

    // "@tableView@" asks for the view of the linked table itself, so it is replaced by what the
    // data helper gives for that table.
    QString shownField = fieldInfo.properties.value(QStringLiteral("lfma")).toString();
    if (shownField == QLatin1String("@tableView@") && dataHelper)
        shownField = dataHelper->fillTableView(purpose);

    // selectRight decides, together with the editable flag, whether the link can be changed;
    // viewRight decides in setReadOnly() whether text can be typed.
    if (securityHelper) {
        selectRight = securityHelper->isAccessCurrentUser(purpose, QStringLiteral("SELECT"));
        viewRight = securityHelper->isAccessCurrentUser(purpose, QStringLiteral("VIEW"));
    }

    // "lasm" is preferred to "las", and without either the condition is TRUE. Presence decides,
    // not content: an empty "lasm" still wins.
    QString additionalSelection = QStringLiteral("TRUE");
    if (fieldInfo.properties.contains(QStringLiteral("lasm")))
        additionalSelection = fieldInfo.properties.value(QStringLiteral("lasm")).toString();
    else if (fieldInfo.properties.contains(QStringLiteral("las")))
        additionalSelection = fieldInfo.properties.value(QStringLiteral("las")).toString();

    if (guiHelper)
        container = guiHelper->initLineEdit(lineEdit, selectRight && fieldInfo.editable, purpose, shownField,
                                            viewRight, viewRight, viewRight, viewRight, viewRight,
                                            additionalSelection);
    lineEdit->setMinimumHeight(24);
    lineEdit->setMaximumHeight(24);
    if (guiHelper)
        if (QToolButton *showList = guiHelper->getShowListButton(lineEdit))
            showList->installEventFilter(this);
    setUseMetaBaseUtilsForLineEdit(lineEdit);

    connect(lineEdit.data(), SIGNAL(textEdited(QString)), this, SLOT(fieldLineEditTextEdited(QString)));
    connect(lineEdit.data(), SIGNAL(textChanged(QString)), this, SLOT(fieldLineEditTextChanged(QString)));
    lineEdit->setProperty("tableMetaAlias", fieldInfo.tableMetaAlias);
    lineEdit->setProperty("tablePurpose", fieldInfo.tablePurpose);
    lineEdit->setProperty("fieldMetaAlias", fieldInfo.fieldMetaAlias);
    lineEdit->installEventFilter(this);

    // Single shot, so one start gives at most one lineEditTimeoutEdited(); starting it again
    // before it fires postpones the call.
    typingTimer = new QTimer(this);
    typingTimer->setSingleShot(true);
    connect(typingTimer.data(), SIGNAL(timeout()), this, SLOT(lineEditTimeoutEdited()));

    editedLineEdit = nullptr;
    setReadOnly(!(selectRight && fieldInfo.editable));
}

FieldDictTextEdit::~FieldDictTextEdit()
{
    // The pop-up list is closed first, while the line edit and the rest of the editor still exist.
    if (popupList)
        closePopupList(popupList);
    // The line edit can be destroyed earlier together with its parent widget; then only the
    // container is left to delete.
    if (!lineEdit) {
        delete container.data();
        return;
    }
    if (adoptedWidget) {
        // The line edit was handed in: it leaves the container built around
        // it and stays with its owner.
        if (container && lineEdit->parentWidget() == container.data()) {
            lineEdit->setParent(container->parentWidget());
            lineEdit->setFixedHeight(24);
        }
        if (guiHelper)
            guiHelper->freeLineEdit(lineEdit);
        // The line edit outlives this object, so the event filter and both back pointers are
        // removed; otherwise it would refer to a deleted editor.
        lineEdit->removeEventFilter(this);
        lineEdit->setProperty("fieldEdit", QVariant());
        lineEdit->setProperty("fieldChecker", QVariant());
        return;
    }
    if (guiHelper)
        guiHelper->freeLineEdit(lineEdit);
    delete lineEdit.data();
    // The label of an empty field was created without a parent, so no widget would delete it.
    if (fieldInfo.isEmpty())
        delete container.data();
}

QString FieldDictTextEdit::linkedDataUnit(const FieldInfo &field)
{
    // The linked table is looked for in three steps, each tried only when the one before gave
    // nothing: the name in "ltp", the id in "ltid", the alias in "ltma". The result can still be
    // empty.
    QString unit = field.properties.value(QStringLiteral("ltp")).toString();
    if (unit.isEmpty() && objectHelper)
        unit = objectHelper->getDataUnit(ObjectHelper::ObjectInfo(
            QStringLiteral("dict_table"), field.properties.value(QStringLiteral("ltid")).toULongLong()));
    if (unit.isEmpty() && objectHelper)
        unit = objectHelper->getDataUnit(objectHelper->getObjectByAlias(
            field.properties.value(QStringLiteral("ltma")).toString(),
            ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
            ObjectHelper::ObjectInfo(QStringLiteral("dict_tables"))));
    return unit;
}

FieldDictTextEdit *FieldDictTextEdit::getFieldEditForSlots()
{
    // Created on first use and reused afterwards, with an empty field and no checker, since it
    // serves only as a receiver of slots.
    if (!sharedSlotEditor)
        sharedSlotEditor = new FieldDictTextEdit(FieldInfo(QString(), QVariant(), QString(), QString()), nullptr,
                                                 nullptr);
    return sharedSlotEditor;
}

// Redirects the buttons of a line edit to the shared editor. The constructor calls it after
// initLineEdit(), so the connections made here are the ones that remain. Without guiHelper the
// buttons cannot be found and nothing changes.
void FieldDictTextEdit::setUseMetaBaseUtilsForLineEdit(AdvancedLineEdit *edit)
{
    if (!edit || !guiHelper)
        return;
    FieldDictTextEdit *slotEditor = getFieldEditForSlots();
    const struct {
        QToolButton *button;
        const char *slot;
    } buttons[] = {{guiHelper->getEditButton(edit), SLOT(lineEdit_editButton_clicked())},
                   {guiHelper->getAddButton(edit), SLOT(lineEdit_addButton_clicked())},
                   {guiHelper->getViewButton(edit), SLOT(lineEdit_viewButton_clicked())},
                   {guiHelper->getClearButton(edit), SLOT(lineEdit_clearButton_clicked())}};
    for (const auto &entry : buttons) {
        if (!entry.button)
            continue;
        // With null receiver and slot this drops every connection of clicked(), so a click has one
        // handler even when the same line edit is set up twice.
        QObject::disconnect(entry.button, SIGNAL(clicked()), nullptr, nullptr);
        QObject::connect(entry.button, SIGNAL(clicked()), slotEditor, entry.slot);
    }
    if (QToolButton *showList = guiHelper->getShowListButton(edit)) {
        QObject::disconnect(showList, SIGNAL(clicked()), nullptr, nullptr);
        // A checkable button can stay pressed, which a plain one cannot.
        showList->setCheckable(true);
        QObject::connect(showList, SIGNAL(clicked()), slotEditor, SLOT(lineEdit_showListButton_clicked()));
    }
}

// Puts a record into a line edit, with or without an editor behind it. With an owner the id goes
// through "currentObjectId", which reads the caption and informs dependent fields; without one
// only the id is stored, with an empty caption.
void FieldDictTextEdit::setIdToLineEdit(AdvancedLineEdit *edit, quint64 id, bool setFocus)
{
    if (!edit)
        return;
    // The font is built anew, from the stored map or from the default font without italics, so no
    // earlier formatting of the text remains.
    QFont font;
    const QVariantMap overloaded = edit->property("overloadedFont").toMap();
    if (!overloaded.isEmpty())
        ObjectGuiHelper::setFontFromMap(font, overloaded);
    else
        font.setItalic(false);
    edit->setFont(font);
    auto *owner = qobject_cast<FieldEdit *>(edit->property("fieldEdit").value<QObject *>());
    if (owner) {
        owner->addProperty(QStringLiteral("currentObjectId"), QVariant::fromValue<quint64>(id));
        // The text now belongs to a chosen record, so it must not count as typed input.
        owner->addProperty(QStringLiteral("isLineEditEdited"), false);
    } else if (guiHelper) {
        guiHelper->setSelectedToLineEdit(edit, id, QString());
    }
    edit->end(false);
    if (setFocus)
        edit->setFocus(Qt::OtherFocusReason);
    // The change is reported last, when id, text and focus are already in place.
    if (owner)
        owner->setChanged(true);
}

QWidget *FieldDictTextEdit::widget() const
{
    return container.data();
}

QWidget *FieldDictTextEdit::focusWidget() const
{
    return lineEdit.data();
}

QList<QWidget *> FieldDictTextEdit::widgets() const
{
    // The list has seven places in a fixed order: container, line edit, then the list, edit, add,
    // view and clear buttons. Missing buttons are filled with nulls, so an index keeps its
    // meaning.
    QList<QWidget *> result;
    result << container.data() << lineEdit.data();
    if (guiHelper && lineEdit)
        result << guiHelper->getShowListButton(lineEdit) << guiHelper->getEditButton(lineEdit.data())
               << guiHelper->getAddButton(lineEdit) << guiHelper->getViewButton(lineEdit)
               << guiHelper->getClearButton(lineEdit.data());
    else
        result << nullptr << nullptr << nullptr << nullptr << nullptr;
    return result;
}

void FieldDictTextEdit::connectSignals(QObject *parent, QMap<QString, QString> parentSignals)
{
    FieldEdit::connectSignals(parent, parentSignals);
    // The leading "2" in the signal names is the code that Qt's SIGNAL() macro adds; connections
    // by text need it.
    if (parentSignals.contains(QStringLiteral("textChanged(QString)")))
        connectByName(lineEdit, QStringLiteral("2textChanged(QString)"), parent,
                      parentSignals.value(QStringLiteral("textChanged(QString)")));
    if (parentSignals.contains(QStringLiteral("valueSelected()")))
        connectByName(this, QStringLiteral("2valueSelected()"), parent,
                      parentSignals.value(QStringLiteral("valueSelected()")));
    if (parentSignals.contains(QStringLiteral("valueSelected(QVariantMap)")))
        connectByName(this, QStringLiteral("2valueSelected(QVariantMap)"), parent,
                      parentSignals.value(QStringLiteral("valueSelected(QVariantMap)")));
}

void FieldDictTextEdit::addProperty(QString name, QVariant value)
{
    // Without a line edit there is nothing to apply the names below to, so the base class takes
    // the property.
    if (!lineEdit) {
        FieldEdit::addProperty(name, value);
        return;
    }
    if (name == QLatin1String("setAdditionalSelection")) {
        lineEdit->setProperty("additionalSelection", value.toString());
    } else if (name == QLatin1String("resetAdditionalSelection")) {
        // Goes back to the original condition, which also brings back the markers that "objectId"
        // and "parentObjectId" have replaced.
        lineEdit->setProperty("additionalSelection", lineEdit->property("originalAdditionalSelection"));
    } else if (name == QLatin1String("selectionConstraintQuery")) {
        // The constraint is stored through the owner's setFieldInfo(), so an owner that overrides
        // it can react.
        auto *owner = qobject_cast<FieldEdit *>(lineEdit->property("fieldEdit").value<QObject *>());
        if (owner) {
            FieldInfo field = owner->getFieldInfo();
            field.properties.insert(QStringLiteral("scq"), value);
            owner->setFieldInfo(field);
        }
    } else if (name == QLatin1String("objectId") || name == QLatin1String("parentObjectId")) {
        // The marker is replaced in the stored condition: "owner = @objectId@" with the value 7
        // becomes "owner = 7". The marker is then gone, so a second "objectId" changes nothing
        // until the condition is set again or reset.
        QString selection = lineEdit->property("additionalSelection").toString();
        selection.replace(QStringLiteral("@metaschema@"),
                          objectHelper ? objectHelper->getCurrentMetaSchema() : QString());
        selection.replace(name == QLatin1String("objectId") ? QStringLiteral("@objectId@")
                                                            : QStringLiteral("@parentObjectId@"),
                          value.toString());
        lineEdit->setProperty("additionalSelection", selection);
    } else if (name == QLatin1String("rootWhereCondition")) {
        lineEdit->setProperty("rootWhereCondition", value.toString());
    } else if (name == QLatin1String("forMetaData")) {
        // This mode can be switched on but not off. Applying setReadOnly() again with the same
        // state brings the widgets in line with it.
        if (value.toBool() && !forMetaData) {
            forMetaData = true;
            setReadOnly(readOnly);
        }
    } else if (name == QLatin1String("currentObjectId")) {
        // The old id must be read before setSelectedToLineEdit() overwrites it, as it is reported
        // in the signal below.
        const quint64 oldId = selectedId(lineEdit);
        const quint64 newId = value.toULongLong();
        QString caption;
        // Id 0 clears the link: no lookup is made and the caption stays empty.
        if (newId != 0) {
            if (forMetaData) {
                if (objectHelper)
                    caption = objectHelper->fillObjectCaption(
                        ObjectHelper::ObjectInfo(fieldInfo.properties.value(QStringLiteral("ltp")).toString(), newId),
                        true, DBUtils::defaultConnectionName);
            } else if (objectDataHelper) {
                if (!fieldInfo.properties.contains(QStringLiteral("ltp")))
                    fieldInfo.properties.insert(QStringLiteral("ltp"), QString());
                // The lookup works on a copy, so the new id does not get into fieldInfo.
                FieldInfo lookup = fieldInfo;
                lookup.currentValue = QVariant::fromValue<quint64>(newId);
                caption = objectDataHelper->getLinkFieldView(lookup);
            }
        }
        if (guiHelper)
            guiHelper->setSelectedToLineEdit(lineEdit, newId, caption);
        // A record has been chosen, so the mark for a typed name without a record no longer
        // applies.
        if (unmatchedText)
            markUnmatched(false);
        // Dependent fields are filled before the signals, so receivers find them up to date. Going
        // from record 5 to 9 sends oldItemId 5 and newItemId 9; the signal is also sent when both
        // ids are equal.
        fillChildFieldEdits(true);
        emit valueSelected();
        QVariantMap selected;
        selected.insert(QStringLiteral("newItemId"), QVariant::fromValue<quint64>(newId));
        selected.insert(QStringLiteral("oldItemId"), QVariant::fromValue<quint64>(oldId));
        emit valueSelected(selected);
    } else if (name == QLatin1String("isLineEditEdited")) {
        lineEditEdited = value.toBool();
    } else {
        FieldEdit::addProperty(name, value);
    }
}

void FieldDictTextEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    if (!lineEdit)
        return;
    // A mark left from text typed for the earlier value must not make the new value invalid.
    if (unmatchedText)
        markUnmatched(false);
    quint64 id = 0;
    QString view = _fieldInfo.currentView;
    const QString valueText = _fieldInfo.currentValue.toString();
    if (_fieldInfo.fieldType.editType == QLatin1String("link") &&
        _fieldInfo.fieldType.typeAlias == QStringLiteral("СсылкаНаПользователи") &&
        valueText == QStringLiteral(";ТекущийПользователь")) {
        // The text ";ТекущийПользователь" in a link to the users stands for the user of this
        // session. It is replaced by a real id, so the field differs from what was given and is
        // marked as changed.
        id = globalProjectSettings.user.id;
        view = globalProjectSettings.user.viewName;
        setChanged(true);
    } else if (fieldInfo.properties.value(QStringLiteral("addUuid")).toBool() && valueText.contains(QLatin1Char('#'))) {
        // With "addUuid" the value has the form that getField() writes, and only the part before
        // "#" is the id: "15#ab" gives 15.
        id = valueText.section(QLatin1Char('#'), 0, 0).toULongLong();
        setChanged(true);
    } else {
        // A value that is not a number gives 0, an empty link.
        id = _fieldInfo.currentValue.toULongLong();
    }
    // A reference set without its view (a new record placed in the group
    // shown: its caller hands the id alone): the view is read for the id
    // from the linked table, under the user's rights.
    if (!forMetaData && selectRight && id != 0 && (view.isNull() || view == QLatin1String(zv::noRightsFieldView))
        && objectDataHelper) {
        const ObjectHelper::ObjectInfo linked = linkedObjectOf(lineEdit);
        // When this reading gives nothing, a view that was null stays null, and the no-rights text
        // is shown below.
        const QString read = linked.objectId != 0 ? objectDataHelper->getItemCaption(linked, id) : QString();
        if (!read.isEmpty())
            view = read;
    }
    QString text;
    if (forMetaData) {
        if (id != 0 && view.isEmpty() && objectHelper)
            text = objectHelper->fillObjectCaption(
                ObjectHelper::ObjectInfo(fieldInfo.properties.value(QStringLiteral("ltp")).toString(), id), false,
                DBUtils::defaultConnectionName);
        else
            text = view;
    } else if (!selectRight || (id != 0 && view.isNull())) {
        // Null and empty differ here: a null view for a real id means that the name could not be
        // had, while an empty one is shown as it is. An empty link, with id 0, shows no such text
        // as long as the user has the SELECT right.
        text = guiHelper ? guiHelper->getConvertedText(QStringLiteral("NoRightsFieldView"))
                         : QStringLiteral("Нет доступа");
        if (guiHelper)
            hideButton(guiHelper->getViewButton(lineEdit));
    } else {
        text = view;
    }
    // The id is stored even when its name is hidden, so getField() returns the same reference and
    // saving does not lose it.
    if (guiHelper)
        guiHelper->setSelectedToLineEdit(lineEdit, id, text);
    lineEditEdited = false;
}

FieldInfo FieldDictTextEdit::getField() const
{
    FieldInfo field = FieldEdit::getField();
    if (!lineEdit)
        return field;
    // The line edit holds the current id and text, so both are read from it and not from
    // fieldInfo.
    field.currentValue = QVariant::fromValue<quint64>(selectedId(lineEdit));
    field.currentView = lineEdit->text();
    field.currentType = field.fieldType.typeAlias;
    field.checkAndSetValid(alwaysValid);
    // A typed name that no record has is no value: the field is invalid,
    // necessary or not (its value is still the record held before).
    if (unmatchedText) {
        // The text shown is what was typed; the view returned is the one that belongs to the
        // record still held. This comes after checkAndSetValid(), which would otherwise have the
        // last word.
        field.currentView = heldView;
        field.setValid(false);
    }
    if (field.properties.value(QStringLiteral("addUuid")).toBool() && objectDataHelper)
        field.currentValue = QStringLiteral("%1#%2").arg(field.currentValue.toULongLong())
                                 .arg(objectDataHelper->getLinkFieldUuid(field));
    return field;
}

void FieldDictTextEdit::setValue(QVariant value)
{
    bool ok = false;
    // Only a plain number is accepted: "12" selects record 12, while "abc" and "12#ab" give 0 and
    // clear the link. The combined form is understood by setField() alone.
    const quint64 id = value.toULongLong(&ok);
    addProperty(QStringLiteral("currentObjectId"), QVariant::fromValue<quint64>(ok ? id : 0));
    addProperty(QStringLiteral("isLineEditEdited"), false);
}

void FieldDictTextEdit::setValue(QString name, QString param, QVariant value)
{
    Q_UNUSED(param)
    if (name == QLatin1String("view")) {
        // Sets the text directly, without choosing a record; "value" is the name that goes through
        // the id.
        if (lineEdit)
            lineEdit->setText(value.toString());
    } else if (name == QLatin1String("value")) {
        setValue(value);
    }
}

QVariant FieldDictTextEdit::getValue(QString name, QString param)
{
    Q_UNUSED(param)
    if (!lineEdit)
        return QVariant();
    if (name == QLatin1String("tableMetaAlias") || name == QLatin1String("fieldMetaAlias"))
        return lineEdit->property(name.toLatin1().constData());
    if (name == QLatin1String("parentTableMetaAlias")) {
        // The parent is the linked table; an invalid value is returned when it is not known.
        const DataHelper::DataUnit *unit = getLinkedDataUnitForWidget(lineEdit);
        return unit ? QVariant(unit->tableMetaAlias) : QVariant();
    }
    return QVariant();
}

void FieldDictTextEdit::prepare()
{
    // Runs the focus-out handling for an editor that still has the focus, so a caller need not
    // move the focus away first.
    if (inFocus)
        setFocusOut(Qt::NoFocusReason);
}

void FieldDictTextEdit::setRootWidget(ObjectWidget *_rootWidget)
{
    FieldEdit::setRootWidget(_rootWidget);
    if (lineEdit)
        lineEdit->setProperty("rootWidget", QVariant::fromValue<QObject *>(_rootWidget));
}

void FieldDictTextEdit::setFocusIn(int reason)
{
    FieldEdit::setFocusIn(reason);
    // The call waits for the event loop, because Qt's own focus handling, which selects the text
    // on Tab, would otherwise come after it. With the mouse the click places the cursor, so it is
    // left alone.
    if (reason != Qt::MouseFocusReason)
        QTimer::singleShot(0, this, SLOT(moveCursorToEnd()));
}

void FieldDictTextEdit::moveCursorToBegin()
{
    if (lineEdit)
        lineEdit->setCursorPosition(0);
}

void FieldDictTextEdit::moveCursorToEnd()
{
    if (lineEdit)
        lineEdit->setCursorPosition(lineEdit->text().length());
}

bool FieldDictTextEdit::getEditable() const
{
    return selectRight && fieldInfo.editable;
}

void FieldDictTextEdit::setFont(QVariantMap fontMap)
{
    if (!lineEdit)
        return;
    QFont font = lineEdit->font();
    ObjectGuiHelper::setFontFromMap(font, fontMap);
    lineEdit->setFont(font);
    // The map is stored as well, because setIdToLineEdit() builds the font anew and would
    // otherwise lose this one with the next chosen record.
    lineEdit->setProperty("overloadedFont", fontMap);
}

void FieldDictTextEdit::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    // An empty field has none of the buttons or helper settings that the rest works on.
    if (!lineEdit || fieldInfo.isEmpty())
        return;
    if (guiHelper) {
        guiHelper->setWidgetProperties(lineEdit, readOnly, fieldInfo.necessaryField, true);
        guiHelper->setEnableLineEdit(lineEdit, !readOnly);
    }
    // Typing needs the VIEW right as well as an editable field; without it a record can still be
    // set, but not searched for by text.
    const bool locked = readOnly || !viewRight;
    lineEdit->setReadOnly(locked);
    lineEdit->setPlaceholderText(locked ? QString() : QStringLiteral("Выбрать из списка или ввести"));
    const QString letters = fieldInfo.properties.value(QStringLiteral("ve")).toString().toUpper();
    if (letters.trimmed().isEmpty() || !guiHelper)
        return;
    // The letters before the first "#" name the buttons to keep; a blank setting changes nothing.
    // "СП", or "LV" in Latin, keeps the list and view buttons and hides the edit and clear
    // buttons.
    const QString buttons = letters.section(QLatin1Char('#'), 0, 0);
    if (!hasAnyLetter(buttons, QStringLiteral("С"), QLatin1Char('L'))) {
        // Without the list button typing is closed too, even if the field is not locked.
        hideButton(guiHelper->getShowListButton(lineEdit));
        lineEdit->setPlaceholderText(locked ? QString() : QStringLiteral("Выбрать из списка"));
        lineEdit->setReadOnly(true);
    }
    if (!hasAnyLetter(buttons, QStringLiteral("Р"), QLatin1Char('E')))
        hideButton(guiHelper->getEditButton(lineEdit.data()));
    // The add button works the other way round: its letter shows it, and a missing letter leaves
    // it as it was.
    if (hasAnyLetter(buttons, QStringLiteral("Д"), QLatin1Char('A'))) {
        QToolButton *add = guiHelper->getAddButton(lineEdit);
        if (add && !guiHelper->isWidgetVisible(add))
            guiHelper->setWidgetVisible(add, true);
    }
    if (!hasAnyLetter(buttons, QStringLiteral("П"), QLatin1Char('V')))
        hideButton(guiHelper->getViewButton(lineEdit));
    if (!hasAnyLetter(buttons, QStringLiteral("О"), QLatin1Char('C')))
        hideButton(guiHelper->getClearButton(lineEdit.data()));
}
