// The filter element of the filter editor: the field's caption, the
// operator and the value, and the condition texts built from them.
#include "filterelementframe.h"

#include "fieldshelper/fieldshelper.h"
#include "objecthelper.h"
#include "optionreferences.h"
#include "securityhelper.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// Shows one condition of a filter as a row of caption, operator and value, and builds the SQL text
// for it. Properties enter through refreshWidget, which fills the members and then the widgets;
// setValue changes single parts, and getValue("filterInfo") gathers everything into a map. The
// value is either typed text or a reference to an option, and a filled optionName tells which.
// setOption and clearOption switch between the two and stay silent, so their callers emit
// dataChanged where the change should be known.
QVariant ownValue(const ObjectPropertyList &list, const QString &name, bool *found)
{
    const auto property = qSharedPointerObjectCast<ObjectQVariantProperty>(ObjectProperty::findInList(list, name));
    *found = !property.isNull();
    return property ? property->value : QVariant();
}

// Operator aliases of the operator model (models/operators.xml): the
// fields helper rebuilds a saved condition from its alias and value.
const char *const operatorEquals = "equal";
const char *const operatorContains = "contains";
const char *const operatorArbitrary = "arbitrary";
// The edit type of a condition element whose value is an option.
const char *const optionConditionType = "option";

QString optionReference(const QString &name)
{
    return QStringLiteral("@%1@").arg(name);
}

QString shownOption(const QString &caption)
{
    return QStringLiteral("Значение опции «%1»").arg(caption);
}

} // namespace

// Builds the row before any properties are applied, because refreshWidget uses the operator box,
// the value field and the button without checking them for null.
FilterElementFrame::FilterElementFrame(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("FilterFrame"));
    frame = new QFrame();
    frame->setObjectName(QStringLiteral("filterElementFrame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setMinimumHeight(30);
    // Drags over the element reach it (and the editor refuses them there).
    frame->setAcceptDrops(true);
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(4, 2, 4, 2);
    pillow = new QLabel(QStringLiteral("⠿"), frame);
    pillow->setObjectName(QStringLiteral("pillowLabel"));
    captionLabel = new QLabel(frame);
    captionLabel->setObjectName(QStringLiteral("filterFieldCaption"));
    operatorBox = new QComboBox(frame);
    operatorBox->setObjectName(QStringLiteral("filterOperator"));
    // The alias is kept as item data next to the shown text, so the code looks operators up by
    // alias and not by caption.
    operatorBox->addItem(QStringLiteral("равно"), QLatin1String(operatorEquals));
    operatorBox->addItem(QStringLiteral("содержит"), QLatin1String(operatorContains));
    valueEdit = new QLineEdit(frame);
    valueEdit->setObjectName(QStringLiteral("filterValue"));
    layout->addWidget(pillow);
    layout->addWidget(captionLabel);
    layout->addWidget(operatorBox);
    layout->addWidget(valueEdit, 1);
    clearOptionButton = new QToolButton(frame);
    clearOptionButton->setObjectName(QStringLiteral("clearOptionButton"));
    clearOptionButton->setText(QStringLiteral("×"));
    clearOptionButton->setToolTip(QStringLiteral("Ввести значение вместо опции"));
    clearOptionButton->setAccessibleName(QStringLiteral("Убрать опцию"));
    clearOptionButton->setVisible(false);
    layout->addWidget(clearOptionButton);
    // clearOption sends no signal of its own, so the change is announced here.
    connect(clearOptionButton.data(), &QToolButton::clicked, this, [this]() {
        clearOption();
        emit dataChanged(true);
    });
    connect(operatorBox.data(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int) { emit dataChanged(true); });
    // textEdited is raised only by the user's typing. setText calls in this class therefore do not
    // report a change.
    connect(valueEdit.data(), &QLineEdit::textEdited, this, [this](const QString &) { emit dataChanged(true); });
    ObjectWidget::setProperties(properties);
}

FilterElementFrame::~FilterElementFrame()
{
    // The call is qualified, as virtual dispatch in a destructor does not reach further derived
    // classes anyway.
    FilterElementFrame::destructWidget();
}

bool FilterElementFrame::eventFilter(QObject *obj, QEvent *event)
{
    const bool drag = event && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove
                                || event->type() == QEvent::DragLeave || event->type() == QEvent::Drop);
    if (!drag || obj != frame.data())
        return ObjectWidget::eventFilter(obj, event);
    // The drag event is marked as refused, passed on as a signal, and stopped by returning true,
    // so the frame itself does not handle it.
    event->ignore();
    emit eventFiltered(obj, event);
    return true;
}

QWidget *FilterElementFrame::getWidget() const
{
    return frame.data();
}

