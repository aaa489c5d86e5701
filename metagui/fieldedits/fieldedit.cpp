/*
 * Supplies the default behaviour of a field editor: it keeps the field's description and current
 * value in fieldInfo, and derived editors add a real widget by overriding widget(), which is null
 * here. Focus, font, colour and signal wiring go through that widget and do nothing without it.
 * Values are read through getField() and written through setField(), so the getters and setValue()
 * follow an editor's overrides. Changes are reported to an optional changesChecker, which also
 * runs the delayed-change timer; where it is missing, those steps are skipped. Static helpers
 * apply one operation to a list of editors and tolerate null entries.
 */
#include "fieldedits/fieldedit.h"

#include "objectguihelper/objectguihelper.h"

#include "advancedlineedit.h"
#include "guihelper.h"
#include "log.h"
#include "objecthelper.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QToolButton>

void registerFieldEditMetaTypes()
{
    // Every constructor calls this, so the flag limits the registration to the first editor. Qt
    // finds the argument types of queued and by-name calls through these strings, so each must
    // match the spelling used in signatures.
    static bool done = false;
    if (done)
        return;
    done = true;
    qRegisterMetaType<FieldEditPointer>("FieldEditPointer");
    qRegisterMetaType<FieldInfo>("FieldInfo");
    qRegisterMetaType<QMap<QString, QString>>("QMap<QString,QString>");
    qRegisterMetaType<QList<QWidget *>>("QList<QWidget*>");
    qRegisterMetaType<ObjectWidget *>("ObjectWidget*");
    qRegisterMetaType<Qt::FocusReason>("Qt::FocusReason");
}

FieldEdit::FieldEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent)
    : QObject(parent), fieldInfo(_fieldInfo), changesChecker(_changesChecker)
{
    registerFieldEditMetaTypes();
    setObjectName(QStringLiteral("FieldEdit"));
    // Everything below configures the checker, so an editor without one has neither a timer
    // interval nor automatic filling of children.
    if (!changesChecker)
        return;
    const QString ps = settingsText();
    // The settings are searched as plain text, so the word counts wherever it occurs in "ps".
    if (!ps.contains(QLatin1String("notUseCheckerTimer"))) {
        const QVariant interval =
            objectHelper ? objectHelper->getOptionValue(QStringLiteral("ИнтервалОжиданияИзмененияПоляПользователем"), 2000)
                         : QVariant(2000);
        bool ok = false;
        // Text that is not a number falls back to 2000: "abc" gives 2000, "500" gives 500. A
        // parsed zero or negative number is passed on unchanged.
        const int value = interval.toInt(&ok);
        changesChecker->setObjectChangeTimerInterval(ok ? value : 2000);
    }
    if (ps.contains(QLatin1String("autoFillChilds")))
        connect(changesChecker.data(), SIGNAL(changed(bool,QString,QString)), this,
                SLOT(fillChildFieldEditsOnFieldChanged(bool,QString,QString)));
}

FieldEdit::~FieldEdit() = default;

QString FieldEdit::settingsText() const
{
    return fieldInfo.properties.value(QStringLiteral("ps")).toString();
}

// Children are held by guarded pointers that turn null when a child is destroyed. Those entries
// are skipped here but stay in childFieldEdits.
QList<FieldEdit *> FieldEdit::getChildFieldEdits() const
{
    QList<FieldEdit *> result;
    for (const QPointer<FieldEdit> &child : childFieldEdits)
        if (child)
            result.append(child.data());
    return result;
}

// Both strings must carry the code digit that the SIGNAL and SLOT macros would prepend: "2" for a
// signal, "1" for a slot. For example, "focusIn()" has to arrive as "2focusIn()".
void FieldEdit::connectByName(QObject *sender, const QString &signal, QObject *receiver, const QString &member)
{
    if (!sender || !receiver || member.isEmpty())
        return;
    const QByteArray signalText = signal.toLatin1();
    const QByteArray memberText = member.toLatin1();
    // Disconnecting first keeps a single connection when the same pair is wired again; otherwise
    // the member would run once per call.
    QObject::disconnect(sender, signalText.constData(), receiver, memberText.constData());
    QObject::connect(sender, signalText.constData(), receiver, memberText.constData());
}

