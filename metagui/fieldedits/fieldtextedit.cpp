/*
 * Builds and drives the editors that show a field as text: one line, several lines, a line
 * switched by a check box, labels, and an editor that makes no widget of its own. A field enters
 * through setField(), which first lets the base class store it and then fills the widget; in the
 * text editors getField() goes the other way, taking the base's field and replacing value and view
 * with what the widget holds. For the one-line and multi-line editors the constructor settles
 * spellCheckMode, which decides which widget is created, and later methods branch on it. Formats
 * become a mask and a validator, and typing in such a line refreshes its marks through a slot.
 */
#include "fieldedits/fieldtextedit.h"

#include "advancedlineedit.h"
#include "advancedplaintextedit.h"
#include "advancedtextedit.h"
#include "documenttext.h"
#include "guihelper.h"
#include "objecthelper.h"
#include "stylehelper.h"
#include "systemutils.h"
#include "validators.h"

#include <QCheckBox>
#include <QFrame>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextBlock>
#include <QTimer>
#include <QUuid>

namespace {

void changeSize(QWidget *widget, int minHeight, int maxHeight)
{
    if (guiHelper) {
        guiHelper->changeWidgetSize(widget, minHeight, maxHeight, 0, 0);
        return;
    }
    // Without the helper, a limit of 0 or less leaves that bound as it was. Equal limits fix the
    // height: 24 and 24 give a widget exactly 24 pixels high.
    if (minHeight > 0)
        widget->setMinimumHeight(minHeight);
    if (maxHeight > 0)
        widget->setMaximumHeight(maxHeight);
}

void markWidget(QWidget *widget, bool isReadOnly, bool isNecessary, bool isValid)
{
    if (!widget)
        return;
    if (guiHelper) {
        guiHelper->setWidgetProperties(widget, isReadOnly, isNecessary, isValid);
        return;
    }
    // With no helper the state is kept as properties on the widget. They do not lock an editor by
    // themselves, so the casts below call setReadOnly() on the three editor types; another widget,
    // such as a frame, gets the properties alone.
    widget->setProperty("isReadOnly", isReadOnly);
    widget->setProperty("isNecessary", isNecessary);
    widget->setProperty("isValid", isValid);
    if (auto *edit = qobject_cast<AdvancedLineEdit *>(widget))
        edit->setReadOnly(isReadOnly);
    else if (auto *text = qobject_cast<AdvancedTextEdit *>(widget))
        text->setReadOnly(isReadOnly);
    else if (auto *plain = qobject_cast<AdvancedPlainTextEdit *>(widget))
        plain->setReadOnly(isReadOnly);
}

// A text edit that checks spelling, at the interval of the project option
// for user edits.
AdvancedTextEdit *makeSpellCheckEdit(const FieldInfo &field, ChangesChecker *checker, QWidget *parent)
{
    auto *edit = new AdvancedTextEdit(parent, checker);
    int interval = objectHelper ? objectHelper
                                      ->getOptionValue(QStringLiteral("ИнтервалОжиданияИзмененияПоляПользователем"),
                                                       QVariant())
                                      .toInt()
                                : 0;
    // A missing helper, an unset option and a text that is no number all arrive here as 0, and a
    // negative setting is treated alike: the interval becomes 2.
    if (interval <= 0)
        interval = 2;
    edit->setSpellCheckEnable(true, interval);
    // Registered under the field's table and field aliases. The destructors of the editors take
    // the widget out again through removeObject().
    if (checker)
        checker->addTextEdit(edit, field.tableMetaAlias, field.fieldMetaAlias);
    return edit;
}

// Whether a masked line holds the mask's literal characters alone, as it
// does with nothing typed. The empty form of each mask is taken from a line
// of that mask once (GUI thread only).
bool isMaskLiteralsOnly(const QLineEdit *line)
{
    // A line without a mask is never "literals only", even when empty, so getField() treats its
    // empty text as an ordinary value.
    const QString mask = line->inputMask();
    if (mask.isEmpty())
        return false;
    static QHash<QString, QString> emptyForms;
    auto it = emptyForms.find(mask);
    // The empty form depends on the mask alone, so one probe per mask is enough. For the mask
    // "00.00" an untouched line gives ".", because text() leaves out the blanks and keeps the
    // separator; a line with 12 typed gives "12." and differs.
    if (it == emptyForms.end()) {
        QLineEdit probe;
        probe.setInputMask(mask);
        it = emptyForms.insert(mask, probe.text());
    }
    return line->text() == it.value();
}

// The validator and the input mask of a one-line text, from the field's
// validator name "v" and its format "ve".
void applyTextValidator(AdvancedLineEdit *edit, const FieldInfo &field, QObject *receiver, const char *slot)
{
    QString kind = field.validator;
    const QString format = field.properties.value(QStringLiteral("ve")).toString();
    // A format outranks the validator name: the kind becomes "custom" whatever "v" says. With no
    // format the named validator is used alone, without a mask and without the connection to the
    // slot.
    if (!format.isEmpty()) {
        kind = QStringLiteral("custom");
        // A format that starts with "&|" and has something after it is a regular expression, for
        // which no mask is set: "&|[A-Z]+" goes to the validator only. The bare "&|" has length 2,
        // fails the test and is handled as a mask format.
        const bool regularExpression = format.length() > 2 && format.startsWith(QLatin1String("&|"));
        if (!regularExpression)
            edit->setInputMask(TextValidator::getInputMaskForFormat(format));
        QObject::connect(edit, SIGNAL(textChanged(QString)), receiver, slot);
    }
    // QLineEdit does not take ownership of a validator, so the edit is made its parent and deletes
    // it. With neither a name nor a format there is no validator, and validatorState() then
    // accepts any text.
    if (!kind.isEmpty())
        edit->setValidator(new TextValidator(kind, format, edit));
}

// The text is taken by value because QValidator::validate() gets a non-const reference and may
// rewrite it; the caller's text stays untouched. The position is a dummy for the same signature.
QValidator::State validatorState(const AdvancedLineEdit *edit, QString text)
{
    const QValidator *validator = edit ? edit->validator() : nullptr;
    if (!validator)
        return QValidator::Acceptable;
    int pos = 0;
    return validator->validate(text, pos);
}

} // namespace

