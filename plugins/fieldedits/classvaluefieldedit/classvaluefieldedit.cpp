/*
 * Edits a value that belongs to one of several classifiers: a menu chooses the classifier, and a
 * nested editor built for that classifier's link type edits the value itself. setClassifierNames
 * turns catalogue records into menu actions, and setEditValue works out the current classifier and
 * replaces the nested editor. Both setField and a choice in the menu end in setEditValue, so the
 * actions must exist before it runs. The nested editor reports to a private ChangesChecker, whose
 * signal fieldChanged passes on as a change of the outer field. getField reads the value back from
 * the nested editor.
 */
#include "classvaluefieldedit.h"

#include "changeschecker.h"
#include "fieldedits/fieldeditcreator.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "querybindvalue.h"
#include "stylehelper.h"

namespace {

typedef ObjectHelper::ObjectInfo ObjectInfo;

// Held as UTF-8 bytes, so each use goes through QString::fromUtf8. The names serve both to find
// the data unit and as the prefix of its columns in conditions and ordering.
const char catalogueAlias[] = "КаталогКлассификаторов";
const char positionsAlias[] = "ПозицииКлассификаторов";

// Returns null, after logging the alias, when there is no helper or it yields no unit. Callers
// must test the result before using it.
ObjectDataUnit *dictionaryUnit(const QString &alias)
{
    ObjectDataUnit *unit = objectDataHelper ? objectDataHelper->getContentDataUnitOnMetaAlias(alias, true) : nullptr;
    if (!unit)
        ZV_LOG(Log::ErrorMessages) << "ClassValueFieldEdit::No data unit for" << alias;
    return unit;
}

} // namespace

ClassValueFieldEdit::ClassValueFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker,
                                         QWidget *parentWidget)
    : FieldEdit(fieldInfo, changesChecker, parentWidget)
{
    setObjectName(QStringLiteral("ClassValueFieldEdit"));
    container = new QFrame(parentWidget);
    layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    chooseButton = new QToolButton(container);
    if (styleHelper)
        styleHelper->setObjectIcon(chooseButton, QStringLiteral("menu/complex_select_type"));
    chooseButton->setToolTip(QStringLiteral("Выбрать тип значения из списка"));
    chooseButton->setMinimumWidth(24);
    chooseButton->setCursor(Qt::ArrowCursor);
    chooseButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    chooseButton->setVisible(fieldInfo.editable);
    classifierLabel = new QLabel(container);
    classifierLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    classifierLabel->setVisible(false);
    messageLabel = new QLabel(QStringLiteral("Отсутствуют назначенные классификаторы"), container);
    messageLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    messageLabel->setFocusPolicy(Qt::StrongFocus);
    messageLabel->setVisible(false);
    menu = new QMenu(container);
    menu->setObjectName(QStringLiteral("dropDownMenu"));
    layout->addWidget(chooseButton);
    layout->addWidget(classifierLabel);
    layout->addWidget(messageLabel);
    connect(chooseButton.data(), &QToolButton::clicked, this, &ClassValueFieldEdit::classifierSelectButtonClicked);
    // Passed to the nested editor in place of the form's checker, so its changes reach this class
    // first. It has no parent, so the destructor has to delete it.
    ownChecker = new ChangesChecker();
    connect(ownChecker.data(), QOverload<bool, QString, QString>::of(&ChangesChecker::changed), this,
            &ClassValueFieldEdit::fieldChanged);
    // No actions exist yet, so this only empties currentClassifier. The widgets and the menu must
    // already be built at this point, because setClassifierNames below fills the menu and shows or
    // hides the button and labels.
    setCurrentClassifier(QString());
    classifiers = classifiersOfView(fieldInfo.currentView);
    setClassifierNames();
    // The base version is named explicitly; there is no nested editor yet to pass the state to,
    // and the button is set on the next line.
    FieldEdit::setReadOnly(!fieldInfo.editable);
    chooseButton->setEnabled(!readOnly);
}

ClassValueFieldEdit::~ClassValueFieldEdit()
{
    delete container.data();
    delete ownChecker.data();
}

