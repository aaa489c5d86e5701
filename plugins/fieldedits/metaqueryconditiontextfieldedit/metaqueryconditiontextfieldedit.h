#pragma once

#include "fieldeditplugin.h"
#include "metaqueryentry.h"

// The editor of "querycondition" fields, the condition part of a meta query,
// built as the "query" editor (its buttons also show their captions): an entry
// with "Выбрать" (the meta-query constructor, the form component
// "QueryConstructDialog", opened with the entry's text; its accepted text
// replaces the entry's) and "Очистить". The constructor opens in its
// condition mode: it checks and accepts the text as the where part of a
// query over the tables the condition names. The text can be typed too;
// the editor itself checks no syntax.
class MetaQueryConditionTextFieldEdit : public MetaQueryEntryFieldEdit
{
    Q_OBJECT

public:
    MetaQueryConditionTextFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent);

public slots:
    void setReadOnly(bool _isReadOnly) override;
    void acceptMetaQuerySlot(QString queryText);

private slots:
    void selectQueryConditionButtonSlot();
    void deleteQueryConditionButtonSlot();
};

class MetaQueryConditionTextFieldEditCreator : public FieldEditPluginCreator<MetaQueryConditionTextFieldEdit>
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.MetaQueryConditionTextFieldEditCreator" FILE "metaqueryconditiontextfieldedit.json")
    Q_INTERFACES(FieldEditCreator)

public:
    QString getEditType() const override { return QStringLiteral("querycondition"); }
};
