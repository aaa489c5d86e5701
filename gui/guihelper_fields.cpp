// Field widgets of the GUI helper: validators, line edits with their tool
// buttons, date-time widgets, combo boxes, check boxes and value widgets.

#include "guihelper.h"

#include "advancedlineedit.h"
#include "advancedplaintextedit.h"
#include "calendarwidget.h"
#include "changeschecker.h"
#include "guihelper_p.h"
#include "stylehelper.h"
#include "systemutils.h"
#include "validators.h"
#include "zvconstants.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QRegExp>
#include <QRegExpValidator>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QToolButton>

#include <cmath>
#include <cstring>

namespace {

// Gives the shared SystemUtils object, creating it on first use. The result of new is not kept:
// the function relies on the constructor to fill the global systemUtils, which it then returns.
SystemUtils *utils()
{
    if (!systemUtils)
        new SystemUtils();
    return systemUtils;
}

// Keeps the wanted state in the dynamic property "isVisible" as well as on the widget. The two can
// differ, because QWidget::isVisible() is also false while a parent is hidden.
void setButtonVisible(QToolButton *button, bool visible)
{
    // Records hold null for a button that was not made, so callers may pass every button field
    // without checking it first.
    if (!button)
        return;
    button->setProperty("isVisible", visible);
    button->setVisible(visible);
}

} // namespace

// ---- validators -----------------------------------------------------------------------------

QValidator *GuiHelper::initFieldValidator(const QString &editType, const QString &format, QObject *parent)
{
    // The edit type chooses the validator class and the format goes to it unread. The parent owns
    // the result. Other edit types get null, so a caller has to accept a field without a
    // validator.
    if (editType == QLatin1String("integer"))
        return new IntValidator(format, parent);
    if (editType == QLatin1String("float"))
        return new FloatValidator(format, parent);
    if (editType == QLatin1String("string") || editType == QLatin1String("stringwithnull") ||
        editType == QLatin1String("text"))
        return new TextValidator(QStringLiteral("custom"), format, parent);
    return nullptr;
}

// Takes the format from the field property "ve". A field without that property passes an empty
// format, not an error.
QValidator *GuiHelper::initFieldValidator(const FieldInfo &field, QObject *parent)
{
    return initFieldValidator(field.fieldType.editType, field.properties.value(QStringLiteral("ve")).toString(),
                              parent);
}

// ---- line edits -----------------------------------------------------------------------------

QToolButton *GuiHelper::makeToolButton(QWidget *parent, const QString &icon, const QString &toolTip, bool visible)
{
    auto *button = new QToolButton(parent);
    // Without a style helper the button is still made and works, only with no icon.
    if (styleHelper)
        styleHelper->setObjectIcon(button, icon);
    button->setToolTip(toolTip);
    // An icon-only button is known by its tool tip ("Выбрать", "Очистить")
    // to whoever cannot see the icon (screen readers, the road tests).
    button->setAccessibleName(toolTip);
    button->setMinimumSize(22, 22);
    // A child widget takes over its parent's cursor, and inside a line edit that would be the text
    // cursor.
    button->setCursor(Qt::ArrowCursor);
    button->setAutoRaise(true);
    // Goes through setButtonVisible so that the "isVisible" property exists from the start, even
    // for a button that begins hidden.
    setButtonVisible(button, visible);
    return button;
}

// Stores the selection settings on the edit and, if buttons are wanted, moves it into a new
// container next to them. The caller gets the container and has to place it, since it is put in no
// layout here. Null means that the edit stayed where it was and has no record of its own.
QWidget *GuiHelper::initLineEdit(AdvancedLineEdit *edit, bool editable, const QString &purpose,
                                 const QString &dictField, bool showListButton, bool selectButton, bool addButton,
                                 bool viewButton, bool clearButton, const QString &additionalSelection,
                                 QToolButton *sharedSelectButton, AdvancedLineEdit *secondEdit)
{
    edit->setProperty("purpose", purpose);
    edit->setProperty("dict_field", dictField);
    // The chosen id lives in a property whose name is the value of "dict_field". With dictField
    // "city_id" the id is kept in the property "city_id". The text "NULL" stands for no choice and
    // reads as 0 when converted to a number.
    edit->setProperty(dictField.toLatin1().constData(), QStringLiteral("NULL"));
    edit->setProperty("editType", QStringLiteral("lineEdit"));
    edit->setProperty("additionalSelection", additionalSelection);
    edit->setProperty("originalAdditionalSelection", additionalSelection);

    // An edit that leaves here has no record, so the button getters return null for it and
    // setEnableLineEdit does nothing.
    if (!showListButton && !selectButton && !viewButton && !clearButton)
        return nullptr;
    // Several edits can share one select button. The later edit is only listed in the record that
    // owns the button and gets neither a container nor a record. If no record owns the button, the
    // edit is set up like any other.
    if (sharedSelectButton) {
        for (LineEditRecord *record : lineEdits) {
            if (record->selectButton == sharedSelectButton) {
                record->furtherEdits.append(edit);
                return nullptr;
            }
        }
    }

    edit->setFixedHeight(24);
    // The container must take the edit's current parent before the edit moves into the container.
    // In the reverse order it would be asked to become its own parent.
    auto *container = new QWidget(edit->parentWidget());
    container->setObjectName(QLatin1String(zv::fieldEditContainerName));
    container->setFixedHeight(24);
    container->setFocusPolicy(Qt::NoFocus);
    auto *layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(edit);
    edit->setParent(container);

    auto *record = new LineEditRecord;
    record->container = container;
    record->edit = edit;
    record->secondEdit = secondEdit;
    // An edit that is not editable gets no list, select or clear button. The add and view buttons
    // do not depend on editable.
    if (showListButton && editable)
        record->showListButton =
            makeToolButton(container, QStringLiteral("menu/link_show_list"), QStringLiteral("Выбрать из списка"), true);
    if (selectButton && editable)
        record->selectButton = makeToolButton(container, QStringLiteral("menu/etc"), QStringLiteral("Выбрать"), true);
    // The add button starts hidden. setEnableLineEdit does not touch it, so it has to be shown
    // from elsewhere through getAddButton.
    if (addButton)
        record->addButton = makeToolButton(container, QStringLiteral("menu/link_add"), QStringLiteral("Добавить"), false);
    if (viewButton)
        record->viewButton = makeToolButton(container, QStringLiteral("menu/link_view"), QStringLiteral("Открыть"), true);
    if (clearButton && editable)
        record->clearButton =
            makeToolButton(container, QStringLiteral("menu/link_delete"), QStringLiteral("Очистить"), true);
    // The order of this list is the order of the buttons after the edit. Buttons that were not
    // made are skipped.
    for (QToolButton *button :
         {record->showListButton, record->selectButton, record->addButton, record->viewButton, record->clearButton})
        if (button)
            layout->addWidget(button);

    lineEdits.append(record);
    edit->installEventFilter(this);
    return container;
}