bool isSpellCheckField(const FieldInfo &fieldInfo)
{
    // Three conditions must hold together: the field has "ps", its text contains "spellCheck"
    // somewhere, and the RunSpellCheck feature is on. With no object helper the answer is false,
    // so the plain editors are used.
    if (!fieldInfo.properties.contains(QStringLiteral("ps")))
        return false;
    if (!fieldInfo.properties.value(QStringLiteral("ps")).toString().contains(QLatin1String("spellCheck")))
        return false;
    return objectHelper && objectHelper->getFunctionalFeatureValue(QStringLiteral("RunSpellCheck"));
}

// ---- FieldTextEdit ----------------------------------------------------------------------------

FieldTextEdit::FieldTextEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent)
    : FieldEdit(_fieldInfo, _changesChecker, parent)
{
    setObjectName(QStringLiteral("FieldTextEdit"));
    setSpellCheck(isSpellCheckField(fieldInfo));
    // The mode must be settled before this point, since only one of the two widgets is created.
    // Code that touches textEdit or lineEdit has to follow the same branch.
    if (spellCheckMode) {
        textEdit = makeSpellCheckEdit(fieldInfo, changesChecker, parent);
        textEdit->setObjectName(QStringLiteral("fieldTextEdit"));
        changeSize(textEdit, 24, 24);
        textEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        textEdit->setSingleLineEditingMode();
    } else {
        lineEdit = new AdvancedLineEdit(parent, false);
        lineEdit->setObjectName(QStringLiteral("fieldTextEdit"));
        changeSize(lineEdit, 24, 24);
        lineEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (changesChecker)
            changesChecker->addLineEdit(lineEdit, fieldInfo.tableMetaAlias, fieldInfo.fieldMetaAlias);
        applyTextValidator(lineEdit, fieldInfo, this, SLOT(fieldLineEditTextChanged(QString)));
    }
    // Comes last because setReadOnly() marks widget(), which has to exist by then.
    setReadOnly(!getEditable());
}

