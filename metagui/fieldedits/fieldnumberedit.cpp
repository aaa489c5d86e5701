#include "fieldedits/fieldnumberedit.h"

#include "advancedlineedit.h"
#include "guihelper.h"
#include "objecthelper.h"
#include "systemutils.h"
#include "validators.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLocale>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolTip>

#include <cmath>

namespace {

QString nines(int count)
{
    return count > 0 ? QString(count, QLatin1Char('9')) : QString();
}

// What the column of the field's type holds (the object helper reads it
// from the type's database type).
using ColumnLimits = ObjectHelper::NumberLimits;

ColumnLimits columnLimits(const FieldInfo &field)
{
    return objectHelper ? objectHelper->numberLimits(field) : ColumnLimits();
}

// A text of a number: a sign, digits 0-9 and at most one separator,
// with a digit somewhere.
bool numberForm(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]*[.,]?[0-9]*$"));
    return number.match(text).hasMatch() && text.contains(QRegularExpression(QStringLiteral("[0-9]")));
}

// A number the validator does not take: past the range it bounds. Such a
// text is taken as it is typed or pasted and refused whole when the field
// is left (the number editor keeps it, marked): refusing the key that took
// it past the limit cut the number to its first digits, and Return stored
// that (99999999999 stored 999999999, 5000000000 a tenth of itself).
// A sign alone is no number either: fixed up, it became "0" and the field
// stored 0 without a word.
bool pastRange(const QValidator *validator, const QString &text)
{
    const bool sign = text == QLatin1String("-") || text == QLatin1String("+");
    if (!validator || !(sign || numberForm(text)))
        return false;
    QString copy = text;
    int pos = 0;
    return validator->validate(copy, pos) == QValidator::Intermediate;
}

// Whether the sign of a typed number is one the range (low, high) has no
// number of: a minus where the range starts at 0 or above, none where it
// ends below 0. Such a number stays refused, whatever its length. The
// validator's own comparison reads the bounds.
template <class Validator>
bool signOutsideRange(const Validator &validator, const QString &input)
{
    const QPair<QString, QString> range = validator.getRange();
    const bool negative = input.startsWith(QLatin1Char('-'));
    return negative ? Validator::compareStringNumbers(range.first, QStringLiteral("0")) >= 0
                    : Validator::compareStringNumbers(range.second, QStringLiteral("0")) < 0;
}

// The validators of the number editors: the format's own, bounded by the
// column. A number with more integer digits than the column has is past
// its range, not a text of another kind: it is Intermediate, so that it is
// kept whole (the base validators refuse it as a key), and fixed up to
// nothing (to "0" it would be stored as 0). An empty text is no number and
// stays empty: the line edit fixes it up as the focus leaves, and "0" was
// stored for a number the user cleared. A whole-number editor keeps a
// number with a fraction the same way: refusing its separator as a key
// made 2.5 typed the number 25.
class BoundedIntValidator : public IntValidator
{
public:
    BoundedIntValidator(const QString &format, QObject *parent) : IntValidator(format, parent) {}

    State validate(QString &input, int &pos) const override
    {
        const State state = IntValidator::validate(input, pos);
        if (state != Invalid || !numberForm(input))
            return state;
        // Only the length or a fraction refuses a number whose sign the
        // range allows.
        return signOutsideRange<IntValidator>(*this, input) ? state : Intermediate;
    }

    void fixup(QString &input) const override
    {
        if (!pastRange(this, input) && !input.trimmed().isEmpty())
            IntValidator::fixup(input);
    }
};

class BoundedFloatValidator : public FloatValidator
{
public:
    BoundedFloatValidator(const QString &format, QObject *parent) : FloatValidator(format, parent) {}

    State validate(QString &input, int &pos) const override
    {
        const State state = FloatValidator::validate(input, pos);
        if (state != Invalid || !numberForm(input))
            return state;
        // Too many integer digits is past the range, and so are more
        // fraction digits than the column keeps: refused as a key, the
        // third decimal of 1.239 was dropped and 1.23 stored without a
        // word.
        return signOutsideRange<FloatValidator>(*this, input) ? state : Intermediate;
    }