// Marks an edit with its table and field and watches its events. It makes no record, so functions
// that look up a LineEditRecord still ignore the edit.
void GuiHelper::setupOnLineEdit(AdvancedLineEdit *edit, const QString &table, const QString &field)
{
    edit->setProperty("GuiHelperTable", table);
    edit->setProperty("GuiHelperField", field);
    edit->installEventFilter(this);
}

// Searches by the edit that owns the record. Edits listed in furtherEdits are not found this way.
GuiHelper::LineEditRecord *GuiHelper::findLineEditRecord(AdvancedLineEdit *edit) const
{
    return findRecordBy(lineEdits, &LineEditRecord::edit, edit);
}

// Drops the record at once but leaves the widgets to the event loop, so it can be called from a
// slot of one of the buttons. The edit is a child of the container and goes with it unless it is
// given another parent before that.
void GuiHelper::freeLineEdit(AdvancedLineEdit *edit)
{
    LineEditRecord *record = findLineEditRecord(edit);
    if (!record)
        return;
    for (QToolButton *button :
         {record->showListButton, record->selectButton, record->addButton, record->viewButton, record->clearButton})
        if (button)
            button->deleteLater();
    record->container->deleteLater();
    lineEdits.removeOne(record);
    delete record;
}

QToolButton *GuiHelper::getShowListButton(AdvancedLineEdit *edit) const
{
    LineEditRecord *record = findLineEditRecord(edit);
    return record ? record->showListButton : nullptr;
}

QToolButton *GuiHelper::getEditButton(AdvancedLineEdit *edit) const
{
    LineEditRecord *record = findLineEditRecord(edit);
    return record ? record->selectButton : nullptr;
}

QToolButton *GuiHelper::getAddButton(AdvancedLineEdit *edit) const
{
    LineEditRecord *record = findLineEditRecord(edit);
    return record ? record->addButton : nullptr;
}

QToolButton *GuiHelper::getViewButton(AdvancedLineEdit *edit) const
{
    LineEditRecord *record = findLineEditRecord(edit);
    return record ? record->viewButton : nullptr;
}

QToolButton *GuiHelper::getClearButton(AdvancedLineEdit *edit) const
{
    LineEditRecord *record = findLineEditRecord(edit);
    return record ? record->clearButton : nullptr;
}

// The reverse of the button getters: finds the edit that a button serves. For a shared select
// button this is the edit that owns the record, not one of the further edits.
AdvancedLineEdit *GuiHelper::getLineEdit(QToolButton *button) const
{
    // Records keep null for missing buttons, so without this check a null argument would match the
    // first record that lacks one.
    if (!button)
        return nullptr;
    for (LineEditRecord *r : lineEdits)
        if (r->showListButton == button || r->selectButton == button || r->addButton == button ||
            r->viewButton == button || r->clearButton == button)
            return r->edit;
    return nullptr;
}

// Shows or hides the buttons that change the value. The add and view buttons keep their state, and
// the edit itself is neither enabled nor disabled here.
void GuiHelper::setEnableLineEdit(AdvancedLineEdit *edit, bool enabled)
{
    LineEditRecord *record = findLineEditRecord(edit);
    if (!record)
        return;
    setButtonVisible(record->showListButton, enabled);
    setButtonVisible(record->selectButton, enabled);
    setButtonVisible(record->clearButton, enabled);
    resizeLineEdit(edit);
}

// The return value tells whether the edit has a record. No margin has to be kept free for the
// buttons, because the layout puts them beside the edit and not on top of it.
bool GuiHelper::resizeLineEdit(AdvancedLineEdit *edit)
{
    if (!findLineEditRecord(edit))
        return false;
    edit->setContentsMargins(0, 0, 0, 0);
    return true;
}

void GuiHelper::checkLineEdit(AdvancedLineEdit *edit)
{
    if (!findLineEditRecord(edit))
        return;
    resizeLineEdit(edit);
    // With the cursor at the start, a text longer than the edit shows its beginning and not its
    // end.
    edit->setCursorPosition(0);
}

// Reads the id in two steps: "dict_field" gives the name of a property, and that property holds
// the id. The result is invalid for a null edit or a missing property, and the text "NULL" while
// nothing has been chosen.
QVariant GuiHelper::getSelectedFromLineEdit(AdvancedLineEdit *edit)
{
    if (!edit)
        return QVariant();
    QString name = edit->property("dict_field").toString();
    // For this marker the property name is not fixed but is asked from the data helper by purpose.
    // Without a data helper the name is empty and the result is invalid.
    if (name == QLatin1String("@tableView@"))
        name = dataHelper ? dataHelper->fillTableView(edit->property("purpose").toString()) : QString();
    return edit->property(name.toLatin1().constData());
}