bool FieldEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *keyEvent = dynamic_cast<QKeyEvent *>(event);
        if (!keyEvent) {
            ZV_LOG(Log::ErrorMessages) << "SafeDynamicCast::Can't cast";
        } else {
            if (keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter) {
                // A handler of Return may close the form, deleting this
                // editor and its widget with it: the key ends here.
                const QPointer<FieldEdit> self(this);
                emit returnPressed();
                if (!self)
                    return true;
            }
            // Return and Enter reach this hook too, after returnPressed() has been handled and the
            // editor is still alive.
            keyPressed(keyEvent->key(), int(keyEvent->modifiers()));
        }
    }
    // The base filter returns false, so the key carries on to the widget after the hook has seen
    // it.
    return QObject::eventFilter(watched, event);
}

// ---- static operations ------------------------------------------------------------------------

QList<FieldEdit *> FieldEdit::toFieldEdits(const QList<FieldEditPointer> &objects)
{
    // Null pointers and objects that are not FieldEdit fail the cast and are dropped, so the
    // result can be shorter than the input.
    QList<FieldEdit *> result;
    for (QObject *object : objects)
        if (auto *edit = qobject_cast<FieldEdit *>(object))
            result.append(edit);
    return result;
}

// The result is true even for an empty list; it says nothing about how each editor fared.
bool FieldEdit::cleanEdits(const QList<FieldEdit *> &fieldEdits)
{
    for (FieldEdit *edit : fieldEdits)
        if (edit)
            edit->clean();
    return true;
}

bool FieldEdit::prepareEdits(const QList<FieldEdit *> &fieldEdits)
{
    for (FieldEdit *edit : fieldEdits)
        if (edit)
            edit->prepare();
    return true;
}

// Gathers one "name: reason" line per editor that refuses, in list order. An empty list means that
// no editor objects.
QStringList FieldEdit::saveRefusals(const QList<FieldEdit *> &fieldEdits)
{
    QStringList refusals;
    for (FieldEdit *edit : fieldEdits) {
        const QString why = edit ? edit->saveRefusal() : QString();
        // This also covers a null editor, whose reason is empty, so the dereference below is
        // reached only with a real one.
        if (why.isEmpty())
            continue;
        const QString name = edit->getFieldInfo().shownName();
        refusals.append(QStringLiteral("%1: %2").arg(name, why));
    }
    return refusals;
}

// An editor with something left to do at save time overrides this to return true.
bool FieldEdit::holdsWorkForTheSave() const
{
    return false;
}

bool FieldEdit::anyHoldsWorkForTheSave(const QList<FieldEdit *> &fieldEdits)
{
    for (FieldEdit *edit : fieldEdits) {
        if (edit && edit->holdsWorkForTheSave())
            return true;
    }
    return false;
}

bool FieldEdit::cleanEdits(const QList<FieldEditPointer> &fieldEdits)
{
    return cleanEdits(toFieldEdits(fieldEdits));
}

bool FieldEdit::prepareEdits(const QList<FieldEditPointer> &fieldEdits)
{
    return prepareEdits(toFieldEdits(fieldEdits));
}

// The widget is matched to its data unit by the text in its dynamic "purpose" property. Another
// kind of widget, an empty purpose or an absent dataHelper gives null.
DataHelper::DataUnit *FieldEdit::getLinkedDataUnitForWidget(QWidget *widget)
{
    auto *edit = qobject_cast<AdvancedLineEdit *>(widget);
    if (!edit || !dataHelper)
        return nullptr;
    const QString purpose = edit->property("purpose").toString();
    if (purpose.isEmpty())
        return nullptr;
    return dataHelper->getDataUnit(purpose);
}

// ---- virtual operations -----------------------------------------------------------------------

