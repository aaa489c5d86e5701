/*
 * Shows a value whose input row is laid out by a script read from the database. A load goes
 * through createFieldEditPartWidgets(): find the value and setting editors, read the setting's
 * formats and script, ask the script for the parts, then build captions and inputs from them. An
 * edit goes back through calculateView(), which first has calculateValue() compose the stored text
 * and write it to the value editor, then refreshes the label. Both directions share scriptText,
 * calculatedValue and the placeholder members. For a "complex" part the child editor can be
 * another instance of this class, with companions of its own.
 */
#include "universalviewfieldedit.h"

#include "advancedlineedit.h"
#include "changeschecker.h"
#include "guihelper.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objectguihelper/objectguihelper.h"
#include "objecthelper.h"
#include "querybindvalue.h"
#include "scripthelper.h"
#include "stylehelper.h"
#include "validators.h"
#include "systemutils.h"
#include "widgets/listwidget.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QScriptEngine>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QToolButton>

namespace {

const char *logPrefix = "UniversalStorageViewFieldEdit::";

QString logText(const char *text)
{
    return QString::fromLatin1(logPrefix) + QString::fromUtf8(text);
}

// Both prefixes are five characters long, and findCompanions() cuts five characters from this
// field's own alias before it puts one of them in front. A prefix of another length would need
// that number changed too.
const QString settingPrefix = QStringLiteral("УХ_Н_");
const QString valuePrefix = QStringLiteral("УХ_З_");

ObjectDataUnit *contentUnit(const QString &metaAlias)
{
    // A missing helper, an empty alias and a failed lookup end alike, in a log entry and null; the
    // callers give up on null before they build a query.
    ObjectDataUnit *unit = objectDataHelper && !metaAlias.isEmpty()
                               ? objectDataHelper->getContentDataUnitOnMetaAlias(metaAlias, true)
                               : nullptr;
    if (!unit)
        ZV_LOG(Log::ErrorMessages) << logText("Can't find content data unit for") << metaAlias;
    return unit;
}

// The part of a text between the n-th and the next "#" (QString::section).
QString hashSection(const QString &text, int index)
{
    // For "int#5" index 0 gives "int" and index 1 gives "5". An index past the last section gives
    // an empty string, which buildComplexPlaceholder() uses to notice an entry without a key.
    return text.section(QLatin1Char('#'), index, index);
}

// The value of a stored "type#value" text: all that follows the first "#",
// so that a "#" typed into the value stays in it; for an "arbitrary" value
// less a last section that is a JSON object (its additional data, handed
// back in *additional). Cut at the next "#", a text with "#" came back
// short and the rest was lost at the next save.
QString storedValue(const QString &text, QString *additional = nullptr)
{
    // Section 1 up to the end: "string#a#b" gives "a#b", and a text without "#" gives an empty
    // string.
    QString value = text.section(QLatin1Char('#'), 1);
    if (additional) {
        const int last = value.lastIndexOf(QLatin1Char('#'));
        const QString tail = last >= 0 ? value.mid(last + 1) : QString();
        // The tail has to parse as a JSON object to be split off. "string#a#5" keeps "a#5" as its
        // value, while "string#a#{"ml":true}" gives "a" and hands back the braces part. A value
        // that is a lone JSON object stays whole, since no "#" stands before it.
        if (!tail.isEmpty() && QJsonDocument::fromJson(tail.toUtf8()).isObject()) {
            *additional = tail;
            // Cuts at the "#" itself, so the separator goes along with the tail.
            value.truncate(last);
        }
    }
    return value;
}

void removeWidgetOf(QHBoxLayout *layout, FieldEdit *edit)
{
    // Takes the widget out of the row before its editor is deleted. An editor without a widget is
    // passed over.
    if (layout && edit && edit->widget())
        layout->removeWidget(edit->widget());
}

// The last text of an integer input that lay within its bounds.
const char *const acceptedText = "usAcceptedText";

// An integer input of the row keeps to its bounds: text it cannot take
// back (a number outside them when the input is left) returns to its
// last number within them, never to a "0" that may itself lie outside.
class BoundedIntValidator : public IntValidator
{
public:
    // The line is also the QObject parent, so the validator lives no longer than its input.
    BoundedIntValidator(const QString &format, QLineEdit *line) : IntValidator(format, line), line(line) {}

    void fixup(QString &input) const override
    {
        // QLineEdit calls fixup() when Return is pressed or focus leaves while the text is not
        // acceptable, and validates the result again. With bounds 1 and 100 and a last good text
        // of "25", a typed "500" turns back into "25".
        int pos = 0;
        if (validate(input, pos) != Acceptable && line)
            input = line->property(acceptedText).toString();
    }

private:
    QPointer<QLineEdit> line;
};

bool withinBounds(const QLineEdit *line)
{
    // A null line, a line without a validator and an empty text count as out of bounds, so an
    // emptied input holds the calculation back just as a wrong number does. The text is copied
    // because validate() takes a reference it may change.
    const QValidator *validator = line ? line->validator() : nullptr;
    QString text = line ? line->text() : QString();
    int pos = 0;
    return validator && !text.isEmpty() && validator->validate(text, pos) == QValidator::Acceptable;
}

// Marks an input whose number lies outside its bounds and says which
// numbers it takes.
void markBounds(QLineEdit *line, bool ok)
{
    // calculateValue() runs this at each keystroke; leaving when the state is unchanged spares the
    // line a new style sheet each time. It relies on buildIntegerInput() having set "isValid" to
    // true at the start.
    if (!line || line->property("isValid").toBool() == ok)
        return;
    line->setProperty("isValid", ok);
    const auto *validator = dynamic_cast<const IntValidator *>(line->validator());
    const QPair<QString, QString> range = validator ? validator->getRange() : QPair<QString, QString>();
    const QString hint = ok ? QString() : QStringLiteral("Введите число от %1 до %2").arg(range.first, range.second);
    line->setToolTip(hint);
    line->setAccessibleDescription(hint);
    line->setStyleSheet(ok ? QString() : QStringLiteral("color: rgb(200, 0, 0);"));
}

} // namespace

// Builds the frame and the label, then the companions that the properties ask for: "usstma" with
// the codes in "ussil" brings a setting editor, "neusvfe" a value editor that starts with the text
// in "usv". setEditValue() writes these four keys when it describes a nested editor; without them
// findCompanions() looks for the two editors on the form.
UniversalStorageViewFieldEdit::UniversalStorageViewFieldEdit(const FieldInfo &fieldInfo,
                                                             ChangesChecker *changesChecker, QWidget *parentWidget)
    : FieldEdit(fieldInfo, changesChecker, parentWidget)
{
    setObjectName(QStringLiteral("UniversalStorageViewFieldEdit"));
    containerFrame = new QFrame(parentWidget);
    containerFrame->setObjectName(QStringLiteral("fieldEditContainer"));
    if (guiHelper)
        guiHelper->changeWidgetSize(containerFrame, 24, 16777215, 0, 0);
    else
        containerFrame->setMinimumHeight(24);
    containerLayout = new QHBoxLayout(containerFrame);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    containerLayout->setSpacing(0);

    viewLabel = new QLabel(containerFrame);
    viewLabel->setObjectName(QStringLiteral("viewLabel"));
    viewLabel->setMinimumWidth(200);
    viewLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                                       Qt::LinksAccessibleByKeyboard);
    viewLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    viewLabel->setOpenExternalLinks(true);
    containerLayout->addWidget(viewLabel);

    // The constructor's parameter hides the member of the same name, hence the explicit this.
    const QVariantMap &p = this->fieldInfo.properties;
    if (p.contains(QStringLiteral("usstma")))
        emulateUSSettingFieldEdit(p.value(QStringLiteral("usstma")).toString(),
                                  p.value(QStringLiteral("ussil")).toString().split(QLatin1Char(','),
                                                                                    Qt::SkipEmptyParts));
    if (p.contains(QStringLiteral("neusvfe")) && p.value(QStringLiteral("neusvfe")).toBool())
        emulateUSValueFieldEdit(p.value(QStringLiteral("usv")).toString());
    if (bothEmulated())
        containerLayout->setSpacing(5);
    // Comes last because setReadOnly() calls getField(), which reads the label or the companions
    // made above. In a constructor the call reaches this class's version, not an override further
    // down.
    setReadOnly(!this->fieldInfo.editable);
}