void FilterElementFrame::destructWidget()
{
    // Deleting the frame also deletes the labels, the operator box, the value field and the
    // button, which are its children.
    if (frame)
        delete frame.data();
}

// Takes over the properties that are present; a missing one leaves its member unchanged. The
// widgets are set afterwards from the members.
void FilterElementFrame::refreshWidget()
{
    ObjectWidget::refreshWidget();
    bool found = false;
    // All calls share one found flag, so it must be read before the next take().
    const auto take = [&](const char *name) { return ownValue(properties, QLatin1String(name), &found); };
    QVariant value = take("fieldMetaAlias");
    if (found)
        fieldMetaAlias = value.toString();
    value = take("tableMetaAlias");
    if (found)
        tableMetaAlias = value.toString();
    value = take("dictPartMetaAlias");
    if (found)
        dictPartMetaAlias = value.toString();
    value = take("virtualPartTableMetaAlias");
    if (found)
        virtualPartTableMetaAlias = value.toString();
    if (const auto field = qSharedPointerObjectCast<ObjectFieldInfoProperty>(
            ObjectProperty::findInList(properties, QStringLiteral("fieldInfo"))))
        linkFieldMetaAlias = field->fieldInfo.properties.value(QStringLiteral("linkFieldMetaAlias")).toString();
    value = take("fieldFrameCaption");
    if (found)
        caption = value.toString();
    value = take("filterUuid");
    if (found)
        uuid = value.toString();
    value = take("isFilterArbitrary");
    if (found)
        arbitrary = value.toBool();
    value = take("isFilterActive");
    if (found)
        active = value.toBool();
    value = take("isFilterEditable");
    if (found)
        editable = value.toBool();
    value = take("isFilterPrefilled");
    if (found)
        prefilled = value.toBool();
    value = take("isNotForSaveInDB");
    if (found)
        notForSaveInDB = value.toBool();
    // The free condition is offered only to arbitrary elements. The lookup keeps a repeated
    // refresh from adding the item twice.
    if (arbitrary && operatorBox->findData(QLatin1String(operatorArbitrary)) < 0)
        operatorBox->addItem(QStringLiteral("условие"), QLatin1String(operatorArbitrary));
    value = take("currentFilterOperatorAlias");
    // Without an alias, an arbitrary element falls back to the free condition and others to
    // equality.
    const QString operatorAlias =
        found && !value.toString().isEmpty()
            ? value.toString()
            : QLatin1String(arbitrary ? operatorArbitrary : operatorEquals);
    const int index = operatorBox->findData(operatorAlias);
    // Signals are blocked because the box reports an index change as dataChanged, and filling in
    // properties is no edit by the user. An unknown alias selects the first item.
    operatorBox->blockSignals(true);
    operatorBox->setCurrentIndex(index < 0 ? 0 : index);
    operatorBox->blockSignals(false);
    value = take("filterFormatContent");
    if (found) {
        // The content is a list whose first item is a map. An empty list yields an empty map and
        // so an empty text.
        const QVariantMap content = value.toList().value(0).toMap();
        const QString text = content.value(QStringLiteral("v")).toString();
        // A saved option value comes back as its reference "@<name>@".
        const bool option = content.value(QStringLiteral("cet")).toString() == QLatin1String(optionConditionType)
                            && text.size() > 2 && text.startsWith(QLatin1Char('@')) && text.endsWith(QLatin1Char('@'));
        // The name lies between the two signs: "@Rate@" has 6 characters, and mid(1, 4) gives
        // "Rate". If the option is refused, the field is left empty instead of showing the bare
        // reference.
        if (!option || !setOption(text.mid(1, text.size() - 2))) {
            clearOption();
            valueEdit->setText(option ? QString() : text);
        }
    }
    setObjectProperty(QStringLiteral("fieldMetaAlias"), fieldMetaAlias);
    captionLabel->setText(caption);
    operatorBox->setEnabled(editable);
    // Set again for both cases, since clearOption returns early when there was no option and then
    // leaves the read-only state alone.
    valueEdit->setReadOnly(!editable || !optionName.isEmpty());
    clearOptionButton->setEnabled(editable);
}

// Tells through offered whether the option exists and the current user may read it, and returns
// its edit type. The flag is separate because the edit type of an offered option may itself be
// empty. offered must not be null; caption may be.
QString FilterElementFrame::offeredOptionEditType(const QString &name, bool *offered, QString *caption)
{
    *offered = false;
    if (!objectHelper || name.isEmpty() || !objectHelper->haveOption(name))
        return QString();
    const ObjectHelper::OptionCache option = objectHelper->getOptionCache(name);
    if (!zvoptionrefs::readableBy(option, SecurityHelper::currentUserIsAdministrator()))
        return QString();
    *offered = true;
    // An option without a comment is shown by its name.
    if (caption)
        *caption = option.comment.isEmpty() ? option.name : option.comment;
    return option.typeInfo.fieldType.editType;
}

