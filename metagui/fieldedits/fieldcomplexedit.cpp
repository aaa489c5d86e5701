/*
 * Edits a value that can be of one of several member types by holding one nested editor for the
 * current type and replacing it when the type changes. The constructor collects the member fields
 * and builds the type menu, but creates no nested editor. That happens in setEditValue(), where
 * setField(), setCurrentType(), setValueForQuery() and a choice in the menu all end. fieldInfo
 * carries type and value into that method; afterwards the live value is in the nested editor, and
 * getField() reads it from there. Until a nested editor exists, calls such as setValue(),
 * prepare() and setFocus() do nothing.
 */
#include "fieldedits/fieldcomplexedit.h"

#include "fieldedits/fielddicttextedit.h"
#include "fieldedits/fieldeditcreator.h"

#include "changeschecker.h"
#include "guihelper.h"
#include "objecthelper.h"
#include "stylehelper.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

FieldComplexEdit::FieldComplexEdit(const FieldInfo &_fieldInfo, ChangesChecker *_changesChecker, QWidget *parent)
    : FieldEdit(_fieldInfo, _changesChecker, parent)
{
    setObjectName(QStringLiteral("FieldComplexEdit"));
    frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("fieldComplexFrame"));
    layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignHCenter);

    typeButton = new QToolButton(frame);
    if (styleHelper)
        typeButton->setIcon(styleHelper->getIcon(QStringLiteral("menu/complex_select_type")));
    typeButton->setToolTip(QStringLiteral("Выбрать тип значения из списка"));
    // An icon-only button is named for assistive tools by its tool tip.
    typeButton->setAccessibleName(typeButton->toolTip());
    typeButton->setMinimumWidth(24);
    typeButton->setCursor(Qt::ArrowCursor);
    typeButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    typeButton->setVisible(fieldInfo.editable);
    connect(typeButton, SIGNAL(clicked()), this, SLOT(typeSelectButtonClicked()));
    layout->addWidget(typeButton);

    typeMenu = new QMenu(frame);
    typeMenu->setObjectName(QStringLiteral("dropDownMenu"));

    // Takes the place of the nested editor when the field has no member types. Strong focus lets
    // Tab and clicks reach it, so the field is not skipped.
    missingLabel = new QLabel(QStringLiteral("Отсутствует редактор поля"), frame);
    missingLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    missingLabel->setFocusPolicy(Qt::StrongFocus);
    missingLabel->hide();
    layout->addWidget(missingLabel);

    // The nested editor reports to this private checker, so its changes arrive in fieldChanged()
    // and are counted as changes of this field. It has no parent object and is deleted in the
    // destructor.
    innerChecker = new ChangesChecker();
    connect(innerChecker, SIGNAL(changed(bool,QString,QString)), this, SLOT(fieldChanged(bool,QString,QString)));

    // A field description may carry its members; otherwise the metabase
    // gives them.
    memberFields = fieldInfo.complexFields;
    if (memberFields.isEmpty() && objectHelper)
        memberFields = objectHelper->getComplexFields(fieldInfo);
    // The prefix is dropped from the menu text only: "Ссылка на Клиенты" is listed as "Клиенты",
    // while the member's own comment stays whole.
    const QString prefix = QStringLiteral("Ссылка на ");
    for (const FieldInfo &member : qAsConst(memberFields)) {
        QString caption = member.comment;
        if (caption.startsWith(prefix))
            caption = caption.mid(prefix.size());
        auto *action = new QAction(caption, typeMenu);
        action->setCheckable(true);
        action->setChecked(true);
        // The alias ties an action to its member field: setEditValue() compares it with the
        // current type to set the check marks, and typeSelectActionTriggered() takes the new type
        // from it.
        action->setData(member.fieldType.typeAlias);
        connect(action, SIGNAL(triggered(bool)), this, SLOT(typeSelectActionTriggered(bool)));
        typeMenu->addAction(action);
        typeActions.append(action);
    }
    if (typeActions.isEmpty())
        missingLabel->show();
    setReadOnly(!getEditable());
}

FieldComplexEdit::~FieldComplexEdit()
{
    // The nested editor goes first, while the checker it was given and the frame holding its
    // widget still exist. If the frame was already destroyed with its parent widget, the QPointer
    // is null and the last delete does nothing.
    delete innerFieldEdit.data();
    delete innerChecker;
    delete frame.data();
}

QWidget *FieldComplexEdit::widget() const
{
    return frame.data();
}

QWidget *FieldComplexEdit::focusWidget() const
{
    return innerFieldEdit ? innerFieldEdit->focusWidget() : FieldEdit::focusWidget();
}