UniversalStorageViewFieldEdit::~UniversalStorageViewFieldEdit()
{
    // Companions are deleted here if this object made them; those found on the form by
    // findCompanions() are left to the form. The two editors go before the checkers that were
    // created for them.
    if (valueFieldEditEmulated)
        delete valueFieldEdit.data();
    if (settingFieldEditEmulated)
        delete settingFieldEdit.data();
    delete settingChangesChecker.data();
    delete valueChangesChecker.data();
    delete partsChangesChecker.data();
    // Has to run while the frame still exists: clear() takes widgets out of containerLayout, which
    // is destroyed together with the frame.
    clear();
    delete viewLabel.data();
    delete containerFrame.data();
}

bool UniversalStorageViewFieldEdit::bothEmulated() const
{
    // The flags say that a companion was asked for, not that it exists: they are set even when the
    // creator returned null. That is why getField() and setField() test the pointers as well.
    return settingFieldEditEmulated && valueFieldEditEmulated;
}

// ---- the FieldEdit interface ----------------------------------------------------

bool UniversalStorageViewFieldEdit::eventFilter(QObject *watched, QEvent *event)
{
    // setEditValue() installs this filter on the child's focus widget, so that the child editor
    // learns of focus changes in it. The type test must come first, as it is what makes the cast
    // to QFocusEvent valid. The event is not consumed and still reaches the widget.
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) && childFieldEdit &&
        childFieldEdit->focusWidget() == watched) {
        const int reason = static_cast<QFocusEvent *>(event)->reason();
        if (event->type() == QEvent::FocusIn)
            childFieldEdit->setFocusIn(reason);
        else
            childFieldEdit->setFocusOut(reason);
    }
    return QObject::eventFilter(watched, event);
}

QWidget *UniversalStorageViewFieldEdit::widget() const
{
    return containerFrame.data();
}

QWidget *UniversalStorageViewFieldEdit::focusWidget() const
{
    if (viewLabel && viewLabel->isVisible())
        return viewLabel.data();
    // Typed inputs and child editors are kept outside partWidgets, so a row made of those alone
    // leaves the list empty and the frame stands in for it.
    if (partWidgets.isEmpty())
        return widget();
    return partWidgets.first().data();
}

QList<QWidget *> UniversalStorageViewFieldEdit::widgets() const
{
    QList<QWidget *> result{containerFrame.data()};
    if (viewLabel && viewLabel->isVisible())
        result.append(viewLabel.data());
    else
        result.append(getPartWidgets());
    return result;
}

QList<QWidget *> UniversalStorageViewFieldEdit::getPartWidgets() const
{
    QList<QWidget *> result;
    // A part destroyed from elsewhere appears in the result as a null pointer, since the list
    // holds QPointers.
    for (const QPointer<QWidget> &part : partWidgets)
        result.append(part.data());
    return result;
}

void UniversalStorageViewFieldEdit::connectSignals(QObject *parent, QMap<QString, QString> parentSignals)
{
    FieldEdit::connectSignals(parent, parentSignals);
}

FieldInfo UniversalStorageViewFieldEdit::getField() const
{
    FieldInfo field = FieldEdit::getField();
    // With both companions of its own, the editor's value is a map of the raw value and the
    // setting's code, and the view is left empty. Otherwise the label's text serves as value and
    // view, while the raw value lives in the value companion on the form.
    if (bothEmulated() && valueFieldEdit && settingFieldEdit) {
        QVariantMap map;
        map.insert(QStringLiteral("value"), valueFieldEdit->getValue());
        map.insert(QStringLiteral("settingId"), settingFieldEdit->getValue());
        field.currentValue = map;
        field.currentView = QString();
    } else {
        field.currentValue = viewLabel ? viewLabel->text() : QString();
        field.currentView = field.currentValue.toString();
    }
    field.checkAndSetValid(alwaysValid);
    return field;
}

void UniversalStorageViewFieldEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    // The setting goes in before the value. A signalled change of the setting ends in
    // calculateView(), which writes the value editor; a value put in first could be overwritten
    // that way. A key missing from the map leaves its editor as it is.
    if (bothEmulated() && valueFieldEdit && settingFieldEdit) {
        const QVariantMap map = fieldInfo.currentValue.toMap();
        if (map.contains(QStringLiteral("settingId")))
            settingFieldEdit->setValue(map.value(QStringLiteral("settingId")));
        if (map.contains(QStringLiteral("value")))
            valueFieldEdit->setValue(map.value(QStringLiteral("value")));
    } else if (viewLabel) {
        viewLabel->setText(fieldInfo.currentValue.toString());
    }
    // Rebuilt after the companions are filled, because the script, the formats and the parts are
    // derived from what they hold.
    createFieldEditPartWidgets();
}

void UniversalStorageViewFieldEdit::setCheckingEnabled(bool enabled)
{
    FieldEdit::setCheckingEnabled(enabled);
    if (childFieldEdit)
        childFieldEdit->setCheckingEnabled(enabled);
}

void UniversalStorageViewFieldEdit::prepare()
{
    for (FieldEdit *edit : partFieldEdits)
        edit->prepare();
    if (childFieldEdit)
        childFieldEdit->prepare();
}

void UniversalStorageViewFieldEdit::fillChildFieldEdits(bool isManualChange)
{
    Q_UNUSED(isManualChange)
    const bool checking = isCheckingEnabled();
    // Checking is off while the row is rebuilt. A child editor made in between takes over that
    // state in setEditValue(), and the call after the rebuild gives it the earlier state back.
    setCheckingEnabled(false);
    createFieldEditPartWidgets();
    setCheckingEnabled(checking);
}

void UniversalStorageViewFieldEdit::setReadOnly(bool _isReadOnly)
{
    // This covers the row as it stands. Inputs built later read the readOnly member when they are
    // made, so the base class has to be told as well.
    FieldEdit::setReadOnly(_isReadOnly);
    if (guiHelper && containerFrame)
        guiHelper->setWidgetProperties(containerFrame, _isReadOnly, getField().necessaryField, true);
    // Captions share this list with the inputs; the cast passes over them.
    for (const QPointer<QWidget> &part : partWidgets) {
        if (auto *line = qobject_cast<AdvancedLineEdit *>(part.data()))
            line->setReadOnly(_isReadOnly);
    }
    for (FieldEdit *edit : partFieldEdits)
        edit->setReadOnly(_isReadOnly);
    if (childFieldEdit)
        childFieldEdit->setReadOnly(_isReadOnly);
}

