/*
 * Two field editors that put a stored text into a widget and read it back: one shows the text as a
 * single line, the other splits it into a list of chips. In both, setField lets the base class
 * store the field and then fills the widget, and getField takes the base's copy and replaces value
 * and view with what the widget holds. The widgets are children of the caller's parent and may die
 * before the editor, so the QPointers are tested before use.
 */
#include "fieldedits/fieldflowedits.h"

#include "advancedlineedit.h"
#include "changeschecker.h"
#include "flowwidget.h"
#include "guihelper.h"
#include "systemutils.h"

// ---- FieldLinkListEdit -----------------------------------------------------------------------------

FieldLinkListEdit::FieldLinkListEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent)
    : FieldEdit(_fieldInfo, _changesChecker, parent)
{
    setObjectName(QStringLiteral("FieldLinkListEdit"));
    lineEdit = new AdvancedLineEdit(parent);
    lineEdit->setFixedHeight(24);
    // Registers the line under its table and field aliases; the destructor has to undo this.
    if (changesChecker)
        changesChecker->addLineEdit(lineEdit, fieldInfo.tableMetaAlias, fieldInfo.fieldMetaAlias);
    // A virtual call in a constructor runs this class's own version, so the line edit must already
    // exist here.
    setReadOnly(!getEditable());
}

FieldLinkListEdit::~FieldLinkListEdit()
{
    // Taken off the checker while the object is still alive. If the parent has already deleted the
    // line edit, the pointer is null and both steps do nothing.
    if (changesChecker && lineEdit)
        changesChecker->removeObject(lineEdit);
    delete lineEdit.data();
}

QWidget *FieldLinkListEdit::widget() const
{
    return lineEdit.data();
}

void FieldLinkListEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    if (lineEdit)
        lineEdit->setText(fieldInfo.currentValue.toString());
}

FieldInfo FieldLinkListEdit::getField() const
{
    FieldInfo field = FieldEdit::getField();
    const QString text = lineEdit ? lineEdit->text() : QString();
    field.currentValue = text;
    field.currentView = text;
    // Comes after the new value is in place, so that the check sees the edited text and not the
    // stored one.
    field.checkAndSetValid(alwaysValid);
    return field;
}

void FieldLinkListEdit::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    if (!lineEdit)
        return;
    // Applies the base class's readOnly as it stands after the base call, not the raw argument.
    lineEdit->setReadOnly(readOnly);
    if (guiHelper)
        guiHelper->setWidgetProperties(lineEdit, readOnly, fieldInfo.necessaryField, true);
}

// ---- FieldEditFlowList -----------------------------------------------------------------------------

FieldEditFlowList::FieldEditFlowList(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent)
    : FieldEdit(_fieldInfo, _changesChecker, parent)
{
    setObjectName(QStringLiteral("FieldEditFlowList"));
    flowWidget = new FlowWidget(parent);
    flowWidget->setMinimumHeight(200);
    // A direct connection runs setChanged before the widget's signal returns, so the change is
    // recorded at once.
    if (changesChecker)
        connect(flowWidget, SIGNAL(changed(bool)), changesChecker, SLOT(setChanged(bool)), Qt::DirectConnection);
    setReadOnly(!getEditable());
}

FieldEditFlowList::~FieldEditFlowList()
{
    delete flowWidget.data();
}

QWidget *FieldEditFlowList::widget() const
{
    return flowWidget.data();
}

void FieldEditFlowList::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    if (!flowWidget)
        return;
    // Cleared before the null test, so a null value leaves no chips of the previous record.
    flowWidget->clearChildWidgets();
    if (fieldInfo.currentValue.isNull() || !systemUtils)
        return;
    flowWidget->addChildrenWidgets(systemUtils->stringListFromStr(fieldInfo.currentValue.toString()));
}

void FieldEditFlowList::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    if (flowWidget)
        flowWidget->setEnabled(!readOnly);
}

FieldInfo FieldEditFlowList::getField() const
{
    FieldInfo field = FieldEdit::getField();
    // The condition covers both pointers; without either one the result is an empty JSON list, not
    // an empty text.
    const QString text = systemUtils && flowWidget ? systemUtils->stringListToStr(flowWidget->getChildrenNames())
                                                   : QStringLiteral("[]");
    field.currentValue = text;
    field.currentView = text;
    field.checkAndSetValid(alwaysValid);
    return field;
}
