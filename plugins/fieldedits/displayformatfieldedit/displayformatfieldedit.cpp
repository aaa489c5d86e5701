/*
 * Edits a value of the form "caption#format" with a list of presets and an entry for the format.
 * Loading splits the value, selects the preset and fills the entry; reading joins the two again,
 * taking the format from the entry for custom presets and from the list otherwise. Selecting a row
 * also runs a slot that rewrites the entry, so the order of steps in setField matters. A stored
 * value that the presets cannot reproduce is held in unknownStored and handed back unchanged until
 * the row changes.
 */
#include "displayformatfieldedit.h"

#include "advancedlineedit.h"
#include "guihelper.h"
#include "zvconstants.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

const QString &notChosen()
{
    static const QString caption = text("Не выбран");
    return caption;
}

} // namespace

// The "not chosen" row has to stay first, since the rest of the class treats index 0 as no choice.
// For a custom preset the format is only the text the entry starts with.
const QList<DisplayFormatFieldEdit::Preset> &DisplayFormatFieldEdit::presets()
{
    static const QList<Preset> table{
        {notChosen(), QVariant(), false},
        {text("Числовой"), QStringLiteral("0.00"), false},
        {text("Денежный"), QStringLiteral("0,0[.]00 $"), false},
        {text("Время"), QStringLiteral("00:00:00"), false},
        {text("Пользовательский"), QVariant(), true},
        {text(zv::ownNumberFormatMode), QStringLiteral("0.00"), true},
    };
    return table;
}

// A caption outside the table counts as not custom, which keeps the entry closed.
bool DisplayFormatFieldEdit::isCustom(const QString &caption)
{
    for (const Preset &preset : presets())
        if (preset.caption == caption)
            return preset.custom;
    return false;
}

DisplayFormatFieldEdit::DisplayFormatFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker,
                                               QWidget *parent)
    : FieldEdit(fieldInfo, changesChecker, parent)
{
    setObjectName(QStringLiteral("DisplayFormatFieldEdit"));
    container = new QFrame(parent);
    if (guiHelper) {
        guiHelper->changeWidgetSize(container, 24, 24, 0, 0);
    } else {
        container->setMinimumHeight(24);
        container->setMaximumHeight(24);
    }
    row = new QHBoxLayout(container);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    list = new QComboBox(container);
    list->setEditable(false);
    entry = new AdvancedLineEdit(container, false);
    if (changesChecker) {
        changesChecker->addComboBox(list, getTableMetaAlias(), getFieldMetaAlias());
        changesChecker->addLineEdit(entry, getTableMetaAlias(), getFieldMetaAlias());
    }
    row->addWidget(list);
    row->addWidget(entry);
    for (const Preset &preset : presets())
        list->addItem(QIcon(), preset.caption, preset.format);
    list->setCurrentIndex(0);
    // Connected after the list is filled, because adding the first item to an empty combo box
    // selects it and would already run the slot.
    connect(list, &QComboBox::currentTextChanged, this, &DisplayFormatFieldEdit::onComboBoxTextChange);
    if (!fieldInfo.editable) {
        FieldEdit::setReadOnly(true);
        entry->setReadOnly(true);
    }
    list->setEnabled(fieldInfo.editable);
    // Row 0 is current here and is not custom, so the entry starts closed even in an editable
    // field.
    entry->setReadOnly(true);
}

DisplayFormatFieldEdit::~DisplayFormatFieldEdit()
{
    // The widgets are taken out of the checker while they still exist; deleting the container then
    // deletes the list and the entry as its children.
    if (changesChecker)
        for (QWidget *w : widgets())
            if (w)
                changesChecker->removeObject(w);
    delete container.data();
}

QWidget *DisplayFormatFieldEdit::widget() const
{
    return container.data();
}

QWidget *DisplayFormatFieldEdit::focusWidget() const
{
    return list.data();
}