void FieldEdit::setFieldInfo(FieldInfo _fieldInfo)
{
    // Replaces the whole description without recomputing validity or reporting a change, unlike
    // setField().
    fieldInfo = _fieldInfo;
}

FieldInfo FieldEdit::getFieldInfo() const
{
    return fieldInfo;
}

QWidget *FieldEdit::widget() const
{
    return nullptr;
}

QWidget *FieldEdit::focusWidget() const
{
    return widget();
}

QList<QWidget *> FieldEdit::widgets() const
{
    // With no widget this is a list holding one null pointer, not an empty list.
    return QList<QWidget *>() << widget();
}

void FieldEdit::setTabOrderAfter(QWidget *previousWidget)
{
    if (guiHelper)
        guiHelper->setTabOrderAfter(previousWidget, widgets());
}

// parentSignals maps a signal signature to the parent's member, code digit included: "focusIn()"
// with "1onFocus()" connects this editor's focusIn() to the parent's onFocus().
void FieldEdit::connectSignals(QObject *parent, QMap<QString, QString> parentSignals)
{
    if (!parent)
        return;
    static const char *const focusKeys[] = {"focusIn()", "focusOut()"};
    for (const char *key : focusKeys) {
        const QString name = QLatin1String(key);
        if (parentSignals.contains(name))
            connectByName(this, QLatin1Char('2') + name, parent, parentSignals.value(name));
    }
    // The focus signals above are wired even without a widget. returnPressed() needs one, because
    // it is emitted from the event filter installed here.
    QWidget *own = widget();
    if (!own)
        return;
    own->installEventFilter(this);
    if (parentSignals.contains(QStringLiteral("returnPressed()")))
        connectByName(this, QStringLiteral("2returnPressed()"), parent,
                      parentSignals.value(QStringLiteral("returnPressed()")));
}

void FieldEdit::addProperty(QString name, QVariant value)
{
    if (name == QLatin1String("forMetaData"))
        forMetaData = value.toBool();
}

void FieldEdit::setFocus(Qt::FocusReason reason)
{
    if (QWidget *focus = focusWidget())
        focus->setFocus(reason);
}

void FieldEdit::clearFocus()
{
    if (QWidget *focus = focusWidget())
        focus->clearFocus();
}

// Takes only value, view and type from the argument; the rest of the stored description stays.
void FieldEdit::setField(FieldInfo _fieldInfo)
{
    fieldInfo.currentValue = _fieldInfo.currentValue;
    fieldInfo.currentView = _fieldInfo.currentView;
    fieldInfo.currentType = _fieldInfo.currentType;
    // Validity is recomputed after the copy instead of being taken from the caller. If the caller
    // passed a valid field and the check finds it invalid, or the reverse, the difference is
    // reported as a change.
    fieldInfo.checkAndSetValid(alwaysValid);
    if (fieldInfo.isValid() != _fieldInfo.isValid())
        setChanged(true);
}

FieldInfo FieldEdit::getField() const
{
    return fieldInfo;
}

void FieldEdit::refuseKeepingHeld(FieldInfo &field) const
{
    // The qualified call bypasses any override and reads the stored field, so the value and view
    // last held here replace those in the argument, which is then marked invalid.
    const FieldInfo held = FieldEdit::getField();
    field.currentValue = held.currentValue;
    field.currentView = held.currentView;
    field.setValid(false);
}

// Without a changes checker (editors made by scripts) the checking switch
// reads off and the checker calls are skipped.
void FieldEdit::setCheckingEnabled(bool enabled)
{
    if (changesChecker)
        changesChecker->setCheckingEnabled(enabled);
}

bool FieldEdit::isCheckingEnabled() const
{
    return changesChecker ? changesChecker->isCheckingEnabled() : false;
}

bool FieldEdit::validate(QVariant value)
{
    Q_UNUSED(value)
    return true;
}

void FieldEdit::prepare()
{
    // Calls the checker's timeout handler directly, so a pending edit need not wait for the timer.
    if (changesChecker)
        changesChecker->handleObjectChangeTimerTimeout(focusWidget());
}