FieldTextEdit::~FieldTextEdit()
{
    // The checker has to let go of the widgets while they still exist, so this runs before the
    // deletes. Deleting a null pointer does nothing, so the widget that was not created needs no
    // test there.
    if (changesChecker)
        for (QWidget *w : widgets())
            if (w)
                changesChecker->removeObject(w);
    delete lineEdit.data();
    delete textEdit.data();
}

QWidget *FieldTextEdit::widget() const
{
    if (spellCheckMode)
        return textEdit.data();
    return lineEdit.data();
}

void FieldTextEdit::connectSignals(QObject *parent, QMap<QString, QString> parentSignals)
{
    FieldEdit::connectSignals(parent, parentSignals);
    // The map's key is a bare signature, while the name passed to connectByName() starts with 2,
    // the code that the SIGNAL macro puts before a signature. QTextEdit's textChanged() has no
    // argument, hence the separate connection in spell check mode.
    if (parent && widget() && parentSignals.contains(QStringLiteral("textChanged(QString)"))) {
        if (spellCheckMode)
            connect(textEdit.data(), SIGNAL(textChanged()), parent,
                    parentSignals.value(QStringLiteral("textChanged(QString)")).toLatin1().constData());
        else
            connectByName(lineEdit, QStringLiteral("2textChanged(QString)"), parent,
                          parentSignals.value(QStringLiteral("textChanged(QString)")));
    }
}

void FieldTextEdit::setField(FieldInfo _fieldInfo)
{
    // The base class goes first: everything below reads the stored fieldInfo, not the argument.
    FieldEdit::setField(_fieldInfo);
    QWidget *active = widget();
    if (!active)
        return;
    // A read-only editor shows the field's view, the form meant for display; an editable one shows
    // the value itself, since that is what the user changes and getField() reads back.
    const bool activeReadOnly = spellCheckMode ? textEdit->isReadOnly() : lineEdit->isReadOnly();
    QString text = activeReadOnly ? fieldInfo.currentView : fieldInfo.currentValue.toString();
    if (spellCheckMode) {
        // As plain text: a value that looks like markup ("<b>…</b>") would
        // show its tags as formatting and be read back without them.
        textEdit->setPlainText(text);
        return;
    }
    // QLineEdit does not validate a text given to setText(), so the validator gets its chance to
    // bring the stored text into form here, in place.
    if (const QValidator *validator = lineEdit->validator())
        validator->fixup(text);
    // The editor takes no more than the field's column holds; a longer
    // stored text is still shown whole (the save then names the limit).
    const int limit = objectHelper ? objectHelper->textLengthLimit(fieldInfo) : 0;
    // A limit of 0, also used when there is no object helper, leaves the line's maximum as it is.
    if (limit > 0)
        lineEdit->setMaxLength(limit);
    // Must happen before setText(), which cuts a text at the maximum length. With a limit of 10
    // and a stored text of 14 characters the maximum goes to 10, then to 14, and the whole text is
    // shown.
    if (lineEdit->maxLength() < text.length())
        lineEdit->setMaxLength(text.length());
    lineEdit->setText(text);
}

FieldInfo FieldTextEdit::getField() const
{
    FieldInfo field = FieldEdit::getField();
    QString text;
    if (spellCheckMode && textEdit)
        text = DocumentText::of(textEdit->document());
    else if (lineEdit)
        text = lineEdit->text();
    // With the mask "00.00" and a stored "12.34", clearing the line leaves ".", which is returned
    // as an empty string. Had the stored value been null, that same null would be returned, so an
    // untouched field does not look changed.
    if (!spellCheckMode && lineEdit && isMaskLiteralsOnly(lineEdit)) {
        // Nothing typed into a masked line: its separators alone ("+7()--")
        // are no text. Read as one, they were stored over a NULL at every
        // save of the record, and a required field left empty passed the
        // required-fields check. A stored empty value stays as it was.
        field.currentValue = fieldInfo.currentValue.toString().isEmpty() ? fieldInfo.currentValue : QVariant(QString());
        field.currentView = QString();
        field.checkAndSetValid(alwaysValid);
        return field;
    }
    field.currentValue = QVariant(text);
    field.currentView = text;
    field.checkAndSetValid(alwaysValid);
    return field;
}