    void fixup(QString &input) const override
    {
        if (!pastRange(this, input) && !input.trimmed().isEmpty())
            FloatValidator::fixup(input);
    }
};

QString smaller(const QString &a, const QString &b, int (*compare)(const QString &, const QString &))
{
    return compare(a, b) <= 0 ? a : b;
}

QString larger(const QString &a, const QString &b, int (*compare)(const QString &, const QString &))
{
    return compare(a, b) >= 0 ? a : b;
}

// The validator format of an integer editor: its own (an empty one takes
// the column's whole range), its range narrowed to what the column holds.
QString integerFormat(const QString &format, const ColumnLimits &column)
{
    if (column.isEmpty())
        return format;
    // A numeric column holds whole numbers of its integer digits.
    const QString columnMaximum = column.integerDigits < 0 ? column.maximum
                                  : column.integerDigits > 0 ? nines(column.integerDigits)
                                                             : QStringLiteral("0");
    const QString columnMinimum = column.integerDigits < 0 ? column.minimum : QLatin1Char('-') + columnMaximum;
    if (format.isEmpty())
        return QStringLiteral(";%1;%2").arg(columnMinimum, columnMaximum);
    const QPair<QString, QString> own = IntValidator(format).getRange();
    const QString minimum = larger(own.first, columnMinimum, &IntValidator::compareStringNumbers);
    const QString maximum = smaller(own.second, columnMaximum, &IntValidator::compareStringNumbers);
    if (minimum == own.first && maximum == own.second)
        return format;
    return QStringLiteral(";%1;%2").arg(minimum, maximum);
}

// A bound cut to the fraction digits the editor keeps (toward zero, so it
// stays inside the range): the hint then names numbers that can be typed.
QString cutFraction(const QString &bound, int fractions)
{
    const int separator = bound.indexOf(QRegularExpression(QStringLiteral("[.,]")));
    if (separator < 0 || bound.length() - separator - 1 <= fractions)
        return bound;
    return fractions > 0 ? bound.left(separator + 1 + fractions) : bound.left(separator);
}

// The validator format of a decimal editor: no more integer and fraction
// digits than the column has, the range narrowed to what it holds.
QString floatFormat(const QString &format, const ColumnLimits &column)
{
    if (column.isEmpty())
        return format;
    const FloatValidator own(format);
    const QPair<int, int> digits = own.getPartsMaxLength();
    const QPair<QString, QString> range = own.getRange();
    const int integers = column.integerDigits >= 0 ? qMin(digits.first, column.integerDigits) : digits.first;
    const int fractions = column.fractionDigits >= 0 ? qMin(digits.second, column.fractionDigits) : digits.second;
    const QString minimum =
        cutFraction(larger(range.first, column.minimum, &FloatValidator::compareStringNumbers), fractions);
    const QString maximum =
        cutFraction(smaller(range.second, column.maximum, &FloatValidator::compareStringNumbers), fractions);
    if (integers == digits.first && fractions == digits.second && minimum == range.first && maximum == range.second)
        return format;
    return QStringLiteral("%1%2;%3;%4")
        .arg(integers > 0 ? nines(integers) : QStringLiteral("0"),
             fractions > 0 ? QLatin1Char('.') + nines(fractions) : QString(), minimum, maximum);
}

QValidator *makeValidator(bool integer, const QString &format, const FieldInfo &field, QObject *parent)
{
    const ColumnLimits column = columnLimits(field);
    if (integer)
        return new BoundedIntValidator(integerFormat(format, column), parent);
    return new BoundedFloatValidator(floatFormat(format, column), parent);
}

// What the field takes: "целое число от … до …" and the like.
QString limitsText(const QValidator *validator)
{
    if (const auto *whole = qobject_cast<const IntValidator *>(validator)) {
        const QPair<QString, QString> range = whole->getRange();
        return QStringLiteral("целое число от %1 до %2").arg(range.first, range.second);
    }
    if (const auto *decimal = qobject_cast<const FloatValidator *>(validator)) {
        const QPair<QString, QString> range = decimal->getRange();
        const int fractions = decimal->getPartsMaxLength().second;
        QString text = QStringLiteral("число от %1 до %2").arg(range.first, range.second);
        if (fractions > 0)
            text += QStringLiteral(", знаков после запятой не больше %1").arg(fractions);
        else
            text += QStringLiteral(", без дробной части");
        return text;
    }
    return QStringLiteral("число");
}

