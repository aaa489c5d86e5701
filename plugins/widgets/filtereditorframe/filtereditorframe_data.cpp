// The filter data of the tree, the condition texts, the check of each
// condition against the database, and elements rebuilt from data.
#include "filtereditorframe.h"
#include "filtereditorframe_p.h"

#include "datahelper.h"
#include "dbutils.h"
#include "objectguihelper/objectguihelper.h"
#include "queryexecutor.h"
#include "stylehelper.h"
#include "systemutils.h"

using namespace zvfilterframe;

namespace {

// Keys of the condition texts that blockData stores for a block, each composed separately:
// operatorWord gives Russian words for cshow and SQL words for the other two. A key added here
// appears in the map of each block that is not empty.
const QStringList textKeys{QStringLiteral("cmSQL"), QStringLiteral("cpSQL"), QStringLiteral("cshow")};

// Lets entryFromData tell a block from a filter element. The whole name is compared, case
// included, so an entry whose name is not in the operator list is built as a filter element.
bool isOperatorName(const QString &name)
{
    for (const ObjectBase::ObjectRequirement &requirement : ObjectBase::getAllOperators()) {
        if (requirement.name == name)
            return true;
    }
    return false;
}

} // namespace

// An unknown operator name gives a null string. composeText recognises negation by the word
// returned here and not by the operator name, so both spellings of NOT must stay the same in the
// two methods.
QString FilterEditorFrame::operatorWord(const QString &operatorName, const QString &key)
{
    const bool shown = key == QLatin1String("cshow");
    if (operatorName == operatorAnd)
        return shown ? QStringLiteral("И") : QStringLiteral("AND");
    if (operatorName == operatorOr)
        return shown ? QStringLiteral("ИЛИ") : QStringLiteral("OR");
    if (operatorName == operatorNot)
        return shown ? QStringLiteral("НЕ") : QStringLiteral("NOT");
    return QString();
}

namespace {

// The text of a nested block is composed again from its ch list, not read from the stored one, so
// this function and composeText call each other until they reach filter elements. A missing key
// gives an empty string, which composeText leaves out.
QString innerText(const QVariantMap &child, const QString &key)
{
    if (child.contains(QStringLiteral("fo"))) {
        const QString name = child.value(QStringLiteral("fo")).toString();
        return FilterEditorFrame::composeText(child.value(QStringLiteral("ch")).toList(),
                                              FilterEditorFrame::operatorWord(name, key), key);
    }
    return child.value(key).toString();
}

} // namespace

// Joins the operand texts with the word and puts the result in brackets with a space on either
// side. With AND, the children a=1 and b=2 give " ((a=1) AND (b=2)) ", while a single child a=1
// gives " (a=1) ".
QString FilterEditorFrame::composeText(const QVariantList &children, const QString &word, const QString &key)
{
    // Negation has one operand, so only the first child is read: a=1 gives "NOT (a=1)". An empty
    // operand gives an empty text instead of a bare NOT, and the enclosing block then skips it.
    if (word == QLatin1String("NOT") || word == QStringLiteral("НЕ")) {
        if (children.isEmpty())
            return QString();
        const QString inner = innerText(children.first().toMap(), key);
        return inner.isEmpty() ? QString() : QStringLiteral("%1 (%2)").arg(word, inner);
    }
    QStringList parts;
    for (const QVariant &child : children) {
        const QString inner = innerText(child.toMap(), key);
        if (inner.isEmpty())
            continue;
        // The choice of brackets counts the skipped empty children too: with two children of which
        // one is empty, a=1 keeps its own brackets and the result is " ((a=1)) ".
        parts.append(children.size() < 2 ? inner : QStringLiteral("(%1)").arg(inner));
    }
    if (parts.isEmpty())
        return QString();
    return QStringLiteral(" (%1) ").arg(parts.join(QStringLiteral(" %1 ").arg(word)));
}

// A null element, or one without filterInfo, gives an empty map, which blockData takes as nothing
// to store.
QVariantMap FilterEditorFrame::elementData(ObjectWidget *element) const
{
    return element ? element->getValue(QStringLiteral("filterInfo"), QString()).toMap() : QVariantMap();
}

