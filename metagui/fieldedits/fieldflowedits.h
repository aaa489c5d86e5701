#pragma once

#include "zvmetagui_global.h"

#include "fieldedits/fieldedit.h"

#include <QPointer>

class AdvancedLineEdit;
#include "flowwidget.h"

// The field's value as one line of text, neither parsed nor checked
// ("linklist").
class ZVMETAGUI_EXPORT FieldLinkListEdit : public FieldEdit
{
    Q_OBJECT

public:
    FieldLinkListEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);
    ~FieldLinkListEdit() override;

    AdvancedLineEdit *getLineEdit() const { return lineEdit.data(); }

public slots:
    void setReadOnly(bool _isReadOnly) override;

public:
    QWidget *widget() const override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;

private:
    QPointer<AdvancedLineEdit> lineEdit;
};

// A list of texts as a flow of editable chips with an add button
// ("stringlist"); the value is a compact JSON array of strings.
class ZVMETAGUI_EXPORT FieldEditFlowList : public FieldEdit
{
    Q_OBJECT

public:
    FieldEditFlowList(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent);
    ~FieldEditFlowList() override;

    FlowWidget *getFlowWidget() const { return flowWidget.data(); }

public:
    QWidget *widget() const override;
    void setField(FieldInfo _fieldInfo) override;
    FieldInfo getField() const override;
    // Read-only, the chips and the add button take no input.
    void setReadOnly(bool _isReadOnly) override;

private:
    QPointer<FlowWidget> flowWidget;
};