void FieldEdit::setRootWidget(ObjectWidget *_rootWidget)
{
    rootWidget = _rootWidget;
}

ObjectWidget *FieldEdit::getRootWidget() const
{
    return rootWidget.data();
}

void FieldEdit::setParentWidget(ObjectWidget *objectWidget)
{
    parentWidget = objectWidget;
}

ObjectWidget *FieldEdit::getParentWidget() const
{
    return parentWidget.data();
}

// Ignores objects that are not FieldEdit and children already linked. The link does not own the
// child.
void FieldEdit::linkWithChildFieldEdit(FieldEditPointer _childFieldEdit)
{
    auto *child = qobject_cast<FieldEdit *>(_childFieldEdit);
    if (!child)
        return;
    for (const QPointer<FieldEdit> &existing : childFieldEdits)
        if (existing == child)
            return;
    childFieldEdits.append(child);
}

void FieldEdit::fillChildFieldEdits(bool isManualChange)
{
    const QList<FieldEdit *> children = getChildFieldEdits();
    if (!children.isEmpty())
        fillChildFieldEdits(this, children, isManualChange);
}

void FieldEdit::setFocusIn(int reason)
{
    Q_UNUSED(reason)
    inFocus = true;
    // The flag is set before the signal, so a handler asking isInFocus() gets true.
    emit focusIn();
}

bool FieldEdit::isInFocus() const
{
    return inFocus;
}

void FieldEdit::setFocusOut(int reason)
{
    Q_UNUSED(reason)
    if (changesChecker)
        changesChecker->handleObjectChangeTimerTimeout(focusWidget());
    inFocus = false;
    emit focusOut();
}

void FieldEdit::setChanged(bool _haveChanges)
{
    if (changesChecker)
        changesChecker->setChanged(_haveChanges, getTableMetaAlias(), getFieldMetaAlias());
}

void FieldEdit::setHaveChanged(bool _haveChanges)
{
    if (changesChecker)
        changesChecker->setHaveChanged(_haveChanges);
}

void FieldEdit::setValueChanged(bool _haveChanges)
{
    // Emits the editor's own signal and leaves the checker's state alone, in contrast to
    // setChanged().
    emit valueChanged(_haveChanges, getTableMetaAlias(), getFieldMetaAlias());
}

QString FieldEdit::getPlaceholder() const
{
    return QString();
}

void FieldEdit::setPlaceholder(QString placeholderText)
{
    Q_UNUSED(placeholderText)
}

void FieldEdit::setReadOnly(bool _isReadOnly)
{
    readOnly = _isReadOnly;
}

bool FieldEdit::getReadOnly() const
{
    return readOnly;
}

bool FieldEdit::getEditable() const
{
    return fieldInfo.editable;
}

void FieldEdit::setGostMode(bool _isGostMode)
{
    gostMode = _isGostMode;
}

void FieldEdit::setAdjustHeightToContent(bool needAdjust)
{
    adjustHeightToContent = needAdjust;
}

void FieldEdit::setNecessaryField(bool isNecessaryField)
{
    fieldInfo.necessaryField = isNecessaryField;
    // Passing the current state back changes nothing in this class, but it lets an override of
    // setReadOnly() react to the new necessary flag.
    setReadOnly(readOnly);
}

void FieldEdit::setAlwaysValid(bool isAlwaysValid)
{
    alwaysValid = isAlwaysValid;
    fieldInfo.checkAndSetValid(alwaysValid);
    // Reported even when the recomputed validity is the same as before.
    setChanged(true);
}

QString FieldEdit::saveRefusal() const
{
    return QString();
}

bool FieldEdit::isFieldValid() const
{
    // Asks getField() rather than the stored copy, so an override that builds the field from its
    // widget is judged by its present content.
    return getField().isValid();
}

bool FieldEdit::isBigEditor() const
{
    return false;
}