// Goes through the tree depth first, because the texts of a block are composed from the finished
// maps of its children. A block without children, or with only empty ones, returns an empty map
// and so does not get into the list of its parent.
QVariantMap FilterEditorFrame::blockData(ObjectWidget *block)
{
    QVariantMap result;
    const QList<ObjectWidgetPointer> children = childElementsOf(block);
    if (children.isEmpty())
        return result;
    const QString name = block->getValue(QStringLiteral("operatorName")).toString();
    QVariantList childMaps;
    for (const ObjectWidgetPointer &child : children) {
        const QVariantMap map = isBlock(child) ? blockData(child) : elementData(child);
        if (!map.isEmpty())
            childMaps.append(map);
    }
    if (childMaps.isEmpty())
        return result;
    result.insert(QStringLiteral("fo"), name);
    result.insert(QStringLiteral("ch"), childMaps);
    for (const QString &key : textKeys)
        result.insert(key, composeText(childMaps, operatorWord(name, key), key));
    return result;
}

// The list holds at most one entry: the map of the main block, with the rest of the tree nested
// under ch. An empty list means that the tree has no condition.
QVariantList FilterEditorFrame::getFilters()
{
    // The dragged element is out of the tree while the drag goes on: read
    // now (a save, "Применить"), it would be left out of the filter.
    if (dragging)
        putBackDraggedElement();
    if (!mainBlock)
        return QVariantList();
    const QVariantMap map = blockData(mainBlock);
    return map.isEmpty() ? QVariantList() : QVariantList{map};
}

// Works on copies of the maps, so the tree itself keeps its prefilled elements. The p flag is
// tested on the direct children of the main block only. If none of them is left, the result is an
// empty list and not a block without operands.
QVariantList FilterEditorFrame::getUserFilters()
{
    const QVariantList filters = getFilters();
    if (filters.isEmpty())
        return filters;
    QVariantMap main = filters.first().toMap();
    QVariantList children = main.value(QStringLiteral("ch")).toList();
    // Going from the end keeps the indexes still to be visited valid after removeAt.
    for (int i = children.size() - 1; i >= 0; --i) {
        if (children.at(i).toMap().value(QStringLiteral("p")).toBool())
            children.removeAt(i);
    }
    if (children.isEmpty())
        return QVariantList();
    main.insert(QStringLiteral("ch"), children);
    return QVariantList{main};
}

// Collects the database errors of the elements below the given one, block by block. An empty list
// means that no check failed, which is also the result for a null pointer or when no element was
// due for a check.
QStringList FilterEditorFrame::checkMetaSQLCorrect(ObjectWidget *filterElement)
{
    QStringList errors;
    if (!filterElement)
        return errors;
    if (isBlock(filterElement)) {
        for (const ObjectWidgetPointer &child : childElementsOf(filterElement))
            errors.append(checkMetaSQLCorrect(child));
        return errors;
    }
    // The mark is cleared ahead of the early return below, so an element that failed before and
    // has since been made inactive does not stay marked as wrong.
    filterElement->setWidgetProperty(QStringLiteral("haveWrongMetaSQL"), false);
    const QVariantMap data = elementData(filterElement);
    const QString fieldAlias = data.value(QStringLiteral("fma")).toString();
    // These elements are left out of the check and report no error: inactive ones, prefilled ones,
    // and those whose field alias starts with one of the two prefixes.
    if (!data.value(QStringLiteral("a")).toBool() || data.value(QStringLiteral("p")).toBool()
        || fieldAlias.startsWith(QStringLiteral("УХ_П_")) || fieldAlias.startsWith(QStringLiteral("СПК_")))
        return errors;
    const QString table =
        data.value(QStringLiteral("af")).toBool() ? tableMetaAlias : data.value(QStringLiteral("tma")).toString();
    const QString condition = data.value(QStringLiteral("cmSQL")).toString();
    // A ready count query only gets the condition appended, so it must not have a WHERE of its
    // own, and table is then not used. Otherwise, with T as the type alias and Orders as the
    // table, the query reads FROM T.Orders AS Orders. The parts go into a single arg call, so a %1
    // inside the condition is not taken for a placeholder.
    const QString query = !countMetaQueryStr.isEmpty()
                              ? QStringLiteral("%1 WHERE (%2)").arg(countMetaQueryStr, condition)
                              : QStringLiteral("SELECT COUNT(*) AS Количество FROM %1.%2 AS %2 WHERE (%3)")
                                    .arg(tableTypeMetaAlias, table, condition);
    // Without an executor the condition counts as wrong, so save does not send the filters.
    if (!queryExecutor) {
        filterElement->setWidgetProperty(QStringLiteral("haveWrongMetaSQL"), true);
        errors.append(QStringLiteral("Отсутствует исполнитель запросов"));
        return errors;
    }
    const QueryExecutor::QueryResult result = queryExecutor->execQuery(
        query, false, QueryBindValueList(), QueryBindValueList(), false, false, DBUtils::defaultConnectionName);
    // Only the success of the query matters. The count is not read, so a valid condition that
    // matches no rows passes.
    filterElement->setWidgetProperty(QStringLiteral("haveWrongMetaSQL"), !result.result);
    if (!result.result)
        errors.append(QStringLiteral("%1\n%2").arg(result.errorStr, result.errorDetailStr));
    return errors;
}

