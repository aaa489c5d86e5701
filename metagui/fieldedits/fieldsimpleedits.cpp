/*
 * Provides the date and time, check box and colour editors on top of FieldEdit. In each, setField
 * lets the base store the field and then shows it, while getField starts from the base's copy and
 * puts in what the widget holds. The date and time editors leave building, filling and reading
 * their widget to guiHelper and add the handling of text that is no date. Widgets are created
 * under the given parent but deleted by the editor, and those registered with the changes checker
 * are taken off it first.
 */
#include "fieldedits/fieldsimpleedits.h"

#include "objectguihelper/objectguihelper.h"

#include "advancedlineedit.h"
#include "guihelper.h"
#include "objectdatahelper.h"
#include "stylehelper.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

// ---- FieldDateTimeEdit ------------------------------------------------------------------------

FieldDateTimeEdit::FieldDateTimeEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent,
                                     FieldDateTimeEditType type)
    : FieldEdit(_fieldInfo, _changesChecker, parent)
{
    setObjectName(QStringLiteral("FieldDateTimeEdit"));
    container = new QWidget(parent);
    container->setObjectName(QStringLiteral("fieldEditContainer"));
    container->setMinimumHeight(24);
    container->setMaximumHeight(24);
    container->setFocusPolicy(Qt::NoFocus);
    // The type is tested bit by bit, so a date part and a time part can be asked for separately or
    // together. Without guiHelper there is no line edit, which is why the other methods test for
    // it.
    if (guiHelper)
        lineEdit = guiHelper->initDateTimeWidget(container, type & DateEdit, type & TimeEdit, fieldInfo.editable,
                                                 fieldInfo.necessaryField, true,
                                                 fieldInfo.properties.value(QStringLiteral("ve")).toString());
    if (changesChecker && lineEdit)
        changesChecker->addDateTimeEdit(lineEdit, fieldInfo.tableMetaAlias, fieldInfo.fieldMetaAlias);
    // A hint given for an unreadable text goes once the text is a date.
    if (lineEdit)
        connect(lineEdit.data(), &QLineEdit::textChanged, this, [this]() {
            if (lineEdit && !lineEdit->toolTip().isEmpty() && !hasUnreadableText())
                markText();
        });
    // Inside the constructor this runs FieldDateTimeEdit::setReadOnly, which needs the container
    // built above.
    setReadOnly(!getEditable());
}

// The order matters: the checker lets go of the line edit while it still exists, then the helper
// releases what it holds for the container, and only then is the container deleted.
FieldDateTimeEdit::~FieldDateTimeEdit()
{
    if (changesChecker && lineEdit)
        changesChecker->removeObject(lineEdit);
    if (guiHelper)
        guiHelper->freeDateTimeWidget(container);
    delete container.data();
}

// Serves two purposes: setValue parses texts with it, and unreadableReason looks for "d" and "h"
// in it to choose its wording. An override must keep those letters meaningful.
QString FieldDateTimeEdit::getValueFormat() const
{
    return QStringLiteral("yyyy.MM.dd hh:mm:ss");
}

QWidget *FieldDateTimeEdit::widget() const
{
    return container.data();
}

QWidget *FieldDateTimeEdit::focusWidget() const
{
    return lineEdit.data();
}

QList<QWidget *> FieldDateTimeEdit::widgets() const
{
    QList<QWidget *> result;
    result << container.data();
    if (guiHelper)
        result << guiHelper->getDateTimeEdit(container) << guiHelper->getEditButton(container.data())
               << guiHelper->getClearButton(container.data());
    return result;
}

void FieldDateTimeEdit::connectSignals(QObject *parent, QMap<QString, QString> parentSignals)
{
    FieldEdit::connectSignals(parent, parentSignals);
    // The leading "2" is the code Qt's SIGNAL() macro puts before a signature; "1" is the one for
    // SLOT(). Names built by hand need it to be recognised.
    if (parentSignals.contains(QStringLiteral("textChanged(QString)")))
        connectByName(lineEdit, QStringLiteral("2textChanged(QString)"), parent,
                      parentSignals.value(QStringLiteral("textChanged(QString)")));
}

void FieldDateTimeEdit::setFocus(Qt::FocusReason reason)
{
    FieldEdit::setFocus(reason);
    if (lineEdit)
        lineEdit->setFocus(reason);
}

