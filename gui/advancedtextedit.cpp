#include "advancedtextedit.h"

AdvancedTextEdit::AdvancedTextEdit(QWidget *parent) : QTextEdit(parent)
{
}

void AdvancedTextEdit::setReadOnly(bool readOnly)
{
    QTextEdit::setReadOnly(readOnly);
    setProperty("isReadOnly", readOnly);
}