bool UniversalStorageViewFieldEdit::isBigEditor() const
{
    return childFieldEdit ? childFieldEdit->isBigEditor() : false;
}

// ---- emulated companions --------------------------------------------------------

void UniversalStorageViewFieldEdit::emulateUSSettingFieldEdit(QString settingFieldEditTableMetaAlias,
                                                              QStringList settingIdList)
{
    // Without a table there is no setting editor, bothEmulated() stays false and the editor's
    // value is the label's text.
    if (settingFieldEditTableMetaAlias.isEmpty()) {
        settingFieldEditEmulated = false;
        settingFieldEdit = nullptr;
        return;
    }
    FieldInfo description;
    // The description is reached in steps: table alias, type alias, type object, then the field
    // built from that type. Without the helper it stays a default FieldInfo.
    if (objectHelper) {
        const QString typeAlias = objectHelper->getTypeAliasByTableAlias(settingFieldEditTableMetaAlias);
        const ObjectHelper::ObjectInfo type =
            objectHelper->getObjectByAlias(typeAlias, ObjectHelper::ObjectInfo(QStringLiteral("common_type")),
                                           ObjectHelper::ObjectInfo(QStringLiteral("common_types")));
        description = objectHelper->getObject(QString(), type, ObjectHelper::ObjectInfo(), true);
    }
    // Empty codes would leave stray commas in the condition built below.
    settingIdList.removeAll(QString());
    // With a table alias T and the codes 3 and 7 the condition reads "T.Код IN (3,7)". An empty
    // list adds no condition.
    if (!settingIdList.isEmpty())
        description.properties.insert(QStringLiteral("scq"), QStringLiteral("%1.Код IN (%2)")
                                                                 .arg(description.tableMetaAlias,
                                                                      settingIdList.join(QLatin1Char(','))));
    description.properties.insert(QStringLiteral("ve"), QStringLiteral("LC"));
    if (!settingChangesChecker) {
        settingChangesChecker = new ChangesChecker();
        connect(settingChangesChecker.data(),
                QOverload<bool, QString, QString>::of(&ChangesChecker::changed), this,
                &UniversalStorageViewFieldEdit::onSettingFieldEditChanged);
        // The setting has a checker of its own so that this object can react to it; changes are
        // passed on so that the form's checker hears of them too.
        if (changesChecker)
            connect(settingChangesChecker.data(), QOverload<bool, QString, QString>::of(&ChangesChecker::changed),
                    changesChecker.data(), QOverload<bool, QString, QString>::of(&ChangesChecker::changed));
    }
    settingFieldEdit = FieldEditCreator::createFieldEdit(description, settingChangesChecker, containerFrame, false);
    if (settingFieldEdit) {
        if (QWidget *own = settingFieldEdit->widget())
            own->setObjectName(QStringLiteral("settingFieldEditWidget"));
        settingFieldEdit->setRootWidget(getRootWidget());
        settingFieldEdit->setField(description);
        if (QWidget *own = settingFieldEdit->widget())
            containerLayout->insertWidget(0, own);
        // A single code leaves nothing to choose, so it is selected and the editor hidden. A
        // nested editor comes this way, since setEditValue() gives it exactly one code.
        if (settingIdList.size() == 1) {
            settingFieldEdit->setValue(settingIdList.first());
            if (QWidget *own = settingFieldEdit->widget())
                own->hide();
        }
    }
    settingFieldEditEmulated = true;
}

void UniversalStorageViewFieldEdit::emulateUSValueFieldEdit(QString valueFieldEditValue)
{
    // The editor made here is hidden and serves as storage: calculateValue() writes the raw value
    // into it through the same pointer it uses for a companion on the form.
    FieldInfo description{QString(), QVariant(), QString(), QString()};
    description.currentValue = valueFieldEditValue;
    if (!valueChangesChecker) {
        valueChangesChecker = new ChangesChecker();
        // The one-argument signal is relayed here, without table or field alias. This object does
        // not listen to the checker itself, so its own writes to the hidden editor do not come
        // back to it.
        if (changesChecker)
            connect(valueChangesChecker.data(), QOverload<bool>::of(&ChangesChecker::changed), changesChecker.data(),
                    QOverload<bool>::of(&ChangesChecker::changed));
    }
    valueFieldEdit = FieldEditCreator::createFieldEdit(description, valueChangesChecker, containerFrame, false);
    if (valueFieldEdit) {
        valueFieldEdit->setRootWidget(getRootWidget());
        valueFieldEdit->setField(description);
        if (QWidget *own = valueFieldEdit->widget()) {
            own->hide();
            containerLayout->addWidget(own);
        }
    }
    valueFieldEditEmulated = true;
}

// The value and setting fields beside this one on the form: "УХ_З_" and
// "УХ_Н_" with this field's base name. False (logged) when one is missing.
bool UniversalStorageViewFieldEdit::findCompanions()
{
    // An alias made of a five-character prefix and "Размер" leads to the companions "УХ_З_Размер"
    // and "УХ_Н_Размер".
    const QString baseName = getFieldMetaAlias().mid(5);
    // A companion is looked up and connected while its pointer is null, so repeated rebuilds do
    // not stack up connections. When one was to be created here but could not be, the form is not
    // searched and the method fails.
    if (!valueFieldEdit) {
        if (!valueFieldEditEmulated && objectGuiHelper) {
            valueFieldEdit = objectGuiHelper->getFieldEditByAlias(getRootWidget(), valuePrefix + baseName);
            if (valueFieldEdit) {
                // The value is the script's result: only the input row
                // writes it. The companion is made read-only and not
                // editable, so that its frame does not open it again when
                // the form becomes editable.
                FieldInfo described = valueFieldEdit->getFieldInfo();
                described.editable = false;
                valueFieldEdit->setFieldInfo(described);
                valueFieldEdit->setReadOnly(true);
            }
            if (valueFieldEdit && valueFieldEdit->getChangesChecker())
                connect(valueFieldEdit->getChangesChecker(),
                        QOverload<bool, QString, QString>::of(&ChangesChecker::changed), this,
                        &UniversalStorageViewFieldEdit::onValueFieldEditChanged);
        }
        if (!valueFieldEdit) {
            ZV_LOG(Log::ErrorMessages) << logText("Can't find field edit for") << QStringLiteral("Значение");
            return false;
        }
    }
    if (!settingFieldEdit) {
        if (!settingFieldEditEmulated && objectGuiHelper) {
            settingFieldEdit = objectGuiHelper->getFieldEditByAlias(getRootWidget(), settingPrefix + baseName);
            if (settingFieldEdit) {
                if (settingFieldEdit->getChangesChecker())
                    connect(settingFieldEdit->getChangesChecker(),
                            QOverload<bool, QString, QString>::of(&ChangesChecker::changed), this,
                            &UniversalStorageViewFieldEdit::onSettingFieldEditChanged);
                // Connected whether or not the setting has a checker, so a setting without one
                // still rebuilds the row.
                connect(settingFieldEdit.data(), QOverload<bool, QString, QString>::of(&FieldEdit::valueChanged),
                        this, &UniversalStorageViewFieldEdit::onSettingFieldEditChanged);
            }
        }
        if (!settingFieldEdit) {
            ZV_LOG(Log::ErrorMessages) << logText("Can't find field edit for") << QStringLiteral("Ресурс");
            return false;
        }
    }
    return true;
}