// Only strings are converted; other types pass through unchanged. With the format yyyy.MM.dd,
// "2024.03.05" becomes the first moment of 5 March 2024, while a text that does not fit the format
// becomes an invalid date-time.
void FieldDateTimeEdit::setValue(QVariant value)
{
    // A date text is read as a date, its day's first time: the local
    // midnight of a day a clock change skips does not exist.
    if (value.type() == QVariant::String) {
        const QString text = value.toString();
        const QString format = getValueFormat();
        const bool dateOnly = format.contains(QLatin1Char('d')) && !format.contains(QLatin1Char('h'));
        value = dateOnly ? QVariant(QDate::fromString(text, format).startOfDay())
                         : QVariant(QDateTime::fromString(text, format));
    }
    FieldEdit::setValue(value);
}

void FieldDateTimeEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    // The default-value conversion goes into a separate copy used for display, so the fieldInfo
    // member keeps the value as it was given.
    const FieldInfo shown = objectDataHelper ? objectDataHelper->convertFieldInfoDefaultValue(fieldInfo) : fieldInfo;
    if (guiHelper)
        guiHelper->setFieldInfoToDateTimeWidget(container, shown);
}

FieldInfo FieldDateTimeEdit::getField() const
{
    FieldInfo field = FieldEdit::getField();
    if (guiHelper)
        guiHelper->getFieldInfoFromDateTimeWidget(container, field);
    field.checkAndSetValid(alwaysValid);
    // A typed text that is no date is no value: the field is invalid,
    // necessary or not, and its value stays the one held before, so a save
    // of a field that may stay empty loses nothing.
    if (hasUnreadableText()) {
        // Has to come after checkAndSetValid, so that the refusal is the last word on the field's
        // validity.
        refuseKeepingHeld(field);
    }
    return field;
}

// An empty text, as the helper judges it, is not unreadable. Otherwise the helper reads the widget
// into a scratch copy, so the held value is untouched, and an empty view afterwards means that no
// date came out of the text.
bool FieldDateTimeEdit::hasUnreadableText() const
{
    if (!lineEdit || !guiHelper || guiHelper->checkDateTimeTextIsEmpty(lineEdit->text()))
        return false;
    FieldInfo read = fieldInfo;
    guiHelper->getFieldInfoFromDateTimeWidget(container, read);
    return read.currentView.isEmpty();
}

// Picks the wording by what the format contains: no "h" speaks of a date, no "d" of a time, both
// present of either.
QString FieldDateTimeEdit::unreadableReason() const
{
    const QString format = getValueFormat();
    return !format.contains(QLatin1Char('h'))   ? QStringLiteral("нет такой даты")
           : !format.contains(QLatin1Char('d')) ? QStringLiteral("нет такого времени")
                                                : QStringLiteral("нет такой даты или времени");
}

// An empty string means there is nothing against saving; otherwise the typed text is quoted with
// the reason.
QString FieldDateTimeEdit::saveRefusal() const
{
    if (!hasUnreadableText())
        return QString();
    return QStringLiteral("«%1» — %2").arg(lineEdit->text(), unreadableReason());
}

void FieldDateTimeEdit::setFocusOut(int reason)
{
    FieldEdit::setFocusOut(reason);
    markText();
}

// Works in both directions: it sets the hint and the invalid mark for an unreadable text and
// clears both for a readable or empty one, so it can be called at any time.
void FieldDateTimeEdit::markText()
{
    if (!lineEdit)
        return;
    const bool unreadable = hasUnreadableText();
    QString hint;
    if (unreadable) {
        const QString name = fieldInfo.shownName();
        hint = QStringLiteral("Поле «%1»: «%2» — %3").arg(name, lineEdit->text(), unreadableReason());
    }
    lineEdit->setToolTip(hint);
    // The mark the helper's own check gives the line edit.
    lineEdit->setProperty("isValid", !unreadable);
    // Qt does not re-evaluate style rules when a dynamic property changes, so the sheet is applied
    // again after isValid is set.
    if (styleHelper)
        styleHelper->setStyleSheet(lineEdit, QStringLiteral("widget"));
}

void FieldDateTimeEdit::setFocusIn(int reason)
{
    FieldEdit::setFocusIn(reason);
    // A click into a field that has a value leaves the cursor where the user clicked; in other
    // cases it goes to the start. The zero timer delays the move until the current event is done,
    // so focus handling cannot shift the cursor afterwards. The slot is found by name and is not
    // called if the editor is gone by then.
    if (!(reason == Qt::MouseFocusReason && !getValue().isNull() && getValue().isValid()))
        QTimer::singleShot(0, this, SLOT(moveCursorToBegin()));
}

void FieldDateTimeEdit::moveCursorToBegin()
{
    if (lineEdit)
        lineEdit->setCursorPosition(0);
}

