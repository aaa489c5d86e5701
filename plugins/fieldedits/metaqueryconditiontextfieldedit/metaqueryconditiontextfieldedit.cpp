#include "metaqueryconditiontextfieldedit.h"

#include <QToolButton>

MetaQueryConditionTextFieldEdit::MetaQueryConditionTextFieldEdit(const FieldInfo &fieldInfo,
                                                                 ChangesChecker *changesChecker, QWidget *parent)
    : MetaQueryEntryFieldEdit(fieldInfo, changesChecker, parent, {"metaQueryConditionTextFieldEditTextEdit", true, true})
{
    setObjectName(QStringLiteral("MetaQueryConditionTextFieldEdit"));
    connect(parts.chooseButton(), &QToolButton::clicked, this,
            &MetaQueryConditionTextFieldEdit::selectQueryConditionButtonSlot);
    connect(parts.clearButton(), &QToolButton::clicked, this,
            &MetaQueryConditionTextFieldEdit::deleteQueryConditionButtonSlot);
    setReadOnly(!fieldInfo.editable);
}

void MetaQueryConditionTextFieldEdit::setReadOnly(bool _isReadOnly)
{
    MetaQueryEntryFieldEdit::setReadOnly(_isReadOnly);
}

void MetaQueryConditionTextFieldEdit::acceptMetaQuerySlot(QString queryText)
{
    acceptQueryText(queryText);
}

void MetaQueryConditionTextFieldEdit::selectQueryConditionButtonSlot()
{
    parts.openConstructor(this);
}

void MetaQueryConditionTextFieldEdit::deleteQueryConditionButtonSlot()
{
    parts.clearText();
}
