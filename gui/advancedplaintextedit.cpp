#include "advancedplaintextedit.h"

AdvancedPlainTextEdit::AdvancedPlainTextEdit(QWidget *parent) : QPlainTextEdit(parent)
{
}

void AdvancedPlainTextEdit::setReadOnly(bool readOnly)
{
    QPlainTextEdit::setReadOnly(readOnly);
    setProperty("isReadOnly", readOnly);
}
