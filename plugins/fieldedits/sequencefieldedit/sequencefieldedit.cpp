#include "sequencefieldedit.h"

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

void SequenceFieldEdit::setField(FieldInfo _fieldInfo)
{
    FieldIntegerEdit::setField(_fieldInfo);
    if (inFocus || !lineEdit)
        return;
    const QVariant value = FieldIntegerEdit::getField().currentValue;
    if (value.isNull() || !value.isValid() || value.toLongLong() == 0)
        lineEdit->setText(autoNumberingText());
}
