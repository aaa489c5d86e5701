/*
 * Edits the alias of a metadata object as a form field, typed into the line or chosen in a dialog.
 * In the plain mode the text of the line is the value, and getField reads it back from there; in
 * name mode the line shows a caption and fieldInfo.currentValue alone holds the alias. currentText
 * hides that difference from the slots. The select slot collects conditions from the field's
 * filters and properties, fills in live values of the form and passes them to the dialog. A new
 * choice, or clearing a field that was not empty, is announced by fieldEditAction with the old and
 * the new alias.
 */
#include "aliaspickerfieldedit.h"
#include "aliaseditdialog.h"

#include "advancedlineedit.h"
#include "guihelper.h"
#include "objectguihelper/objectguihelper.h"
#include "objecthelper.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>

namespace {

QToolButton *makeButton(QWidget *parent, const QString &icon, const QString &toolTip, bool enabled)
{
    auto *button = new QToolButton(parent);
    button->setEnabled(enabled);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setFixedSize(22, 22);
    // Without a style helper the button has no icon but keeps its tip, its accessible name and its
    // function.
    if (styleHelper)
        styleHelper->setObjectIcon(button, icon);
    button->setToolTip(toolTip);
    // An icon button: screen readers (and the roads) know it by its tip.
    button->setAccessibleName(toolTip);
    return button;
}

// The two keys are what a receiver of fieldEditAction reads. A cleared field arrives with an empty
// newAlias, since deleteAliasEditButtonSlot passes an empty string.
QVariant actionMap(const QString &oldAlias, const QString &newAlias)
{
    QVariantMap map;
    map.insert(QStringLiteral("oldAlias"), oldAlias);
    map.insert(QStringLiteral("newAlias"), newAlias);
    return QVariant(map);
}

} // namespace

// The parameters hide the members of the same name, hence the "this->" in the body. setReadOnly
// has to stay last: it can call getField, which reads lineEdit and showObjectName, so both must be
// set by then.
AliasPickerFieldEdit::AliasPickerFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker,
                                           QWidget *parentWidget)
    : FieldEdit(fieldInfo, changesChecker, parentWidget)
{
    setObjectName(QStringLiteral("AliasPickerFieldEdit"));
    container = new QFrame(parentWidget);
    container->setObjectName(QStringLiteral("fieldEditContainer"));
    if (guiHelper) {
        guiHelper->changeWidgetSize(container, 24, 24, 0, 0);
    } else {
        container->setMinimumHeight(24);
        container->setMaximumHeight(24);
    }
    layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    lineEdit = new AdvancedLineEdit(container, false);
    lineEdit->setMinimumWidth(200);
    lineEdit->setObjectName(QStringLiteral("aliasPickerFieldEditTextEdit"));
    if (this->changesChecker)
        this->changesChecker->addLineEdit(lineEdit, this->fieldInfo.tableMetaAlias, this->fieldInfo.fieldMetaAlias);
    const bool editable = this->fieldInfo.editable;
    selectButton = makeButton(container, QStringLiteral("menu/etc"), QStringLiteral("Выбрать"), editable);
    viewButton = makeButton(container, QStringLiteral("menu/link_view"),
                            QStringLiteral("Просмотр выбранного объекта"), editable);
    clearButton = makeButton(container, QStringLiteral("menu/link_delete"), QStringLiteral("Очистить"), editable);
    connect(selectButton.data(), &QToolButton::clicked, this, &AliasPickerFieldEdit::selectAliasEditButtonSlot);
    connect(viewButton.data(), &QToolButton::clicked, this,
            &AliasPickerFieldEdit::openViewObjectByselectedAliasButtonSlot);
    connect(clearButton.data(), &QToolButton::clicked, this, &AliasPickerFieldEdit::deleteAliasEditButtonSlot);
    viewButton->hide();
    layout->addWidget(lineEdit);
    layout->addWidget(selectButton);
    layout->addWidget(viewButton);
    layout->addWidget(clearButton);

    const QString typeFormat = this->fieldInfo.properties.value(QStringLiteral("ve")).toString();
    if (!typeFormat.isEmpty()) {
        // The type format is searched for the two words as substrings, so they may stand in any
        // order and among other text, and one does not exclude the other.
        if (typeFormat.contains(QStringLiteral("КнопкаПросмотраОбъекта")))
            viewButton->show();
        if (typeFormat.contains(QStringLiteral("ОтображатьНаименованиеОбъекта"))) {
            showObjectName = true;
            lineEdit->setEnabled(false);
        }
    }
    setReadOnly(!this->fieldInfo.editable);
}

// The checker has to forget the line before the container goes, because the line is a child of the
// container and dies with it. If the parent widget has already deleted the container, both
// pointers are null and nothing is left to do.
AliasPickerFieldEdit::~AliasPickerFieldEdit()
{
    if (changesChecker && lineEdit)
        changesChecker->removeObject(lineEdit);
    delete container.data();
}

QWidget *AliasPickerFieldEdit::widget() const
{
    return container.data();
}