// Stores the id under the name that initLineEdit recorded, always as an unsigned 64-bit number,
// and then shows the text from its beginning.
void GuiHelper::setSelectedToLineEdit(AdvancedLineEdit *edit, DBSerial id, const QString &text)
{
    if (!edit)
        return;
    edit->setProperty(edit->property("dict_field").toString().toLatin1().constData(), QVariant::fromValue<quint64>(id));
    edit->setText(text);
    checkLineEdit(edit);
}

void GuiHelper::selectFromPurposeToLineEdit(AdvancedLineEdit *edit)
{
    if (!edit)
        return;
    const QString purpose = edit->property("purpose").toString();
    const QString additionalSelection = edit->property("additionalSelection").toString();
    // An edit with no choice yet holds the text "NULL", which converts to 0, so the dialog starts
    // with no current record.
    const DBSerial current = getSelectedFromLineEdit(edit).toULongLong();
    const DBSerial id = showSelectDialog(purpose, current, additionalSelection, true, edit);
    // Zero means that nothing was chosen. The old id, the text and the changed mark then stay as
    // they are.
    if (id != 0) {
        setSelectedToLineEdit(edit, id, QString());
        setLineEditChanged(edit);
    }
}

void GuiHelper::setLineEditChanged(AdvancedLineEdit *edit)
{
    if (!edit)
        return;
    // The checker is attached to the edit as a property, either as a QObject pointer or under its
    // own type, and both forms are tried. An edit without a checker is simply not tracked.
    const QVariant checker = edit->property("fieldChecker");
    ChangesChecker *changesChecker = qobject_cast<ChangesChecker *>(checker.value<QObject *>());
    if (!changesChecker && checker.canConvert<ChangesChecker *>())
        changesChecker = checker.value<ChangesChecker *>();
    if (changesChecker)
        changesChecker->setChanged(true);
}

QString GuiHelper::getTextFromLineEdit(AdvancedLineEdit *edit)
{
    return edit ? edit->text() : QString();
}

void GuiHelper::setTextToLineEdit(AdvancedLineEdit *edit, const QString &text)
{
    if (edit)
        edit->setText(text);
}

// Replaces the marker for a value the user may not see with a readable text. Other text passes
// through unchanged.
QString GuiHelper::getConvertedText(const QString &text) const
{
    return text == QLatin1String(zv::noRightsFieldView) ? QStringLiteral("Нет доступа") : text;
}

// There is something to open only if an id is set and its text is not the no-rights marker.
bool GuiHelper::isShowViewButton(const QVariant &value, const QString &text) const
{
    return value.toULongLong() != 0 && text != QLatin1String(zv::noRightsFieldView);
}

// The validator is a child of the edit and is deleted with it. The entry in floatEdits is separate
// and is taken out by freeFloatEdit.
void GuiHelper::initFloatEdit(AdvancedLineEdit *edit, const QString &format)
{
    edit->setValidator(new FloatValidator(format, edit));
    floatEdits.append(edit);
}

void GuiHelper::initIntegerEdit(AdvancedLineEdit *edit, const QString &format)
{
    // An empty format leaves the edit without a validator, so it accepts any text. A float edit
    // gets a validator in either case.
    if (!format.isEmpty())
        edit->setValidator(new IntValidator(format, edit));
    integerEdits.append(edit);
}

void GuiHelper::freeFloatEdit(AdvancedLineEdit *edit)
{
    floatEdits.removeOne(edit);
}

void GuiHelper::freeIntegerEdit(AdvancedLineEdit *edit)
{
    integerEdits.removeOne(edit);
}

// Parses with an empty format. A null edit is read like an empty one.
QVariant GuiHelper::getValueFromFloatEdit(AdvancedLineEdit *edit, bool flag)
{
    Q_UNUSED(flag)
    return FieldInfo::getFloatFromText(edit ? edit->text() : QString(), QString());
}

QVariant GuiHelper::getValueFromIntegerEdit(AdvancedLineEdit *edit, bool flag)
{
    Q_UNUSED(flag)
    QString text = edit ? edit->text() : QString();
    // Dots and commas are taken as digit grouping, so "1.234.567" is read as 1234567.
    text.remove(QLatin1Char('.')).remove(QLatin1Char(','));
    // A format of more than nine places accepts 64-bit numbers: one past
    // an int is read whole (it was read as 0).
    bool isInt = false;
    // The narrowest type that fits is returned, so the type of the result depends on the number:
    // 2147483647 comes back as an int, 2147483648 as a signed 64-bit number and
    // 9223372036854775808 as an unsigned one. Empty or unreadable text gives the int 0.
    const int small = text.toInt(&isInt);
    if (isInt)
        return QVariant(small);
    bool isLong = false;
    const qlonglong large = text.toLongLong(&isLong);
    if (isLong)
        return QVariant(large);
    bool isUnsigned = false;
    const qulonglong unsignedValue = text.toULongLong(&isUnsigned);
    return isUnsigned ? QVariant(unsignedValue) : QVariant(0);
}

namespace {

// The whole number nearest a double, in plain digits (a double past the
// signed range converted to a signed number wrapped to its lowest value).
QString wholeNumberText(double value)
{
    // Infinity and NaN have no whole number and are shown as 0.
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // Halves are rounded away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    const double whole = std::round(value);
    // The bounds are -2^63, which is included, and 2^63, which is not, because the largest signed
    // number is one less. Both are exact as doubles, so the comparison itself does not round.
    if (whole >= -9223372036854775808.0 && whole < 9223372036854775808.0)
        return QString::number(qlonglong(whole));
    if (whole > 0 && whole < 18446744073709551616.0)
        return QString::number(qulonglong(whole));
    // Numbers outside both 64-bit ranges are printed from the double without an exponent, so 1e20
    // gives "100000000000000000000".
    return QString::number(whole, 'f', 0);
}

} // namespace