QString FilterElementFrame::optionCondition(const QString &column, const QString &operatorAlias,
                                            const QString &name, const QString &editType)
{
    // Options of the query types are put in without quotes, so their text works as part of the
    // SQL. Others stand inside a string literal: for the option Rate and column t.a, equality
    // gives t.a = '@Rate@'.
    const bool queryOption = editType == QLatin1String("query") || editType == QLatin1String("querycondition");
    const QString reference = optionReference(name);
    const QString value = queryOption ? reference : QStringLiteral("'%1'").arg(reference);
    // The reference cannot be merged into a pattern here, as its value is not known yet, so the
    // wildcards are joined to it in SQL: '%' || '@Rate@' || '%'.
    if (operatorAlias == QLatin1String(operatorContains))
        return QStringLiteral("%1 ILIKE '%' || %2 || '%'").arg(column, value);
    return QStringLiteral("%1 = %2").arg(column, value);
}

// Puts an option in place of typed text. Everything is checked before a member changes, so a
// refusal leaves the element as it was. Arbitrary elements take no option.
bool FilterElementFrame::setOption(const QString &name)
{
    bool offered = false;
    QString shown;
    const QString editType = offeredOptionEditType(name, &offered, &shown);
    if (!offered || arbitrary)
        return false;
    optionName = name;
    optionCaption = shown;
    optionEditType = editType;
    valueEdit->setText(shownOption(optionCaption));
    // The field now shows a description of the option and not a value, so it must not be edited;
    // the button beside it leads back to typing.
    valueEdit->setReadOnly(true);
    clearOptionButton->setVisible(true);
    return true;
}

void FilterElementFrame::clearOption()
{
    // Without an option there is nothing to undo, and typed text must not be wiped.
    if (optionName.isEmpty())
        return;
    optionName.clear();
    optionCaption.clear();
    optionEditType.clear();
    valueEdit->clear();
    valueEdit->setReadOnly(!editable);
    clearOptionButton->setVisible(false);
}

// Makes an SQL string literal of typed text, doubling its quotes.
QString FilterElementFrame::literal(const QString &text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    QString result = QLatin1Char('\'') + doubled + QLatin1Char('\'');
    // What the user typed is his text: an "@<name>@" in it must not become
    // the value of an option (the query executor replaces such references,
    // hidden options too), so each "@" then stands in a literal of its own.
    if (objectHelper && objectHelper->insertOptionValuesToString(result) != result)
        result.replace(QLatin1Char('@'), QStringLiteral("'||'@'||'"));
    return result;
}

// Makes a LIKE pattern that finds the text anywhere, with its own wildcards taken literally. The
// outer percent signs are added after escaping, and quoting comes last: 5% becomes '%5\%%'.
QString FilterElementFrame::containsPattern(const QString &text)
{
    QString escaped;
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('%') || ch == QLatin1Char('_'))
            escaped.append(QLatin1Char('\\'));
        escaped.append(ch);
    }
    return literal(QLatin1Char('%') + escaped + QLatin1Char('%'));
}

// An option is given as its reference and not as the text on display. This is the form
// refreshWidget recognises when the saved value comes back.
QString FilterElementFrame::currentValue() const
{
    if (!optionName.isEmpty())
        return optionReference(optionName);
    return valueEdit ? valueEdit->text() : QString();
}

void FilterElementFrame::setValue(const QString &name, const QString &param, const QVariant &value)
{
    Q_UNUSED(param)
    if (name == QLatin1String("value")) {
        // Comes first, as it empties the field and would otherwise wipe the new text.
        clearOption();
        valueEdit->setText(value.toString());
    } else if (name == QLatin1String("option")) {
        // An option the user may not see, or a free condition, keeps the
        // element as it was.
        if (!editable || !setOption(value.toString()))
            return;
    } else if (name == QLatin1String("operator")) {
        // An alias the box does not hold leaves the chosen operator unchanged.
        const int index = operatorBox->findData(value.toString());
        if (index >= 0)
            operatorBox->setCurrentIndex(index);
    } else if (name == QLatin1String("active")) {
        active = value.toBool();
    } else {
        // Unknown names change nothing and send no signal.
        return;
    }
    emit dataChanged(true);
}