QWidget *AliasPickerFieldEdit::focusWidget() const
{
    return lineEdit.data();
}

QList<QWidget *> AliasPickerFieldEdit::widgets() const
{
    return QList<QWidget *>() << container.data() << lineEdit.data() << selectButton.data() << clearButton.data();
}

void AliasPickerFieldEdit::connectSignals(QObject *parent, QMap<QString, QString> parentSignals)
{
    FieldEdit::connectSignals(parent, parentSignals);
    // The leading "2" is the code that Qt's SIGNAL macro puts before a signature in string-based
    // connections. Text changes come from the line itself, while the action signal further down
    // comes from this editor.
    if (parentSignals.contains(QStringLiteral("textChanged(QString)")))
        connectByName(lineEdit, QStringLiteral("2textChanged(QString)"), parent,
                      parentSignals.value(QStringLiteral("textChanged(QString)")));
    if (parentSignals.contains(QStringLiteral("fieldEditAction(QVariant)")))
        connectByName(this, QStringLiteral("2fieldEditAction(QVariant)"), parent,
                      parentSignals.value(QStringLiteral("fieldEditAction(QVariant)")));
}

void AliasPickerFieldEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    if (showObjectName) {
        const QString alias = fieldInfo.currentValue.toString();
        if (alias.isEmpty() || !objectHelper)
            return;
        const ObjectHelper::ObjectInfo object = objectHelper->getObjectByAlias(alias);
        if (object.isEmpty()) {
            // The message is only shown: in name mode getField does not read the line, so the
            // alias that was not found stays in currentValue and is not replaced by this text. The
            // view is emptied so that it does not keep an outdated caption.
            lineEdit->setText(QStringLiteral("Не найден выбранный объект"));
            fieldInfo.currentView.clear();
            return;
        }
        const QString caption = objectHelper->fillObjectCaption(object, false);
        if (caption.isEmpty()) {
            lineEdit->setText(QStringLiteral("Не найдено наименование объекта"));
            fieldInfo.currentView.clear();
            return;
        }
        lineEdit->setText(caption);
        fieldInfo.currentView = caption;
        return;
    }
    lineEdit->setText(lineEdit->isReadOnly() ? fieldInfo.currentView : fieldInfo.currentValue.toString());
}

FieldInfo AliasPickerFieldEdit::getField() const
{
    FieldInfo field = FieldEdit::getField();
    // In name mode the line holds a caption, or a message that none was found, and taking it here
    // would store that text as the alias.
    if (!showObjectName) {
        field.currentValue = QVariant(lineEdit->text());
        field.currentView = lineEdit->text();
    }
    // Comes after the text is taken over, so that the check sees the current value.
    field.checkAndSetValid(alwaysValid);
    return field;
}

void AliasPickerFieldEdit::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    if (guiHelper)
        guiHelper->setWidgetProperties(lineEdit, _isReadOnly, getField().necessaryField, true);
    else
        lineEdit->setReadOnly(_isReadOnly);
}

// Gives the alias in both modes, so the slots can compare and report aliases without knowing what
// the line shows.
QString AliasPickerFieldEdit::currentText() const
{
    return showObjectName ? fieldInfo.currentValue.toString() : lineEdit->text();
}

QString AliasPickerFieldEdit::dialogViewFormat() const
{
    QString viewFormat = fieldInfo.properties.value(QStringLiteral("vf")).toString();
    // Takes the text between the first two "#": "a# b #c" gives "b". A format without "#" is
    // returned whole and untrimmed.
    if (viewFormat.contains(QLatin1Char('#')))
        viewFormat = viewFormat.section(QLatin1Char('#'), 1, 1).trimmed();
    return viewFormat;
}

// A condition that refers to a field of the form between two "#" gets that
// field's value as database text in place of the reference.
QString AliasPickerFieldEdit::resolveReference(const QString &text) const
{
    // For "x = #orders.client#" first is 4 and second is 18, so the reference is the 13 characters
    // "orders.client", split into table and field. A text with fewer than two "#" is returned as
    // it is.
    const int first = text.indexOf(QLatin1Char('#'));
    const int second = first < 0 ? -1 : text.indexOf(QLatin1Char('#'), first + 1);
    if (second < 0)
        return text;
    const QString reference = text.mid(first + 1, second - first - 1);
    const QStringList parts = reference.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    // Nothing is named between the signs, as in "##" or "#.#", so the text stays unchanged.
    if (parts.isEmpty())
        return text;
    QString tableAlias, fieldAlias;
    if (parts.size() == 2) {
        tableAlias = parts.at(0);
        fieldAlias = parts.at(1);
    } else if (parts.size() == 1) {
        fieldAlias = parts.at(0);
    }
    FieldInfo found;
    ObjectWidget *root = getRootWidget();
    auto search = [&](bool compareTable) {
        if (!root)
            return;
        for (FieldEdit *edit : FieldEdit::toFieldEdits(root->getFieldEdits())) {
            const FieldInfo field = edit->getField();
            if (field.fieldMetaAlias == fieldAlias && (!compareTable || field.tableMetaAlias == tableAlias)) {
                found = field;
                break;
            }
        }
        // The break above leaves only the loop over the editors, so this loop runs as well and a
        // matching system field replaces the one found there.
        for (const FieldInfo &field : root->getSystemFieldInfos()) {
            if (field.fieldMetaAlias == fieldAlias && (!compareTable || field.tableMetaAlias == tableAlias)) {
                found = field;
                break;
            }
        }
    };
    // The exact match of table and field goes first, so that a field of the same name in another
    // table does not win. For "#client#" the table alias is empty, and the second pass then
    // compares the field name alone.
    search(true);
    if (found.isEmpty())
        search(false);
    FieldInfo filter;
    filter.fieldType = found.isEmpty() ? FieldType() : found.fieldType;
    bool quoted = false;
    // A reference that matches no field is replaced too, by the conversion of an empty QVariant.
    // The replacement below covers each repeat of this reference in the text.
    const QString converted =
        FieldInfo::convertFieldValueForDb(found.isEmpty() ? QVariant() : found.currentValue, filter, quoted);
    QString result = text;
    return result.replace(QStringLiteral("#%1#").arg(reference), converted);
}

