// Dependent fields: which editors of a form are linked, how a child follows
// its parent, the lock button of a linked line edit, and the filling of
// child editors from the record that a parent refers to.

#include "fieldedits/fieldedit.h"
#include "fieldedits/fielddicttextedit.h"

#include "objectguihelper/objectguihelper.h"

#include "advancedlineedit.h"
#include "dbutils.h"
#include "log.h"
#include "objecthelper.h"
#include "queryexecutor.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QCheckBox>
#include <QRegularExpression>
#include <QSet>
#include <QToolButton>

namespace {

// Editors whose children are being filled on this thread. Two fields that
// name each other as parents would otherwise fill each other without end.
QSet<const FieldEdit *> &fillingEditors()
{
    // One set per thread. An editor is in it only while its children are being filled, from the
    // insert to the remove in fillChildFieldEdits(), and the pointers are compared, not followed.
    static thread_local QSet<const FieldEdit *> editors;
    return editors;
}

// Reads the comma-separated "parentFields" entry of the "ps" settings: "Клиент, Договор" gives
// "Клиент" and "Договор", the blank after the comma trimmed. Without that entry the list is empty.
QStringList parentFieldsOf(const FieldInfo &field)
{
    const QString ps = field.properties.value(QStringLiteral("ps")).toString();
    QStringList result;
    if (!ps.contains(QLatin1String("parentFields")))
        return result;
    const QStringList parts = FieldInfo::getPropertyValue(ps, QStringLiteral("parentFields"))
                                  .toString()
                                  .split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &part : parts)
        result.append(part.trimmed());
    return result;
}

} // namespace

// Tries each ordered pair of editors, so the order of the list does not decide who can be a parent
// and an editor may get several children. Null entries and an editor paired with itself are
// skipped.
bool FieldEdit::linkFieldEdits(const QList<FieldEdit *> &fieldEdits)
{
    for (FieldEdit *parent : fieldEdits) {
        if (!parent)
            continue;
        const QString alias = parent->getFieldInfo().fieldMetaAlias;
        for (FieldEdit *child : fieldEdits) {
            if (!child || child == parent)
                continue;
            const FieldInfo childField = child->getFieldInfo();
            // Only a calculated field or one marked "scv" can become a child; a plain field is
            // left alone even when its formula names another field. What "scv" means for a fill is
            // decided by keepsValue below.
            if (!childField.calcField && !childField.properties.value(QStringLiteral("scv")).toBool())
                continue;
            const QString formula = childField.formula;
            // The dot is part of the comparison: with the alias "Клиент" the formula "Клиент.Имя"
            // links, while "КлиентДоп.Имя" does not. A formula equal to the alias asks for the
            // parent's own value, and "parentFields" links a child whose formula does not begin
            // with the parent.
            if (formula.startsWith(alias + QLatin1Char('.')) || formula == alias ||
                parentFieldsOf(childField).contains(alias))
                parent->linkWithChildFieldEdit(child);
        }
    }
    return true;
}

// The automatic fill of a whole form: isManualChange is false, so children marked "scv" keep the
// values they hold.
bool FieldEdit::fillChildFieldEdits(const QList<FieldEdit *> &fieldEdits)
{
    for (FieldEdit *edit : fieldEdits)
        if (edit)
            edit->fillChildFieldEdits(false);
    return true;
}

// Takes the record id and the field description from the parent editor and hands them to the
// overload below, under the guard against cycles. With no parent or no children there is nothing
// to do, which counts as success.
bool FieldEdit::fillChildFieldEdits(FieldEdit *parentFieldEdit, const QList<FieldEdit *> &childFieldEdits,
                                    bool isManualChange)
{
    if (!parentFieldEdit || childFieldEdits.isEmpty())
        return true;
    // Meeting an editor that is already being filled ends this branch quietly: the outer fill goes
    // on and gets true.
    if (fillingEditors().contains(parentFieldEdit)) {
        ZV_LOG(Log::Messages) << "FieldEdit::Fill child field edits: cycle at" << parentFieldEdit->getFieldMetaAlias();
        return true;
    }
    fillingEditors().insert(parentFieldEdit);
    // A null value or one that is no number becomes the id 0, and the fill still runs with it.
    const bool result = fillChildFieldEdits(parentFieldEdit->getValue().toULongLong(), parentFieldEdit->getField(),
                                            childFieldEdits, isManualChange);
    fillingEditors().remove(parentFieldEdit);
    return result;
}

