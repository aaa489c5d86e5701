#include "metaqueryconditiontextfieldedit.h"

#include <QToolButton>

MetaQueryConditionTextFieldEdit::MetaQueryConditionTextFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker,
                                               QWidget *parent)
    : FieldEdit(fieldInfo, changesChecker, parent),
      parts(this, fieldInfo, changesChecker, parent, {"metaQueryConditionTextFieldEditTextEdit", true})
{
    setObjectName(QStringLiteral("MetaQueryConditionTextFieldEdit"));
    connect(parts.chooseButton(), &QToolButton::clicked, this, &MetaQueryConditionTextFieldEdit::selectQueryConditionButtonSlot);
    connect(parts.clearButton(), &QToolButton::clicked, this, &MetaQueryConditionTextFieldEdit::deleteQueryConditionButtonSlot);
    setReadOnly(!fieldInfo.editable);
}

MetaQueryConditionTextFieldEdit::~MetaQueryConditionTextFieldEdit()
{
    parts.destroy(changesChecker);
}

QWidget *MetaQueryConditionTextFieldEdit::widget() const
{
    return parts.container();
}

QList<QWidget *> MetaQueryConditionTextFieldEdit::widgets() const
{
    return parts.widgets();
}

void MetaQueryConditionTextFieldEdit::connectSignals(QObject *parent, QMap<QString, QString> parentSignals)
{
    FieldEdit::connectSignals(parent, parentSignals);
    parts.connectTextChanged(parent, parentSignals);
}

void MetaQueryConditionTextFieldEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    parts.load(fieldInfo);
}

FieldInfo MetaQueryConditionTextFieldEdit::getField() const
{
    return parts.read(FieldEdit::getField(), alwaysValid);
}

void MetaQueryConditionTextFieldEdit::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    parts.setReadOnly(_isReadOnly, getField().necessaryField);
}

void MetaQueryConditionTextFieldEdit::acceptMetaQuerySlot(QString queryText)
{
    parts.accept(queryText);
    setChanged(true);
}

void MetaQueryConditionTextFieldEdit::selectQueryConditionButtonSlot()
{
    parts.openConstructor(this);
}

void MetaQueryConditionTextFieldEdit::deleteQueryConditionButtonSlot()
{
    parts.clearText();
}