void GuiHelper::setValueToIntegerEdit(AdvancedLineEdit *edit, const QVariant &value)
{
    if (!edit)
        return;
    // A number is shown whole in the form it comes in: an unsigned one (the
    // edit reads one past the signed range so) or a double converted to a
    // signed number wrapped to a negative one; a text in exponent form read
    // as 0.
    switch (value.userType()) {
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UInt:
        edit->setText(QString::number(value.toULongLong()));
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        edit->setText(wholeNumberText(value.toDouble()));
        return;
    default:
        break;
    }
    // Signed is tried before unsigned, so negative numbers keep their sign. A text such as
    // "18446744073709551615" fails here and is read by the unsigned step below.
    bool isLong = false;
    const qlonglong number = value.toLongLong(&isLong);
    if (isLong) {
        edit->setText(QString::number(number));
        return;
    }
    bool isUnsigned = false;
    const qulonglong unsignedValue = value.toULongLong(&isUnsigned);
    if (isUnsigned) {
        edit->setText(QString::number(unsignedValue));
        return;
    }
    // Whole-number conversion rejects an exponent, so such text is read as a double and then
    // rounded: "1.5e3" is shown as 1500.
    if (value.userType() == QMetaType::QString && value.toString().contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        bool isDouble = false;
        const double d = value.toString().trimmed().toDouble(&isDouble);
        if (isDouble) {
            edit->setText(wholeNumberText(d));
            return;
        }
    }
    // What no step above could read ends here and is shown as 0. This includes an invalid value
    // and an empty text, so the edit is not left blank.
    edit->setText(QString::number(value.toInt()));
}

// Shift+F3 inverts the case of the word at the cursor. The text is changed in place, and true is
// returned only if it did change, so the caller knows whether to write it back.
bool GuiHelper::processKeyPress(int key, int modifiers, QString &text, int cursorPosition)
{
    if (key != Qt::Key_F3 || !(modifiers & Qt::ShiftModifier))
        return false;
    // The position is limited to the text, so the character access below stays in range. The start
    // then moves left to the previous space: in "ab Cd ef" with the cursor at 5 it stops at 3.
    int start = qBound(0, cursorPosition, text.length());
    while (start > 0 && !text.at(start - 1).isSpace())
        --start;
    // The end is searched from the start of the word, not from the cursor, so the whole word is
    // taken. In the example it stops at 5 and the word is "Cd".
    int end = start;
    while (end < text.length() && !text.at(end).isSpace())
        ++end;
    const QString word = text.mid(start, end - start);
    const QString inverted = utils()->invertCharacterCase(word);
    if (inverted == word)
        return false;
    text.replace(start, end - start, inverted);
    return true;
}

void GuiHelper::lineEdit_textChanged(QString text)
{
    // Works only as a slot, because the edit is taken from sender().
    Q_UNUSED(text)
    if (auto *edit = qobject_cast<AdvancedLineEdit *>(sender()))
        checkLineEdit(edit);
}

// ---- date-time widgets ----------------------------------------------------------------------

AdvancedLineEdit *GuiHelper::initDateTimeWidget(QWidget *container, bool hasDate, bool hasTime, bool editable,
                                                bool necessary, bool clearButton, const QString &options)
{
    // Builds the field inside a container given by the caller, which must not have a layout yet.
    // The kind of field sets the mask, format and value type, and the JSON options can then
    // replace them one by one.
    auto *record = new DateTimeRecord;
    record->container = container;
    record->hasDate = hasDate;
    record->hasTime = hasTime;
    record->layout = new QHBoxLayout(container);
    record->layout->setContentsMargins(0, 0, 0, 0);
    record->layout->setSpacing(0);

    auto *edit = new AdvancedLineEdit(container, false);
    record->edit = edit;
    edit->setProperty("editType", QStringLiteral("dateEdit"));

    const QVariantMap optionMap = utils()->variantMapFromJson(options);
    QString mask;
    if (hasDate && hasTime) {
        // In an input mask the character 0 allows a digit but does not demand one. An untouched
        // field therefore still returns its separators, which checkDateTimeTextIsEmpty takes into
        // account.
        mask = QStringLiteral("00.00.0000 00:00:00");
        record->format = QStringLiteral("dd.MM.yyyy hh:mm:ss");
        record->valueType = QVariant::DateTime;
    } else if (hasDate) {
        mask = QStringLiteral("00.00.0000");
        record->format = QStringLiteral("dd.MM.yyyy");
        record->valueType = QVariant::Date;
    } else if (hasTime) {
        mask = QStringLiteral("00:00:00");
        record->format = QStringLiteral("hh:mm:ss");
        record->valueType = QVariant::Time;
    }
    // A mask option counts only for a field with a date or a time. An empty one removes the input
    // mask altogether.
    if ((hasDate || hasTime) && optionMap.contains(QStringLiteral("mask")))
        mask = optionMap.value(QStringLiteral("mask")).toString();
    if (!mask.isEmpty())
        edit->setInputMask(mask);
    // The validator is kept in the record and not set on the edit. It therefore never blocks
    // typing; checkDateTimeWidget uses it to mark the text as valid or not.
    if (optionMap.contains(QStringLiteral("validator")))
        record->validator =
            new QRegExpValidator(QRegExp(optionMap.value(QStringLiteral("validator")).toString()), edit);
    if (optionMap.contains(QStringLiteral("format")))
        record->format = optionMap.value(QStringLiteral("format")).toString();
    // The option names a Qt type, for example "QDate". A name Qt does not know leads to the
    // default branches later, where the value is handled as plain text.
    if (optionMap.contains(QStringLiteral("type")))
        record->valueType = int(QVariant::nameToType(optionMap.value(QStringLiteral("type")).toString().toLatin1()));

    edit->setMinimumWidth(80);
    edit->setFixedHeight(24);
    edit->installEventFilter(this);
    // textEdited comes only from typing, not from setText() or clear(). Code that changes the text
    // has to call checkDateTimeWidget itself if the mark should follow.
    connect(edit, &QLineEdit::textEdited, this, &GuiHelper::lineEdit_textEdited);
    record->layout->addWidget(edit);

    // A field that is not editable gets no buttons at all. Making it writable later through
    // setDateTimeWidgetProperties does not create them.
    if (editable) {
        record->selectButton = makeToolButton(edit, QStringLiteral("menu/etc"), QStringLiteral("Выбрать"), true);
        connect(record->selectButton, &QToolButton::clicked, this, &GuiHelper::editButton_clicked);
        // The layout belongs to the container, so adding the button also makes the container its
        // parent in place of the edit.
        record->layout->addWidget(record->selectButton);
        if (clearButton) {
            record->clearButton =
                makeToolButton(edit, QStringLiteral("menu/link_delete"), QStringLiteral("Очистить"), true);
            connect(record->clearButton, &QToolButton::clicked, this, &GuiHelper::clearButton_clicked);
            record->layout->addWidget(record->clearButton);
        }
    }
    // The record must be in the list before the next call, which finds it by the container and
    // would otherwise do nothing.
    dateTimeWidgets.append(record);
    setDateTimeWidgetProperties(container, !editable, necessary, true);
    return edit;
}