// What a refused key or paste is told: the field and what it takes.
QString refusalText(const FieldInfo &field, const QValidator *validator)
{
    return QStringLiteral("Поле «%1»: %2").arg(field.shownName(), limitsText(validator));
}

// Why a text the validator keeps as Intermediate is no value (the form's
// save and the table's row name it): a sign alone, a fraction in a whole
// number, more decimals than the column keeps, or else past the range.
QString pastRangeReason(const QString &text, const QValidator *validator)
{
    QString number = text.trimmed();
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    const int separator = number.indexOf(QLatin1Char('.'));
    QString cause = QStringLiteral("вне пределов поля");
    if (!number.contains(QRegularExpression(QStringLiteral("[0-9]")))) {
        cause = QStringLiteral("не число");
    } else if (qobject_cast<const IntValidator *>(validator)) {
        if (separator >= 0)
            cause = QStringLiteral("не целое число");
    } else if (const auto *decimal = qobject_cast<const FloatValidator *>(validator)) {
        if (separator >= 0 && number.length() - separator - 1 > decimal->getPartsMaxLength().second)
            cause = QStringLiteral("больше знаков после запятой, чем хранит поле");
    }
    return QStringLiteral("«%1» — %2: %3").arg(text, cause, limitsText(validator));
}

QVariantMap jsonMap(const QString &text)
{
    if (systemUtils)
        return systemUtils->variantMapFromJson(text);
    return QVariantMap();
}

// The pieces both number editors are built of.
struct NumberParts
{
    QFrame *frame = nullptr;
    QHBoxLayout *layout = nullptr;
    QSlider *slider = nullptr;
    AdvancedLineEdit *edit = nullptr;
};

NumberParts buildNumberEdit(const QString &prefix, const QVariantMap &formatMap, const FieldInfo &field, bool integer,
                            QWidget *parent, QObject *receiver, const char *textSlot, const char *sliderSlot)
{
    NumberParts parts;
    parts.frame = new QFrame(parent);
    parts.frame->setObjectName(prefix + QStringLiteral("FieldFrame"));
    parts.layout = new QHBoxLayout(parts.frame);
    parts.layout->setObjectName(prefix + QStringLiteral("FieldLayout"));
    parts.layout->setSpacing(3);
    parts.layout->setContentsMargins(0, 0, 0, 0);
    // The whole number is selected when the edit gets the focus.
    parts.edit = new AdvancedLineEdit(parts.frame, true);
    parts.edit->setMinimumHeight(24);
    parts.edit->setMaximumHeight(24);
    const QString format = formatMap.value(QStringLiteral("ve")).toString();
    if (guiHelper) {
        if (integer)
            guiHelper->initIntegerEdit(parts.edit, format);
        else
            guiHelper->initFloatEdit(parts.edit, format);
    }
    // Every number editor has a validator, an integer one without a format
    // too: letters are never typed, and a number stops at what the column
    // holds (a whole number once stored 0 for "abc", and the database
    // refused a number past the column's range).
    if (QValidator *given = const_cast<QValidator *>(parts.edit->validator()))
        delete given;
    parts.edit->setValidator(makeValidator(integer, format, field, parts.edit));
    if (formatMap.contains(QStringLiteral("slider"))) {
        const QVariantMap settings = formatMap.value(QStringLiteral("slider")).toMap();
        const QMetaEnum orientations = QMetaEnum::fromType<Qt::Orientation>();
        const int orientation =
            orientations.keyToValue(settings.value(QStringLiteral("o")).toString().toLatin1().constData());
        parts.slider = new QSlider(orientation == Qt::Vertical ? Qt::Vertical : Qt::Horizontal, parts.frame);
        parts.slider->setObjectName(prefix + QStringLiteral("FieldSlider"));
        parts.slider->setProperty("setValueProcessing", false);
        parts.slider->setFocusPolicy(Qt::StrongFocus);
        const QMetaEnum ticks = QMetaEnum::fromType<QSlider::TickPosition>();
        const int tick = ticks.keyToValue(settings.value(QStringLiteral("tp")).toString().toLatin1().constData());
        parts.slider->setTickPosition(tick < 0 ? QSlider::NoTicks : QSlider::TickPosition(tick));
        parts.slider->setTickInterval(settings.value(QStringLiteral("ti")).toInt());
        parts.slider->setSingleStep(settings.contains(QStringLiteral("ss")) ? settings.value(QStringLiteral("ss")).toInt()
                                                                            : 1);
        parts.slider->setTracking(settings.contains(QStringLiteral("t")) ? settings.value(QStringLiteral("t")).toBool()
                                                                         : true);
        parts.slider->setRange(0, 100);
        parts.layout->addWidget(parts.slider);
        QObject::connect(parts.slider, SIGNAL(valueChanged(int)), receiver, sliderSlot);
    }
    parts.layout->addWidget(parts.edit);
    QObject::connect(parts.edit, SIGNAL(textChanged(QString)), receiver, textSlot);
    return parts;
}

