/*
 * Sets up the full-query variant of the shared editor: it connects the two buttons to its own
 * slots and passes each slot on to the base or the shared entry.
 */
#include "metaquerytextfieldedit.h"

#include <QToolButton>

MetaQueryTextFieldEdit::MetaQueryTextFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker,
                                               QWidget *parent)
    : MetaQueryEntryFieldEdit(fieldInfo, changesChecker, parent, {"metaQueryTextFieldEditTextEdit", false})
{
    setObjectName(QStringLiteral("MetaQueryTextFieldEdit"));
    connect(parts.chooseButton(), &QToolButton::clicked, this, &MetaQueryTextFieldEdit::selectQueryButtonSlot);
    connect(parts.clearButton(), &QToolButton::clicked, this, &MetaQueryTextFieldEdit::deleteQueryButtonSlot);
    setReadOnly(!fieldInfo.editable);
}

void MetaQueryTextFieldEdit::setReadOnly(bool _isReadOnly)
{
    MetaQueryEntryFieldEdit::setReadOnly(_isReadOnly);
}

// Keep the name and signature: the constructor dialog knows its receiver only as a QObject and
// delivers the accepted text to this slot by name.
void MetaQueryTextFieldEdit::acceptMetaQuerySlot(QString queryText)
{
    acceptQueryText(queryText);
}

void MetaQueryTextFieldEdit::selectQueryButtonSlot()
{
    parts.openConstructor(this);
}

void MetaQueryTextFieldEdit::deleteQueryButtonSlot()
{
    parts.clearText();
}
