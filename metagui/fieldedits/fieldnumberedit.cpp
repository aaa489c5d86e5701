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
    parts.edit = new AdvancedLineEdit(parts.frame);
    parts.edit->setProperty("selectAllOnFocus", true);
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

// ---- FieldIntegerEdit -------------------------------------------------------------------------

QVariantMap FieldIntegerEdit::getEditFormatMap(const QString &editFormat)
{
    QVariantMap map = jsonMap(editFormat);
    if (map.isEmpty())
        map.insert(QStringLiteral("ve"), editFormat);
    return map;
}

FieldIntegerEdit::FieldIntegerEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent)
    : FieldEdit(_fieldInfo, _changesChecker, parent)
{
    setObjectName(QStringLiteral("FieldIntegerEdit"));
    const QVariantMap formatMap = getEditFormatMap(fieldInfo.properties.value(QStringLiteral("ve")).toString());
    const NumberParts parts = buildNumberEdit(QStringLiteral("FieldIntegerEdit"), formatMap, true, parent, this,
                                              SLOT(fieldIntegerEdit_textChanged(QString)),
                                              SLOT(fieldSlider_valueChanged(int)));
    mainFrame = parts.frame;
    mainLayout = parts.layout;
    slider = parts.slider;
    lineEdit = parts.edit;
    if (changesChecker) {
        changesChecker->addLineEdit(lineEdit, fieldInfo.tableMetaAlias, fieldInfo.fieldMetaAlias);
        setFieldCheckerEnabled(false);
    }
    setReadOnly(!getEditable());
}

FieldIntegerEdit::~FieldIntegerEdit()
{
    if (guiHelper)
        guiHelper->freeIntegerEdit(lineEdit);
    if (changesChecker)
        changesChecker->removeObject(lineEdit);
    if (lineEdit)
        lineEdit->clearFocus();
    delete mainFrame.data();
}

QValidator *FieldIntegerEdit::getIntValidator() const
{
    return findValidator<IntValidator>(lineEdit);
}

void FieldIntegerEdit::setNeedFixupForValidate(bool needFixup)
{
    if (auto *validator = findValidator<IntValidator>(lineEdit))
        validator->setNeedFixup(needFixup);
}

void FieldIntegerEdit::setFieldCheckerEnabled(bool enabled)
{
    switchCheckerTracking(lineEdit, changesChecker, enabled);
}

void FieldIntegerEdit::setFieldInfo(FieldInfo _fieldInfo)
{
    FieldEdit::setFieldInfo(_fieldInfo);
    if (!lineEdit)
        return;
    delete findValidator<IntValidator>(lineEdit);
    const QVariantMap formatMap = getEditFormatMap(fieldInfo.properties.value(QStringLiteral("ve")).toString());
    lineEdit->setValidator(new IntValidator(formatMap.value(QStringLiteral("ve")).toString(), lineEdit));
}

QWidget *FieldIntegerEdit::widget() const
{
    return mainFrame.data();
}

QWidget *FieldIntegerEdit::focusWidget() const
{
    return lineEdit.data();
}

void FieldIntegerEdit::connectSignals(QObject *parent, QMap<QString, QString> parentSignals)
{
    FieldEdit::connectSignals(parent, parentSignals);
    if (parentSignals.contains(QStringLiteral("textChanged(QString)")))
        connectByName(lineEdit, QStringLiteral("2textChanged(QString)"), parent,
                      parentSignals.value(QStringLiteral("textChanged(QString)")));
}

void FieldIntegerEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    showNumber(lineEdit, fieldInfo, inFocus);
}

FieldInfo FieldIntegerEdit::getField() const
{
    return readNumber(FieldEdit::getField(), lineEdit, getIntValidator(), inFocus, alwaysValid);
}

void FieldIntegerEdit::setFocusIn(int reason)
{
    setNeedFixupForValidate(true);
    if (lineEdit)
        lineEdit->setText(
            FieldInfo::getFloatFromText(fieldInfo.currentValue.toString(), viewFormat(fieldInfo)).toString());
    FieldEdit::setFocusIn(reason);
    setFieldCheckerEnabled(true);
}

void FieldIntegerEdit::setFocusOut(int reason)
{
    setFieldCheckerEnabled(false);
    const FieldInfo field = getField();
    FieldEdit::setFocusOut(reason);
    setField(field);
    setNeedFixupForValidate(false);
}

void FieldIntegerEdit::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    markEdit(lineEdit, readOnly, getField().necessaryField, true);
}

void FieldIntegerEdit::fieldIntegerEdit_textChanged(QString text)
{
    Q_UNUSED(text)
    QValidator *validator = getIntValidator();
    if (!validator || !lineEdit)
        return;
    followText(lineEdit, slider, validator, fieldInfo, readOnly);
}