bool FieldTextEdit::isValid() const
{
    if (spellCheckMode || !lineEdit)
        return true;
    // Stricter than validate(): an Intermediate text, one that could still become right with more
    // typing, is not valid here but passes there.
    return validatorState(lineEdit, lineEdit->text()) == QValidator::Acceptable;
}

bool FieldTextEdit::validate(QVariant value)
{
    if (spellCheckMode || !lineEdit || !lineEdit->validator())
        return true;
    return validatorState(lineEdit, value.toString()) != QValidator::Invalid;
}

void FieldTextEdit::setFocusIn(int reason)
{
    FieldEdit::setFocusIn(reason);
    if (spellCheckMode || !lineEdit || lineEdit->inputMask().isEmpty())
        return;
    // The reason is left on the line as a property because the slot below runs later and takes no
    // argument; moveCursorToEndOfText() reads it to tell a click from other ways of getting the
    // focus.
    lineEdit->setProperty("isMouseClick", reason == Qt::MouseFocusReason);
    // The zero delay lets the current event finish first. Moved at once, the cursor could be
    // placed again by the line edit's own handling of the click or of the focus.
    QTimer::singleShot(0, this, SLOT(moveCursorToEndOfText()));
}

namespace {

// Gives the index just behind the last character that is not a space: "ab  " gives 2, and a blank
// or empty text gives 0.
int endOfText(const QString &text)
{
    for (int i = text.length() - 1; i >= 0; --i)
        if (!text.at(i).isSpace())
            return i + 1;
    return 0;
}

} // namespace

void FieldTextEdit::moveCursorToEndOfText()
{
    if (spellCheckMode) {
        if (!textEdit)
            return;
        // Updates are off while everything is selected, so that the passing selection is not
        // painted.
        textEdit->setUpdatesEnabled(false);
        textEdit->selectAll();
        QTextCursor cursor = textEdit->textCursor();
        // The selection holds paragraph separators where the text breaks.
        const QString selected = cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        // The selection began at the start of the document, so an index in the selected text is
        // also a cursor position. Setting the position without an anchor mode drops the selection.
        cursor.setPosition(endOfText(selected));
        textEdit->setTextCursor(cursor);
        textEdit->setUpdatesEnabled(true);
        return;
    }
    if (!lineEdit)
        return;
    // Read before selectAll(), which moves the cursor to the end and would lose the place the user
    // clicked.
    const int remembered = lineEdit->cursorPosition();
    lineEdit->setUpdatesEnabled(false);
    // The place is found in the text as shown: with an input mask text()
    // drops the mask's blanks, so its indexes are not those of the display.
    lineEdit->selectAll();
    // With the mask "00.00" and 12 typed only behind the dot, the display is "  .12" and the end
    // is 5, whereas text() gives ".12" with a length of 3.
    const int end = endOfText(lineEdit->selectedText());
    // A display of blanks alone puts the cursor at the start, even after a click. Otherwise a
    // click keeps its own place, and any other way in, such as Tab, goes behind the text.
    if (end == 0)
        lineEdit->setCursorPosition(0);
    else if (lineEdit->property("isMouseClick").toBool())
        lineEdit->setCursorPosition(remembered);
    else
        lineEdit->setCursorPosition(end);
    lineEdit->deselect();
    lineEdit->setUpdatesEnabled(true);
}

void FieldTextEdit::insertTextAfterCursor(QString text)
{
    // Works for the one-line editor only; in spell check mode the call has no effect.
    if (spellCheckMode || !lineEdit)
        return;
    QString full = lineEdit->text();
    full.insert(lineEdit->cursorPosition(), text);
    lineEdit->setText(full);
}