namespace {

// A date-time field's text read by its format: a format with a date and no
// time of day gives a date (QDate), one with a time and no date a time, and
// one with both a local date-time. A date is never read as the local
// midnight of its day, which does not exist where a clock change skips it.
struct FieldDateTime {
    QDate date;
    QTime time;
    QDateTime dateTime;
    // Tells whether the parts named by the format were read. It does not vouch for dateTime, which
    // fieldText tests separately.
    bool valid = false;
};

bool formatHas(const QString &format, const char *letters)
{
    // Text between single quotes is literal in a Qt format, so the "at" in "dd.MM.yyyy 'at'" does
    // not count as a sign of a time.
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && c.unicode() < 128 && std::strchr(letters, char(c.unicode())))
            return true;
    }
    return false;
}

FieldDateTime readFieldDateTime(const QString &text, const QString &format)
{
    FieldDateTime out;
    // Case matters here: M is the month and m the minute. "dd.MM.yyyy" therefore has only a date
    // and "hh:mm:ss" only a time.
    const bool hasDate = formatHas(format, "dMy");
    const bool hasTime = formatHas(format, "hHmszaAt");
    if (hasDate && !hasTime) {
        out.date = QDate::fromString(text, format);
        out.valid = out.date.isValid();
        // startOfDay() gives the first moment that exists on the day, which may be later than
        // 00:00. An invalid date gives an invalid date-time.
        out.dateTime = out.date.startOfDay();
    } else if (hasTime && !hasDate) {
        out.time = QTime::fromString(text, format);
        out.valid = out.time.isValid();
        out.dateTime = QDateTime::fromString(text, format);
    } else {
        // Covers a format with both parts and also one with neither. The date and the time are
        // then taken from the combined value.
        out.dateTime = QDateTime::fromString(text, format);
        out.valid = out.dateTime.isValid();
        out.date = out.dateTime.date();
        out.time = out.dateTime.time();
    }
    return out;
}

// The text of a wall-clock date and time in a field's format, on a day with
// a clock change too (the fields are formatted as they are, not as a local
// instant that may not exist).
QString fieldText(const QDate &date, const QTime &time, const QString &format)
{
    // UTC has no clock changes, so every date and time of day can be formatted. A missing time
    // counts as midnight: 5 March 2024 alone in "dd.MM.yyyy hh:mm:ss" gives "05.03.2024 00:00:00".
    return QDateTime(date, time.isValid() ? time : QTime(0, 0), Qt::UTC).toString(format);
}

QString fieldText(const FieldDateTime &value, const QString &format)
{
    if (!value.valid)
        return QString();
    // The combined value is preferred, and the separate parts are the fallback when it does not
    // exist as a local time.
    return value.dateTime.isValid() ? value.dateTime.toString(format) : fieldText(value.date, value.time, format);
}

} // namespace

GuiHelper::DateTimeRecord *GuiHelper::findDateTimeRecord(QWidget *container) const
{
    return findRecordBy(dateTimeWidgets, &DateTimeRecord::container, container);
}

// Signals and checks start from the edit and not from the container, so they need this second way
// to the same record.
GuiHelper::DateTimeRecord *GuiHelper::findDateTimeRecordByEdit(AdvancedLineEdit *edit) const
{
    return findRecordBy(dateTimeWidgets, &DateTimeRecord::edit, edit);
}

// Passes the state on to the edit and shows the buttons only while the field can be written.
// Buttons that were never made are null and are skipped.
void GuiHelper::setDateTimeWidgetProperties(QWidget *container, bool readOnly, bool necessary, bool valid)
{
    DateTimeRecord *record = findDateTimeRecord(container);
    if (!record)
        return;
    setWidgetProperties(record->edit, readOnly, necessary, valid);
    setButtonVisible(record->selectButton, !readOnly);
    setButtonVisible(record->clearButton, !readOnly);
}

AdvancedLineEdit *GuiHelper::getDateTimeEdit(QWidget *container) const
{
    DateTimeRecord *record = findDateTimeRecord(container);
    return record ? record->edit : nullptr;
}

// Shares its name with the getter for line edits, and the static type of the argument decides. A
// pointer declared as AdvancedLineEdit goes to the line-edit records, one declared as QWidget is
// looked up among the date-time containers.
QToolButton *GuiHelper::getEditButton(QWidget *container) const
{
    DateTimeRecord *record = findDateTimeRecord(container);
    return record ? record->selectButton : nullptr;
}

QToolButton *GuiHelper::getClearButton(QWidget *container) const
{
    DateTimeRecord *record = findDateTimeRecord(container);
    return record ? record->clearButton : nullptr;
}

// Null until the select button is first clicked, because editButton_clicked creates the calendar
// on demand.
CalendarWidget *GuiHelper::getCalendar(QWidget *container) const
{
    DateTimeRecord *record = findDateTimeRecord(container);
    return record ? record->calendar : nullptr;
}