// ---- setting, script and calculation ----------------------------------------------

bool UniversalStorageViewFieldEdit::setFormatsAndScript()
{
    // Emptied first so that an early return leaves no script of the previous setting behind.
    // createFieldEditPartWidgets() does not look at the result of this method: it relies on
    // runScript() giving nothing for an empty script, which leads to an empty row and a visible
    // label.
    scriptText.clear();
    outputFormat.clear();
    inputFormat.clear();
    if (!settingFieldEdit)
        return false;
    // The value is the setting's code. Null or text that is no number converts to 0, which counts
    // as no setting.
    const quint64 settingId = settingFieldEdit->getValue().toULongLong();
    if (settingId == 0) {
        if (settingFieldEditEmulated || valueFieldEditEmulated)
            clear();
        ZV_LOG(Log::ErrorMessages) << logText("Setting is NULL");
        return false;
    }
    const QString settingsTable = settingFieldEdit->getFieldInfo().properties.value(QStringLiteral("ltma")).toString();
    ObjectDataUnit *settings = contentUnit(settingsTable);
    if (!settings)
        return false;
    // The code is bound as a parameter and three fields are requested, the ones read below.
    settings->refresh(QStringList{QStringLiteral("%1.Код = :objectId").arg(settingsTable)},
                      QueryBindValueList{QueryBindValue(QStringLiteral("objectId"), QVariant::fromValue(settingId))},
                      QStringList(), QStringList(),
                      QStringList{QStringLiteral("Размерность"), QStringLiteral("ФорматВвода"),
                                  QStringLiteral("ФорматВывода")},
                      true);
    // A setting that is not in the table is treated like one without a measurement: the formats
    // stay empty, the code becomes 0 and the method stops.
    const bool found = settings->getDataItemsCount() > 0;
    inputFormat = found ? settings->getObjectFieldValue(QStringLiteral("ФорматВвода"), 0).toString() : QString();
    outputFormat = found ? settings->getObjectFieldValue(QStringLiteral("ФорматВывода"), 0).toString() : QString();
    const quint64 measurementId =
        found ? settings->getObjectFieldValue(QStringLiteral("Размерность"), 0).toULongLong() : 0;
    if (measurementId == 0) {
        if (settingFieldEditEmulated || valueFieldEditEmulated)
            clear();
        ZV_LOG(Log::ErrorMessages) << logText("Setting measurement") << settingId << "is NULL";
        return false;
    }
    // The type reported for the loaded item comes first, the declared type of the field is the
    // fallback. It decides which table the measurement is read from.
    QString measurementType = settings->getObjectFieldType(QStringLiteral("Размерность"), 0);
    if (measurementType.isEmpty())
        measurementType = settings->getObjectField(QStringLiteral("Размерность")).fieldType.typeAlias;
    const QString measurementTable = objectHelper ? objectHelper->getTypeTableAliasByAlias(measurementType) : QString();
    ObjectDataUnit *measurements = contentUnit(measurementTable);
    if (!measurements)
        return false;
    measurements->refresh(
        QStringList{QStringLiteral("%1.Код = :objectId").arg(measurementTable)},
        QueryBindValueList{QueryBindValue(QStringLiteral("objectId"), QVariant::fromValue(measurementId))},
        QStringList(), QStringList(), QStringList{QStringLiteral("Скрипт")}, true);
    // A measurement that is not found gives an empty script and still a true result; the row then
    // has no parts.
    scriptText = measurements->getDataItemsCount() > 0
                     ? measurements->getObjectFieldValue(QStringLiteral("Скрипт"), 0).toString()
                     : QString();
    return true;
}

// Runs one function of the measurement script in an engine of its own, the
// data handed over as globals. A script that fails to load, lacks the
// function or throws gives nothing; the failure is logged.
QVariant UniversalStorageViewFieldEdit::runScript(const QString &function, const QVariantMap &globals) const
{
    if (scriptText.isEmpty() || !scriptHelper)
        return QVariant();
    QScriptEngine *engine = scriptHelper->createScriptEngine(false);
    if (!engine)
        return QVariant();
    // The globals are set before the script is evaluated, so its top-level code can read them as
    // well as its functions.
    QScriptValue global = engine->globalObject();
    for (auto it = globals.constBegin(); it != globals.constEnd(); ++it)
        global.setProperty(it.key(), engine->toScriptValue(it.value()));
    QVariant result;
    // Evaluating the text defines the functions; the lookup of the wanted one has to wait until
    // this has gone through without an exception.
    engine->evaluate(scriptText);
    if (engine->hasUncaughtException()) {
        ZV_LOG(Log::ErrorMessages) << logText("Script error in") << function
                                   << engine->uncaughtException().toString();
    } else {
        QScriptValue callee = global.property(function);
        if (callee.isFunction()) {
            // The global object is passed as "this". The function receives no arguments, its input
            // comes through the globals. A name that is no function leaves the result an invalid
            // QVariant.
            const QScriptValue value = callee.call(global);
            if (engine->hasUncaughtException())
                ZV_LOG(Log::ErrorMessages) << logText("Script error in") << function
                                           << engine->uncaughtException().toString();
            else
                result = value.toVariant();
        }
    }
    // The result was turned into a QVariant above because script values become invalid once their
    // engine is deleted.
    engine->clearExceptions();
    scriptHelper->deleteScriptEngine(engine);
    return result;
}

// The script gets the value as it stands in calculatedValue, so callers refresh that member first.
// "func" carries the name of the calling method and lets the script tell a rebuild from a refill.
QVariantMap UniversalStorageViewFieldEdit::partGlobals(const QString &func) const
{
    QVariantMap globals;
    globals.insert(QStringLiteral("formatVvoda"), inputFormat);
    globals.insert(QStringLiteral("formatVyvoda"), outputFormat);
    globals.insert(QStringLiteral("value"), calculatedValue);
    globals.insert(QStringLiteral("func"), func);
    return globals;
}

