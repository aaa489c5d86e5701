/*
 * Pairs a combo box of preset conversion rules with a line that holds the rule text. Choosing an
 * entry runs onComboBoxTextChange(), which rewrites the line from the entry's data and opens it
 * for typing for the custom entry alone. Loading runs the other way: setField() picks the entry
 * that fits the stored rule, then puts the rule itself into the line. getField() reads the line
 * and ignores the combo box, so the line's text must be the last thing written on a load.
 */
#include "transformrulefieldedit.h"

#include "advancedlineedit.h"
#include "changeschecker.h"

namespace {

// Doubles as an identifier: the entry is looked up and recognised by this caption, so the
// comparisons decode it from UTF-8 just as the list does.
const char customCaption[] = "Пользовательский";

struct Preset
{
    const char *caption;
    const char *rule; // null: no rule (the custom entry)
};

// The order matters. setComboBoxValue() sends an empty rule to index 0, so the entry with the
// empty rule has to stay first.
const Preset presets[] = {
    {"Очистка", ""},
    {"Прямое преобразование", "*"},
    {"Целое число", "[0-9]"},
    {"Дата", "^[0-9]{4}-[0-1][0-9]-[0-3][0-9]$"},
    {customCaption, nullptr},
};

} // namespace

TransformRuleFieldEdit::TransformRuleFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker,
                                               QWidget *parentWidget)
    : FieldEdit(fieldInfo, changesChecker, parentWidget)
{
    setObjectName(QStringLiteral("TransformRuleFieldEdit"));
    container = new QFrame(parentWidget);
    layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    comboBox = new QComboBox(container);
    comboBox->setEnabled(fieldInfo.editable);
    lineEdit = new AdvancedLineEdit(container, false);
    if (changesChecker) {
        changesChecker->addComboBox(comboBox, fieldInfo.tableMetaAlias, fieldInfo.fieldMetaAlias);
        changesChecker->addLineEdit(lineEdit, fieldInfo.tableMetaAlias, fieldInfo.fieldMetaAlias);
    }
    layout->addWidget(comboBox, 0);
    layout->addWidget(lineEdit, 0);
    // A null rule becomes an invalid QVariant, whose toString() is empty; that is how the custom
    // entry blanks the line.
    for (const Preset &preset : presets)
        comboBox->addItem(QIcon(), QString::fromUtf8(preset.caption),
                          preset.rule ? QVariant(QString::fromUtf8(preset.rule)) : QVariant());
    comboBox->setCurrentIndex(0);
    // Connected after the list is filled and index 0 chosen, so that setting up the box does not
    // run the slot.
    connect(comboBox.data(), &QComboBox::currentTextChanged, this, &TransformRuleFieldEdit::onComboBoxTextChange);
    if (!fieldInfo.editable) {
        FieldEdit::setReadOnly(true);
        lineEdit->setReadOnly(true);
    }
    comboBox->setEnabled(fieldInfo.editable);
    lineEdit->setReadOnly(true);
}

TransformRuleFieldEdit::~TransformRuleFieldEdit()
{
    if (changesChecker) {
        changesChecker->removeObject(container);
        changesChecker->removeObject(comboBox);
        changesChecker->removeObject(lineEdit);
    }
    // The frame is the Qt parent of the layout, the combo box and the line, so they go with it.
    // The QPointer is null if the parent widget has already destroyed the frame.
    delete container.data();
}

AdvancedLineEdit *TransformRuleFieldEdit::getLineEdit() const
{
    return lineEdit.data();
}

QWidget *TransformRuleFieldEdit::widget() const
{
    return container.data();
}

QWidget *TransformRuleFieldEdit::focusWidget() const
{
    return comboBox.data();
}

QList<QWidget *> TransformRuleFieldEdit::widgets() const
{
    return {container.data(), comboBox.data(), lineEdit.data()};
}

void TransformRuleFieldEdit::connectSignals(QObject *parent, QMap<QString, QString> parentSignals)
{
    FieldEdit::connectSignals(parent, parentSignals);
    const QString key = QStringLiteral("textChanged(QString)");
    // The leading "2" is the code that Qt's SIGNAL() macro puts before a signature.
    if (parent && parentSignals.contains(key))
        connectByName(comboBox, QStringLiteral("2currentIndexChanged(QString)"), parent, parentSignals.value(key));
}

void TransformRuleFieldEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    const QString rule = fieldInfo.currentValue.toString();
    // Must precede setText() below: changing the entry fires onComboBoxTextChange(), which
    // overwrites the line, with an empty text for the custom entry.
    setComboBoxValue(rule);
    // Taken whole: a one-line entry holds 32,767 characters by default, and
    // a longer rule was saved cut without a word.
    if (lineEdit->maxLength() < rule.size())
        lineEdit->setMaxLength(rule.size());
    lineEdit->setText(rule);
}

FieldInfo TransformRuleFieldEdit::getField() const
{
    FieldInfo info = FieldEdit::getField();
    info.currentValue = lineEdit->text();
    info.currentView = lineEdit->text();
    info.checkAndSetValid(alwaysValid);
    return info;
}

void TransformRuleFieldEdit::setComboBoxValue(QString data)
{
    // "[0-9]" finds index 2; "abc" matches no preset and falls to the custom entry, index 4.
    int index = comboBox->findData(data, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        index = comboBox->findText(QString::fromUtf8(customCaption), Qt::MatchExactly);
        if (index < 0)
            index = 0;
    }
    if (data.isEmpty())
        index = 0;
    comboBox->setCurrentIndex(index);
}

void TransformRuleFieldEdit::onComboBoxTextChange(QString text)
{
    // A read-only editor keeps its line closed for a loaded rule of its own.
    lineEdit->setReadOnly(getReadOnly() || text != QString::fromUtf8(customCaption));
    lineEdit->setText(comboBox->currentData().toString());
}

void TransformRuleFieldEdit::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    lineEdit->setReadOnly(_isReadOnly);
    // A preset rewrites the line, which is the value: a read-only editor
    // offers none.
    comboBox->setEnabled(!_isReadOnly);
}
