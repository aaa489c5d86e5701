#include "sequencefieldedit.h"

#include "advancedlineedit.h"
#include "guihelper.h"

#include <QRegularExpression>

SequenceFieldEdit::SequenceFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker,
                                     QWidget *parentWidget)
    : FieldIntegerEdit(fieldInfo, changesChecker, parentWidget)
{
    setObjectName(QStringLiteral("SequenceFieldEdit"));
    removeValidator();
    FieldIntegerEdit::setReadOnly(!fieldInfo.editable);
}

void SequenceFieldEdit::removeValidator()
{
    if (!lineEdit)
        return;
    // Any text may be typed; the validator would also turn the word shown
    // for a missing number into a number.
    delete lineEdit->validator();
    lineEdit->setValidator(nullptr);
}

void SequenceFieldEdit::setFieldInfo(FieldInfo _fieldInfo)
{
    // A field frame hands the description again at every refresh, and the
    // integer editor then makes its validator anew: in a form the entry
    // refused letters and the word after all.
    FieldIntegerEdit::setFieldInfo(_fieldInfo);
    removeValidator();
}

SequenceFieldEdit::~SequenceFieldEdit() = default;

QString SequenceFieldEdit::autoNumberingText()
{
    return QStringLiteral("Автонумерация");
}

bool SequenceFieldEdit::isNumberText(const QString &text)
{
    QString bare = text;
    bare.remove(QRegularExpression(QStringLiteral("\\s")));
    if (bare.isEmpty() || bare == autoNumberingText())
        return true;
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    return whole.match(bare).hasMatch();
}

QString SequenceFieldEdit::refusedText() const
{
    if (!lineEdit)
        return QString();
    if (!inFocus)
        return keptRefused;
    const QString text = lineEdit->text();
    return isNumberText(text) ? QString() : text;
}

FieldInfo SequenceFieldEdit::getField() const
{
    FieldInfo field = FieldIntegerEdit::getField();
    // Read by the integer editor, "abc" was 0 (the row numbered anew over
    // its stored number) and "12.7" or "1e21" a number the entry then
    // showed as the word.
    if (!refusedText().isEmpty()) {
        field.currentValue = fieldInfo.currentValue;
        field.currentView = fieldInfo.currentView;
        field.setValid(false);
    }
    return field;
}

QString SequenceFieldEdit::saveRefusal() const
{
    const QString refused = refusedText();
    if (!refused.isEmpty())
        return QStringLiteral("«%1» — не целое число").arg(refused);
    return FieldIntegerEdit::saveRefusal();
}

void SequenceFieldEdit::setFocusIn(int reason)
{
    const QString refused = keptRefused;
    keptRefused.clear();
    FieldIntegerEdit::setFocusIn(reason);
    // A refused text comes back as it was typed, to be corrected.
    if (!refused.isEmpty() && lineEdit)
        lineEdit->setText(refused);
}

void SequenceFieldEdit::setFocusOut(int reason)
{
    const QString refused = refusedText();
    FieldIntegerEdit::setFocusOut(reason);
    if (refused.isEmpty() || !lineEdit)
        return;
    keptRefused = refused;
    lineEdit->setText(refused);
    if (guiHelper)
        guiHelper->setWidgetProperties(lineEdit, readOnly, fieldInfo.necessaryField, false);
}

void SequenceFieldEdit::setField(FieldInfo _fieldInfo)
{
    // A value given replaces a text that was refused.
    keptRefused.clear();
    FieldIntegerEdit::setField(_fieldInfo);
    if (inFocus || !lineEdit)
        return;
    const QVariant value = FieldIntegerEdit::getField().currentValue;
    if (value.isNull() || !value.isValid() || value.toLongLong() == 0)
        lineEdit->setText(autoNumberingText());
}