QList<QWidget *> FieldComplexEdit::widgets() const
{
    // The frame and the type button keep the first two places; the nested editor's widgets follow
    // and differ after a change of type, which widgetsChanged() announces.
    QList<QWidget *> result{frame.data(), typeButton.data()};
    if (innerFieldEdit)
        result << innerFieldEdit->widgets();
    return result;
}

// Rebuilds the nested editor from fieldInfo. What was entered in the old editor is not read back
// here, so the callers put the wanted type and value into fieldInfo first.
void FieldComplexEdit::setEditValue()
{
    if (typeActions.isEmpty())
        return;
    const QString ownType = fieldInfo.fieldType.typeAlias;
    // An empty type, or the alias of the complex type itself, means that no member has been chosen
    // yet; the first member in the menu is then taken.
    if (fieldInfo.currentType.isEmpty() || fieldInfo.currentType == ownType) {
        fieldInfo.currentType = typeActions.first()->data().toString();
        typeActions.first()->setChecked(true);
    }
    // setChecked() does not emit triggered(), so marking the actions here does not run
    // typeSelectActionTriggered() again.
    for (QAction *action : qAsConst(typeActions))
        action->setChecked(action->data() == QVariant(fieldInfo.currentType));
    if (innerFieldEdit) {
        if (QWidget *w = innerFieldEdit->widget())
            layout->removeWidget(w);
        // The QPointer becomes null with this delete. If no member matches the current type, or no
        // editor can be created for it, the field is left without a nested editor, which is why
        // the other methods test for it.
        delete innerFieldEdit.data();
    }
    for (const FieldInfo &member : qAsConst(memberFields)) {
        if (member.fieldType.typeAlias != fieldInfo.currentType)
            continue;
        // The entry in memberFields stays a template without the value. The copy takes its
        // editable and necessary flags from the outer field, whatever the member's description
        // says.
        FieldInfo copy = member;
        copy.editable = fieldInfo.editable;
        copy.necessaryField = fieldInfo.necessaryField;
        FieldEdit *inner = FieldEditCreator::createFieldEdit(copy, innerChecker, frame, false);
        if (!inner)
            continue;
        innerFieldEdit = inner;
        copy.currentValue = fieldInfo.currentValue;
        copy.currentView = fieldInfo.currentView;
        copy.currentType = fieldInfo.currentType;
        inner->addProperty(QStringLiteral("forMetaData"), forMetaData);
        // Conditions stored by addProperty() for this type are handed over before setField(), so
        // they are in force when the value is loaded.
        const QVariantList pending = pendingProperties.value(fieldInfo.currentType).toList();
        for (const QVariant &entry : pending) {
            const QVariantMap map = entry.toMap();
            for (auto it = map.constBegin(); it != map.constEnd(); ++it)
                inner->addProperty(it.key(), it.value());
        }
        inner->setField(copy);
        // The fields that depend on this one are linked to the new nested editor, since the one
        // linked before has been deleted.
        for (FieldEdit *child : getChildFieldEdits())
            inner->linkWithChildFieldEdit(child);
        inner->setReadOnly(readOnly);
        if (QWidget *w = inner->widget()) {
            // The property is set before polishing, so a style that tests it finds it in place.
            w->setProperty("borderless", true);
            w->ensurePolished();
            layout->addWidget(w);
        }
        inner->setTabOrderAfter(typeButton);
        if (qobject_cast<FieldDictTextEdit *>(inner)) {
            connect(inner, SIGNAL(valueSelected()), this, SIGNAL(valueSelected()));
            connect(inner, SIGNAL(valueSelected(QVariantMap)), this, SIGNAL(valueSelected(QVariantMap)));
        }
        emit widgetsChanged();
        // The first member for which an editor could be created ends the search; a member without
        // an editor is passed over by the continue above.
        break;
    }
    FieldEdit::fillChildFieldEdits(false);
}

void FieldComplexEdit::setField(FieldInfo _fieldInfo)
{
    // The base class must store the field first, because setEditValue() reads fieldInfo.
    FieldEdit::setField(_fieldInfo);
    setEditValue();
    if (fieldInfo.currentType.isEmpty() || fieldInfo.currentType == fieldInfo.fieldType.typeAlias)
        setChanged(true);
}

FieldInfo FieldComplexEdit::getField() const
{
    // Description and settings come from the outer field, while value, view, type and validity
    // come from the nested editor. Without one, the values last stored in fieldInfo are returned.
    FieldInfo field = FieldEdit::getField();
    if (innerFieldEdit) {
        const FieldInfo inner = innerFieldEdit->getField();
        field.currentValue = inner.currentValue;
        field.currentView = inner.currentView;
        field.currentType = inner.currentType;
        field.valid = inner.valid;
    }
    return field;
}