template<class V>
V *findValidator(const AdvancedLineEdit *edit)
{
    if (!edit)
        return nullptr;
    for (QObject *child : edit->children())
        if (auto *validator = qobject_cast<V *>(child))
            return validator;
    return nullptr;
}

void markEdit(AdvancedLineEdit *edit, bool isReadOnly, bool isNecessary, bool isValid)
{
    if (!edit)
        return;
    if (guiHelper) {
        guiHelper->setWidgetProperties(edit, isReadOnly, isNecessary, isValid);
        return;
    }
    edit->setProperty("isValid", isValid);
    edit->setReadOnly(isReadOnly);
}

QString viewFormat(const FieldInfo &field)
{
    return field.properties.value(QStringLiteral("vf")).toString();
}

// No number: a null value (a NULL column) or an empty text.
bool noNumber(const QVariant &value)
{
    return value.isNull() || value.toString().trimmed().isEmpty();
}

// The number as the field shows it out of focus; nothing for no number
// (formatted, an empty price read "0").
QString numberView(const QVariant &value, const FieldInfo &field)
{
    return noNumber(value) ? QString() : FieldInfo::getFloatText(value, viewFormat(field));
}

// The bare number shown in focus, read from the value itself (its view,
// rounded by the view format or "NaN" where the format failed, is never
// read back as the number); nothing for no number. A double's text with an
// exponent is written in plain notation.
QString bareNumber(const QVariant &value, const FieldInfo &field)
{
    if (noNumber(value))
        return QString();
    QString text = value.toString().trimmed();
    if (text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        bool ok = false;
        const double d = text.toDouble(&ok);
        if (ok && std::isfinite(d))
            return QString::number(d, 'f', QLocale::FloatingPointShortest);
    }
    return FieldInfo::getFloatFromText(text, viewFormat(field)).toString();
}

// What the line edit's text holds: no number for an empty text (kept as
// the held value when that is no number either, so that a NULL passed
// through stays the same NULL), else the number read by the view format.
QVariant typedNumber(const QString &text, const FieldInfo &field)
{
    if (text.trimmed().isEmpty())
        return noNumber(field.currentValue) ? field.currentValue : QVariant();
    return FieldInfo::getFloatFromText(text, viewFormat(field));
}

// Whether the number now in the line edit differs from the held one; two
// kinds of no number are the same.
bool differs(const QVariant &now, const QVariant &held)
{
    if (noNumber(now) || noNumber(held))
        return noNumber(now) != noNumber(held);
    // A double whose text has an exponent (1e-07) is the same number as its
    // plain text read back from the line edit.
    const auto exponent = [](const QVariant &v) { return v.toString().contains(QLatin1Char('e'), Qt::CaseInsensitive); };
    if (exponent(now) || exponent(held)) {
        bool nowOk = false, heldOk = false;
        const double a = now.toString().trimmed().toDouble(&nowOk), b = held.toString().trimmed().toDouble(&heldOk);
        if (nowOk && heldOk)
            return a != b;
    }
    return now != held;
}

