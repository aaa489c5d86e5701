#include "advancedlineedit.h"

AdvancedLineEdit::AdvancedLineEdit(QWidget *parent, bool spellChecking)
    : QLineEdit(parent), spellChecking(spellChecking)
{
}

void AdvancedLineEdit::setReadOnly(bool readOnly)
{
    QLineEdit::setReadOnly(readOnly);
    setProperty("isReadOnly", readOnly);
}