QString FieldTextEdit::getPlaceholder() const
{
    if (spellCheckMode)
        return textEdit ? textEdit->placeholderText() : QString();
    return lineEdit ? lineEdit->placeholderText() : QString();
}

void FieldTextEdit::setPlaceholder(QString placeholder)
{
    if (spellCheckMode && textEdit)
        textEdit->setPlaceholderText(placeholder);
    else if (lineEdit)
        lineEdit->setPlaceholderText(placeholder);
}

bool FieldTextEdit::getSpellCheck() const
{
    return spellCheckMode;
}

void FieldTextEdit::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    // The text is not judged here, so the mark says valid. Where a format connected the slot,
    // fieldLineEditTextChanged() sets the real state at the next change of the text.
    markWidget(widget(), readOnly, fieldInfo.necessaryField, true);
}

void FieldTextEdit::keyPressed(int key, int modifiers)
{
    if (!guiHelper)
        return;
    if (spellCheckMode) {
        if (!textEdit)
            return;
        QString text = DocumentText::of(textEdit->document());
        const int position = textEdit->textCursor().position();
        // On true the text is written back, as the helper may have changed it. On false the widget
        // is left alone, which keeps its cursor and undo history.
        if (guiHelper->processKeyPress(key, modifiers, text, position)) {
            textEdit->setPlainText(text);
            QTextCursor cursor = textEdit->textCursor();
            // setPlainText() puts the cursor at the start, so the old position is restored. It is
            // capped because QTextCursor refuses a position beyond the end: position 10 in a text
            // now 7 characters long becomes 7.
            cursor.setPosition(qMin(position, text.length()));
            textEdit->setTextCursor(cursor);
        }
        return;
    }
    if (!lineEdit)
        return;
    QString text = lineEdit->text();
    const int position = lineEdit->cursorPosition();
    if (guiHelper->processKeyPress(key, modifiers, text, position)) {
        lineEdit->setText(text);
        // setText() leaves the cursor at the end of the line, so it is moved back to where the key
        // was pressed.
        lineEdit->setCursorPosition(position);
    }
}

void FieldTextEdit::fieldLineEditTextChanged(QString text)
{
    Q_UNUSED(text)
    const FieldInfo field = getField();
    // Runs at each change of a line with a format, so the mark follows the typing. It changes only
    // marks, not the text, and so does not trigger itself again.
    markWidget(widget(), !field.editable, field.necessaryField, isValid());
}

// ---- FieldLongTextEdit and FieldBigLongTextEdit ----------------------------------------------

FieldLongTextEdit::FieldLongTextEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent)
    : FieldLongTextEdit(_fieldInfo, _changesChecker, parent, false)
{
}

// Shared by both multi-line editors. The size comes as a flag because, while this constructor
// runs, the object is not yet a FieldBigLongTextEdit and a virtual call would not reach that
// class.
FieldLongTextEdit::FieldLongTextEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent,
                                     bool big)
    : FieldEdit(_fieldInfo, _changesChecker, parent)
{
    setObjectName(big ? QStringLiteral("FieldBigLongTextEdit") : QStringLiteral("FieldLongTextEdit"));
    setSpellCheck(isSpellCheckField(fieldInfo));
    QWidget *active;
    if (spellCheckMode) {
        textEdit = makeSpellCheckEdit(fieldInfo, changesChecker, parent);
        active = textEdit;
    } else {
        plainTextEdit = new AdvancedPlainTextEdit(parent);
        if (changesChecker)
            changesChecker->addPlainTextEdit(plainTextEdit, fieldInfo.tableMetaAlias, fieldInfo.fieldMetaAlias);
        active = plainTextEdit;
    }
    // The big editor takes whatever height the layout offers; the ordinary one stays at 60 pixels
    // and stretches in width only.
    if (big) {
        active->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    } else {
        changeSize(active, 60, 60);
        active->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    setReadOnly(!getEditable());
}

FieldLongTextEdit::~FieldLongTextEdit()
{
    if (changesChecker)
        for (QWidget *w : widgets())
            if (w)
                changesChecker->removeObject(w);
    delete plainTextEdit.data();
    delete textEdit.data();
}

QWidget *FieldLongTextEdit::widget() const
{
    if (spellCheckMode)
        return textEdit.data();
    return plainTextEdit.data();
}

QWidget *FieldLongTextEdit::focusWidget() const
{
    return widget();
}

// The one place where the text is read, for setField(), getField() and keyPressed() alike, so that
// all three compare and return the same form of it. A widget that is gone reads as an empty text.
QString FieldLongTextEdit::currentText() const
{
    if (spellCheckMode)
        return textEdit ? DocumentText::of(textEdit->document()) : QString();
    return plainTextEdit ? DocumentText::of(plainTextEdit->document()) : QString();
}

void FieldLongTextEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    // The comparison below is with the text in the widget, not with the value stored before. If
    // the user typed "abc" and the field comes with "ab", the typing is replaced.
    const QString text = fieldInfo.currentValue.toString();
    // The same text keeps the cursor and the scroll position.
    if (currentText() == text)
        return;
    // setPlainText() also clears the undo history, one more thing that the early return preserves.
    if (spellCheckMode && textEdit)
        textEdit->setPlainText(text);
    else if (plainTextEdit)
        plainTextEdit->setPlainText(text);
}

