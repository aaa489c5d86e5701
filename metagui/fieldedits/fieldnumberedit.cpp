#include "fieldedits/fieldnumberedit.h"

#include "advancedlineedit.h"
#include "guihelper.h"
#include "objecthelper.h"
#include "systemutils.h"
#include "validators.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolTip>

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

// A number typed past a limit that further typing only takes farther away
// (above a maximum of zero or more, below a minimum of zero or less) is
// refused as it is typed, rather than taken and turned into 0 when the
// field is left (or refused by the database). A positive number below a
// positive minimum stays acceptable on the way.
template<class Compare>
bool beyondReach(const QString &text, const QString &minimum, const QString &maximum, Compare compare)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?\\d*[.,]?\\d*$"));
    if (text.isEmpty() || text == QLatin1String("-") || text == QLatin1String("+") || !number.match(text).hasMatch())
        return false;
    const QString zero = QStringLiteral("0");
    return (compare(text, maximum) > 0 && compare(maximum, zero) >= 0)
           || (compare(text, minimum) < 0 && compare(minimum, zero) <= 0);
}

// The validators of the number editors: the format's own, bounded by the
// column, and refusing what lies beyond reach.
class BoundedIntValidator : public IntValidator
{
public:
    BoundedIntValidator(const QString &format, QObject *parent) : IntValidator(format, parent) {}

    State validate(QString &input, int &pos) const override
    {
        const State state = IntValidator::validate(input, pos);
        if (state != Intermediate)
            return state;
        const QPair<QString, QString> range = getRange();
        QString text = input;
        text.remove(QLatin1Char(' '));
        return beyondReach(text, range.first, range.second, &IntValidator::compareStringNumbers) ? Invalid : state;
    }
};

class BoundedFloatValidator : public FloatValidator
{
public:
    BoundedFloatValidator(const QString &format, QObject *parent) : FloatValidator(format, parent) {}

    State validate(QString &input, int &pos) const override
    {
        const State state = FloatValidator::validate(input, pos);
        if (state != Intermediate)
            return state;
        const QPair<QString, QString> range = getRange();
        return beyondReach(input, range.first, range.second, &FloatValidator::compareStringNumbers) ? Invalid
                                                                                                    : state;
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
    const QString minimum = larger(range.first, column.minimum, &FloatValidator::compareStringNumbers);
    const QString maximum = smaller(range.second, column.maximum, &FloatValidator::compareStringNumbers);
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

// What a refused key or paste is told: the field and what it takes.
QString refusalText(const FieldInfo &field, const QValidator *validator)
{
    const QString name = field.shownName();
    if (const auto *whole = qobject_cast<const IntValidator *>(validator)) {
        const QPair<QString, QString> range = whole->getRange();
        return QStringLiteral("Поле «%1»: целое число от %2 до %3").arg(name, range.first, range.second);
    }
    if (const auto *decimal = qobject_cast<const FloatValidator *>(validator)) {
        const QPair<QString, QString> range = decimal->getRange();
        const int fractions = decimal->getPartsMaxLength().second;
        QString text = QStringLiteral("Поле «%1»: число от %2 до %3").arg(name, range.first, range.second);
        if (fractions > 0)
            text += QStringLiteral(", знаков после запятой не больше %1").arg(fractions);
        else
            text += QStringLiteral(", без дробной части");
        return text;
    }
    return QStringLiteral("Поле «%1»: число").arg(name);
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

void showNumber(AdvancedLineEdit *edit, const FieldInfo &field, bool inFocus)
{
    if (!edit)
        return;
    const QString text = FieldInfo::getFloatText(field.currentValue, viewFormat(field));
    edit->setText(inFocus ? FieldInfo::getFloatFromText(text, viewFormat(field)).toString() : text);
}

FieldInfo readNumber(FieldInfo field, const AdvancedLineEdit *edit, QValidator *validator, bool inFocus,
                     bool alwaysValid)
{
    if (inFocus && edit) {
        QString text = edit->text();
        if (validator)
            validator->fixup(text);
        field.currentValue = FieldInfo::getFloatFromText(text, viewFormat(field));
    }
    field.currentView = FieldInfo::getFloatText(field.currentValue, viewFormat(field));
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
    FieldEdit::setField(_fieldInfo);
    showNumber(lineEdit, fieldInfo, inFocus);
}

FieldInfo FieldNumberEditBase::getField() const
{
    return readNumber(FieldEdit::getField(), lineEdit, getValidator(), inFocus, alwaysValid);
}

void FieldNumberEditBase::setFocusIn(int reason)
{
    setNeedFixupForValidate(true);
    if (lineEdit)
        lineEdit->setText(
            FieldInfo::getFloatFromText(fieldInfo.currentValue.toString(), viewFormat(fieldInfo)).toString());
    FieldEdit::setFocusIn(reason);
    setFieldCheckerEnabled(true);
}

void FieldNumberEditBase::setFocusOut(int reason)
{
    setFieldCheckerEnabled(false);
    const FieldInfo field = getField();
    FieldEdit::setFocusOut(reason);
    setField(field);
    setNeedFixupForValidate(false);
}

void FieldNumberEditBase::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    markEdit(lineEdit, readOnly, getField().necessaryField, true);
}

void FieldNumberEditBase::textChanged(bool reportChange)
{
    QValidator *validator = getValidator();
    if (!validator || !lineEdit)
        return;
    if (reportChange) {
        const QVariant current = inFocus ? FieldInfo::getFloatFromText(lineEdit->text(), viewFormat(fieldInfo))
                                         : fieldInfo.currentValue;
        if (current != fieldInfo.currentValue)
            setChanged(true);
    }
    followText(lineEdit, slider, validator, fieldInfo, readOnly);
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