void FieldComplexEdit::setCurrentType(QString typeAlias)
{
    // A value of one type has no meaning in another, so it is cleared. The type is assigned after
    // clearValue() and holds whatever the clearing resets. With the same alias the stored value is
    // kept, but the editor is still rebuilt; an alias that no member has leaves the field without
    // an editor.
    if (typeAlias != fieldInfo.currentType) {
        fieldInfo.clearValue();
        fieldInfo.currentType = typeAlias;
    }
    setChanged(true);
    setEditValue();
}

QString FieldComplexEdit::getCurrentType() const
{
    return fieldInfo.currentType;
}

void FieldComplexEdit::typeSelectButtonClicked()
{
    if (!typeButton || !frame)
        return;
    const QRect geometry = typeButton->geometry();
    // The button's geometry is relative to the frame, hence the mapping through the frame. exec()
    // returns only when the menu has closed.
    typeMenu->exec(frame->mapToGlobal(geometry.bottomLeft()));
}

void FieldComplexEdit::typeSelectActionTriggered(bool)
{
    auto *chosen = qobject_cast<QAction *>(sender());
    if (!chosen)
        return;
    // Qt toggles a checkable action before triggered() arrives, so the chosen action's own mark
    // does not tell whether the type changed. Another checked action does: if there is none, the
    // current type was picked again and the value must stay.
    bool otherWasChecked = false;
    for (QAction *action : qAsConst(typeActions)) {
        if (action == chosen)
            continue;
        if (action->isChecked()) {
            otherWasChecked = true;
            action->setChecked(false);
        }
    }
    // Picking the current type again has just unchecked it; this restores the mark.
    chosen->setChecked(true);
    if (!otherWasChecked)
        return;
    fieldInfo.clearValue();
    fieldInfo.currentType = chosen->data().toString();
    setChanged(true);
    setEditValue();
    if (innerFieldEdit)
        innerFieldEdit->setFocus(Qt::TabFocusReason);
}

void FieldComplexEdit::fieldChanged(bool _haveChanges, QString, QString)
{
    setChanged(_haveChanges);
    FieldEdit::fillChildFieldEdits(false);
}

void FieldComplexEdit::setFieldInfo(FieldInfo _fieldInfo)
{
    FieldEdit::setFieldInfo(_fieldInfo);
    if (!innerFieldEdit)
        return;
    FieldInfo inner = innerFieldEdit->getFieldInfo();
    // Only this property is passed on, and the nested editor keeps its own type and settings. When
    // it is absent from the new description, an invalid value is inserted, which replaces an
    // earlier constraint.
    inner.properties.insert(QStringLiteral("scq"), _fieldInfo.properties.value(QStringLiteral("scq")));
    innerFieldEdit->setFieldInfo(inner);
}

QString FieldComplexEdit::getValueForQuery() const
{
    if (!innerFieldEdit)
        return QString();
    const FieldInfo inner = innerFieldEdit->getField();
    bool quoted = true;
    QString literal = FieldInfo::convertFieldValueForDb(inner.currentValue, inner, quoted);
    // A literal that is already quoted is not quoted again: both 15 and '15' of the member type
    // Doc give '15'::Doc.
    if (!literal.startsWith(QLatin1Char('\'')))
        literal = FieldInfo::quotedLiteral(literal);
    // One arg() call fills both places, so a "%2" inside the value is not taken for a place
    // marker.
    return QStringLiteral("%1::%2").arg(literal, inner.fieldType.typeAlias);
}

void FieldComplexEdit::setValueForQuery(QString fieldValueForQuery)
{
    const QString separator = QStringLiteral("'::");
    // The value is the quoted literal the query form begins with, its
    // doubled apostrophes read as one: cut at the first apostrophe inside,
    // "O'Brien" came back "O".
    const int first = fieldValueForQuery.indexOf(QLatin1Char('\''));
    QString value;
    int at = -1;
    for (int i = first + 1; first >= 0 && i < fieldValueForQuery.size(); ++i) {
        if (fieldValueForQuery.at(i) != QLatin1Char('\'')) {
            value += fieldValueForQuery.at(i);
        } else if (i + 1 < fieldValueForQuery.size() && fieldValueForQuery.at(i + 1) == QLatin1Char('\'')) {
            value += QLatin1Char('\'');
            ++i;
        } else {
            // The closing apostrophe counts only when "::" follows. In '15'::Doc it is at index 3,
            // and the type starts at 3 + 3 = 6. Otherwise, and when the text has no apostrophe,
            // the stored value and type stay.
            at = fieldValueForQuery.midRef(i).startsWith(separator) ? i : -1;
            break;
        }
    }
    if (at >= 0) {
        QString type = fieldValueForQuery.mid(at + separator.size());
        // A second separator ends the type: "Doc'::Other" is read as "Doc".
        const int further = type.indexOf(separator);
        if (further >= 0)
            type = type.left(further);
        for (const FieldInfo &member : qAsConst(memberFields))
            if (member.fieldType.typeAlias == type) {
                fieldInfo.currentValue = value;
                fieldInfo.currentType = type;
                break;
            }
    }
    setEditValue();
}