FieldInfo FieldLongTextEdit::getField() const
{
    FieldInfo field = FieldEdit::getField();
    const QString text = currentText();
    field.currentValue = QVariant(text);
    field.currentView = text;
    field.checkAndSetValid(alwaysValid);
    return field;
}

void FieldLongTextEdit::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    // markWidget() calls setReadOnly() itself only when there is no GUI helper, so the plain
    // editor is locked directly here in either case.
    if (!spellCheckMode && plainTextEdit)
        plainTextEdit->setReadOnly(readOnly);
    markWidget(widget(), readOnly, fieldInfo.necessaryField, true);
}

bool FieldLongTextEdit::isBigEditor() const
{
    return true;
}

void FieldLongTextEdit::keyPressed(int key, int modifiers)
{
    if (!guiHelper)
        return;
    QString text = currentText();
    // A null cursor stands in for a missing widget; its position is -1, and currentText() is then
    // empty.
    QTextCursor cursor = spellCheckMode ? (textEdit ? textEdit->textCursor() : QTextCursor())
                                        : (plainTextEdit ? plainTextEdit->textCursor() : QTextCursor());
    const int position = cursor.position();
    if (!guiHelper->processKeyPress(key, modifiers, text, position))
        return;
    // The cursor is fetched anew after the text is replaced, and its position is capped at the new
    // length, as in the one-line editor.
    if (spellCheckMode && textEdit) {
        textEdit->setPlainText(text);
        cursor = textEdit->textCursor();
        cursor.setPosition(qMin(position, text.length()));
        textEdit->setTextCursor(cursor);
    } else if (plainTextEdit) {
        plainTextEdit->setPlainText(text);
        cursor = plainTextEdit->textCursor();
        cursor.setPosition(qMin(position, text.length()));
        plainTextEdit->setTextCursor(cursor);
    }
}

bool FieldLongTextEdit::getSpellCheck() const
{
    return spellCheckMode;
}

FieldBigLongTextEdit::FieldBigLongTextEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker,
                                           QWidget *parent)
    : FieldLongTextEdit(_fieldInfo, _changesChecker, parent, true)
{
    setObjectName(QStringLiteral("FieldBigLongTextEdit"));
}

QVariantMap FieldBigLongTextEdit::getSelection() const
{
    QTextCursor cursor = spellCheckMode ? (textEdit ? textEdit->textCursor() : QTextCursor())
                                        : (plainTextEdit ? plainTextEdit->textCursor() : QTextCursor());
    // With "world" selected in "hello world" the result is start 6 and end 11. With nothing
    // selected both are the cursor position, and with no widget both are -1.
    QVariantMap result;
    result.insert(QStringLiteral("start"), cursor.selectionStart());
    result.insert(QStringLiteral("end"), cursor.selectionEnd());
    return result;
}

