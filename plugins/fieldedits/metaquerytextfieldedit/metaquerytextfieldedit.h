#pragma once

#include "fieldeditplugin.h"
#include "metaqueryentry.h"

// The editor of "query" fields, the text of a meta query: a one-line entry
// with "Выбрать" (the meta-query constructor, the form component
// "QueryConstructDialog", opened with the entry's text; its accepted text
// replaces the entry's) and "Очистить". The text can be typed too; the
// editor checks no syntax.
class MetaQueryTextFieldEdit : public MetaQueryEntryFieldEdit
{
    Q_OBJECT

public:
    MetaQueryTextFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent);

public slots:
    void setReadOnly(bool _isReadOnly) override;
    void acceptMetaQuerySlot(QString queryText);

private slots:
    void selectQueryButtonSlot();
    void deleteQueryButtonSlot();
};

class MetaQueryTextFieldEditCreator : public FieldEditPluginCreator<MetaQueryTextFieldEdit>
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.MetaQueryTextFieldEditCreator" FILE "metaquerytextfieldedit.json")
    Q_INTERFACES(FieldEditCreator)

public:
    QString getEditType() const override { return QStringLiteral("query"); }
};