void FieldDateTimeEdit::setFont(QVariantMap fontMap)
{
    AdvancedLineEdit *edit = guiHelper ? guiHelper->getDateTimeEdit(container) : nullptr;
    if (!edit)
        return;
    // The helper alters a copy of the present font, so whatever it leaves alone stays as it was.
    QFont font = edit->font();
    ObjectGuiHelper::setFontFromMap(font, fontMap);
    edit->setFont(font);
}

void FieldDateTimeEdit::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    if (guiHelper)
        guiHelper->setDateTimeWidgetProperties(container, readOnly, getField().necessaryField, true);
}

FieldDateEdit::FieldDateEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent)
    : FieldDateTimeEdit(_fieldInfo, _changesChecker, parent, DateEdit)
{
    setObjectName(QStringLiteral("FieldDateEdit"));
}

// With "d" and no "h", setValue takes the start-of-day path and a refusal speaks of a date.
QString FieldDateEdit::getValueFormat() const
{
    return QStringLiteral("yyyy.MM.dd");
}

FieldTimeEdit::FieldTimeEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent)
    : FieldDateTimeEdit(_fieldInfo, _changesChecker, parent, TimeEdit)
{
    setObjectName(QStringLiteral("FieldTimeEdit"));
}

// Without "d", setValue parses through QDateTime, which fills in the missing date with Qt's
// default, 1 January 1900.
QString FieldTimeEdit::getValueFormat() const
{
    return QStringLiteral("hh:mm:ss");
}

// ---- FieldCheckBoxEdit ------------------------------------------------------------------------

FieldCheckBoxEdit::FieldCheckBoxEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent)
    : FieldEdit(_fieldInfo, _changesChecker, parent)
{
    setObjectName(QStringLiteral("FieldCheckBoxEdit"));
    checkBox = new QCheckBox(parent);
    checkBox->setObjectName(QStringLiteral("fieldCheckBox"));
    checkBox->setMinimumHeight(24);
    checkBox->setMaximumHeight(24);
    checkBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const QStringList values = fieldInfo.properties.value(QStringLiteral("vs")).toStringList();
    // Exactly two listed values replace the booleans, the unchecked one first: for "N", "Y" a
    // checked box gives "Y". A list of any other length is ignored.
    if (values.size() == 2) {
        uncheckedValue = values.at(0);
        checkedValue = values.at(1);
    } else {
        uncheckedValue = false;
        checkedValue = true;
    }
    if (changesChecker)
        changesChecker->addCheckBox(checkBox, fieldInfo.tableMetaAlias, fieldInfo.fieldMetaAlias);
    FieldEdit::setReadOnly(!getEditable());
    checkBox->setEnabled(!readOnly);
    checkBox->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
}

// Unregisters the box before deleting it, so the checker is not left with a destroyed widget.
FieldCheckBoxEdit::~FieldCheckBoxEdit()
{
    if (changesChecker)
        changesChecker->removeObject(checkBox);
    delete checkBox.data();
}

QWidget *FieldCheckBoxEdit::widget() const
{
    return checkBox.data();
}

void FieldCheckBoxEdit::connectSignals(QObject *parent, QMap<QString, QString> parentSignals)
{
    FieldEdit::connectSignals(parent, parentSignals);
    if (!parent)
        return;
    if (parentSignals.contains(QStringLiteral("clicked()")))
        connectByName(checkBox, QStringLiteral("2clicked()"), parent, parentSignals.value(QStringLiteral("clicked()")));
    if (parentSignals.contains(QStringLiteral("stateChanged(int)")))
        connectByName(checkBox, QStringLiteral("2stateChanged(int)"), parent,
                      parentSignals.value(QStringLiteral("stateChanged(int)")));
    // This connection runs the other way: the map's value names a signal of the parent, and the
    // slot is this editor's own, so a click on the caption works the box.
    if (parentSignals.contains(QStringLiteral("fieldCaptionLabelClicked()")))
        connectByName(parent, parentSignals.value(QStringLiteral("fieldCaptionLabelClicked()")), this,
                      QStringLiteral("1onFieldCaptionLabelClicked()"));
}

void FieldCheckBoxEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    // Both sides are compared as text, so a stored boolean true matches the default checkedValue
    // through "true". Anything that does not match, a null value included, shows as unchecked.
    const bool checked = QVariant(fieldInfo.currentValue.toString()) == QVariant(checkedValue.toString());
    checkBox->setProperty("originalValue", checked);
    if (guiHelper)
        guiHelper->setStateToCheckBox(checkBox, checked ? QStringLiteral("1") : QStringLiteral("0"));
    else
        checkBox->setChecked(checked);
}