// Takes the part between the first and second semicolon as a comma-separated list of aliases:
// "x;a,,b;c" gives a and b, the empty piece being dropped. Without a semicolon the list is empty,
// which setClassifierNames treats as no restriction on the catalogue query.
QStringList ClassValueFieldEdit::classifiersOfView(const QString &view)
{
    if (!view.contains(QLatin1Char(';')))
        return QStringList();
    return view.section(QLatin1Char(';'), 1, 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QString ClassValueFieldEdit::catalogueCondition(const QStringList &aliases)
{
    // An empty IN () list is not valid SQL, so an empty string stands for "no condition" and the
    // caller leaves the filter out.
    if (aliases.isEmpty())
        return QString();
    QStringList quoted;
    for (const QString &alias : aliases)
        quoted << FieldInfo::quotedLiteral(alias);
    // Both texts go in through one arg call, which substitutes in a single pass; with chained
    // calls a "%2" inside an inserted text would be taken for a placeholder.
    return QStringLiteral("%1.ПсевдонимПредставления IN (%2)")
        .arg(QString::fromUtf8(catalogueAlias), quoted.join(QLatin1Char(',')));
}

QWidget *ClassValueFieldEdit::widget() const
{
    return container.data();
}

QList<QWidget *> ClassValueFieldEdit::widgets() const
{
    QList<QWidget *> list{container.data(), chooseButton.data(), classifierLabel.data(), messageLabel.data()};
    if (innerEdit)
        list << innerEdit->widgets();
    return list;
}

// Rebuilds the menu from the catalogue. It leaves currentClassifier and the nested editor as they
// are; those follow with the next setEditValue.
void ClassValueFieldEdit::setClassifierNames()
{
    // Deleting a QAction also removes it from the menu, so only the list of pointers is left to
    // clear.
    for (QAction *action : qAsConst(actions))
        delete action;
    actions.clear();
    ObjectDataUnit *unit = dictionaryUnit(QString::fromUtf8(catalogueAlias));
    if (unit) {
        const QString catalogue = QString::fromUtf8(catalogueAlias);
        const QString condition = catalogueCondition(classifiers);
        unit->refresh(condition.isEmpty() ? QStringList() : QStringList{condition},
                      QStringList{QStringLiteral("%1.НаименованиеКлассификатора %2").arg(catalogue, QStringLiteral("ASC NULLS FIRST"))},
                      QStringList(),
                      QStringList{QStringLiteral("ПризнакГруппы"), QStringLiteral("ПсевдонимТаблицыДанных"),
                                  QStringLiteral("НаименованиеКлассификатора"), QStringLiteral("ПсевдонимПредставления")},
                      true);
        for (int i = 0; i < unit->getDataItemsCount(); ++i) {
            if (unit->getObjectFieldValue(QStringLiteral("ПризнакГруппы"), i).toBool())
                continue;
            // Classifiers whose data lie in the common positions table are always offered. One
            // with another table is offered only if it is the single alias listed: with the list
            // {A} it appears, with {A, B} or an empty list it is skipped.
            const bool kept = unit->getObjectFieldValue(QStringLiteral("ПсевдонимТаблицыДанных"), i).toString()
                              == QString::fromUtf8(positionsAlias);
            if (!kept && classifiers.size() != 1)
                continue;
            auto *action = new QAction(unit->getObjectFieldValue(QStringLiteral("НаименованиеКлассификатора"), i).toString(),
                                       menu);
            action->setCheckable(true);
            action->setChecked(false);
            // The text carries the name and the data carries the alias. setCurrentClassifierByView
            // searches by the first, setCurrentClassifier by the second.
            action->setData(unit->getObjectFieldValue(QStringLiteral("ПсевдонимПредставления"), i).toString());
            connect(action, &QAction::triggered, this, &ClassValueFieldEdit::classifierSelectActionTriggered);
            menu->addAction(action);
            actions.append(action);
        }
    }
    // With one classifier or none there is nothing to choose, so the button is hidden; a single
    // action still serves as the default in setEditValue.
    if (actions.size() <= 1) {
        chooseButton->setVisible(false);
        classifierLabel->setVisible(false);
    } else {
        // A list given later (setClassifiers) may offer a choice where the
        // one before had none: the button hidden then comes back.
        chooseButton->setVisible(fieldInfo.editable);
    }
    if (actions.isEmpty())
        messageLabel->setVisible(true);
    else
        messageLabel->setVisible(false);
}

// Expects the classifier's displayed name, not its alias. An unknown name leaves the current
// classifier unchanged, and among equal names the last one wins.
void ClassValueFieldEdit::setCurrentClassifierByView(QString _currentClassifierView)
{
    for (QAction *action : qAsConst(actions))
        if (action->text() == _currentClassifierView)
            setCurrentClassifier(action->data().toString());
}

// The alias is stored even if no action carries it; the tooltip and label then keep their previous
// text.
void ClassValueFieldEdit::setCurrentClassifier(QString _currentClassifier)
{
    currentClassifier = _currentClassifier;
    for (QAction *action : qAsConst(actions)) {
        if (action->data().toString() == currentClassifier) {
            chooseButton->setToolTip(action->text());
            classifierLabel->setText(action->text());
            break;
        }
    }
}

void ClassValueFieldEdit::setClassifiers(QStringList _classifiers)
{
    classifiers = _classifiers;
    setClassifierNames();
}

// Settles the classifier in order of priority: the one the stored value belongs to, then the one
// already current, then the first in the menu. Afterwards it builds a new nested editor for it and
// hands over the value.
void ClassValueFieldEdit::setEditValue()
{
    if (actions.isEmpty())
        return;
    if (fieldInfo.currentValue.isValid() && !fieldInfo.currentValue.isNull()) {
        if (ObjectDataUnit *positions = dictionaryUnit(QString::fromUtf8(positionsAlias))) {
            positions->refresh(QStringList{QStringLiteral("%1.Код = :objectId").arg(QString::fromUtf8(positionsAlias))},
                               QueryBindValueList{QueryBindValue(QStringLiteral("objectId"),
                                                                 QVariant::fromValue<quint64>(fieldInfo.currentValue.toULongLong()))},
                               QStringList(), QStringList(), QStringList{QStringLiteral("Классификатор")}, true);
            if (positions->getDataItemsCount() > 0)
                setCurrentClassifierByView(positions->getObjectFieldView(QStringLiteral("Классификатор"), 0));
        }
    }
    if (currentClassifier.isEmpty())
        setCurrentClassifier(actions.first()->data().toString());
    // Leaves checked only the actions of the current classifier. chooseAction relies on this mark
    // to tell a real switch from a repeated choice.
    for (QAction *action : qAsConst(actions))
        action->setChecked(action->data().toString() == currentClassifier);
    if (innerEdit) {
        if (innerEdit->widget())
            layout->removeWidget(innerEdit->widget());
        delete innerEdit.data();
    }
    // The link type is reached step by step: classifier alias to table, table id to type id, type
    // id to alias, alias to type object. If a step finds no object, link keeps an empty fieldName,
    // which is tested below.
    FieldInfo link;
    if (objectHelper) {
        const ObjectInfo table = objectHelper->getObjectByAlias(currentClassifier, ObjectInfo(QStringLiteral("dict_table")),
                                                                ObjectInfo(QStringLiteral("dict_tables")));
        if (table.objectId != 0) {
            const QString typeAlias = objectHelper->getTypeAlias(objectHelper->getTypeIdByTableId(table.objectId));
            const ObjectInfo type = objectHelper->getObjectByAlias(typeAlias, ObjectInfo(QStringLiteral("common_type")),
                                                                   ObjectInfo(QStringLiteral("common_types")));
            if (type.objectId != 0)
                link = objectHelper->getObject(QString(), type, ObjectInfo(), true);
        }
    }
    link.necessaryField = fieldInfo.necessaryField;
    link.editable = fieldInfo.editable;
    if (link.fieldName.isEmpty()) {
        ZV_LOG(Log::ErrorMessages) << "ClassValueFieldEdit::No link type for classifier" << currentClassifier;
        messageLabel->setVisible(true);
        return;
    }
    innerEdit = FieldEditCreator::createFieldEdit(link, ownChecker, container, false);
    if (innerEdit) {
        link.currentValue = fieldInfo.currentValue;
        link.currentView = fieldInfo.currentView;
        innerEdit->setField(link);
        innerEdit->setValue(fieldInfo.currentValue);
        // The child editors have to be linked again on each rebuild, since the nested editor they
        // were linked to has been deleted.
        for (FieldEdit *child : getChildFieldEdits())
            innerEdit->linkWithChildFieldEdit(child);
        innerEdit->setReadOnly(readOnly);
        if (innerEdit->widget())
            layout->addWidget(innerEdit->widget());
        innerEdit->setTabOrderAfter(classifierLabel);
        // widgets() includes the nested editor's widgets, so its result has just changed.
        emit widgetsChanged();
    }
    messageLabel->setVisible(false);
    fillChildFieldEdits(false);
}

void ClassValueFieldEdit::classifierSelectButtonClicked()
{
    // The button's geometry is relative to the container, so the container does the mapping to
    // screen coordinates.
    menu->move(container->mapToGlobal(chooseButton->geometry().bottomLeft()));
    menu->exec();
}

// Qt has already toggled the checkable action when triggered arrives, so its own state says
// nothing about a switch; another checked action does. With A checked, choosing B unchecks A and
// goes on. Choosing A again finds it toggled off, checks it again and returns with the value
// untouched.
void ClassValueFieldEdit::chooseAction(QAction *chosen)
{
    if (!chosen)
        return;
    chosen->setChecked(true);
    bool otherWasChecked = false;
    for (QAction *action : qAsConst(actions)) {
        if (action != chosen && action->isChecked()) {
            action->setChecked(false);
            otherWasChecked = true;
        }
    }
    if (!otherWasChecked)
        return;
    // The old value must go before setEditValue, which would otherwise look up its position and
    // return to the former classifier.
    fieldInfo.clearValue();
    setCurrentClassifier(chosen->data().toString());
    setChanged(true);
    setEditValue();
    if (innerEdit)
        innerEdit->setFocus(Qt::TabFocusReason);
}

void ClassValueFieldEdit::classifierSelectActionTriggered(bool checked)
{
    // sender() is the chosen action only while the signal is being delivered; otherwise the cast
    // gives null and chooseAction returns at once.
    Q_UNUSED(checked)
    chooseAction(qobject_cast<QAction *>(sender()));
}

void ClassValueFieldEdit::fieldChanged(bool _haveChanges, QString tableMetaAlias, QString fieldMetaAlias)
{
    Q_UNUSED(tableMetaAlias)
    Q_UNUSED(fieldMetaAlias)
    setChanged(_haveChanges);
    fillChildFieldEdits(false);
}

void ClassValueFieldEdit::setField(FieldInfo _fieldInfo)
{
    FieldEdit::setField(_fieldInfo);
    // An id of 0, or a value that does not convert to a number, counts as no value, so no position
    // is looked up for it.
    if (fieldInfo.currentValue.toULongLong() == 0)
        fieldInfo.clearValue();
    setEditValue();
    // setEditValue falls back to the first action, so the classifier is normally still empty here
    // only when the menu has no actions.
    if (currentClassifier.isEmpty())
        setChanged(true);
}

// Starts from the outer field's description and replaces only value, view, type and validity with
// those of the nested editor. Without a nested editor the base result stands.
FieldInfo ClassValueFieldEdit::getField() const
{
    FieldInfo info = FieldEdit::getField();
    if (innerEdit) {
        const FieldInfo inner = innerEdit->getField();
        info.currentValue = inner.currentValue;
        info.currentView = inner.currentView;
        info.currentType = inner.currentType;
        info.setValid(inner.isValid());
    }
    return info;
}

// Lets the nested editor do its own work before the values are collected, as getField takes them
// from there.
void ClassValueFieldEdit::prepare()
{
    if (innerEdit)
        innerEdit->prepare();
}

// The base call comes first because the lines after it use the readOnly member, not the argument.
// setEditValue applies the same member to editors created later.
void ClassValueFieldEdit::setReadOnly(bool _isReadOnly)
{
    FieldEdit::setReadOnly(_isReadOnly);
    chooseButton->setEnabled(!readOnly);
    if (innerEdit)
        innerEdit->setReadOnly(readOnly);
}