// Composes calculatedValue according to the kind of placeholder and hands it to the value editor.
// The two kinds with a child editor build a "type#value" text here; a row of inputs leaves the
// composing to the script's calculateValue function.
void UniversalStorageViewFieldEdit::calculateValue()
{
    // Only the inputs of the row standing now hold the calculation back: a
    // row of another setting (a "complex" or "arbitrary" one, which has no
    // bounded inputs) would otherwise keep the mark of the row it replaced
    // and never show or store its view.
    inputsOutOfBounds = false;
    if (placeholderType == QLatin1String("complex")) {
        // The nested editor has to calculate first, as its result is the tail of this one. With
        // the type "A" selected and "B#7" from the nested editor the value is "A#B#7";
        // storedValue() later splits at the first "#" and gives "B#7" back.
        if (auto *nested = qobject_cast<UniversalStorageViewFieldEdit *>(childFieldEdit.data())) {
            nested->calculateValue();
            calculatedValue =
                QStringLiteral("%1#%2").arg(selectedFieldType, nested->getCalculatedValue().toString());
        }
    } else if (placeholderType == QLatin1String("arbitrary")) {
        if (childFieldEdit) {
            // Text "abc" of the type "string" becomes "string#abc". When the child has additional
            // data, another "#" and a JSON object follow, the form that storedValue() can take
            // apart again.
            QString text = QStringLiteral("%1#%2").arg(selectedFieldType, childFieldEdit->getValue().toString());
            const QVariantMap additional = getChildAdditionalData();
            if (!additional.isEmpty() && systemUtils)
                text += QStringLiteral("#%1").arg(systemUtils->variantMapToJson(additional, true));
            calculatedValue = text;
        }
    } else {
        // An input outside its bounds keeps the value as it was: nothing
        // is calculated from it until it is corrected.
        for (const QPointer<QWidget> &part : partWidgets) {
            auto *line = qobject_cast<AdvancedLineEdit *>(part.data());
            if (!line)
                continue;
            // The loop does not stop at the first bad input, so that each one gets its mark or
            // loses it. A good text is remembered as the one fixup() returns to.
            const bool ok = withinBounds(line);
            markBounds(line, ok);
            if (ok)
                line->setProperty(acceptedText, line->text());
            else
                inputsOutOfBounds = true;
        }
        // Returning here also skips the write to the value editor, which keeps the last value made
        // from good inputs. calculateView() tests the same flag and leaves the label alone.
        if (inputsOutOfBounds)
            return;
        // Collects the inputs under their placeholder names. Names have to be unique within a row:
        // a later input replaces an earlier one of the same name.
        QVariantMap values;
        for (const QPointer<QWidget> &part : partWidgets) {
            auto *line = qobject_cast<AdvancedLineEdit *>(part.data());
            if (!line)
                continue;
            values.insert(line->property("placeholder").toString(),
                          guiHelper ? guiHelper->getValueFromIntegerEdit(line) : QVariant(line->text().toLongLong()));
        }
        for (FieldEdit *edit : partFieldEdits)
            values.insert(edit->property("placeholder").toString(), edit->getValue());
        QVariantMap globals;
        globals.insert(QStringLiteral("formatVvoda"), inputFormat);
        globals.insert(QStringLiteral("formatVyvoda"), outputFormat);
        globals.insert(QStringLiteral("values"), values);
        // A script that gives nothing yields an invalid QVariant, which toString() turns into an
        // empty text.
        calculatedValue = runScript(QStringLiteral("calculateValue"), globals).toString();
    }
    // Reached by all three kinds. For a companion on the form this write can come back through
    // onValueFieldEditChanged(), which refills the row under signal blockers so that the round
    // ends there.
    if (valueFieldEdit)
        valueFieldEdit->setValue(calculatedValue);
}

QVariant UniversalStorageViewFieldEdit::getCalculatedValue()
{
    return calculatedValue;
}

void UniversalStorageViewFieldEdit::calculateView()
{
    // The value comes first, since the view is derived from it.
    calculateValue();
    if (inputsOutOfBounds)
        return;
    // An "arbitrary" value is worded by its child editor, which knows the type; the other kinds
    // ask the script and pass it the settings table along with the value.
    if (placeholderType == QLatin1String("arbitrary")) {
        if (childFieldEdit)
            calculatedView = childFieldEdit->getView();
    } else {
        if (!settingFieldEdit)
            return;
        QVariantMap globals;
        globals.insert(QStringLiteral("formatVvoda"), inputFormat);
        globals.insert(QStringLiteral("formatVyvoda"), outputFormat);
        globals.insert(QStringLiteral("settingsTableMetaAlias"),
                       settingFieldEdit->getFieldInfo().properties.value(QStringLiteral("ltma")).toString());
        globals.insert(QStringLiteral("value"), calculatedValue);
        calculatedView = runScript(QStringLiteral("calculateView"), globals).toString();
    }
    // The comparison keeps a recalculation with the same outcome, such as leaving an input
    // untouched, from marking the field as changed.
    if (viewLabel && viewLabel->text() != calculatedView) {
        viewLabel->setText(calculatedView);
        setChanged(true);
    }
}

// ---- the part row -------------------------------------------------------------------

void UniversalStorageViewFieldEdit::createFieldEditPartWidgets()
{
    // Before the editor has a root widget there is no form to search, so a call that early does
    // nothing; a later call builds the row.
    if (!getRootWidget() || !findCompanions())
        return;
    setFormatsAndScript();
    // Has to precede the script call, as partGlobals() passes this member on as "value".
    if (valueFieldEdit)
        calculatedValue = valueFieldEdit->getValue();
    // The parts are replaced before clear() runs, because clear() decides from them whether the
    // label is shown again.
    fieldEditParts = runScript(QStringLiteral("getFieldEditParts"),
                               partGlobals(QStringLiteral("createFieldEditPartWidgets")))
                         .toList();
    clear();
    for (const QVariant &entry : qAsConst(fieldEditParts)) {
        const QVariantMap part = entry.toMap();
        if (!part.value(QStringLiteral("isPlaceholder")).toBool()) {
            auto *label = new QLabel(part.value(QStringLiteral("text")).toString(), containerFrame);
            label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            containerLayout->addWidget(label);
            partWidgets.append(label);
            continue;
        }
        // These members describe the placeholder being built and keep the last one's data after
        // the loop. calculateValue() and onValueFieldEditChanged() choose their branch by the type
        // left here.
        placeholderType = part.value(QStringLiteral("type")).toString();
        placeholderProperties = part.value(QStringLiteral("properties")).toMap();
        // "a;b" gives two values; empty pieces, as in "a;;b", are dropped.
        placeholderValues = part.value(QStringLiteral("values")).toString().split(QLatin1Char(';'),
                                                                                   Qt::SkipEmptyParts);
        placeholderValue = part.value(QStringLiteral("value"));
        // A part without a view falls back to the text the label shows, and without a label to the
        // field's current value.
        const QVariant view = part.value(QStringLiteral("view"));
        placeholderView = view.isValid() && !view.isNull()
                              ? view.toString()
                              : (viewLabel ? viewLabel->text() : fieldInfo.currentValue.toString());
        // Emptied so that the builder can take the first type on offer when the stored value names
        // none.
        selectedFieldType.clear();
        if (placeholderType == QLatin1String("complex"))
            buildComplexPlaceholder();
        else if (placeholderType == QLatin1String("arbitrary"))
            buildArbitraryPlaceholder();
        else if (!placeholderType.isEmpty())
            buildTypedInput(part);
        else
            buildIntegerInput(part);
        // Giving one of the two heights is enough; the other counts as 24.
        if (part.contains(QStringLiteral("minHeight")) || part.contains(QStringLiteral("maxHeight"))) {
            const int minHeight = part.value(QStringLiteral("minHeight"), 24).toInt();
            const int maxHeight = part.value(QStringLiteral("maxHeight"), 24).toInt();
            if (guiHelper)
                guiHelper->changeWidgetSize(containerFrame, minHeight, maxHeight, 0, 0);
        }
    }
    // The spacer takes up the free width at the end, so that captions and fixed-size inputs stay
    // together at the left. The layout owns it until clear() takes it out.
    if (!partWidgets.isEmpty() && !trailingSpacer) {
        trailingSpacer = new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Fixed);
        containerLayout->addItem(trailingSpacer);
    }
    // Label and input row exclude each other: the label is for a value whose script offers no
    // parts.
    if (viewLabel)
        viewLabel->setVisible(fieldEditParts.isEmpty() && partFieldEdits.isEmpty());
}