// The box has two states only, so the result is one of the two configured values even when the
// loaded value was null.
FieldInfo FieldCheckBoxEdit::getField() const
{
    FieldInfo field = FieldEdit::getField();
    const bool checked = checkBox && checkBox->isChecked();
    field.currentValue = checked ? checkedValue : uncheckedValue;
    field.currentView = checked ? QStringLiteral("Да") : QStringLiteral("Нет");
    return field;
}

void FieldCheckBoxEdit::clean()
{
    FieldEdit::clean();
    // getField reads the box, so the state shown now becomes the new original value.
    checkBox->setProperty("originalValue", getField().currentValue.toString() == checkedValue.toString());
}

void FieldCheckBoxEdit::prepare()
{
    FieldEdit::prepare();
    // A null value shows as an unchecked box, yet getField would report uncheckedValue. That
    // already differs from what is held, so the field counts as changed without any click.
    if (fieldInfo.currentValue.isNull())
        setChanged(true);
}

// toggle() does not emit clicked(), so the change is reported here. The isEnabled test keeps the
// caption from changing a read-only field.
void FieldCheckBoxEdit::onFieldCaptionLabelClicked()
{
    if (!checkBox || !checkBox->isEnabled())
        return;
    checkBox->toggle();
    setChanged(true);
}

void FieldCheckBoxEdit::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    checkBox->setEnabled(!readOnly);
    // With no focus policy, a read-only box is also skipped by the Tab key.
    checkBox->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
}

// ---- FieldColorEdit ---------------------------------------------------------------------------

FieldColorEdit::FieldColorEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent)
    : FieldEdit(_fieldInfo, _changesChecker, parent)
{
    setObjectName(QStringLiteral("FieldColorEdit"));
    mainFrame = new QFrame(parent);
    mainLayout = new QHBoxLayout(mainFrame);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    colorLabel = new QLabel(mainFrame);
    colorLabel->setMinimumHeight(24);
    colorLabel->setMaximumHeight(24);
    colorLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    chooseButton = new QToolButton(mainFrame);
    if (styleHelper)
        styleHelper->setObjectIcon(chooseButton, QStringLiteral("menu/etc"));
    chooseButton->setToolTip(QStringLiteral("Выбрать"));
    chooseButton->setMinimumWidth(24);
    chooseButton->setCursor(Qt::ArrowCursor);
    chooseButton->setVisible(true);
    connect(chooseButton.data(), SIGNAL(clicked()), this, SLOT(loadButtonSlot()));
    mainLayout->addWidget(colorLabel);
    mainLayout->addWidget(chooseButton);
    FieldEdit::setReadOnly(!getEditable());
    chooseButton->setEnabled(!readOnly);
}

FieldColorEdit::~FieldColorEdit()
{
    delete mainFrame.data();
}

QWidget *FieldColorEdit::widget() const
{
    return mainFrame.data();
}

QList<QWidget *> FieldColorEdit::widgets() const
{
    return QList<QWidget *>() << mainFrame.data() << colorLabel.data() << chooseButton.data();
}

// The label's "color" property is where the current colour is kept: getField returns it and the
// dialog can start from it. The style sheet is only for show, so both are set together here.
void FieldColorEdit::showColor(const QString &name)
{
    colorLabel->setStyleSheet(QStringLiteral("background-color: %1; border: 0px solid black;").arg(name));
    colorLabel->setProperty("color", name);
}

void FieldColorEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    showColor(fieldInfo.currentValue.toString());
}

FieldInfo FieldColorEdit::getField() const
{
    FieldInfo field = FieldEdit::getField();
    field.currentValue = colorLabel->property("color");
    field.currentView.clear();
    field.checkAndSetValid(alwaysValid);
    return field;
}

void FieldColorEdit::loadButtonSlot()
{
    // The dialog starts from the colour shown (the swatch's tool tip, when
    // one is set, else its colour property).
    QString start = colorLabel->toolTip();
    if (start.isEmpty())
        start = colorLabel->property("color").toString();
    // Cancelling the dialog returns an invalid colour, and the method then leaves the value and
    // the changed flag alone.
    const QColor color = QColorDialog::getColor(QColor(start), nullptr, QString());
    if (!color.isValid())
        return;
    // name() gives the #rrggbb form, such as #ff8000, so a colour first loaded under another
    // spelling is kept in this form once chosen here.
    showColor(color.name());
    setChanged(true);
}

// The button is the only way to change the colour, so disabling it is enough.
void FieldColorEdit::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    chooseButton->setEnabled(!readOnly);
}

bool FieldColorEdit::isBigEditor() const
{
    return true;
}