// The filters go out before the frame reports itself unchanged. On failure the change state is
// left alone, and the errors of all the elements are shown in one message.
bool FilterEditorFrame::save()
{
    const QStringList errors = checkMetaSQLCorrect(mainBlock);
    bool saved = false;
    if (errors.isEmpty()) {
        emit sendFilters(getFilters());
        filterEditorFrameDataChanged(false);
        saved = true;
    } else if (systemUtils) {
        systemUtils->showErrorMessage(QStringLiteral("Найдены некорректные фильтры!"), QString(),
                                      errors.join(QStringLiteral("\n\n")), QStringLiteral("Ошибка сохранения фильтров"),
                                      0, 3);
    }
    // The check may have set or cleared haveWrongMetaSQL on either path, so the tree is restyled
    // after a failure as well as after a success.
    if (mainBlockWidget)
        styleWidget(mainBlockWidget);
    return saved;
}

// Used both as a slot and as a plain call. sender() is null outside a slot and can be a block
// during a drop, so the alias signal is sent only when a filter element itself reports a change.
void FilterEditorFrame::filterEditorFrameDataChanged(bool haveChanges)
{
    auto *source = qobject_cast<ObjectWidget *>(sender());
    if (source && isFilterElement(source) && haveChanges) {
        if (mainBlockWidget)
            styleWidget(mainBlockWidget);
        const QString alias = objectGuiHelper
                                  ? objectGuiHelper->getObjectProperty(source, QStringLiteral("fieldMetaAlias")).toString()
                                  : source->getObjectProperty(QStringLiteral("fieldMetaAlias")).toString();
        if (!alias.isEmpty())
            emit filterFrameDataChanged(alias);
    }
    // childElementsOf returns an empty list for a null block, so the hint is also shown while
    // there is no main block.
    setHintVisible(childElementsOf(mainBlock).isEmpty());
    emit dataChanged(haveChanges);
}

// ---- elements from data ------------------------------------------------------------------------