void UniversalStorageViewFieldEdit::buildTypedInput(const QVariantMap &part)
{
    FieldInfo description(placeholderType, QVariant(), QString(), QString());
    description.fieldType = FieldType(placeholderType);
    description.forSelect = true;
    description.chosen = true;
    description.currentValue = placeholderValue;
    description.currentView = placeholderView;
    description.necessaryField = fieldInfo.necessaryField;
    description.properties = placeholderProperties;
    // The choices offered by the script travel to the created editor as a property.
    description.properties.insert(QStringLiteral("vs"), placeholderValues);
    // One checker serves the typed editors of the row; its signal leads to fieldChanged() and from
    // there to a recalculation.
    if (!partsChangesChecker) {
        partsChangesChecker = new ChangesChecker();
        connect(partsChangesChecker.data(), QOverload<bool, QString, QString>::of(&ChangesChecker::changed), this,
                &UniversalStorageViewFieldEdit::fieldChanged);
    }
    FieldEdit *edit = FieldEditCreator::createFieldEdit(description, partsChangesChecker, containerFrame, false);
    if (!edit)
        return;
    // The name sits one level down, in a map that is itself stored under "placeholder".
    // calculateValue() uses it as the key and onValueFieldEditChanged() finds the editor by it.
    edit->setProperty("placeholder", part.value(QStringLiteral("placeholder")).toMap()
                                         .value(QStringLiteral("placeholder")).toString());
    edit->setField(description);
    for (FieldEdit *child : getChildFieldEdits())
        edit->linkWithChildFieldEdit(child);
    edit->setReadOnly(readOnly);
    if (edit->widget())
        containerLayout->addWidget(edit->widget());
    partFieldEdits.append(edit);
}

void UniversalStorageViewFieldEdit::buildIntegerInput(const QVariantMap &part)
{
    auto *line = new AdvancedLineEdit(containerFrame, false);
    line->setObjectName(QStringLiteral("usInputLineEdit"));
    line->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const QVariantMap placeholder = part.value(QStringLiteral("placeholder")).toMap();
    line->setProperty("placeholder", placeholder.value(QStringLiteral("placeholder")).toString());
    // Bounds of 1 and 100 give ";1;100", the first section being left empty. The helper and the
    // validator get the same text so that they work with the same limits.
    const QString format = QStringLiteral(";%1;%2").arg(placeholder.value(QStringLiteral("min")).toString(),
                                                         placeholder.value(QStringLiteral("max")).toString());
    if (guiHelper) {
        guiHelper->initIntegerEdit(line, format);
        guiHelper->setValueToIntegerEdit(line, part.value(QStringLiteral("value")));
    } else {
        line->setText(part.value(QStringLiteral("value")).toString());
    }
    // QLineEdit does not delete a validator when another is set, so one left by the helper is
    // deleted first; deleting null does nothing. The bounded validator comes after the helper's
    // set-up, which could otherwise replace it.
    delete line->validator();
    line->setValidator(new BoundedIntValidator(format, line));
    line->setProperty("isValid", true);
    // The loaded number is the first one that fixup() can return to, before anything has been
    // typed.
    if (withinBounds(line))
        line->setProperty(acceptedText, line->text());
    if (changesChecker)
        changesChecker->addLineEdit(line, fieldInfo.tableMetaAlias, fieldInfo.fieldMetaAlias);
    line->setReadOnly(readOnly);
    // An input is named by the caption before it ("Длина", "× ширина").
    if (auto *caption = partWidgets.isEmpty() ? nullptr : qobject_cast<QLabel *>(partWidgets.last().data()))
        line->setAccessibleName(caption->text().trimmed());
    containerLayout->addWidget(line);
    partWidgets.append(line);
    // textEdited is emitted for typing and not for setText(), so filling the input from code
    // starts no calculation.
    connect(line, &QLineEdit::textEdited, this, [this](const QString &) { calculateView(); });
    // Leaving an input puts a number outside its bounds back (the
    // validator's fixup) and clears its mark.
    connect(line, &QLineEdit::editingFinished, this, [this]() { calculateView(); });
}

// Empties the row for a rebuild or for destruction. The placeholder members and fieldEditParts
// stay, and the label's visibility follows the latter.
void UniversalStorageViewFieldEdit::clear()
{
    // Inputs are taken off the form's checker while they still exist, so that it keeps no pointer
    // to a deleted line.
    if (changesChecker) {
        for (const QPointer<QWidget> &part : partWidgets)
            if (part)
                changesChecker->removeObject(part.data());
    }
    for (const QPointer<QWidget> &part : partWidgets)
        delete part.data();
    partWidgets.clear();
    for (FieldEdit *edit : partFieldEdits) {
        removeWidgetOf(containerLayout, edit);
        delete edit;
    }
    partFieldEdits.clear();
    if (trailingSpacer) {
        // removeItem() hands the spacer back to the caller, which makes the delete necessary. The
        // null afterwards lets the next rebuild add a new one.
        containerLayout->removeItem(trailingSpacer);
        delete trailingSpacer;
        trailingSpacer = nullptr;
    }
    // The QPointers become null with the delete. The two builders test them and so create a new
    // chooser, filled with the types of the new setting.
    delete typeSelectButton.data();
    delete typeSelectWidget.data();
    removeChildFieldEdit();
    if (viewLabel)
        viewLabel->setVisible(fieldEditParts.isEmpty());
}

// Runs when a typed editor of the row changes. The change is noted first, since calculateView()
// marks the field by itself when the label's text differs and would miss an edit that reads the
// same.
void UniversalStorageViewFieldEdit::fieldChanged(bool _haveChanges, QString tableMetaAlias, QString fieldMetaAlias)
{
    Q_UNUSED(tableMetaAlias)
    Q_UNUSED(fieldMetaAlias)
    if (partFieldEdits.isEmpty())
        return;
    setChanged(_haveChanges);
    calculateView();
}

void UniversalStorageViewFieldEdit::onSettingFieldEditChanged(bool _haveChanges, QString tableMetaAlias,
                                                              QString fieldMetaAlias)
{
    // A checker found on the form can report other fields too, so the aliases are compared. A
    // notice that changes are gone is ignored.
    if (!_haveChanges || !settingFieldEdit || settingFieldEdit->getTableMetaAlias() != tableMetaAlias ||
        settingFieldEdit->getFieldMetaAlias() != fieldMetaAlias)
        return;
    // The row comes before the calculation: the view must be made with the new setting's script
    // and inputs.
    createFieldEditPartWidgets();
    calculateView();
}