void GuiHelper::checkDateTimeWidget(AdvancedLineEdit *edit, bool leaving)
{
    DateTimeRecord *record = findDateTimeRecordByEdit(edit);
    if (!record)
        return;
    QString text = edit->text();
    bool valid;
    if (record->validator) {
        int pos = 0;
        // Only a complete match counts; text that could still become valid is marked as not valid.
        // validate() may alter its argument, but here that is a local copy and the edit keeps what
        // was typed.
        valid = record->validator->validate(text, pos) == QValidator::Acceptable;
    } else {
        valid = readFieldDateTime(text, record->format).valid;
    }
    // Leaving the field: an empty mask counts as valid (no value); a text
    // that is no date stays as typed and marked, for the user to correct
    // (emptied, it was lost without a word).
    if (!valid && leaving && checkDateTimeTextIsEmpty(edit->text()))
        valid = true;
    // The property is set before the style sheet is applied again, so that the new style can
    // depend on it.
    edit->setProperty("isValid", valid);
    if (styleHelper)
        styleHelper->setStyleSheet(edit, QStringLiteral("widget"));
}

bool GuiHelper::checkDateTimeTextIsEmpty(const QString &text) const
{
    // Dots, colons and white space come from the mask and count as nothing typed. An untouched
    // date-time field returns ".. ::", which is empty once they are removed.
    QString stripped = text;
    stripped.remove(QLatin1Char('.')).remove(QLatin1Char(':'));
    return stripped.trimmed().isEmpty();
}

bool GuiHelper::checkDateTimeWidgetTextIsEmpty(QWidget *container) const
{
    DateTimeRecord *record = findDateTimeRecord(container);
    // A container without a record counts as empty.
    return !record || checkDateTimeTextIsEmpty(record->edit->text());
}

void GuiHelper::clearDateTimeWidget(QWidget *container)
{
    DateTimeRecord *record = findDateTimeRecord(container);
    // An empty field is not cleared again, and "instantChange" is not set for it.
    if (!record || checkDateTimeTextIsEmpty(record->edit->text()))
        return;
    // Set before the text changes, because the edit emits textChanged during the change and a
    // handler must already find the property.
    record->edit->setProperty("instantChange", true);
    record->edit->clear();
}

void GuiHelper::setTextToDateTimeWidget(QWidget *container, const QString &text)
{
    DateTimeRecord *record = findDateTimeRecord(container);
    if (!record)
        return;
    record->edit->setProperty("instantChange", true);
    // The text "NULL" stands for no value and empties the field.
    if (text == QLatin1String("NULL")) {
        record->edit->clear();
        return;
    }
    // The input is in ISO form whatever the field's own format is; that format is used only for
    // the output below.
    const QDateTime value = QDateTime::fromString(text, Qt::ISODate);
    QDate date = value.date();
    QTime time = value.time();
    if (!value.isValid()) {
        // A date alone on a day whose midnight the clock skips (or a local
        // time it skips): its fields as written.
        date = QDate::fromString(text.left(10), Qt::ISODate);
        // The first ten characters are the date and the eleventh is the separator.
        // "2024-03-31T02:30:00" is split into "2024-03-31" and "02:30:00", and a date alone gets
        // midnight.
        time = text.size() > 11 ? QTime::fromString(text.mid(11), Qt::ISODate) : QTime(0, 0);
    }
    // Text without a readable date empties the field.
    record->edit->setText(date.isValid() ? fieldText(date, time, record->format) : QString());
}

void GuiHelper::getFieldInfoFromDateTimeWidget(QWidget *container, FieldInfo &field, bool written)
{
    Q_UNUSED(written)
    DateTimeRecord *record = findDateTimeRecord(container);
    if (!record)
        return;
    const FieldDateTime parsed = readFieldDateTime(record->edit->text(), record->format);
    // The view is formatted from the parsed value and not copied from the edit, so it is empty
    // when the text cannot be read.
    const QString view = fieldText(parsed, record->format);
    // The stored type follows valueType, which the options can set independently of the format.
    // Unreadable text gives a null value of that same type. Other types store the formatted text.
    switch (record->valueType) {
    case QVariant::Date: field.currentValue = parsed.valid ? parsed.date : QDate(); break;
    case QVariant::Time: field.currentValue = parsed.valid ? parsed.time : QTime(); break;
    case QVariant::DateTime: field.currentValue = parsed.valid ? parsed.dateTime : QDateTime(); break;
    default: field.currentValue = view; break;
    }
    field.currentView = view;
}

void GuiHelper::setFieldInfoToDateTimeWidget(QWidget *container, const FieldInfo &field)
{
    DateTimeRecord *record = findDateTimeRecord(container);
    if (!record)
        return;
    QString text;
    switch (record->valueType) {
    case QVariant::Date: {
        // The typed value comes first, and the view text, read in the field's format, is used only
        // if there is no valid date. With a null value and the view "05.03.2024" a "dd.MM.yyyy"
        // field still shows that date. If both fail, the text is empty.
        QDate date = field.currentValue.toDate();
        if (!date.isValid() && !field.currentView.isEmpty())
            date = QDate::fromString(field.currentView, record->format);
        text = date.toString(record->format);
        break;
    }
    case QVariant::Time: {
        QTime time = field.currentValue.toTime();
        if (!time.isValid() && !field.currentView.isEmpty())
            time = QTime::fromString(field.currentView, record->format);
        text = time.toString(record->format);
        break;
    }
    case QVariant::DateTime: {
        QDateTime dateTime = field.currentValue.toDateTime();
        if (!dateTime.isValid() && !field.currentView.isEmpty())
            dateTime = QDateTime::fromString(field.currentView, record->format);
        text = dateTime.toString(record->format);
        break;
    }
    default:
        // Other types are shown by their own text form, not by the field's format. A null value
        // leaves the field empty.
        text = field.currentValue.isNull() ? QString() : field.currentValue.toString();
        break;
    }
    record->edit->setProperty("instantChange", true);
    record->edit->setText(text);
}