FieldInfo FilterEditorFrame::fieldInfoForData(const QVariantMap &data) const
{
    FieldInfo field;
    // The edit type stays empty when the data is empty, when the condition is arbitrary (af) or
    // when no field fits.
    field.fieldType.editType.clear();
    if (data.isEmpty() || data.value(QStringLiteral("af")).toBool())
        return field;
    const QString alias = data.value(QStringLiteral("fma")).toString();
    const QString dictPart = data.value(QStringLiteral("dpa")).toString();
    const QString table = dictPart.isEmpty() ? data.value(QStringLiteral("tma")).toString() : dictPart;
    const QString virtualPart = data.value(QStringLiteral("vptma")).toString();
    if (!alias.isEmpty()) {
        // The first field that fits is taken. Alias and table must match as a pair, either the
        // field's own pair or that of its data unit, never one half of each. A filled vptma must
        // agree as well.
        for (const FieldInfo &candidate : allFields) {
            const bool byOwn = candidate.fieldMetaAlias == alias && candidate.tableMetaAlias == table;
            const bool byUnit =
                candidate.dataUnitFieldMetaAlias(true) == alias && candidate.dataUnitTableMetaAlias(true) == table;
            if (!byOwn && !byUnit)
                continue;
            if (!virtualPart.isEmpty()
                && candidate.properties.value(QStringLiteral("dictVirtualPartTableMetaAlias")).toString() != virtualPart)
                continue;
            field = candidate;
            if (dataHelper) {
                const QVariantMap matching = dataHelper->getFilterFieldEditTypeMatchingInfo();
                // Each key is an edit type that replaces the types in its list. The loop must stop
                // at the first hit: the type has just changed, and a further round would look up
                // the new one.
                for (auto it = matching.cbegin(); it != matching.cend(); ++it) {
                    if (it.value().toStringList().contains(field.fieldType.editType)) {
                        field.fieldType = FieldType(it.key());
                        break;
                    }
                }
            }
            // The value that came along with the field from allFields is dropped, except for
            // aliases with this prefix, which keep it.
            if (!alias.startsWith(QStringLiteral("СПК_")))
                field.clearValue();
            break;
        }
    }
    // From here on the properties are added even if no field was found, since createFilterElement
    // reads the caption and the format settings from them.
    if (data.contains(QStringLiteral("filterFormatElementPropertiesProperty")))
        field.properties.insert(QStringLiteral("filterFormatElementPropertiesProperty"),
                                data.value(QStringLiteral("filterFormatElementPropertiesProperty")));
    field.properties.insert(QStringLiteral("vptma"), virtualPart);
    if (data.contains(QStringLiteral("fsp"))) {
        const QString settingsText = data.value(QStringLiteral("fsp")).toString();
        field.properties.insert(QStringLiteral("fsp"), settingsText);
        const QVariantMap settings = systemUtils ? systemUtils->variantMapFromJson(settingsText) : QVariantMap();
        if (settings.contains(QStringLiteral("currentView")))
            field.currentView = settings.value(QStringLiteral("currentView")).toString();
    }
    return field;
}

// Serves both a new entry and a saved one. With restoring false the saved state in the data is
// ignored: the element starts active, editable and not prefilled, with no uuid, operator or
// content. With a null target it is returned without being put into a block.
ObjectWidget *FilterEditorFrame::elementFromData(ObjectWidget *target, const QVariantMap &data, bool restoring)
{
    const QString dictPart = data.value(QStringLiteral("dpa")).toString();
    ObjectWidget *element = createFilterElement(
        fieldInfoForData(data), isFromDictPart(dictPart), data.value(QStringLiteral("af")).toBool(),
        data.value(QStringLiteral("fma")).toString(), data.value(QStringLiteral("tma")).toString(), dictPart,
        data.value(QStringLiteral("vptma")).toString(), restoring ? data.value(QStringLiteral("a")).toBool() : true,
        restoring ? data.value(QStringLiteral("e")).toBool() : true,
        restoring ? data.value(QStringLiteral("p")).toBool() : false,
        restoring ? data.value(QStringLiteral("uuid")).toString() : QString(),
        restoring ? data.value(QStringLiteral("fieldO")).toString() : QString(),
        restoring ? data.value(QStringLiteral("c")) : QVariant(),
        restoring ? data.value(QStringLiteral("nsdb")).toBool() : false);
    if (!element || !target)
        return element;
    // NOT takes one operand, so its block stops accepting drops once it gets a child.
    // on_beforeDeleteFilterElement opens it again.
    if (target->getValue(QStringLiteral("operatorName")).toString() == operatorNot)
        target->setValue(QStringLiteral("operatorAcceptableDrops"), QString(), false);
    connect(element, SIGNAL(filterDeleted(ObjectWidget *)), target, SLOT(on_childElementDeleted(ObjectWidget *)));
    target->addChildWidget(nullptr, element);
    return element;
}

