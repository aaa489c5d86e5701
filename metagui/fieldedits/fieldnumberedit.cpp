#include "fieldedits/fieldnumberedit.h"

#include "advancedlineedit.h"
#include "guihelper.h"
#include "systemutils.h"
#include "validators.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMetaEnum>
#include <QSignalBlocker>
#include <QSlider>

namespace {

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

NumberParts buildNumberEdit(const QString &prefix, const QVariantMap &formatMap, bool integer, QWidget *parent,
                            QObject *receiver, const char *textSlot, const char *sliderSlot)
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
    } else if (integer) {
        if (!format.isEmpty())
            parts.edit->setValidator(new IntValidator(format, parts.edit));
    } else {
        parts.edit->setValidator(new FloatValidator(format, parts.edit));
    }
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
    if (validator) {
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
    const NumberParts parts = buildNumberEdit(prefix, editFormatMap(), integer, qobject_cast<QWidget *>(parent()),
                                              this, textSlot, sliderSlot);
    mainFrame = parts.frame;
    mainLayout = parts.layout;
    slider = parts.slider;
    lineEdit = parts.edit;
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
    if (integer)
        lineEdit->setValidator(new IntValidator(format, lineEdit));
    else
        lineEdit->setValidator(new FloatValidator(format, lineEdit));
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