void showNumber(AdvancedLineEdit *edit, const FieldInfo &field, bool inFocus)
{
    if (!edit)
        return;
    edit->setText(inFocus ? bareNumber(field.currentValue, field) : numberView(field.currentValue, field));
}

FieldInfo readNumber(FieldInfo field, const AdvancedLineEdit *edit, QValidator *validator, bool inFocus,
                     bool alwaysValid)
{
    if (inFocus && edit) {
        QString text = edit->text();
        // An emptied number is no number: fixed up, it read "0" and the
        // field stored 0 where it held nothing (a NULL price left in
        // passing became a price of 0).
        if (validator && !text.trimmed().isEmpty())
            validator->fixup(text);
        field.currentValue = typedNumber(text, field);
    }
    field.currentView = numberView(field.currentValue, field);
    // No number at all is no number out of range: valid unless the field
    // is necessary.
    if (validator && !field.currentValue.isNull() && !field.currentValue.toString().isEmpty()) {
        QString text = field.currentValue.toString();
        int pos = 0;
        field.setValid(validator->validate(text, pos) == QValidator::Acceptable);
    } else {
        field.checkAndSetValid(alwaysValid);
    }
    return field;
}

void switchCheckerTracking(AdvancedLineEdit *edit, ChangesChecker *checker, bool enabled)
{
    if (!edit || !checker)
        return;
    QObject::disconnect(edit, SIGNAL(textChanged(QString)), checker, SLOT(lineEdit_textChanged(QString)));
    if (enabled)
        QObject::connect(edit, SIGNAL(textChanged(QString)), checker, SLOT(lineEdit_textChanged(QString)));
}

// Text changed: the slider follows the number and the line edit is marked.
void followText(AdvancedLineEdit *edit, QSlider *slider, QValidator *validator, const FieldInfo &field,
                bool isReadOnly)
{
    // An empty text is no number, which is no wrong number.
    if (edit->text().trimmed().isEmpty()) {
        markEdit(edit, isReadOnly, field.necessaryField, true);
        return;
    }
    QString text = FieldInfo::getFloatFromText(edit->text(), viewFormat(field)).toString();
    int pos = 0;
    const QValidator::State state = validator->validate(text, pos);
    if (slider && guiHelper && !slider->property("setValueProcessing").toBool()) {
        const QSignalBlocker blocker(slider);
        slider->setValue(guiHelper->convertValueToSliderValue(validator, text));
    }
    markEdit(edit, isReadOnly, field.necessaryField, state == QValidator::Acceptable);
}

} // namespace

// ---- the shared part --------------------------------------------------------------------------

FieldNumberEditBase::FieldNumberEditBase(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker,
                                         QWidget *parent, bool _integer)
    : FieldEdit(_fieldInfo, _changesChecker, parent), integer(_integer)
{
}

FieldNumberEditBase::~FieldNumberEditBase()
{
    if (guiHelper) {
        if (integer)
            guiHelper->freeIntegerEdit(lineEdit);
        else
            guiHelper->freeFloatEdit(lineEdit);
    }
    if (integer && changesChecker)
        changesChecker->removeObject(lineEdit);
    if (lineEdit)
        lineEdit->clearFocus();
    delete mainFrame.data();
}

QVariantMap FieldNumberEditBase::editFormatMap() const
{
    const QString format = fieldInfo.properties.value(QStringLiteral("ve")).toString();
    return integer ? FieldIntegerEdit::getEditFormatMap(format) : FieldFloatEdit::getEditFormatMap(format);
}