void FieldComplexEdit::addProperty(QString name, QVariant value)
{
    // This property holds a map from member type alias to condition, so it is split up here; other
    // properties go to the base class unchanged.
    if (name != QLatin1String("setAdditionalSelection")) {
        FieldEdit::addProperty(name, value);
        return;
    }
    if (!qobject_cast<FieldDictTextEdit *>(innerFieldEdit.data()))
        return;
    const QVariantMap conditions = value.toMap();
    // Conditions are kept for types that are not shown now. With conditions for Doc and Client and
    // the current type Doc, the one for Doc is applied below at once, and the one for Client when
    // setEditValue() creates that editor. A newer condition replaces the stored one of the same
    // type.
    for (auto it = conditions.constBegin(); it != conditions.constEnd(); ++it)
        pendingProperties.insert(it.key(), QVariantList{QVariantMap{{name, it.value().toString()}}});
    if (conditions.contains(fieldInfo.currentType))
        innerFieldEdit->addProperty(name, conditions.value(fieldInfo.currentType).toString());
}

void FieldComplexEdit::connectSignals(QObject *parent, QMap<QString, QString> parentSignals)
{
    FieldEdit::connectSignals(parent, parentSignals);
    if (!parent)
        return;
    // "2" is the code that Qt's SIGNAL() macro puts before a signature. The receiver's text is
    // used as it is, so it must already carry the code given by SLOT() or SIGNAL().
    for (const QString &key : {QStringLiteral("valueSelected()"), QStringLiteral("valueSelected(QVariantMap)")})
        if (parentSignals.contains(key))
            connect(this, QByteArray("2" + key.toLatin1()).constData(), parent,
                    parentSignals.value(key).toLatin1().constData());
}

void FieldComplexEdit::setFocus(Qt::FocusReason reason)
{
    if (innerFieldEdit)
        innerFieldEdit->setFocus(reason);
}

void FieldComplexEdit::prepare()
{
    if (innerFieldEdit)
        innerFieldEdit->prepare();
}

void FieldComplexEdit::setFocusIn(int reason)
{
    if (innerFieldEdit)
        innerFieldEdit->setFocusIn(reason);
}

void FieldComplexEdit::setFocusOut(int reason)
{
    if (innerFieldEdit)
        innerFieldEdit->setFocusOut(reason);
}

void FieldComplexEdit::setReadOnly(bool _isReadOnly)
{
    // The base class sets readOnly, and the lines below use that member, not the argument. A
    // nested editor created later receives the same state in setEditValue().
    FieldEdit::setReadOnly(_isReadOnly);
    if (guiHelper && frame)
        guiHelper->setWidgetProperties(frame, readOnly, getField().necessaryField, true);
    if (innerFieldEdit)
        innerFieldEdit->setReadOnly(readOnly);
    if (typeButton)
        typeButton->setVisible(!readOnly);
}

void FieldComplexEdit::setAlwaysValid(bool isAlwaysValid)
{
    if (!innerFieldEdit)
        return;
    // getField() takes the validity from the nested editor, so the flag is set there, and marking
    // that editor as changed makes the new state known.
    innerFieldEdit->setAlwaysValid(isAlwaysValid);
    innerFieldEdit->setChanged(true);
}

bool FieldComplexEdit::isBigEditor() const
{
    return innerFieldEdit ? innerFieldEdit->isBigEditor() : false;
}

void FieldComplexEdit::setValue(QVariant value)
{
    if (innerFieldEdit)
        innerFieldEdit->setValue(value);
}

void FieldComplexEdit::setTypeSelectButtonVisible(bool isVisible)
{
    // This lasts until the next setReadOnly(), which sets the button by the read-only state again.
    if (typeButton)
        typeButton->setVisible(isVisible);
}