QString FieldEdit::getTableMetaAlias() const
{
    return getFieldInfo().tableMetaAlias;
}

QString FieldEdit::getFieldMetaAlias() const
{
    return getFieldInfo().fieldMetaAlias;
}

QString FieldEdit::getFieldComment() const
{
    return getFieldInfo().comment;
}

QVariant FieldEdit::getValue() const
{
    return getField().currentValue;
}

QVariant FieldEdit::getValueForShow() const
{
    // Returns the display text, not the raw value that getValue() gives.
    return QVariant(getView());
}

QString FieldEdit::getView() const
{
    return getField().currentView;
}

QString FieldEdit::getType() const
{
    return getField().currentType;
}

QVariant FieldEdit::getValue(QString tableMetaAlias, QString fieldMetaAlias)
{
    Q_UNUSED(tableMetaAlias)
    Q_UNUSED(fieldMetaAlias)
    return QVariant();
}

QString FieldEdit::getValueForQuery() const
{
    bool quoted = true;
    const QPointer<const FieldEdit> self(this);
    const QVariant value = getValue();
    // Reading the value may run handlers that delete this editor, and fieldInfo would go with it;
    // an empty string is returned in that case.
    if (!self)
        return QString();
    return FieldInfo::convertFieldValueForDb(value, fieldInfo, quoted);
}

void FieldEdit::setValue(QVariant value)
{
    // An editor's getField and setField may wait for a page of its own, and
    // a handler run in that wait may delete the editor.
    const QPointer<FieldEdit> self(this);
    // Starting from the current field keeps its other attributes; only the value and the view
    // derived from it are replaced.
    FieldInfo field = getField();
    if (!self)
        return;
    const QString type = getType();
    if (!self)
        return;
    field.currentValue = value;
    field.currentView = FieldInfo::convertFieldValueForShow(value, value, QVariant(type), field);
    setField(field);
    if (!self)
        return;
    if (changesChecker) {
        // The timer is stopped because the value has just been set directly. Passing haveChanged()
        // back keeps the checker's flag as it was while announcing this field's aliases.
        changesChecker->stopObjectChangeTimerTimeout(focusWidget());
        changesChecker->setChanged(changesChecker->haveChanged(), getTableMetaAlias(), getFieldMetaAlias());
    }
}

void FieldEdit::setValue(QString tableMetaAlias, QString fieldMetaAlias, QVariant value)
{
    Q_UNUSED(tableMetaAlias)
    Q_UNUSED(fieldMetaAlias)
    Q_UNUSED(value)
}

void FieldEdit::setValueForQuery(QString fieldValueForQuery)
{
    Q_UNUSED(fieldValueForQuery)
}

void FieldEdit::insertValue(QVariant value)
{
    Q_UNUSED(value)
}

void FieldEdit::setExecFormat(QString _execFormat)
{
    Q_UNUSED(_execFormat)
}

QString FieldEdit::getExecFormat() const
{
    return QString();
}

void FieldEdit::keyPressed(int key, int modifiers)
{
    Q_UNUSED(key)
    Q_UNUSED(modifiers)
}

void FieldEdit::search(QVariant param)
{
    Q_UNUSED(param)
}

void FieldEdit::setFont(QVariantMap fontMap)
{
    QWidget *own = widget();
    if (!own)
        return;
    // Starts from the widget's present font and applies the map on top. The map is also kept as a
    // property on the widget, beside the resulting font.
    QFont font = own->font();
    ObjectGuiHelper::setFontFromMap(font, fontMap);
    own->setFont(font);
    own->setProperty("overloadedFont", fontMap);
}

void FieldEdit::setBackgroundColor(QString color)
{
    QWidget *own = widget();
    if (!own)
        return;
    // The colour "red" gives "background-color: red". Having no selector, the rule also reaches
    // child widgets, and it replaces any style sheet set on the widget before.
    const QString sheet = QStringLiteral("background-color: %1").arg(color);
    own->setStyleSheet(sheet);
    own->setProperty("overloadedStyleSheet", sheet);
}