// Undoes initDateTimeWidget but leaves the container, which belongs to the caller. The widgets are
// deleted at once and not through the event loop, so it must not be called from a signal of one of
// them.
void GuiHelper::freeDateTimeWidget(QWidget *container)
{
    DateTimeRecord *record = findDateTimeRecord(container);
    if (!record)
        return;
    // The record leaves the list first, so a slot that runs during the deletions no longer finds
    // it.
    dateTimeWidgets.removeOne(record);
    // Deleting a layout does not delete its widgets. It frees the container for a new layout.
    delete record->layout;
    // The buttons are children of the line edit; delete them before it so
    // each goes exactly once.
    delete record->selectButton;
    delete record->clearButton;
    delete record->edit;
    // The calendar is a popup window that was made without a parent, so nothing else deletes it.
    // It is null if it was never opened.
    delete record->calendar;
    delete record;
}

void GuiHelper::editButton_clicked()
{
    DateTimeRecord *record =
        findRecordBy(dateTimeWidgets, &DateTimeRecord::selectButton, qobject_cast<QToolButton *>(sender()));
    if (!record)
        return;
    const FieldDateTime value = readFieldDateTime(record->edit->text(), record->format);
    // The calendar is made on the first click and then reused, so the signal is connected only
    // once.
    if (!record->calendar) {
        record->calendar = new CalendarWidget(record->hasDate, record->hasTime, true);
        record->calendar->setFormatForShow(record->format);
        record->calendar->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
        connect(record->calendar, &CalendarWidget::currentDateChanged, this, &GuiHelper::calendar_activated);
    }
    // Set on every opening, so the calendar follows text typed since the last time. Unreadable
    // text opens it with no date and no time.
    record->calendar->setCurrentDate(value.valid ? value.date : QDate());
    record->calendar->setCurrentTime(value.valid ? value.time : QTime());
    // The size has to be final before the next line, which uses the calendar's width.
    record->calendar->adjustSize();
    // Lines up the right edges and puts the calendar just below the edit. A container 200 wide
    // with a calendar 260 wide gives x = -60, so both end at 200. fixPopupPos has the last word on
    // the position.
    const QPoint local(record->container->width() - record->calendar->width(), record->edit->height());
    const QPoint pos = fixPopupPos(record->edit->mapToGlobal(local), record->calendar->size(), record->edit->height());
    record->calendar->move(pos);
    record->calendar->show();
    record->calendar->setFocus();
}

void GuiHelper::calendar_activated(QDate date)
{
    Q_UNUSED(date)
    auto *calendar = qobject_cast<CalendarWidget *>(sender());
    DateTimeRecord *record = findRecordBy(dateTimeWidgets, &DateTimeRecord::calendar, calendar);
    if (!record)
        return;
    record->edit->setProperty("instantChange", true);
    // Date and time are both read from the calendar, because the signal carries only the date.
    record->edit->setText(fieldText(calendar->getCurrentDate(), calendar->getCurrentTime(), record->format));
    // setText() does not emit textEdited, so the mark has to be updated here.
    checkDateTimeWidget(record->edit, false);
    calendar->hide();
}

void GuiHelper::clearButton_clicked()
{
    DateTimeRecord *record =
        findRecordBy(dateTimeWidgets, &DateTimeRecord::clearButton, qobject_cast<QToolButton *>(sender()));
    if (!record)
        return;
    if (!checkDateTimeTextIsEmpty(record->edit->text())) {
        record->edit->setProperty("instantChange", true);
        record->edit->clear();
    }
    // Runs even if the field was already empty, so the mark is renewed on every click.
    checkDateTimeWidget(record->edit, false);
}

void GuiHelper::lineEdit_textEdited(QString text)
{
    Q_UNUSED(text)
    checkDateTimeWidget(qobject_cast<AdvancedLineEdit *>(sender()), false);
}

// ---- combo boxes ----------------------------------------------------------------------------

void GuiHelper::initComboBoxFromList(QComboBox *box, bool enabled, const QStringList &items)
{
    // Filling comes before the connection, so that the index changes it causes do not reach the
    // slot.
    fillComboBoxFromList(box, items);
    connect(box, SIGNAL(currentIndexChanged(int)), this, SLOT(comboBox_currentIndexChanged(int)));
    auto *record = new ComboBoxRecord;
    record->box = box;
    record->placeholder = new QLabel(QStringLiteral("Выбрать из списка"), box);
    record->placeholder->setEnabled(false);
    // The record must be listed before the index is set below, since the slot looks it up to show
    // the placeholder.
    comboBoxes.append(record);
    box->installEventFilter(this);
    // Qt selects the first item of a filled box by itself; this takes the selection back, so the
    // user has to choose.
    box->setCurrentIndex(-1);
    // The slot runs only on a change; a box that had no item current yet
    // shows its placeholder here.
    setWidgetVisible(record->placeholder, box->currentIndex() == -1);
    box->setEnabled(enabled);
}

void GuiHelper::fillComboBoxFromList(QComboBox *box, const QStringList &items)
{
    box->clear();
    for (const QString &item : items) {
        if (item == QLatin1String("evl"))
            continue;
        // An entry such as "###Title" becomes a heading "Title" between two separators. It has no
        // data, and the separators take rows of their own, so a row in the box is not an index
        // into the list.
        if (item.startsWith(QLatin1String("###"))) {
            box->insertSeparator(box->count());
            box->addItem(item.mid(3), QVariant());
            const int row = box->count() - 1;
            // The heading can be styled and disabled only in the standard model. After
            // sortComboBox the box has a proxy model and this part is skipped.
            if (auto *model = qobject_cast<QStandardItemModel *>(box->model())) {
                if (QStandardItem *header = model->item(row)) {
                    QFont font = header->font();
                    font.setWeight(75);
                    font.setUnderline(true);
                    header->setFont(font);
                    // A disabled item cannot be chosen by the user.
                    header->setEnabled(false);
                }
            }
            box->insertSeparator(box->count());
        } else if (item.contains(QLatin1Char('#'))) {
            // The part before the first # is the data and the next part is the text: "7#North"
            // shows "North" and selects "7". Anything after a second # is ignored.
            box->addItem(item.section(QLatin1Char('#'), 1, 1), item.section(QLatin1Char('#'), 0, 0));
        } else {
            box->addItem(item, item);
        }
    }
}

