#include "sequencefieldedit.h"

SequenceFieldEdit::SequenceFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker,
                                     QWidget *parentWidget)
    : FieldIntegerEdit(fieldInfo, changesChecker, parentWidget)
{
    setObjectName(QStringLiteral("SequenceFieldEdit"));
    if (lineEdit) {
        // Any text may be typed; the validator would also turn the word
        // shown for a missing number into a number.
        delete lineEdit->validator();
        lineEdit->setValidator(nullptr);
    }
    FieldIntegerEdit::setReadOnly(!fieldInfo.editable);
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