// Only a restored block gets its children. A newly added one starts empty, even if its data has a
// ch list.
ObjectWidget *FilterEditorFrame::blockFromData(ObjectWidget *target, const QVariantMap &data, bool restoring)
{
    const QString name = data.value(QStringLiteral("fo")).toString();
    ObjectWidget *block =
        createConditionBlock(name, ObjectBase::getRequirementCaption(name, ObjectBase::getAllOperators()),
                             QStringLiteral("filterOperator"), true, true, true);
    if (!block || !target)
        return block;
    if (target->getValue(QStringLiteral("operatorName")).toString() == operatorNot)
        target->setValue(QStringLiteral("operatorAcceptableDrops"), QString(), false);
    if (QWidget *widget = block->getWidget())
        widget->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    connect(block, SIGNAL(deleted(ObjectWidget *)), target, SLOT(on_childElementDeleted(ObjectWidget *)));
    target->addChildWidget(nullptr, block);
    // The block is already in its parent here, so the tree grows from the top down. Nested blocks
    // come back to this method through restoreChildList and entryFromData.
    if (restoring)
        restoreChildList(block, data.value(QStringLiteral("ch")).toList());
    return block;
}

// A filter element cannot hold children, so it is refused as a target.
void FilterEditorFrame::entryFromData(ObjectWidget *target, const QVariantMap &data, bool restoring)
{
    if (data.isEmpty() || !target || isFilterElement(target))
        return;
    if (isOperatorName(data.value(QStringLiteral("fo")).toString()))
        blockFromData(target, data, restoring);
    else
        elementFromData(target, data, restoring);
}

void FilterEditorFrame::restoreChildList(ObjectWidget *target, const QVariantList &list)
{
    if (list.isEmpty())
        return;
    QVariantList rest = list;
    // Each pair is prefilled, editable. Prefilled entries come first, and within both halves the
    // ones that cannot be edited lead. Blocks have no p in the maps of blockData and so fall into
    // the last pass. An editable A, a prefilled B and a block C come back as B, A, C.
    const QList<QPair<bool, bool>> passes{{true, false}, {true, true}, {false, false}, {false, true}};
    for (const auto &pass : passes) {
        for (int i = 0; i < rest.size();) {
            const QVariantMap entry = rest.at(i).toMap();
            // A block goes with the user's editable elements, so that a
            // restored tree keeps the order in which it was saved.
            const bool editable =
                entry.value(QStringLiteral("e")).toBool() || entry.contains(QStringLiteral("fo"));
            if (entry.value(QStringLiteral("p")).toBool() != pass.first || editable != pass.second) {
                ++i;
                continue;
            }
            // The index is not advanced after a removal, because the next entry has moved into
            // this place. Taking the entry out also keeps a later pass from adding it again.
            rest.removeAt(i);
            entryFromData(target, entry, true);
            if (systemUtils)
                systemUtils->refreshWaitDialog(-1, true);
        }
    }
    if (hintLabel)
        hintLabel->setVisible(false);
}

// Adds the entry to the main block, whichever block is selected. The JSON is a plain string here,
// while dataMapOfDrag has to unpack it from a QDataStream. Since value(0) of an empty list is an
// invalid variant, badly shaped JSON ends as an empty map and fails the key test below.
void FilterEditorFrame::addFilterElementFromData(QVariantMap mimeData)
{
    if (!systemUtils)
        return;
    const QVariantList entries = systemUtils->variantListFromJson(mimeData.value(QLatin1String(mimeJson)).toString());
    const QVariantList columns = entries.value(0).toMap().value(QStringLiteral("columnsData")).toList();
    const QVariantMap data = columns.value(0).toMap().value(QStringLiteral("data")).toMap();
    if (!data.contains(QStringLiteral("fo")) && !data.contains(QStringLiteral("af"))
        && !data.contains(QStringLiteral("fma")))
        return;
    if (mainBlock && !isFilterElement(mainBlock))
        entryFromData(mainBlock, data, false);
    if (mainBlockWidget)
        mainBlockWidget->setProperty("selected", false);
    filterEditorFrameDataChanged(true);
    if (mainBlockWidget)
        styleWidget(mainBlockWidget);
}

void FilterEditorFrame::afterExpandFilterEditorTreeItem(QVariantMap treeItemData)
{
    const FieldInfo field = fieldInfoForData(treeItemData);
    // A true cf in the item data holds the signal back even for a linked field.
    if (FieldInfo::isLinkedType(field.fieldType.editType) && !treeItemData.value(QStringLiteral("cf")).toBool())
        emit afterExpandLinkField(field, treeItemData);
}