// Answers a few single names and, for "filterInfo", the full description of the condition. Other
// names give an invalid QVariant.
QVariant FilterElementFrame::getValue(const QString &name, const QString &param) const
{
    Q_UNUSED(param)
    if (name == QLatin1String("isFilterEditable"))
        return editable;
    if (name == QLatin1String("isFilterPrefilled"))
        return prefilled;
    if (name == QLatin1String("value"))
        return currentValue();
    if (name == QLatin1String("option"))
        return optionName;
    if (name != QLatin1String("filterInfo"))
        return QVariant();
    const QString value = currentValue();
    const QString operatorAlias = operatorBox->currentData().toString();
    // The column belongs to the part table when one is given, otherwise to the main table.
    const QString column = QStringLiteral("%1.%2").arg(dictPartMetaAlias.isEmpty() ? tableMetaAlias : dictPartMetaAlias,
                                                       fieldMetaAlias);
    QString condition;
    QString shown;
    // Here the value is the whole condition, so neither column nor quoting is added. The other
    // branches build a comparison and a readable text for it side by side.
    if (operatorAlias == QLatin1String(operatorArbitrary)) {
        // The user's own condition: only the options he may read fill it.
        condition = zvoptionrefs::guarded(objectHelper, value, SecurityHelper::currentUserIsAdministrator());
        shown = value;
    } else if (!optionName.isEmpty()) {
        condition = optionCondition(column, operatorAlias, optionName, optionEditType);
        shown = QStringLiteral("%1 %2 %3")
                    .arg(caption,
                         operatorAlias == QLatin1String(operatorContains) ? QStringLiteral("содержит")
                                                                          : QStringLiteral("="),
                         shownOption(optionCaption));
    } else if (operatorAlias == QLatin1String(operatorContains)) {
        // Both texts go into one arg() call, so percent signs in the pattern are not mistaken for
        // places to fill.
        condition = QStringLiteral("%1 LIKE %2").arg(column, containsPattern(value));
        shown = QStringLiteral("%1 содержит \"%2\"").arg(caption, value);
    } else {
        condition = QStringLiteral("%1 = %2").arg(column, literal(value));
        shown = QStringLiteral("%1 = \"%2\"").arg(caption, value);
    }
    // A field of a part table: the main records that have a matching row.
    if (!arbitrary && !dictPartMetaAlias.isEmpty() && dictPartMetaAlias != tableMetaAlias)
        condition = FieldsHelper::partRowCondition(
            tableMetaAlias, dictPartMetaAlias,
            virtualPartTableMetaAlias.isEmpty() ? QStringLiteral("Ссылка") : linkFieldMetaAlias, condition);
    QVariantMap info;
    info.insert(QStringLiteral("cmSQL"), condition);
    info.insert(QStringLiteral("cpSQL"), condition);
    info.insert(QStringLiteral("cshow"), shown);
    info.insert(QStringLiteral("fma"), fieldMetaAlias);
    info.insert(QStringLiteral("tma"), tableMetaAlias);
    info.insert(QStringLiteral("dpa"), dictPartMetaAlias);
    info.insert(QStringLiteral("vptma"), virtualPartTableMetaAlias);
    info.insert(QStringLiteral("af"), arbitrary);
    info.insert(QStringLiteral("a"), active);
    info.insert(QStringLiteral("e"), editable);
    info.insert(QStringLiteral("p"), prefilled);
    info.insert(QStringLiteral("uuid"), uuid);
    info.insert(QStringLiteral("fieldO"), operatorAlias);
    // "v" and "cet" are what refreshWidget reads to restore an option; typed text is stored
    // without "cet".
    QVariantMap content{{QStringLiteral("v"), value}};
    if (!optionName.isEmpty()) {
        content.insert(QStringLiteral("cet"), QLatin1String(optionConditionType));
        content.insert(QStringLiteral("ev"), optionCaption);
    }
    // Wrapped in a list because refreshWidget takes the first item of one.
    info.insert(QStringLiteral("c"), QVariantList{content});
    info.insert(QStringLiteral("nsdb"), notForSaveInDB);
    return info;
}

void FilterElementFrame::changeDragPillowLabelCursor(ObjectWidget *objectWidget, QCursor cursor)
{
    // The element compares the sender's target with itself, so a signal reaching several elements
    // changes only the one meant.
    if (objectWidget == this && pillow)
        pillow->setCursor(cursor);
}

// ---- the creator -------------------------------------------------------------------------------

FilterElementFrameCreator::FilterElementFrameCreator()
{
    // The same text as elementClass in the editor's shared header, so the two have to be changed
    // together.
    objectClass = QStringLiteral("filterFrame");
    objectDescription = QStringLiteral("Условие фильтра");
    objectGroup = QStringLiteral("Плагины");
}

QString FilterElementFrameCreator::getObjectClass() const
{
    return objectClass;
}

QString FilterElementFrameCreator::getObjectDescription() const
{
    return objectDescription;
}

QString FilterElementFrameCreator::getObjectGroup() const
{
    return objectGroup;
}

ObjectBase *FilterElementFrameCreator::construct(const ObjectPropertyList &properties)
{
    // No pointer is kept here, so the new element belongs to the caller.
    return new FilterElementFrame(properties);
}