// Takes over a value that was changed in the companion. The inputs are refilled in place, and the
// row is rebuilt when the stored type no longer matches the child editor.
void UniversalStorageViewFieldEdit::onValueFieldEditChanged(bool _haveChanges, QString tableMetaAlias,
                                                            QString fieldMetaAlias)
{
    if (!_haveChanges || !valueFieldEdit || valueFieldEdit->getTableMetaAlias() != tableMetaAlias ||
        valueFieldEdit->getFieldMetaAlias() != fieldMetaAlias || !settingFieldEdit)
        return;
    calculatedValue = valueFieldEdit->getValue();
    fieldEditParts =
        runScript(QStringLiteral("getFieldEditParts"), partGlobals(QStringLiteral("onValueFieldEditChanged"))).toList();
    for (const QVariant &entry : qAsConst(fieldEditParts)) {
        const QVariantMap part = entry.toMap();
        if (!part.value(QStringLiteral("isPlaceholder")).toBool())
            continue;
        const QString valueText = part.value(QStringLiteral("value")).toString();
        // With "int" selected, a new text "string#abc" needs another child editor, so the row is
        // built anew. A text without "#" names no type and does not lead here.
        if ((placeholderType == QLatin1String("complex") || placeholderType == QLatin1String("arbitrary")) &&
            valueText.contains(QLatin1Char('#')) && hashSection(valueText, 0) != selectedFieldType) {
            createFieldEditPartWidgets();
            return;
        }
        const QString name = part.value(QStringLiteral("placeholder")).toMap().value(QStringLiteral("placeholder")).toString();
        for (const QPointer<QWidget> &widget : partWidgets) {
            auto *line = qobject_cast<AdvancedLineEdit *>(widget.data());
            if (!line || line->property("placeholder").toString() != name)
                continue;
            // Filling the line must not look like a change by the user.
            const QSignalBlocker blocker(line);
            if (guiHelper)
                guiHelper->setValueToIntegerEdit(line, part.value(QStringLiteral("value")));
            else
                line->setText(valueText);
        }
        for (FieldEdit *edit : partFieldEdits) {
            if (edit->property("placeholder").toString() != name)
                continue;
            // Starting from the editor's own field keeps its type and properties; value and view
            // are the parts replaced.
            FieldInfo field = edit->getField();
            field.currentValue = part.value(QStringLiteral("value"));
            const QVariant view = part.value(QStringLiteral("view"));
            field.currentView = view.isValid() && !view.isNull() ? view.toString() : valueText;
            // Editor and checker are both silenced. A signal from either could lead through
            // fieldChanged() to a new calculation and a write to the value that is being read
            // here. QSignalBlocker accepts a null checker.
            const QSignalBlocker editBlocker(edit);
            QSignalBlocker checkerBlocker(edit->getChangesChecker());
            edit->setField(field);
        }
    }
}

// ---- type chooser and child editor ---------------------------------------------------

void UniversalStorageViewFieldEdit::createTypeChooser()
{
    typeSelectButton = new QToolButton(containerFrame);
    if (styleHelper)
        styleHelper->setObjectIcon(typeSelectButton, QStringLiteral("menu/complex_select_type"));
    typeSelectButton->setToolTip(QStringLiteral("Выбрать тип значения из списка"));
    typeSelectButton->setMinimumWidth(24);
    typeSelectButton->setCursor(Qt::ArrowCursor);
    typeSelectButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    typeSelectButton->setVisible(fieldInfo.editable);
    containerLayout->addWidget(typeSelectButton);
    // Created without a parent, so it lives until clear() deletes it. The button is tied to it as
    // the one that opens the list.
    typeSelectWidget = new ListWidget();
    connect(typeSelectWidget.data(), &ListWidget::itemSelected, this,
            &UniversalStorageViewFieldEdit::onTypeSelectWidgetItemSelected);
    typeSelectWidget->setShowListButton(typeSelectButton);
}

void UniversalStorageViewFieldEdit::buildComplexPlaceholder()
{
    if (!typeSelectButton || !typeSelectWidget) {
        createTypeChooser();
        QMap<QString, QString> items;
        for (const QString &entry : qAsConst(placeholderValues)) {
            // An entry is "caption#key": "Труба#pipe" shows "Труба" and selects "pipe", while a
            // plain "pipe" serves as both. The first entry becomes the default type.
            const QString caption = hashSection(entry, 0);
            QString key = hashSection(entry, 1);
            if (key.isEmpty())
                key = caption;
            if (selectedFieldType.isEmpty())
                selectedFieldType = key;
            items.insert(key, caption);
        }
        typeSelectWidget->setItems(items);
    }
    const QString valueText = placeholderValue.toString();
    // A stored type wins over the default. "A#B#7" selects "A" and leaves "B#7" for the nested
    // editor.
    if (valueText.contains(QLatin1Char('#'))) {
        selectedFieldType = hashSection(valueText, 0);
        placeholderValue = storedValue(valueText);
    }
    setEditValue(QVariantMap());
}

void UniversalStorageViewFieldEdit::buildArbitraryPlaceholder()
{
    if (!typeSelectButton || !typeSelectWidget) {
        createTypeChooser();
        // A plain search in the settings text, made without parsing it. The list is filled even
        // with the button hidden, because setEditValue() needs it to check the type.
        if (placeholderProperties.contains(QStringLiteral("settings")) &&
            placeholderProperties.value(QStringLiteral("settings")).toString().contains(
                QStringLiteral("КнопкаВыбораСкрыта")))
            typeSelectButton->hide();
        QMap<QString, QString> items;
        const QMap<QString, QString> types = objectHelper ? objectHelper->getTypes() : QMap<QString, QString>();
        for (auto it = types.constBegin(); it != types.constEnd(); ++it) {
            bool offered = false;
            // A value can be "*" for every type, an exact alias, or a beginning: "int*" offers the
            // aliases that start with "int". What follows the first "*" is not looked at.
            for (const QString &pattern : qAsConst(placeholderValues)) {
                if (pattern == QLatin1String("*") || pattern == it.key() ||
                    (pattern.contains(QLatin1Char('*')) &&
                     it.key().startsWith(pattern.section(QLatin1Char('*'), 0, 0)))) {
                    offered = true;
                    break;
                }
            }
            if (!offered)
                continue;
            // QMap iterates in key order, so the default is the offered type with the lowest
            // alias, whatever the order of the patterns.
            if (selectedFieldType.isEmpty())
                selectedFieldType = it.key();
            items.insert(it.key(), it.value());
        }
        typeSelectWidget->setItems(items);
    }
    QVariantMap additional;
    const QString valueText = placeholderValue.toString();
    if (valueText.contains(QLatin1Char('#'))) {
        QString additionalText;
        const QString value = storedValue(valueText, &additionalText);
        const QVariantMap settings = systemUtils ? systemUtils->variantMapFromJson(
                                                       fieldInfo.properties.value(QStringLiteral("ve")).toString())
                                                 : QVariantMap();
        // The stored JSON object is passed on when the field's "ve" settings list keys under
        // "adk", the same list that getChildAdditionalData() reads when a value is composed.
        if (!settings.isEmpty() && !settings.value(QStringLiteral("adk")).toStringList().isEmpty() && systemUtils) {
            const QVariantMap stored = systemUtils->variantMapFromJson(additionalText);
            for (auto it = stored.constBegin(); it != stored.constEnd(); ++it)
                additional.insert(it.key(), it.value());
        }
        selectedFieldType = hashSection(valueText, 0);
        placeholderValue = value;
    }
    setEditValue(additional);
}

void UniversalStorageViewFieldEdit::removeChildFieldEdit()
{
    if (!childFieldEdit)
        return;
    // The widget leaves the layout while its editor still exists; afterwards there would be
    // nothing to ask for it.
    removeWidgetOf(containerLayout, childFieldEdit);
    delete childFieldEdit.data();
    childFieldEdit = nullptr;
}

