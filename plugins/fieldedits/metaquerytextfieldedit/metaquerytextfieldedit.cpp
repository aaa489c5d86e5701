#include "metaquerytextfieldedit.h"

#include <QToolButton>

MetaQueryTextFieldEdit::MetaQueryTextFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker,
                                               QWidget *parent)
    : FieldEdit(fieldInfo, changesChecker, parent),
      parts(this, fieldInfo, changesChecker, parent, {"metaQueryTextFieldEditTextEdit", false})
{
    setObjectName(QStringLiteral("MetaQueryTextFieldEdit"));
    connect(parts.chooseButton(), &QToolButton::clicked, this, &MetaQueryTextFieldEdit::selectQueryButtonSlot);
    connect(parts.clearButton(), &QToolButton::clicked, this, &MetaQueryTextFieldEdit::deleteQueryButtonSlot);
    setReadOnly(!fieldInfo.editable);
}

MetaQueryTextFieldEdit::~MetaQueryTextFieldEdit()
{
    parts.destroy(changesChecker);
}

QWidget *MetaQueryTextFieldEdit::widget() const
{
    return parts.container();
}

QList<QWidget *> MetaQueryTextFieldEdit::widgets() const
{
    return parts.widgets();
}

void MetaQueryTextFieldEdit::connectSignals(QObject *parent, QMap<QString, QString> parentSignals)
{
    FieldEdit::connectSignals(parent, parentSignals);
    parts.connectTextChanged(parent, parentSignals);
}

void MetaQueryTextFieldEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    parts.load(fieldInfo);
}

FieldInfo MetaQueryTextFieldEdit::getField() const
{
    return parts.read(FieldEdit::getField(), alwaysValid);
}

void MetaQueryTextFieldEdit::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    parts.setReadOnly(_isReadOnly, getField().necessaryField);
}

void MetaQueryTextFieldEdit::acceptMetaQuerySlot(QString queryText)
{
    parts.accept(queryText);
    setChanged(true);
}

void MetaQueryTextFieldEdit::selectQueryButtonSlot()
{
    parts.openConstructor(this);
}

void MetaQueryTextFieldEdit::deleteQueryButtonSlot()
{
    parts.clearText();
}