void FieldIntegerEdit::fieldSlider_valueChanged(int value)
{
    if (!slider || !guiHelper)
        return;
    slider->setProperty("setValueProcessing", true);
    setValue(guiHelper->convertValueFromSliderValue(getIntValidator(), value));
    slider->setProperty("setValueProcessing", false);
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
    : FieldEdit(_fieldInfo, _changesChecker, parent)
{
    setObjectName(QStringLiteral("FieldFloatEdit"));
    const QVariantMap formatMap = getEditFormatMap(fieldInfo.properties.value(QStringLiteral("ve")).toString());
    const NumberParts parts = buildNumberEdit(QStringLiteral("FieldFloatEdit"), formatMap, false, parent, this,
                                              SLOT(fieldFloatEdit_textChanged(QString)),
                                              SLOT(fieldSlider_valueChanged(int)));
    mainFrame = parts.frame;
    mainLayout = parts.layout;
    slider = parts.slider;
    lineEdit = parts.edit;
    if (changesChecker)
        changesChecker->setObjectProperties(lineEdit, fieldInfo.tableMetaAlias, fieldInfo.fieldMetaAlias);
    setReadOnly(!getEditable());
}

FieldFloatEdit::~FieldFloatEdit()
{
    if (guiHelper)
        guiHelper->freeFloatEdit(lineEdit);
    delete mainFrame.data();
}

QValidator *FieldFloatEdit::getFloatValidator() const
{
    return findValidator<FloatValidator>(lineEdit);
}

void FieldFloatEdit::setNeedFixupForValidate(bool needFixup)
{
    if (auto *validator = findValidator<FloatValidator>(lineEdit))
        validator->setNeedFixup(needFixup);
}

void FieldFloatEdit::setFieldCheckerEnabled(bool enabled)
{
    switchCheckerTracking(lineEdit, changesChecker, enabled);
}

void FieldFloatEdit::setFieldInfo(FieldInfo _fieldInfo)
{
    FieldEdit::setFieldInfo(_fieldInfo);
    if (!lineEdit)
        return;
    delete findValidator<FloatValidator>(lineEdit);
    const QVariantMap formatMap = getEditFormatMap(fieldInfo.properties.value(QStringLiteral("ve")).toString());
    lineEdit->setValidator(new FloatValidator(formatMap.value(QStringLiteral("ve")).toString(), lineEdit));
}

QWidget *FieldFloatEdit::widget() const
{
    return mainFrame.data();
}

QWidget *FieldFloatEdit::focusWidget() const
{
    return lineEdit.data();
}

void FieldFloatEdit::connectSignals(QObject *parent, QMap<QString, QString> parentSignals)
{
    FieldEdit::connectSignals(parent, parentSignals);
    if (parentSignals.contains(QStringLiteral("textChanged(QString)")))
        connectByName(lineEdit, QStringLiteral("2textChanged(QString)"), parent,
                      parentSignals.value(QStringLiteral("textChanged(QString)")));
}

void FieldFloatEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    showNumber(lineEdit, fieldInfo, inFocus);
}

FieldInfo FieldFloatEdit::getField() const
{
    return readNumber(FieldEdit::getField(), lineEdit, getFloatValidator(), inFocus, alwaysValid);
}

void FieldFloatEdit::setFocusIn(int reason)
{
    setNeedFixupForValidate(true);
    if (lineEdit)
        lineEdit->setText(
            FieldInfo::getFloatFromText(fieldInfo.currentValue.toString(), viewFormat(fieldInfo)).toString());
    FieldEdit::setFocusIn(reason);
    setFieldCheckerEnabled(true);
}

void FieldFloatEdit::setFocusOut(int reason)
{
    setFieldCheckerEnabled(false);
    const FieldInfo field = getField();
    FieldEdit::setFocusOut(reason);
    setField(field);
    setNeedFixupForValidate(false);
}

void FieldFloatEdit::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    markEdit(lineEdit, readOnly, getField().necessaryField, true);
}

void FieldFloatEdit::fieldFloatEdit_textChanged(QString text)
{
    Q_UNUSED(text)
    QValidator *validator = getFloatValidator();
    if (!validator || !lineEdit)
        return;
    const QVariant current = inFocus ? FieldInfo::getFloatFromText(lineEdit->text(), viewFormat(fieldInfo))
                                     : fieldInfo.currentValue;
    if (current != fieldInfo.currentValue)
        setChanged(true);
    followText(lineEdit, slider, validator, fieldInfo, readOnly);
}

void FieldFloatEdit::fieldSlider_valueChanged(int value)
{
    if (!slider || !guiHelper)
        return;
    slider->setProperty("setValueProcessing", true);
    setValue(guiHelper->convertValueFromSliderValue(getFloatValidator(), value));
    slider->setProperty("setValueProcessing", false);
}

FieldPriceEdit::FieldPriceEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent)
    : FieldFloatEdit(_fieldInfo, _changesChecker, parent)
{
    setObjectName(QStringLiteral("FieldPriceEdit"));
}