QStringList AliasPickerFieldEdit::collectConditions() const
{
    QList<FieldInfo> filters;
    if (objectHelper) {
        const ObjectHelper::ObjectInfo table = objectHelper->getObjectByAlias(
            fieldInfo.tableMetaAlias, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
            ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
        if (!table.isEmpty()) {
            const ObjectHelper::ObjectInfo field = objectHelper->getObjectByAlias(
                fieldInfo.fieldMetaAlias, ObjectHelper::ObjectInfo(QStringLiteral("table_field")), table);
            if (!field.isEmpty())
                filters = objectHelper->getTableFieldFilters(field, false);
        }
    }
    const QString constraint = fieldInfo.properties.value(QStringLiteral("scq")).toString();
    // The brackets added here are the pair that the loop below strips again, which saves the
    // constraint's own: "a = 1 or (b = 2)" is wrapped, loses the outer pair and comes out as it
    // was.
    if (!constraint.isEmpty())
        filters.append(FieldInfo(QStringLiteral("customFilterFieldName"), QStringLiteral("(%1)").arg(constraint)));
    QStringList conditions;
    for (const FieldInfo &filter : filters) {
        QString text = filter.currentValue.toString().trimmed();
        if (text.contains(QLatin1Char('#')))
            text = resolveReference(text);
        text.remove(QStringLiteral("@filterfield@"));
        if (text.startsWith(QLatin1Char('(')))
            text.remove(0, 1);
        if (text.endsWith(QLatin1Char(')')))
            text.chop(1);
        conditions.append(text);
    }
    const QString further = fieldInfo.properties.value(QStringLiteral("afl")).toString();
    // These parts are added as they stand, past the loop that resolves references and strips
    // brackets. "a|b" gives two conditions, and "a||b" a third, empty one between them.
    if (!further.isEmpty())
        conditions.append(further.split(QLatin1Char('|')));
    return conditions;
}

void AliasPickerFieldEdit::selectAliasEditButtonSlot()
{
    const QString typeFormat = fieldInfo.properties.value(QStringLiteral("ve")).toString();
    AliasEditDialog dialog(typeFormat, dialogViewFormat(), collectConditions(), nullptr);
    const QString before = currentText();
    dialog.setCurrentAlias(before);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Reached only when the dialog was accepted; a cancelled one leaves the value and the changed
    // state alone.
    setValue(dialog.getSelectedAlias());
    setChanged(true);
    const QString after = currentText();
    // Choosing the same alias again marks the field as changed but announces nothing.
    if (after != before)
        emit fieldEditAction(actionMap(before, after));
}

void AliasPickerFieldEdit::openViewObjectByselectedAliasButtonSlot()
{
    const QString alias = currentText();
    if (alias.isEmpty() || !objectHelper || !objectGuiHelper)
        return;
    const ObjectHelper::ObjectInfo dictionary =
        objectHelper->getObjectByAlias(alias, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                       ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
    // Only an alias that is found as a dictionary is opened; with an alias of another kind the
    // click does nothing.
    if (dictionary.isEmpty())
        return;
    objectGuiHelper->executeOperation(dictionary, ObjectHelper::ObjectInfo(), QStringLiteral("GET"),
                                      ObjectPropertyList());
}

void AliasPickerFieldEdit::deleteAliasEditButtonSlot()
{
    // Read before the clearing, which wipes the old alias in either mode.
    const QString before = currentText();
    lineEdit->clear();
    // Clearing the line is not enough in name mode, where the alias lives in fieldInfo. The signal
    // follows the clearing, so a directly connected receiver that reads the field already finds it
    // empty.
    fieldInfo.currentValue = QVariant(QString());
    fieldInfo.currentView = QString();
    if (!before.isEmpty())
        emit fieldEditAction(actionMap(before, QString()));
    setChanged(true);
}