void UniversalStorageViewFieldEdit::clearChildFieldEdit()
{
    removeChildFieldEdit();
}

// Replaces the child editor by one for selectedFieldType, filled from placeholderValue and
// placeholderView. The callers set these three first. The parameters carry the multi-line options
// "ml" and "mlem" and can ask for an empty start.
void UniversalStorageViewFieldEdit::setEditValue(QVariantMap params)
{
    if (!typeSelectWidget || typeSelectWidget->getItems().isEmpty() || !settingFieldEdit)
        return;
    if (selectedFieldType.isEmpty())
        selectedFieldType = typeSelectWidget->getFirstItemKey();
    typeSelectWidget->selectItem(selectedFieldType);
    // The old child goes before the type is checked, so an unknown type leaves no editor that
    // belongs to another type.
    removeChildFieldEdit();
    if (!typeSelectWidget->getItems().contains(selectedFieldType)) {
        ZV_LOG(Log::ErrorMessages) << logText("Can't find type: ") + selectedFieldType;
        return;
    }
    FieldInfo description;
    if (placeholderType == QLatin1String("complex")) {
        const QString settingsTable =
            settingFieldEdit->getFieldInfo().properties.value(QStringLiteral("ltma")).toString();
        ObjectDataUnit *settings = contentUnit(settingsTable);
        if (!settings)
            return;
        // For a "complex" part the selected type is the alias of another setting in the same
        // table; the code found here ties the nested editor to it.
        settings->refresh(QStringList{QStringLiteral("%1.Алиас = :objectAlias").arg(settingsTable)},
                          QueryBindValueList{QueryBindValue(QStringLiteral("objectAlias"), selectedFieldType)},
                          QStringList(), QStringList(), QStringList{QStringLiteral("Код")}, true);
        const quint64 id =
            settings->getDataItemsCount() > 0 ? settings->getObjectFieldValue(QStringLiteral("Код"), 0).toULongLong() : 0;
        // A copy of this field with four more properties. The constructor reads them and creates
        // companions for the nested editor, which therefore does not search the form.
        description = fieldInfo;
        description.properties.insert(QStringLiteral("usstma"), settingsTable);
        description.properties.insert(QStringLiteral("ussil"), QString::number(id));
        description.properties.insert(QStringLiteral("neusvfe"), true);
        description.properties.insert(QStringLiteral("usv"), placeholderValue.toString());
    } else if (placeholderType == QLatin1String("arbitrary")) {
        if (objectHelper) {
            const ObjectHelper::ObjectInfo type = objectHelper->getObjectByAlias(
                selectedFieldType, ObjectHelper::ObjectInfo(QStringLiteral("common_type")),
                ObjectHelper::ObjectInfo(QStringLiteral("common_types")));
            description = objectHelper->getObject(QString(), type, ObjectHelper::ObjectInfo(), true);
        }
        // Merged after the type's own description, so that a setting from the script replaces a
        // property of the same name.
        if (placeholderProperties.contains(QStringLiteral("settings")) && systemUtils) {
            const QVariantMap settings =
                systemUtils->variantMapFromJson(placeholderProperties.value(QStringLiteral("settings")).toString());
            for (auto it = settings.constBegin(); it != settings.constEnd(); ++it)
                description.properties.insert(it.key(), it.value());
        }
        description.necessaryField = fieldInfo.necessaryField;
    }
    if (!partsChangesChecker) {
        partsChangesChecker = new ChangesChecker();
        connect(partsChangesChecker.data(), QOverload<bool, QString, QString>::of(&ChangesChecker::changed), this,
                &UniversalStorageViewFieldEdit::childFieldChanged);
    }
    const bool multiline = params.value(QStringLiteral("ml"), false).toBool();
    if (multiline)
        description.properties.insert(QStringLiteral("ml"), true);
    const QString multilineMode = params.value(QStringLiteral("mlem")).toString();
    if (!multilineMode.isEmpty())
        description.properties.insert(QStringLiteral("mlem"), multilineMode);
    const bool clearValue = params.value(QStringLiteral("needClearValueAndView"), false).toBool();
    childFieldEdit = FieldEditCreator::createFieldEdit(description, partsChangesChecker, containerFrame, multiline);
    if (!childFieldEdit) {
        ZV_LOG(Log::ErrorMessages) << logText("Can't create childFieldEdit");
        return;
    }
    // Handed over before the value is set, so a rebuild with checking switched off does not check
    // the new child.
    childFieldEdit->setCheckingEnabled(isCheckingEnabled());
    if (clearValue) {
        placeholderValue = QVariant();
        placeholderView.clear();
    }
    // Value and view are filled in after the step that may have emptied them, and reach the editor
    // through setField().
    description.currentValue = placeholderValue;
    description.currentView = placeholderView;
    childFieldEdit->setRootWidget(getRootWidget());
    childFieldEdit->setField(description);
    childFieldEdit->setReadOnly(readOnly);
    if (QWidget *own = childFieldEdit->widget())
        containerLayout->addWidget(own);
    if (QWidget *focus = childFieldEdit->focusWidget())
        focus->installEventFilter(this);
    if (typeSelectButton)
        childFieldEdit->setTabOrderAfter(typeSelectButton);
    emit widgetsChanged();
}

void UniversalStorageViewFieldEdit::onTypeSelectWidgetItemSelected(QString _selectedFieldType)
{
    // What was entered for the old type is dropped. Left in place, it would be given to an editor
    // of another type.
    placeholderValue = QVariant();
    placeholderView.clear();
    selectedFieldType = _selectedFieldType;
    // The argument is evaluated before the call, while the old child still exists; this is how its
    // multi-line options pass to the new one.
    setEditValue(getChildAdditionalData());
    if (childFieldEdit)
        childFieldEdit->setFocus(Qt::TabFocusReason);
    calculateView();
}

QVariantMap UniversalStorageViewFieldEdit::getChildAdditionalData() const
{
    QVariantMap result;
    if (!childFieldEdit || !systemUtils)
        return result;
    const QVariantMap settings =
        systemUtils->variantMapFromJson(fieldInfo.properties.value(QStringLiteral("ve")).toString());
    if (settings.isEmpty())
        return result;
    const QVariantMap childProperties = childFieldEdit->getFieldInfo().properties;
    // Of the listed keys two are known: "ml" is read as a boolean and "mlem" as text. Other names
    // in the list add nothing.
    for (const QString &key : settings.value(QStringLiteral("adk")).toStringList()) {
        if (key == QLatin1String("ml"))
            result.insert(key, childProperties.value(key, false).toBool());
        else if (key == QLatin1String("mlem"))
            result.insert(key, childProperties.value(key).toString());
    }
    return result;
}

// Recalculates when the child editor reports a change. The test covers a notice that arrives while
// no child exists; marking the field as changed is left to calculateView().
void UniversalStorageViewFieldEdit::childFieldChanged(bool _haveChanges, QString tableMetaAlias,
                                                      QString fieldMetaAlias)
{
    Q_UNUSED(_haveChanges)
    Q_UNUSED(tableMetaAlias)
    Q_UNUSED(fieldMetaAlias)
    if (childFieldEdit)
        calculateView();
}