QList<QWidget *> DisplayFormatFieldEdit::widgets() const
{
    return {container.data(), list.data(), entry.data()};
}

// The parent's member text goes to a string-based connect as it stands, so it must already carry
// the prefix that SLOT() or SIGNAL() adds. The signal also fires when setField selects another
// row.
void DisplayFormatFieldEdit::connectSignals(QObject *parent, QMap<QString, QString> parentSignals)
{
    FieldEdit::connectSignals(parent, parentSignals);
    const QString key = QStringLiteral("textChanged(QString)");
    if (!parent || !list || !parentSignals.contains(key))
        return;
    const QByteArray member = parentSignals.value(key).toLatin1();
    connect(list, SIGNAL(currentIndexChanged(QString)), parent, member.constData());
}

void DisplayFormatFieldEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    const QString value = fieldInfo.currentValue.toString();
    // Only the first "#" separates, so the format itself may contain more of them.
    const int hash = value.indexOf(QLatin1Char('#'));
    // The row comes first: a change of row runs onComboBoxTextChange, which overwrites the entry
    // and clears unknownStored. With "Числовой#0.0000" the slot writes "0.00", the next step puts
    // "0.0000" back, and the whole value is then kept in unknownStored.
    setComboBoxValue(hash < 0 ? value : value.left(hash));
    if (hash >= 0 && entry)
        entry->setText(value.mid(hash + 1));
    // A stored format whose caption names no preset shows as "Не выбран",
    // and a preset's caption with a format other than the preset's shows
    // that preset: either is what reads back until the user changes the
    // choice, so saving the record untouched keeps it (read as the preset's
    // own, "Числовой#0.0000" was saved as "Числовой#0.00").
    unknownStored = QVariant();
    if (list && list->currentIndex() == 0 && !value.isEmpty()
        && (hash < 0 ? value : value.left(hash)) != notChosen())
        unknownStored = fieldInfo.currentValue;
    // Custom presets need no such copy, since their format is read back from the entry.
    if (list && list->currentIndex() > 0 && hash >= 0 && !isCustom(list->currentText())
        && value.mid(hash + 1) != list->currentData().toString())
        unknownStored = fieldInfo.currentValue;
}

FieldInfo DisplayFormatFieldEdit::getField() const
{
    FieldInfo field = FieldEdit::getField();
    const QString caption = list ? list->currentText() : notChosen();
    if (caption == notChosen() || unknownStored.isValid()) {
        // For a plain "Не выбран" unknownStored is invalid, so the field reads as an empty
        // QVariant.
        field.currentValue = unknownStored;
    } else {
        const QString format = isCustom(caption) ? entry->text() : list->currentData().toString();
        field.currentValue = QStringLiteral("%1#%2").arg(caption, format);
    }
    field.currentView = caption;
    field.checkAndSetValid(alwaysValid);
    return field;
}

void DisplayFormatFieldEdit::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    // Writable, the entry opens for a custom preset only: beside another
    // preset the field reads the preset's format, and a format typed there
    // was dropped without a word.
    if (entry)
        entry->setReadOnly(_isReadOnly || !list || !isCustom(list->currentText()));
    if (list)
        list->setEnabled(!_isReadOnly);
}

void DisplayFormatFieldEdit::setComboBoxValue(QString text)
{
    if (!list)
        return;
    // A caption that differs only in case is not found; the result -1 then falls back to row 0.
    const int index = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    list->setCurrentIndex(index > 0 ? index : 0);
}

void DisplayFormatFieldEdit::onComboBoxTextChange(QString text)
{
    // A new row, picked by the user or by setField, ends the hold on the stored value, and
    // getField builds the value from the row again.
    unknownStored = QVariant();
    if (!entry || !list)
        return;
    // A read-only editor keeps its entry closed for a loaded custom format.
    entry->setReadOnly(getReadOnly() || !isCustom(text));
    // The list already stands on the new row here. A row without a format empties the entry.
    entry->setText(list->currentData().toString());
}