void FieldNumberEditBase::build(const char *textSlot, const char *sliderSlot)
{
    const QString prefix = integer ? QStringLiteral("FieldIntegerEdit") : QStringLiteral("FieldFloatEdit");
    ownTextSlot = textSlot;
    const NumberParts parts = buildNumberEdit(prefix, editFormatMap(), fieldInfo, integer,
                                              qobject_cast<QWidget *>(parent()), this, textSlot, sliderSlot);
    mainFrame = parts.frame;
    mainLayout = parts.layout;
    slider = parts.slider;
    lineEdit = parts.edit;
    // A refused key or paste is told at the field: its name and its limits.
    QObject::connect(lineEdit, &QLineEdit::inputRejected, this, [this]() { refuseInput(); });
    if (changesChecker) {
        // The editor's own text slot reports changes; the checker tracks
        // typing only while the editor has the focus.
        if (integer) {
            changesChecker->addLineEdit(lineEdit, fieldInfo.tableMetaAlias, fieldInfo.fieldMetaAlias);
            setFieldCheckerEnabled(false);
        } else {
            changesChecker->setObjectProperties(lineEdit, fieldInfo.tableMetaAlias, fieldInfo.fieldMetaAlias);
        }
    }
    setReadOnly(!getEditable());
}

QValidator *FieldNumberEditBase::getValidator() const
{
    if (integer)
        return findValidator<IntValidator>(lineEdit);
    return findValidator<FloatValidator>(lineEdit);
}

void FieldNumberEditBase::setNeedFixupForValidate(bool needFixup)
{
    if (auto *validator = findValidator<IntValidator>(lineEdit))
        validator->setNeedFixup(needFixup);
    if (auto *validator = findValidator<FloatValidator>(lineEdit))
        validator->setNeedFixup(needFixup);
}

void FieldNumberEditBase::setFieldCheckerEnabled(bool enabled)
{
    switchCheckerTracking(lineEdit, changesChecker, enabled);
    // The decimal editor reports a typed number itself, at once; its text
    // slot then runs after the checker's, so that it can stop the
    // checker's report of the same text (textChanged).
    if (enabled && !integer && changesChecker && lineEdit && ownTextSlot) {
        QObject::disconnect(lineEdit, SIGNAL(textChanged(QString)), this, ownTextSlot);
        QObject::connect(lineEdit, SIGNAL(textChanged(QString)), this, ownTextSlot);
    }
}

void FieldNumberEditBase::setFieldInfo(FieldInfo _fieldInfo)
{
    FieldEdit::setFieldInfo(_fieldInfo);
    if (!lineEdit)
        return;
    delete getValidator();
    const QString format = editFormatMap().value(QStringLiteral("ve")).toString();
    lineEdit->setValidator(makeValidator(integer, format, fieldInfo, lineEdit));
}

QString FieldNumberEditBase::refusalHint() const
{
    return refusalText(fieldInfo, getValidator());
}

void FieldNumberEditBase::refuseInput()
{
    // Only what the user types counts: out of focus the line edit shows the
    // number in the view format (with its group blanks), which the line
    // edit's own check on the focus loss would take for a refused input.
    if (!lineEdit || !inFocus)
        return;
    const QString hint = refusalHint();
    lineEdit->setToolTip(hint);
    QToolTip::showText(lineEdit->mapToGlobal(QPoint(0, lineEdit->height())), hint, lineEdit);
}

QWidget *FieldNumberEditBase::widget() const
{
    return mainFrame.data();
}

QWidget *FieldNumberEditBase::focusWidget() const
{
    return lineEdit.data();
}

void FieldNumberEditBase::connectSignals(QObject *parent, QMap<QString, QString> parentSignals)
{
    FieldEdit::connectSignals(parent, parentSignals);
    if (parentSignals.contains(QStringLiteral("textChanged(QString)")))
        connectByName(lineEdit, QStringLiteral("2textChanged(QString)"), parent,
                      parentSignals.value(QStringLiteral("textChanged(QString)")));
}

void FieldNumberEditBase::setField(FieldInfo _fieldInfo)
{
    // A value given replaces a number that was refused.
    refusedText.clear();
    FieldEdit::setField(_fieldInfo);
    showNumber(lineEdit, fieldInfo, inFocus);
    showPastRangeHint();
}

FieldInfo FieldNumberEditBase::getField() const
{
    FieldInfo field = readNumber(FieldEdit::getField(), lineEdit, getValidator(), inFocus, alwaysValid);
    // A number past the range is no value: the field is invalid, necessary
    // or not, and its value stays the one held before, so nothing of it is
    // stored (cut to what the range takes, it was stored without a word).
    if (!pastRangeText().isEmpty()) {
        refuseKeepingHeld(field);
    }
    return field;
}