// ---- FieldTextWithNullEdit --------------------------------------------------------------------

FieldTextWithNullEdit::FieldTextWithNullEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker,
                                             QWidget *parent)
    : FieldEdit(_fieldInfo, _changesChecker, parent)
{
    setObjectName(QStringLiteral("FieldTextWithNullEdit"));
    frame = new QFrame(parent);
    auto *layout = new QHBoxLayout(frame);
    layout->setSpacing(2);
    layout->setContentsMargins(0, 0, 0, 0);
    nullCheckBox = new QCheckBox(frame);
    nullCheckBox->setChecked(false);
    // The signal also fires when setField() changes the box, not just on a click, so
    // onToggleCheckBoxState() serves both.
    connect(nullCheckBox.data(), SIGNAL(toggled(bool)), this, SLOT(onToggleCheckBoxState(bool)));
    lineEdit = new AdvancedLineEdit(frame);
    changeSize(lineEdit, 24, 24);
    lineEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Matches the unchecked box; onToggleCheckBoxState() enables the line once the box is checked.
    lineEdit->setEnabled(false);
    lineEdit->setVisible(false);
    layout->addWidget(nullCheckBox);
    layout->addWidget(lineEdit);
    if (changesChecker) {
        changesChecker->addCheckBox(nullCheckBox, fieldInfo.tableMetaAlias, fieldInfo.fieldMetaAlias);
        changesChecker->addLineEdit(lineEdit, fieldInfo.tableMetaAlias, fieldInfo.fieldMetaAlias);
    }
    // Both child widgets must exist by now: setReadOnly() calls getField(), which reads the check
    // box and the line.
    setReadOnly(!getEditable());
    applyTextValidator(lineEdit, fieldInfo, this, SLOT(fieldLineEditTextChanged(QString)));
}

FieldTextWithNullEdit::~FieldTextWithNullEdit()
{
    // Both children are taken out of the checker first, because deleting the frame deletes them
    // with it.
    if (changesChecker) {
        changesChecker->removeObject(nullCheckBox);
        changesChecker->removeObject(lineEdit);
    }
    delete frame.data();
}

QWidget *FieldTextWithNullEdit::widget() const
{
    return frame.data();
}

QList<QWidget *> FieldTextWithNullEdit::widgets() const
{
    return QList<QWidget *>() << frame.data() << nullCheckBox.data() << lineEdit.data();
}

void FieldTextWithNullEdit::connectSignals(QObject *parent, QMap<QString, QString> parentSignals)
{
    FieldEdit::connectSignals(parent, parentSignals);
    if (parentSignals.contains(QStringLiteral("textChanged(QString)")))
        connectByName(lineEdit, QStringLiteral("2textChanged(QString)"), parent,
                      parentSignals.value(QStringLiteral("textChanged(QString)")));
}

void FieldTextWithNullEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    QString text = lineEdit->isReadOnly() ? fieldInfo.currentView : fieldInfo.currentValue.toString();
    if (const QValidator *validator = lineEdit->validator())
        validator->fixup(text);
    // The text has to be set before the box. Checking the box over an empty line makes the slot
    // fill in a new UUID; with the text already there, the slot only enables the line. An empty
    // text unchecks the box.
    lineEdit->setText(text);
    nullCheckBox->setChecked(!text.isEmpty());
}

FieldInfo FieldTextWithNullEdit::getField() const
{
    FieldInfo field = FieldEdit::getField();
    const bool checked = nullCheckBox && nullCheckBox->isChecked();
    // An unchecked box gives a null string even if the line still holds text. For a checked one
    // simplified() trims the ends and joins inner white space: "  a   b " becomes "a b".
    field.currentValue = QVariant(checked ? lineEdit->text().simplified() : QString());
    field.currentView = field.currentValue.toString();
    // An unchecked box is passed as always valid, since having no value is a proper answer for
    // this editor; a checked one follows alwaysValid.
    field.checkAndSetValid(!checked || alwaysValid);
    return field;
}