// Returns the data of the current item and not its text. With no selection the result is invalid,
// which differs from an item with empty data.
QVariant GuiHelper::getSelectedDataFromComboBox(QComboBox *box)
{
    if (!box || box->currentIndex() < 0)
        return QVariant();
    return box->itemData(box->currentIndex(), Qt::UserRole);
}

void GuiHelper::setSelectedDataToComboBox(QComboBox *box, const QVariant &value)
{
    // findData() returns -1 for an unknown value, so the selection is then cleared and the
    // placeholder shows.
    box->setCurrentIndex(box->findData(value, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void GuiHelper::setSelectedToComboBox(QComboBox *box, const QString &value)
{
    setSelectedDataToComboBox(box, QVariant(value));
}

// Puts a sorting proxy between the box and its model and sorts by the displayed text.
void GuiHelper::sortComboBox(QComboBox *box)
{
    auto *proxy = new QSortFilterProxyModel(box);
    QAbstractItemModel *model = box->model();
    proxy->setSourceModel(model);
    // This has to come before setModel(), because a combo box deletes its old model if it is the
    // model's parent. The proxy now owns the model and the box owns the proxy.
    model->setParent(proxy);
    box->setModel(proxy);
    proxy->sort(0, Qt::AscendingOrder);
}

GuiHelper::ComboBoxRecord *GuiHelper::findComboBoxRecord(QComboBox *box) const
{
    return findRecordBy(comboBoxes, &ComboBoxRecord::box, box);
}

bool GuiHelper::resizeComboBox(QComboBox *box)
{
    ComboBoxRecord *record = findComboBoxRecord(box);
    if (!record)
        return false;
    // The placeholder lies in no layout, so it has to be fitted to the box after every change of
    // size.
    record->placeholder->setGeometry(5, 0, box->width(), box->height());
    return true;
}

// Removes the placeholder and the record but leaves the box and its connection. The slot ignores a
// box without a record.
void GuiHelper::freeComboBox(QComboBox *box)
{
    ComboBoxRecord *record = findComboBoxRecord(box);
    if (!record)
        return;
    record->placeholder->deleteLater();
    comboBoxes.removeOne(record);
    delete record;
}

QLabel *GuiHelper::getComboBoxPlaceholder(QComboBox *box) const
{
    ComboBoxRecord *record = findComboBoxRecord(box);
    return record ? record->placeholder : nullptr;
}

void GuiHelper::comboBox_currentIndexChanged(int index)
{
    ComboBoxRecord *record = findComboBoxRecord(qobject_cast<QComboBox *>(sender()));
    if (record)
        setWidgetVisible(record->placeholder, index == -1);
}

// ---- check boxes, radio buttons, spin boxes and plain text ---------------------------------

void GuiHelper::initLinkToCheckBox(QCheckBox *box, QWidget *widget)
{
    connect(box, &QCheckBox::toggled, this, &GuiHelper::checkBox_toggled);
    // toggled is emitted only on a change, so the starting state is set here.
    widget->setEnabled(box->isChecked());
    auto *record = new CheckBoxLinkRecord;
    record->box = box;
    record->widget = widget;
    checkBoxLinks.append(record);
}

void GuiHelper::checkBox_toggled(bool checked)
{
    // Goes through all links, since several records can name the same box.
    QObject *box = sender();
    for (CheckBoxLinkRecord *record : checkBoxLinks)
        if (record->box == box && record->widget)
            record->widget->setEnabled(checked);
}

void GuiHelper::freeLinksToCheckBox(QCheckBox *box)
{
    // Runs from the end because takeAt() moves the later entries down; going forward, the entry
    // after a removed one would be skipped.
    for (int i = checkBoxLinks.size() - 1; i >= 0; --i) {
        if (checkBoxLinks.at(i)->box == box)
            delete checkBoxLinks.takeAt(i);
    }
}

int GuiHelper::getStateFromCheckBox(QCheckBox *box)
{
    return box && box->isChecked() ? 1 : 0;
}

void GuiHelper::setStateToCheckBox(QCheckBox *box, const QString &state)
{
    // Only a decimal number other than zero checks the box: "1" does, while "0", an empty text and
    // words such as "true" do not. Unlike the getter, this needs a box that is not null.
    box->setChecked(state.toInt(nullptr, 10) != 0);
}

void GuiHelper::setStateToRadioButton(QRadioButton *button, const QString &state)
{
    // Reads the state like the check box does. Qt does not uncheck the current button of an
    // exclusive group this way; checking another button does that.
    button->setChecked(state.toInt(nullptr, 10) != 0);
}

int GuiHelper::getValueFromSpinBox(QSpinBox *box)
{
    return box ? box->value() : 0;
}

double GuiHelper::getValueFromDoubleSpinBox(QDoubleSpinBox *box)
{
    return box ? box->value() : 0.0;
}

void GuiHelper::setValueToSpinBox(QSpinBox *box, int value)
{
    // The spin box limits the value to its own range, so reading it back can give a different
    // number.
    box->setValue(value);
}

void GuiHelper::setValueToDoubleSpinBox(QDoubleSpinBox *box, double value)
{
    // Besides the range, the number of decimals applies: a box with two decimals turns 1.237 into
    // 1.24.
    box->setValue(value);
}

void GuiHelper::setTextToPlainTextEdit(AdvancedPlainTextEdit *edit, const QString &text)
{
    // Replaces the whole text and also drops the undo history.
    edit->setPlainText(text);
}