QString FieldNumberEditBase::pastRangeText() const
{
    if (!lineEdit)
        return QString();
    if (!inFocus)
        return refusedText;
    const QString text = lineEdit->text();
    if (!focusText.isEmpty() && text == focusText)
        return QString();
    return pastRange(getValidator(), text) ? text : QString();
}

QString FieldNumberEditBase::saveRefusal() const
{
    const QString text = pastRangeText();
    return text.isEmpty() ? QString() : pastRangeReason(text, getValidator());
}

void FieldNumberEditBase::showPastRangeHint()
{
    if (!lineEdit)
        return;
    const QString text = pastRangeText();
    if (text.isEmpty()) {
        if (pastRangeHint) {
            pastRangeHint = false;
            lineEdit->setToolTip(QString());
        }
        return;
    }
    const QString hint =
        QStringLiteral("Поле «%1»: %2").arg(fieldInfo.shownName(), pastRangeReason(text, getValidator()));
    lineEdit->setToolTip(hint);
    if (inFocus)
        QToolTip::showText(lineEdit->mapToGlobal(QPoint(0, lineEdit->height())), hint, lineEdit);
    pastRangeHint = true;
}

void FieldNumberEditBase::setFocusIn(int reason)
{
    setNeedFixupForValidate(true);
    // A refused number comes back as it was typed, to be corrected.
    const QString refused = refusedText;
    focusText = refused.isEmpty() ? bareNumber(fieldInfo.currentValue, fieldInfo) : QString();
    if (lineEdit)
        lineEdit->setText(!refused.isEmpty() ? refused : focusText);
    FieldEdit::setFocusIn(reason);
    setFieldCheckerEnabled(true);
}

void FieldNumberEditBase::setFocusOut(int reason)
{
    setFieldCheckerEnabled(false);
    const QString past = pastRangeText();
    const FieldInfo field = getField();
    FieldEdit::setFocusOut(reason);
    if (past.isEmpty()) {
        setField(field);
    } else {
        // The number stays as typed, marked, until it is corrected.
        refusedText = past;
        if (lineEdit && lineEdit->text() != past)
            lineEdit->setText(past);
        markEdit(lineEdit, readOnly, fieldInfo.necessaryField, false);
        showPastRangeHint();
    }
    setNeedFixupForValidate(false);
}

void FieldNumberEditBase::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    markEdit(lineEdit, readOnly, getField().necessaryField, pastRangeText().isEmpty());
}

void FieldNumberEditBase::textChanged(bool reportChange)
{
    QValidator *validator = getValidator();
    if (!validator || !lineEdit)
        return;
    if (reportChange) {
        const QVariant current = inFocus ? typedNumber(lineEdit->text(), fieldInfo) : fieldInfo.currentValue;
        if (differs(current, fieldInfo.currentValue)) {
            setChanged(true);
            // This report is the text's: the checker's, due after its
            // interval, would tell the same text again (the form read the
            // field twice for each change, and ran its change handlers
            // twice, the second time for nothing changed).
            if (changesChecker)
                changesChecker->stopObjectChangeTimerTimeout(lineEdit);
        }
    }
    followText(lineEdit, slider, validator, fieldInfo, readOnly);
    if (inFocus)
        showPastRangeHint();
}

void FieldNumberEditBase::sliderMoved(int value)
{
    if (!slider || !guiHelper)
        return;
    slider->setProperty("setValueProcessing", true);
    setValue(guiHelper->convertValueFromSliderValue(getValidator(), value));
    slider->setProperty("setValueProcessing", false);
}

// ---- FieldIntegerEdit -------------------------------------------------------------------------

QVariantMap FieldIntegerEdit::getEditFormatMap(const QString &editFormat)
{
    QVariantMap map = jsonMap(editFormat);
    if (map.isEmpty())
        map.insert(QStringLiteral("ve"), editFormat);
    return map;
}

FieldIntegerEdit::FieldIntegerEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent)
    : FieldNumberEditBase(_fieldInfo, _changesChecker, parent, true)
{
    setObjectName(QStringLiteral("FieldIntegerEdit"));
    build(SLOT(fieldIntegerEdit_textChanged(QString)), SLOT(fieldSlider_valueChanged(int)));
}

