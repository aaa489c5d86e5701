#include "advancedlineedit.h"

AdvancedLineEdit::AdvancedLineEdit(QWidget *parent, bool selectAllOnFocus)
    : QLineEdit(parent), selectAllOnFocus(selectAllOnFocus)
{
}

void AdvancedLineEdit::setReadOnly(bool readOnly)
{
    QLineEdit::setReadOnly(readOnly);
    setProperty("isReadOnly", readOnly);
}

void AdvancedLineEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (selectAllOnFocus) {
        selectAll();
        justFocused = true;
    }
}

void AdvancedLineEdit::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
}

void AdvancedLineEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    if (!selectAllOnFocus)
        return;
    // The press that gave the focus placed the cursor and dropped the selection.
    if (justFocused && !hasSelectedText())
        selectAll();
    justFocused = false;
}