// Finds the table that the parent's type is stored in, reads the formulas of all waiting children
// with one query, and passes each result on through refill. When no child got a value, the
// children are emptied instead, so that they do not go on showing the data of another record.
bool FieldEdit::fillChildFieldEdits(quint64 parentObjectId, const FieldInfo &parentFieldInfo,
                                    const QList<FieldEdit *> &childFieldEdits, bool isManualChange)
{
    bool filled = false;
    // A child marked "scv" is passed over in an automatic fill but is refilled once the user
    // changes the parent.
    const auto keepsValue = [isManualChange](FieldEdit *child) {
        return !isManualChange && child->getFieldInfo().properties.value(QStringLiteral("scv")).toBool();
    };
    // The field is set first because the child's own children are then filled from it; the other
    // way round they would take the child's previous value.
    const auto refill = [isManualChange](FieldEdit *child, const FieldInfo &field) {
        child->setField(field);
        child->fillChildFieldEdits(isManualChange);
        child->setChanged(true);
    };
    // Emptying goes through refill as well, so it reaches the children of the child too.
    const auto clear = [&refill](FieldEdit *child) {
        FieldInfo field = child->getFieldInfo();
        field.currentValue = QVariant();
        field.currentView.clear();
        field.currentType.clear();
        refill(child, field);
    };

    // A complex field, or one whose alias begins with "СПК_", names the type of its record beside
    // the value, so the current type counts; for other fields the type is fixed in the
    // description.
    const QString typeAlias = (parentFieldInfo.fieldType.editType == QLatin1String("complex") ||
                               parentFieldInfo.fieldMetaAlias.startsWith(QStringLiteral("СПК_")))
                                  ? parentFieldInfo.currentType
                                  : parentFieldInfo.fieldType.typeAlias;
    DataHelper::DataUnit dataUnit;
    // The way goes from the type alias to the type's description, from there to its dictionary
    // table and then to the data unit. If a step finds nothing, dataUnit stays empty, no query is
    // built and the clearing pass at the end takes over.
    if (objectHelper) {
        const ObjectHelper::ObjectInfo type = objectHelper->getObjectByAlias(
            typeAlias, ObjectHelper::ObjectInfo(QStringLiteral("common_type")),
            ObjectHelper::ObjectInfo(QStringLiteral("common_types")));
        const FieldInfo typeDescription = objectHelper->getObject(
            QString(), type, ObjectHelper::ObjectInfo(QStringLiteral("common_types")), true);
        if (!typeDescription.tableMetaAlias.isEmpty()) {
            const ObjectHelper::ObjectInfo table = objectHelper->getObjectByAlias(
                typeDescription.tableMetaAlias, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
            if (dataHelper)
                dataUnit = dataHelper->findDataUnit(objectHelper->getDataUnit(table, ObjectHelper::ObjectInfo()));
        }
    }

    if (!dataUnit.tableMetaAlias.isEmpty()) {
        QStringList selectList;
        QMap<FieldEdit *, QString> aliases;
        for (int i = 0; i < childFieldEdits.size(); ++i) {
            FieldEdit *child = childFieldEdits.at(i);
            if (!child || keepsValue(child))
                continue;
            FieldInfo childField = child->getFieldInfo();
            // A formula that is just the parent's alias mirrors the parent: value, view and type
            // are copied and no column is asked for.
            if (childField.formula == parentFieldInfo.fieldMetaAlias) {
                childField.currentValue = parentFieldInfo.currentValue;
                childField.currentView = parentFieldInfo.currentView;
                childField.currentType = parentFieldInfo.currentType;
                refill(child, childField);
                filled = true;
                continue;
            }
            // The prefix naming the parent is rewritten to suit the query below, where the table
            // goes by the parent's field alias. For the table "Т" and the field "Ф", "Т.Имя"
            // becomes "Имя"; with "cf" set, "Т.Ф.Имя" becomes "Ф.Имя".
            QString expression = childField.formula;
            const bool keepField = childField.properties.value(QStringLiteral("cf")).toBool();
            const QString searched = keepField ? parentFieldInfo.tableMetaAlias + QLatin1Char('.') +
                                                     parentFieldInfo.fieldMetaAlias
                                               : parentFieldInfo.tableMetaAlias;
            // The alias is matched as it stands: its dots are no wildcards.
            const QRegularExpression pattern(
                QStringLiteral("(^%1[.]|(?<=[^\\_a-zA-Z0-9А-Яа-я])%1[.])").arg(QRegularExpression::escape(searched)));
            // The prefix counts only at the start or after a character that can't belong to a
            // name: "lower(Т.Имя)" becomes "lower(Имя)", while "ДТ.Имя" stays as it is.
            expression.replace(pattern, keepField ? parentFieldInfo.fieldMetaAlias + QLatin1Char('.') : QString());
            // The number is the child's place in the list, so aliases stay unique when children
            // are skipped: places 0 and 2 give "СвязанноеПоле0" and "СвязанноеПоле2".
            const QString alias = QStringLiteral("СвязанноеПоле%1").arg(i);
            selectList.append(QStringLiteral("%1 AS %2").arg(expression, alias));
            // The map also marks which children wait for the query; the loops below leave the
            // others alone.
            aliases.insert(child, alias);
        }
        if (!selectList.isEmpty() && queryExecutor) {
            // All places are filled by one arg() call, so a "%2" that happens to stand in a
            // formula is not replaced in turn. The record id is bound, not written into the text.
            const QString query = QStringLiteral("SELECT %1\nFROM %3.%4 AS %2\nWHERE %2.%5 = :parentObjectId")
                                      .arg(selectList.join(QStringLiteral(",\n")), parentFieldInfo.fieldMetaAlias,
                                           dataUnit.tableTypeMetaAlias, dataUnit.tableMetaAlias,
                                           dataUnit.tableIdMetaAlias);
            QueryBindValueList binds;
            binds.append(QueryBindValue(QStringLiteral("parentObjectId"), QVariant::fromValue(parentObjectId),
                                        QueryBindValue::TypeQueryBind(0)));
            const QueryExecutor::QueryResult result = queryExecutor->execQuery(
                query, QueryExecutor::QueryParams(3, QStringList(aliases.values())), false, binds,
                QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
            // A fill query that failed (its error told by the executor) is
            // no record without values: the children keep what they show,
            // where the clearing pass below emptied them and marked them
            // changed, so the save stored them empty. After the user chose
            // another record what they show is the previous record's: they
            // are cleared, not saved beside the new choice.
            if (!result.result) {
                if (isManualChange) {
                    // Children that mirror the parent are not in the map: they already hold the
                    // new choice and keep it.
                    for (FieldEdit *child : childFieldEdits) {
                        if (child && aliases.contains(child))
                            clear(child);
                    }
                }
                return true;
            }
            if (!result.isEmpty()) {
                const QVariant record = result.records.first();
                // Goes by the list, not by the map, whose order is that of the pointers, so the
                // children are filled in the order the caller gave.
                for (FieldEdit *child : childFieldEdits) {
                    if (!child || !aliases.contains(child))
                        continue;
                    const QString alias = aliases.value(child);
                    FieldInfo childField = child->getFieldInfo();
                    childField.currentValue = result.getRecordValue(alias, record);
                    childField.currentView = result.getRecordView(alias, record).toString();
                    // The type comes back as a number and is kept in the field as an alias;
                    // without objectHelper it is left empty.
                    childField.currentType =
                        objectHelper ? objectHelper->getTypeAlias(result.getRecordType(alias, record).toULongLong())
                                     : QString();
                    refill(child, childField);
                    filled = true;
                }
            }
        }
    }

    // Reached with nothing filled when the parent's type has no table, when the query found no
    // record, or when each child keeps its value; keepsValue then spares the last kind.
    if (!filled) {
        for (FieldEdit *child : childFieldEdits) {
            if (child && !keepsValue(child))
                clear(child);
        }
    }
    return true;
}

// Acts only on a change of this very field, and not when a change is taken back (haveChanges
// false). It counts as manual, so "scv" children are refilled too.
void FieldEdit::fillChildFieldEditsOnFieldChanged(bool haveChanges, QString tableMetaAlias, QString fieldMetaAlias)
{
    if (haveChanges && tableMetaAlias == getTableMetaAlias() && fieldMetaAlias == getFieldMetaAlias())
        fillChildFieldEdits(true);
}

// Follows the box's "originalValue" property, not its current tick. With true there, "enable"
// leaves this widget enabled and "disable" turns it off; a property that was not set reads as
// false. With a parent that is no check box nothing changes.
void FieldEdit::applyEnableLink()
{
    if (!parentFieldEdit)
        return;
    const QString function = fieldInfo.linkedFieldFormula;
    if (function != QLatin1String("enable") && function != QLatin1String("disable"))
        return;
    auto *box = qobject_cast<QCheckBox *>(parentFieldEdit->widget());
    QWidget *own = widget();
    if (!box || !own)
        return;
    const bool original = box->property("originalValue").toBool();
    own->setEnabled(function == QLatin1String("enable") ? original : !original);
}

// Chooses how this editor follows its parent, by the kind of the parent and by linkedFieldFormula,
// so fieldInfo must be set before the call. The first branch that fits ends the method.
void FieldEdit::linkWithParentFieldEdit(FieldEditPointer _parentFieldEdit, bool locked)
{
    parentFieldEdit = qobject_cast<FieldEdit *>(_parentFieldEdit);
    if (!parentFieldEdit)
        return;
    const QString function = fieldInfo.linkedFieldFormula;
    if (qobject_cast<FieldDictTextEdit *>(parentFieldEdit.data())) {
        // The leading 2 and 1 are the codes that Qt's SIGNAL() and SLOT() macros put before a
        // signature.
        if (function == QLatin1String("copy") || function == QLatin1String("clear_at_select"))
            connectByName(parentFieldEdit, QStringLiteral("2valueSelected()"), this,
                          QStringLiteral("1onParentValueSelected()"));
        return;
    }
    if (function == QLatin1String("set_parent_value_at_select")) {
        connectByName(parentFieldEdit, QStringLiteral("2valueChanged()"), this,
                      QStringLiteral("1onParentValueChanged()"));
        return;
    }
    if (function == QLatin1String("enable") || function == QLatin1String("disable")) {
        applyEnableLink();
        return;
    }
    // The remaining functions derive one text from another, so both sides must be line edits.
    auto *ownEdit = qobject_cast<AdvancedLineEdit *>(widget());
    auto *parentEdit = qobject_cast<AdvancedLineEdit *>(parentFieldEdit->widget());
    if (!ownEdit || !parentEdit)
        return;
    connectByName(parentEdit, QStringLiteral("2returnPressed()"), this,
                  QStringLiteral("1parentFieldLineEditReturnPressed()"));
    // Translations are not renewed at each key: they follow the parent only on Return, so neither
    // line edit's typing is watched for them.
    if (!function.startsWith(QLatin1String("translation"))) {
        connectByName(ownEdit, QStringLiteral("2textEdited(QString)"), this,
                      QStringLiteral("1fieldLineEditTextEdited(QString)"));
        connectByName(parentEdit, QStringLiteral("2textEdited(QString)"), this,
                      QStringLiteral("1parentFieldLineEditTextEdited(QString)"));
        // A text that already differs from the derived one counts as the user's own. With "copy",
        // a parent "Заказ" beside an own "Счёт" starts diverged, and typing in the parent leaves
        // "Счёт" alone.
        textDiverged = ownEdit->text() != convertParentFieldEditText(parentEdit->text());
    }
    if (fieldInfo.linkedFieldProtect)
        setFieldLocked(locked);
}

// Gives the text this field should have for a given parent text. Without the helper a function
// needs, the text passes unchanged; a function not named here gives an empty string.
QString FieldEdit::convertParentFieldEditText(QString parentText)
{
    const QString function = fieldInfo.linkedFieldFormula;
    const auto shortName = [&parentText](bool underlines) {
        return objectGuiHelper ? objectGuiHelper->convertNameFullToShort(parentText, underlines, true, true)
                               : parentText;
    };
    if (function == QLatin1String("copy"))
        return parentText;
    if (function == QLatin1String("camel"))
        return systemUtils ? systemUtils->toCamel(parentText, false) : parentText;
    if (function == QLatin1String("camel_letters_begin"))
        return systemUtils ? systemUtils->toCamel(parentText, true) : parentText;
    if (function == QLatin1String("translation"))
        return shortName(false);
    if (function == QLatin1String("translation_with_underlines"))
        return shortName(true);
    // Two steps: the name is shortened first, and the short name is then put into camel form.
    if (function == QLatin1String("translation_camel")) {
        const QString text = shortName(false);
        return systemUtils ? systemUtils->toCamel(text, false) : text;
    }
    return QString();
}

void FieldEdit::fieldLineEditTextEdited(QString text)
{
    if (!parentFieldEdit)
        return;
    // Worked out anew at each edit, so typing the derived text back in makes the field follow its
    // parent again.
    if (auto *parentEdit = qobject_cast<AdvancedLineEdit *>(parentFieldEdit->widget()))
        textDiverged = text != convertParentFieldEditText(parentEdit->text());
}

void FieldEdit::parentFieldLineEditTextEdited(QString parentText)
{
    if (textDiverged || property("linkedFieldLocked").toBool())
        return;
    if (auto *ownEdit = qobject_cast<AdvancedLineEdit *>(widget()))
        ownEdit->setText(convertParentFieldEditText(parentText));
}

// Return in the parent is an explicit request: it replaces even a diverged text, and only the lock
// prevents it.
void FieldEdit::parentFieldLineEditReturnPressed()
{
    if (!parentFieldEdit)
        return;
    auto *parentEdit = qobject_cast<AdvancedLineEdit *>(parentFieldEdit->widget());
    auto *ownEdit = qobject_cast<AdvancedLineEdit *>(widget());
    if (!parentEdit || !ownEdit || property("linkedFieldLocked").toBool())
        return;
    const QString text = convertParentFieldEditText(parentEdit->text());
    ownEdit->setText(text);
    // Emitted by hand so that those who listen for typing learn of the new text. Where
    // fieldLineEditTextEdited() is connected, it finds the text equal to the derived one and
    // clears textDiverged.
    emit ownEdit->textEdited(text);
}

void FieldEdit::onParentValueChanged()
{
    // The value goes in under the table alias "parentValue" with an empty field alias, which lets
    // an override of setValue() tell it from a value of its own.
    if (parentFieldEdit)
        setValue(QStringLiteral("parentValue"), QString(), parentFieldEdit->getValue());
}

void FieldEdit::onParentValueSelected()
{
    if (!parentFieldEdit)
        return;
    // The field's edit type decides here: a label takes the id of the selected record, any other
    // editor is emptied.
    if (getFieldInfo().fieldType.editType == QLatin1String("label"))
        setValue(QVariant::fromValue<quint64>(parentFieldEdit->getValue().toULongLong()));
    else
        setValue(QVariant());
}

// The button is made at the first call and reused later. An editor whose widget is no
// AdvancedLineEdit gets neither button nor lock state. The line edit owns the button, and the
// QPointer becomes null when it goes.
void FieldEdit::setFieldLocked(bool isLocked)
{
    if (!lockButton) {
        auto *edit = qobject_cast<AdvancedLineEdit *>(widget());
        if (!edit)
            return;
        lockButton = new QToolButton(edit);
        lockButton->setObjectName(QStringLiteral("lockButton"));
        lockButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
        lockButton->setAutoRaise(true);
        lockButton->setCursor(Qt::ArrowCursor);
        // Leaves a pixel at the top and bottom: an edit 24 high gets a button of 22 at (1, 1). The
        // lower bound keeps the size positive for an edit with hardly any height yet.
        const int side = qMax(1, edit->height() - 2);
        lockButton->setFixedSize(side, side);
        lockButton->move(1, 1);
        lockButton->setVisible(true);
        connect(lockButton.data(), SIGNAL(clicked()), this, SLOT(lockButtonClicked()));
        // Set before the style refresh, so that style rules that select on this property are
        // applied by it.
        edit->setProperty("fieldLineEditWithLockButton", true);
        if (styleHelper)
            styleHelper->refreshStyleSheet(edit);
    }
    // The lock state lives in this dynamic property, which the slots for the parent's typing and
    // Return read before they touch the text.
    setProperty("linkedFieldLocked", isLocked);
    if (styleHelper)
        lockButton->setIcon(styleHelper->getIcon(isLocked ? QStringLiteral("components/lock-locked")
                                                          : QStringLiteral("components/lock-unlocked")));
}

void FieldEdit::lockButtonClicked()
{
    const bool wasLocked = property("linkedFieldLocked").toBool();
    // The lock must be lifted first, since parentFieldLineEditReturnPressed() does nothing on a
    // locked field. Unlocking thus brings the text into line with the parent at once.
    setFieldLocked(!wasLocked);
    if (wasLocked)
        parentFieldLineEditReturnPressed();
}

void FieldEdit::clean()
{
    // The box's "originalValue" may have changed since the editors were linked, so the enabled
    // state is worked out again.
    applyEnableLink();
    setHaveChanged(false);
}