FieldIntegerEdit::~FieldIntegerEdit() = default;

void FieldIntegerEdit::fieldIntegerEdit_textChanged(QString text)
{
    Q_UNUSED(text)
    textChanged(false);
}

void FieldIntegerEdit::fieldSlider_valueChanged(int value)
{
    sliderMoved(value);
}

// ---- FieldFloatEdit ---------------------------------------------------------------------------

QVariantMap FieldFloatEdit::getEditFormatMap(const QString &editFormat)
{
    QVariantMap map = jsonMap(editFormat);
    QString format = editFormat;
    if (!map.isEmpty()) {
        if (!map.contains(QStringLiteral("ve")))
            map.insert(QStringLiteral("ve"), QString());
        format = map.value(QStringLiteral("ve")).toString();
    }
    map.insert(QStringLiteral("ve"), FloatValidator::fixupFormat(format));
    return map;
}

FieldFloatEdit::FieldFloatEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent)
    : FieldNumberEditBase(_fieldInfo, _changesChecker, parent, false)
{
    setObjectName(QStringLiteral("FieldFloatEdit"));
    build(SLOT(fieldFloatEdit_textChanged(QString)), SLOT(fieldSlider_valueChanged(int)));
}

FieldFloatEdit::~FieldFloatEdit() = default;

void FieldFloatEdit::fieldFloatEdit_textChanged(QString text)
{
    Q_UNUSED(text)
    textChanged(true);
}

void FieldFloatEdit::fieldSlider_valueChanged(int value)
{
    sliderMoved(value);
}

FieldPriceEdit::FieldPriceEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent)
    : FieldFloatEdit(_fieldInfo, _changesChecker, parent)
{
    setObjectName(QStringLiteral("FieldPriceEdit"));
}

void FieldIntegerEdit::setFieldInfo(FieldInfo _fieldInfo) { FieldNumberEditBase::setFieldInfo(_fieldInfo); }
QWidget *FieldIntegerEdit::widget() const { return FieldNumberEditBase::widget(); }
QWidget *FieldIntegerEdit::focusWidget() const { return FieldNumberEditBase::focusWidget(); }
void FieldIntegerEdit::connectSignals(QObject *parent, QMap<QString, QString> parentSignals)
{
    FieldNumberEditBase::connectSignals(parent, parentSignals);
}
void FieldIntegerEdit::setField(FieldInfo _fieldInfo) { FieldNumberEditBase::setField(_fieldInfo); }
FieldInfo FieldIntegerEdit::getField() const { return FieldNumberEditBase::getField(); }
void FieldIntegerEdit::setFocusIn(int reason) { FieldNumberEditBase::setFocusIn(reason); }
void FieldIntegerEdit::setFocusOut(int reason) { FieldNumberEditBase::setFocusOut(reason); }
void FieldIntegerEdit::setReadOnly(bool _isReadOnly) { FieldNumberEditBase::setReadOnly(_isReadOnly); }

void FieldFloatEdit::setFieldInfo(FieldInfo _fieldInfo) { FieldNumberEditBase::setFieldInfo(_fieldInfo); }
QWidget *FieldFloatEdit::widget() const { return FieldNumberEditBase::widget(); }
QWidget *FieldFloatEdit::focusWidget() const { return FieldNumberEditBase::focusWidget(); }
void FieldFloatEdit::connectSignals(QObject *parent, QMap<QString, QString> parentSignals)
{
    FieldNumberEditBase::connectSignals(parent, parentSignals);
}
void FieldFloatEdit::setField(FieldInfo _fieldInfo) { FieldNumberEditBase::setField(_fieldInfo); }
FieldInfo FieldFloatEdit::getField() const { return FieldNumberEditBase::getField(); }
void FieldFloatEdit::setFocusIn(int reason) { FieldNumberEditBase::setFocusIn(reason); }
void FieldFloatEdit::setFocusOut(int reason) { FieldNumberEditBase::setFocusOut(reason); }
void FieldFloatEdit::setReadOnly(bool _isReadOnly) { FieldNumberEditBase::setReadOnly(_isReadOnly); }