bool FieldTextWithNullEdit::isValid() const
{
    return validatorState(lineEdit, lineEdit ? lineEdit->text() : QString()) == QValidator::Acceptable;
}

void FieldTextWithNullEdit::fieldLineEditTextChanged(QString text)
{
    Q_UNUSED(text)
    const FieldInfo field = getField();
    markWidget(lineEdit, !field.editable, field.necessaryField, isValid());
}

void FieldTextWithNullEdit::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    // The line is marked, not widget(): that is the frame, and the casts in markWidget() would
    // find no editor in it to lock.
    markWidget(lineEdit, readOnly, getField().necessaryField, true);
}

void FieldTextWithNullEdit::onToggleCheckBoxState(bool checked)
{
    lineEdit->setEnabled(checked);
    // Only an empty line gets a new UUID, so unchecking and checking again brings back the same
    // text. Without the system helper Qt makes the UUID, written without braces.
    if (checked && lineEdit->text().isEmpty())
        lineEdit->setText(systemUtils ? systemUtils->generateUuid()
                                      : QUuid::createUuid().toString(QUuid::WithoutBraces));
}

// ---- labels and the invisible editor ----------------------------------------------------------

namespace {

QString joinedValues(const FieldInfo &field)
{
    // The parts are joined with nothing between them: "ab" and "cd" give "abcd". A "vs" that holds
    // a single string counts as a list of one.
    return field.properties.value(QStringLiteral("vs")).toStringList().join(QString());
}

void showLabelValue(QLabel *label, const FieldInfo &given, const FieldInfo &stored)
{
    // A field with "vs" has a fixed caption, set in the constructor, and its value must not
    // replace it. The test uses the field as handed to setField(), while the text comes from the
    // stored one.
    if (!label || !given.properties.value(QStringLiteral("vs")).toStringList().isEmpty())
        return;
    // The view, made for display, is preferred; the raw value is shown only when there is no view.
    if (!stored.currentView.isEmpty())
        label->setText(stored.currentView);
    else if (!stored.currentValue.toString().isEmpty())
        label->setText(stored.currentValue.toString());
}

} // namespace

FieldLabelEdit::FieldLabelEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent)
    : FieldEdit(_fieldInfo, _changesChecker, parent)
{
    setObjectName(QStringLiteral("FieldLabelEdit"));
    label = new QLabel(parent);
    label->setWordWrap(true);
    // The text can be selected and copied, by mouse or keyboard, though it cannot be edited.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    label->setText(joinedValues(fieldInfo));
}

QWidget *FieldLabelEdit::widget() const
{
    return label.data();
}

void FieldLabelEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    showLabelValue(label, _fieldInfo, fieldInfo);
}

BannedForEditCellLabelFieldEdit::BannedForEditCellLabelFieldEdit(const FieldInfo &_fieldInfo,
                                                                 ChangesChecker *_changesChecker, QWidget *parent)
    : FieldEdit(_fieldInfo, _changesChecker, parent)
{
    setObjectName(QStringLiteral("BannedForEditCellLabelFieldEdit"));
    label = new QLabel(parent);
    label->setObjectName(QStringLiteral("BannedForEditCellLabel"));
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAlignment(Qt::AlignCenter);
    label->setText(joinedValues(fieldInfo));
    // Styling is optional: with no style helper the label keeps its default look and works the
    // same.
    if (styleHelper)
        styleHelper->setStyleSheet(label, QStringLiteral("bannedForEditCellLabel"));
}

QWidget *BannedForEditCellLabelFieldEdit::widget() const
{
    return label.data();
}

void BannedForEditCellLabelFieldEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    showLabelValue(label, _fieldInfo, fieldInfo);
}

FieldInvincibleEdit::FieldInvincibleEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker,
                                         QWidget *parent)
    : FieldEdit(_fieldInfo, _changesChecker, parent)
{
    // No widget is created here, so there is nothing to fill, mark or take out of the checker.
    setObjectName(QStringLiteral("FieldInvincibleEdit"));
}
