// Construction, the field lists, the displayed fields per user setting and
// the column settings of the fields helper.
#include "fieldshelper.h"
#include "fieldshelper_p.h"
#include "shownfields.h"

#include "advancedlineedit.h"
#include "datahelper.h"
#include "hierarchicalheader.h"
#include "hierarchicaltable.h"
#include "systemutils.h"
#include "usersettings.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>

using fieldshelperdetail::fromJson;
using fieldshelperdetail::toJson;

namespace {

// Keys of the JSON kept in the user settings. A saved display text looks like {"selectFields":
// {"name": {"order": 10, "visible": true}}, "selectFieldGroups": {...}}, with field meta aliases
// as the inner keys.
const QString keySelectFields = QStringLiteral("selectFields");
const QString keySelectFieldGroups = QStringLiteral("selectFieldGroups");
const QString keyOrder = QStringLiteral("order");
const QString keyVisible = QStringLiteral("visible");
// Not part of the saved text: the property under which a displayed copy of a field or group
// carries its own order and visibility entry.
const QString keySom = QStringLiteral("som");

// A field with no "dvs" property, or an empty one, counts as visible; a value other than
// "visibleInList" hides it by default. This is consulted while defaults are built; once a setting
// is saved, the saved flag decides.
bool defaultVisible(const FieldInfo &field)
{
    const QString dvs = field.properties.value(QStringLiteral("dvs")).toString();
    return dvs.isEmpty() || dvs == QLatin1String("visibleInList");
}

// Kinds that become columns on their own. Other kinds get into the column list through the
// exceptions in addField.
bool isFieldKind(const QString &kind)
{
    return kind == QLatin1String("field") || kind == QLatin1String("readonlyfield")
        || kind == QLatin1String("viewfield");
}

// Items filed under their view order; among equal orders the later-filed
// item comes first.
void fileUnder(QList<QPair<int, FieldInfo>> &filed, int order, const FieldInfo &field)
{
    // lower_bound finds the first entry whose order is not less than the new one, which keeps the
    // list sorted. With orders 10, 20, 20 filed, a new 20 goes to index 1, ahead of both older
    // ones.
    auto position = std::lower_bound(filed.begin(), filed.end(), order,
                                     [](const QPair<int, FieldInfo> &entry, int value) {
                                         return entry.first < value;
                                     });
    filed.insert(position, qMakePair(order, field));
}

QList<FieldInfo> filedList(const QList<QPair<int, FieldInfo>> &filed)
{
    QList<FieldInfo> result;
    result.reserve(filed.size());
    for (const auto &entry : filed)
        result.append(entry.second);
    return result;
}

} // namespace

// The views are optional and handled independently, so headerView ends up as the header of the
// last view given, in the order tree, table widget, table view. The constructor reads no fields or
// settings; fillFieldsHelper does that afterwards.
FieldsHelper::FieldsHelper(const QString &_purpose, const QString &_setting, const QString &selection,
                           FieldListAdjuster _adjuster, HierarchicalTreeWidget *_treeWidget,
                           HierarchicalTableWidget *_tableWidget, HierarchicalTableView *_tableView,
                           HierarchicalTableModel *_tableModel)
    : QObject(nullptr), purpose(_purpose), setting(_setting), treeWidget(_treeWidget), tableWidget(_tableWidget),
      tableView(_tableView), tableModel(_tableModel), adjuster(_adjuster)
{
    additionalSelections.insert(QStringLiteral("onCreate"), selection);
    // Without a data helper there is no basement. A tree gets none either, whatever the data unit
    // says.
    const bool basement = dataHelper && dataHelper->findDataUnit(purpose).tableShowBasement;
    if (treeWidget) {
        makeHeader(treeWidget);
        treeWidget->setHeader(headerView);
        headerView->show();
    }
    if (tableWidget) {
        makeHeader(tableWidget);
        tableWidget->setHorizontalHeader(headerView);
        headerView->show();
        // The basement comes after setHorizontalHeader because makeBasementFor connects to the
        // view's current header. Connected earlier, it would listen to the default header that
        // this call replaces.
        if (basement)
            makeBasementFor(tableWidget);
    }
    if (tableView) {
        makeHeader(tableView);
        tableView->setHorizontalHeader(headerView);
        headerView->show();
        if (basement)
            makeBasementFor(tableView);
    }
}

// The basements are children of their views and may already have been destroyed with them; the
// guarded pointers are then null and deleting them does nothing. The basement model has no parent,
// so it must be deleted here.
FieldsHelper::~FieldsHelper()
{
    delete basementTableWidget.data();
    delete basementTableModel;
    delete basementTableView.data();
    // The header views belong to their views; the models are the helper's.
    // A header still showing one is given none first.
    for (HierarchicalHeaderModel *model : qAsConst(ownedHeaderModels)) {
        if (headerView && headerView->headerModel() == model)
            headerView->setHorizontalModel(nullptr);
        delete model;
    }
}

HierarchicalHeaderView *FieldsHelper::getFieldsHeaderView() const
{
    return headerView.data();
}

HierarchicalTableWidget *FieldsHelper::getBasementTableWigdet() const
{
    return basementTableWidget.data();
}

HierarchicalTableView *FieldsHelper::getBasementTableView() const
{
    return basementTableView.data();
}

HierarchicalTreeWidget *FieldsHelper::getTreeWidget() const
{
    return treeWidget.data();
}

HierarchicalTableWidget *FieldsHelper::getTableWidget() const
{
    return tableWidget.data();
}

HierarchicalTableView *FieldsHelper::getTableView() const
{
    return tableView.data();
}

HierarchicalTableModel *FieldsHelper::getTableModel() const
{
    return tableModel.data();
}

// Makes a header view with its own model and installs both as the current ones. The view is
// parented to the given widget, while the model has no parent and is recorded in ownedHeaderModels
// for the destructor to delete. The caller still has to set the header on its view.
HierarchicalHeaderView *FieldsHelper::makeHeader(QWidget *parentView)
{
    headerView = new HierarchicalHeaderView(Qt::Horizontal, parentView);
    headerView->setObjectName(QStringLiteral("fieldsHeaderView"));
    headerView->setSectionsMovable(true);
    headerView->setHighlightSections(false);
    headerView->setSectionsClickable(true);
    connect(headerView, SIGNAL(isSectionClickable(int,bool*)), this,
            SLOT(fieldsHeaderViewIsSectionClickable(int,bool*)));
    headerModel = new HierarchicalHeaderModel(nullptr);
    headerModel->setObjectName(QStringLiteral("fieldsHeaderModel"));
    ownedHeaderModels.append(headerModel);
    headerView->setHorizontalModel(headerModel);
    return headerView;
}

// Adds a second table inside the main one that scrolls sideways together with it. The main view's
// horizontal scroll bar is switched off and the basement's shown as needed, so the user scrolls
// both with the basement's bar.
void FieldsHelper::makeBasementFor(QWidget *view)
{
    auto setUp = [](QTableView *basement) {
        basement->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        basement->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        basement->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // Both tables have to scroll by pixel: the scroll values are copied from one bar to the
        // other, and in per-item mode the same number would mean a column instead of a distance.
        basement->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        basement->horizontalHeader()->setSectionsMovable(false);
        basement->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        basement->verticalHeader()->hide();
        basement->verticalHeader()->setSectionsMovable(false);
        basement->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        basement->verticalHeader()->setDefaultSectionSize(22);
        basement->setSelectionMode(QAbstractItemView::NoSelection);
        basement->setSelectionBehavior(QAbstractItemView::SelectRows);
        basement->setLineWidth(0);
    };
    // Connected in both directions, so a scroll started in either table reaches the other. It does
    // not loop, because a scroll bar emits valueChanged only when its value really changes.
    auto tie = [](QScrollBar *a, QScrollBar *b) {
        QObject::connect(a, &QScrollBar::valueChanged, b, &QScrollBar::setValue);
        QObject::connect(b, &QScrollBar::valueChanged, a, &QScrollBar::setValue);
    };
    // The two branches differ in where the rows live: the table widget's basement starts with no
    // rows and shows its header, while the table view's hides its header and shows a one-row model
    // that the helper creates.
    if (view == tableWidget) {
        basementTableWidget = new HierarchicalTableWidget(tableWidget);
        basementTableWidget->setObjectName(QStringLiteral("basementTableWidget"));
        setUp(basementTableWidget);
        basementTableWidget->horizontalHeader()->show();
        basementTableWidget->setRowCount(0);
        tableWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        tableWidget->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        tableWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        tableWidget->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        connect(tableWidget->horizontalHeader(), SIGNAL(sectionMoved(int,int,int)), this,
                SLOT(fieldsTableWidgetSectionMoved(int,int,int)));
        tie(tableWidget->horizontalScrollBar(), basementTableWidget->horizontalScrollBar());
        basementTableWidget->setVisible(true);
    } else if (view == tableView) {
        basementTableView = new HierarchicalTableView(tableView);
        basementTableView->setObjectName(QStringLiteral("basementTableView"));
        setUp(basementTableView);
        basementTableView->horizontalHeader()->hide();
        basementTableModel = new HierarchicalTableModel();
        basementTableModel->setObjectName(QStringLiteral("basementTableModel"));
        basementTableModel->setRowCount(1);
        basementTableView->setModel(basementTableModel);
        tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        tableView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        tableView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        connect(tableView->horizontalHeader(), SIGNAL(sectionMoved(int,int,int)), this,
                SLOT(fieldsTableViewSectionMoved(int,int,int)));
        tie(tableView->horizontalScrollBar(), basementTableView->horizontalScrollBar());
        basementTableView->setVisible(true);
    }
}

// Schema "app", table "orders" and suffix "_list" give "app.orders_list"; without a schema the
// result is "orders_list". With no data helper both names are empty and the suffix alone is left.
QString FieldsHelper::makeSettingName(const QString &dataPurpose, const QString &settingSuffix)
{
    const QString schema = dataHelper ? dataHelper->fillSchemaName(dataPurpose) : QString();
    const QString table = dataHelper ? dataHelper->fillTableName(dataPurpose) : QString();
    // One pass: a "%" inside a value is not substituted again.
    return schema.isEmpty() ? QStringLiteral("%1%2").arg(table, settingSuffix)
                            : QStringLiteral("%1.%2%3").arg(schema, table, settingSuffix);
}

FieldsHelper *FieldsHelper::fillFieldsHelper(const QString &purpose, HierarchicalTreeWidget *treeWidget,
                                             HierarchicalTableWidget *tableWidget, HierarchicalTableView *tableView,
                                             HierarchicalTableModel *tableModel, const QString &settingSuffix,
                                             const QString &extraSelection, FieldListAdjuster adjuster,
                                             const QList<FieldInfo> &extraFields, bool clearSavedSettings,
                                             bool admitAllFields)
{
    // The data unit's own selection and the caller's are joined with AND when both are present. If
    // one is empty the other is used as it is, so no dangling AND appears.
    const QString unitSelection = dataHelper ? dataHelper->fillSelection(purpose) : QString();
    QString selection;
    if (!unitSelection.isEmpty() && !extraSelection.isEmpty())
        selection = unitSelection + QStringLiteral(" AND ") + extraSelection;
    else
        selection = unitSelection.isEmpty() ? extraSelection : unitSelection;
    auto *helper = new FieldsHelper(purpose, makeSettingName(purpose, settingSuffix), selection, adjuster,
                                    treeWidget, tableWidget, tableView, tableModel);
    // Extra fields are added ahead of the unit's own, and they pass neither through the adjuster
    // nor through the accessibility check.
    for (const FieldInfo &field : extraFields)
        helper->addField(field, admitAllFields);
    if (dataHelper) {
        const DataHelper::DataUnit unit = dataHelper->findDataUnit(purpose);
        // The adjuster changes the list in place, so it works on a copy. It runs before the
        // accessibility check, which therefore also applies to whatever it adds or alters.
        QList<FieldInfo> copy = unit.fields;
        if (adjuster)
            adjuster(copy);
        for (const FieldInfo &field : qAsConst(copy))
            if (field.isAccessible())
                helper->addField(field, admitAllFields);
        for (const FieldInfo &group : unit.fieldGroups)
            helper->fieldGroups.append(group);
    }
    // The order matters: old settings must be gone before reloadSettings reads them, and the
    // fields must already be in the helper, because saved entries are matched against them and
    // unmatched ones are dropped.
    if (clearSavedSettings)
        helper->clearSettings();
    helper->reloadSettings();
    return helper;
}

// ---- fields and groups ---------------------------------------------------------------------------

bool zvfields::isNeverShown(const FieldInfo &field)
{
    // The kind alone decides. Neither the admit flag in addField nor a saved setting in setFields
    // can overrule it.
    return field.fieldType.fieldKind == QLatin1String("hidden");
}

QList<FieldInfo> zvfields::shownFields(const QList<FieldInfo> &list)
{
    QList<FieldInfo> shown;
    shown.reserve(list.size());
    for (const FieldInfo &field : list)
        if (!zvfields::isNeverShown(field))
            shown.append(field);
    return shown;
}

QStringList zvfields::emptyFieldGroups(const QList<FieldInfo> &fields, const QList<FieldInfo> &groups)
{
    // Starts with every group and strikes out those that hold a field, directly or through nested
    // groups. With groups A, B inside A, and C, a field in B strikes B and then A, which leaves C
    // as the result.
    QList<FieldInfo> left = groups;
    QStringList walked;
    for (const FieldInfo &field : fields) {
        // Many fields share a group, so a group that has been a starting point once is not climbed
        // from again.
        const QString start = field.fieldGroupMetaAlias;
        if (start.isEmpty() || walked.contains(start))
            continue;
        QString alias = start;
        while (!alias.isEmpty() && !left.isEmpty()) {
            const auto found = std::find_if(left.begin(), left.end(),
                                            [&alias](const FieldInfo &group) { return group.fieldMetaAlias == alias; });
            // Not found means the alias is unknown or the group was struck by an earlier climb,
            // which also continued to its parents. Since each step removes a group, the climb ends
            // even if groups refer to each other in a circle.
            if (found == left.end())
                break;
            // The parent's alias is read before the erase, which invalidates the iterator.
            alias = found->fieldGroupMetaAlias;
            left.erase(found);
        }
        walked << start;
    }
    QStringList result;
    for (const FieldInfo &group : qAsConst(left))
        result << group.fieldMetaAlias;
    return result;
}

QList<FieldInfo> zvfields::markedGroups(const QList<FieldInfo> &groups, const QStringList &empty)
{
    QList<FieldInfo> result = groups;
    // Runs backwards so that removing a group does not shift the ones still to be visited. The
    // "isGroup" mark is what placeDisplayItems uses to tell groups from fields.
    for (int i = result.size() - 1; i >= 0; --i) {
        if (empty.contains(result.at(i).fieldMetaAlias))
            result.removeAt(i);
        else
            result[i].properties.insert(QStringLiteral("isGroup"), true);
    }
    return result;
}

// allFields receives whatever is passed in, while fields receives just what may become a column. A
// kind outside isFieldKind gets there if admit is set or its "ps" property contains
// "columnHidden"; a hidden field never does.
void FieldsHelper::addField(const FieldInfo &field, bool admit)
{
    if (!zvfields::isNeverShown(field)
        && (isFieldKind(field.fieldType.fieldKind) || admit
            || field.properties.value(QStringLiteral("ps")).toString().contains(QLatin1String("columnHidden"))))
        fields.append(field);
    allFields.append(field);
    if (dataHelper)
        dataHelper->addFieldToCache(field);
}

void FieldsHelper::addFieldGroup(const FieldInfo &group)
{
    fieldGroups.append(group);
}

// Rebuilds the lists from the data unit alone, so extra fields passed to fillFieldsHelper are not
// restored. The displayed fields and the select lists stay as they were until setFields runs
// again. Without a data helper the lists remain empty.
void FieldsHelper::reloadFields()
{
    fields.clear();
    allFields.clear();
    fieldGroups.clear();
    if (!dataHelper)
        return;
    const DataHelper::DataUnit unit = dataHelper->findDataUnit(purpose);
    QList<FieldInfo> copy = unit.fields;
    if (adjuster)
        adjuster(copy);
    for (const FieldInfo &field : qAsConst(copy))
        if (field.isAccessible())
            addField(field, false);
    fieldGroups.append(unit.fieldGroups);
}

void FieldsHelper::clear()
{
    // Clearing reports the current item gone: a handler may close the form,
    // deleting this helper with its component. Nothing of it is read after
    // the first clear.
    const QPointer<HierarchicalTreeWidget> tree = treeWidget;
    const QPointer<HierarchicalTableWidget> table = tableWidget;
    // The model is cleared only when the helper also has a table view; a model without one is left
    // alone.
    const QPointer<HierarchicalTableModel> model = tableView ? tableModel : nullptr;
    if (tree)
        tree->clear();
    if (table)
        while (table->rowCount() > 0)
            table->removeRow(0);
    if (model)
        model->clear();
}

// The index counts the selected fields, not the columns. If A, B and C are displayed and B is not
// meant for select, index 1 gives C. An index out of range gives a field with an empty alias.
FieldInfo FieldsHelper::getField(int index) const
{
    if (index < 0 || index >= selectMetaAliases.size())
        return FieldInfo(QString());
    const QString alias = selectMetaAliases.at(index);
    // displayedFields is searched first because its copies carry the width and order taken from
    // the settings; the other two lists hold the fields as they were added.
    for (const QList<FieldInfo> *list : {&displayedFields, &fields, &allFields})
        for (const FieldInfo &field : *list)
            if (field.fieldMetaAlias == alias)
                return field;
    return FieldInfo(QString());
}

// The reverse of getField: a position among the selected fields, or -1 for a field that is
// displayed but not selected, or unknown.
int FieldsHelper::getFieldIndex(const QString &fieldMetaAlias) const
{
    return selectMetaAliases.indexOf(fieldMetaAlias);
}

QList<FieldInfo> FieldsHelper::getAllFields() const
{
    return getReloadedFields(allFields);
}

QList<FieldInfo> FieldsHelper::getFields() const
{
    return getReloadedFields(fields);
}

QList<FieldInfo> FieldsHelper::getFieldGroups() const
{
    return fieldGroups;
}

// Counts the stored list without the visibility overrides, so it can be larger than the list
// getFields returns.
int FieldsHelper::totalFieldsCount() const
{
    return fields.size();
}

int FieldsHelper::columnCount() const
{
    return displayedFields.size();
}

// Applies the overrides to a copy, leaving the stored lists untouched. An override of false
// removes the field, while true does not bring in a field missing from the list. A caption
// override replaces the comment here, whereas setFields puts it into "cc".
QList<FieldInfo> FieldsHelper::getReloadedFields(const QList<FieldInfo> &list) const
{
    QList<FieldInfo> result = list;
    for (int i = result.size() - 1; i >= 0; --i) {
        const QString alias = result.at(i).fieldMetaAlias;
        if (visibilityOverrides.contains(alias) && !visibilityOverrides.value(alias))
            result.removeAt(i);
        else if (captionOverrides.contains(alias))
            result[i].comment = captionOverrides.value(alias);
    }
    return result;
}

// Changes just the name under which settings are read and written. The fields on display still
// come from the old setting until reloadSettings or setupFields is called.
void FieldsHelper::updateSetting(const QString &dataPurpose, const QString &settingSuffix)
{
    setting = makeSettingName(dataPurpose, settingSuffix);
}

QString FieldsHelper::getTableSettingName(const QString &suffix) const
{
    return suffix.isEmpty() ? setting : setting + QLatin1Char('.') + suffix;
}

void FieldsHelper::setShowColumnNumbers(bool value)
{
    showColumnNumbers = value;
    setHeader();
}

void FieldsHelper::setUseMetaBaseUtilsForLineEdit(AdvancedLineEdit *lineEdit)
{
    emit setUseMetaBaseUtilsForWidget(lineEdit);
}

// Kind 0 holds the column widths by alias, kind 1 the column order as last arranged, and kind 2
// the displayed fields and groups with their order and visibility.
QString FieldsHelper::readSetting(int kind) const
{
    return globalUserSettings.getSettingValue(setting, kind);
}

void FieldsHelper::writeSetting(int kind, const QString &value) const
{
    globalUserSettings.setSettingValue(setting, value, kind, QString());
}

void FieldsHelper::deleteSetting(int kind) const
{
    globalUserSettings.deleteSettingValue(setting, kind);
}

// ---- displayed fields and groups per setting ------------------------------------------------------

QList<FieldInfo> FieldsHelper::getDisplayedFieldGroups(const QString &settingName, const QList<FieldInfo> &,
                                                       const QList<FieldInfo> &groups, bool onlyVisible,
                                                       QString settingText)
{
    // A text passed in wins over the stored one. If both are empty, defaults are worked out from
    // the groups and stored.
    if (settingText.isEmpty())
        settingText = globalUserSettings.getSettingValue(settingName, 2);
    QList<QPair<int, FieldInfo>> filed;
    if (!settingText.isEmpty()) {
        // Saved entries and known groups are matched by alias, so a group missing from the saved
        // map does not appear, and neither does a saved alias whose group no longer exists.
        const QVariantMap groupsMap = fromJson(settingText).value(keySelectFieldGroups).toMap();
        for (auto it = groupsMap.constBegin(); it != groupsMap.constEnd(); ++it) {
            const QVariantMap entry = it.value().toMap();
            for (const FieldInfo &group : groups) {
                if (group.fieldMetaAlias != it.key())
                    continue;
                FieldInfo copy = group;
                copy.fieldWidth = 100;
                copy.viewOrder = entry.value(keyOrder).toInt();
                if (entry.value(keyVisible).toBool() || !onlyVisible) {
                    copy.properties.insert(keySom, entry);
                    fileUnder(filed, copy.viewOrder, copy);
                }
            }
        }
        return filedList(filed);
    }
    // No saved text: the groups' own view orders decide. Hidden groups are still written to the
    // setting with visible set to false, although onlyVisible keeps them out of the result.
    for (const FieldInfo &group : groups)
        fileUnder(filed, group.viewOrder, group);
    QVariantMap groupsMap;
    QList<FieldInfo> result;
    for (const auto &entry : qAsConst(filed)) {
        FieldInfo group = entry.second;
        const QVariantMap displayEntry{{keyOrder, group.viewOrder}, {keyVisible, defaultVisible(group)}};
        groupsMap.insert(group.fieldMetaAlias, displayEntry);
        if (displayEntry.value(keyVisible).toBool() || !onlyVisible) {
            group.properties.insert(keySom, displayEntry);
            result.append(group);
        }
    }
    // The fields' entries are written by getDisplayedFields, which runs
    // first in every flow; an empty map keeps the shape.
    globalUserSettings.setSettingValue(
        settingName, toJson(QVariantMap{{keySelectFields, QVariantMap()}, {keySelectFieldGroups, groupsMap}}), 2,
        QString());
    return result;
}

QList<FieldInfo> FieldsHelper::getDisplayedFields(const QString &settingName, const QList<FieldInfo> &givenFields,
                                                  const QList<FieldInfo> &groups, bool onlyVisible,
                                                  QString settingText)
{
    if (settingText.isEmpty())
        settingText = globalUserSettings.getSettingValue(settingName, 2);
    if (!settingText.isEmpty()) {
        const QVariantMap displayMap = fromJson(settingText).value(keySelectFields).toMap();
        // Three settings are merged here: kind 2 says which fields exist, kind 1 may overrule
        // their order, and kind 0 gives the widths, or 100 where none is saved.
        const QVariantMap orderMap =
            fromJson(globalUserSettings.getSettingValue(settingName, 1)).value(keySelectFields).toMap();
        const QVariantMap widthMap = fromJson(globalUserSettings.getSettingValue(settingName, 0));
        QList<QPair<int, FieldInfo>> filed;
        for (auto it = displayMap.constBegin(); it != displayMap.constEnd(); ++it) {
            for (const FieldInfo &field : givenFields) {
                if (field.fieldMetaAlias != it.key())
                    continue;
                FieldInfo copy = field;
                QVariantMap entry = it.value().toMap();
                copy.viewOrder = entry.value(keyOrder).toInt();
                copy.fieldWidth = 100;
                if (widthMap.contains(it.key()))
                    copy.fieldWidth = widthMap.value(it.key()).toInt();
                if (orderMap.contains(it.key())) {
                    // The kind 1 entry replaces the whole entry, so its visible flag counts as
                    // well as its order. A field saved with order 30 and then dragged to the first
                    // position is filed under 0. Fields absent from kind 1 keep their kind 2
                    // entry.
                    entry = orderMap.value(it.key()).toMap();
                    copy.viewOrder = entry.value(keyOrder).toInt();
                }
                if (entry.value(keyVisible).toBool() || !onlyVisible) {
                    copy.properties.insert(keySom, entry);
                    fileUnder(filed, copy.viewOrder, copy);
                }
            }
        }
        return filedList(filed);
    }

    // First use of this setting: the defaults are worked out and stored under kinds 2, 1 and 0, so
    // the next call takes the branch above.
    QVariantMap widthMap;
    for (const FieldInfo &field : givenFields)
        widthMap.insert(field.fieldMetaAlias, field.fieldWidth);
    // This call stores a text under kind 2 that has no field entries. The full text written
    // further down has to follow it, or the next read would find a saved setting without a single
    // field.
    QList<FieldInfo> displayedGroups = getDisplayedFieldGroups(settingName, givenFields, groups, onlyVisible,
                                                               QString());
    QList<FieldInfo> working = givenFields;
    for (FieldInfo &group : displayedGroups) {
        group.properties.insert(QStringLiteral("isGroup"), true);
        working.append(group);
    }
    // The stable sort keeps the given sequence among equal orders. Groups were appended after the
    // fields, so at the same order a field precedes a group.
    std::stable_sort(working.begin(), working.end(), FieldInfo::lessThenByOrder);

    QVariantMap fieldsMap;
    QVariantMap groupsMap;
    QList<FieldInfo> result;
    // Shared by the whole recursion, so numbering continues through nested groups: the first item
    // gets order 10, the second 20, and so on.
    int running = 1;
    placeDisplayItems(QString(), fieldsMap, groupsMap, result, working, running, onlyVisible);
    const QString text = toJson(QVariantMap{{keySelectFields, fieldsMap}, {keySelectFieldGroups, groupsMap}});
    globalUserSettings.setSettingValue(settingName, text, 2, QString());
    globalUserSettings.setSettingValue(settingName, text, 1, QString());
    globalUserSettings.setSettingValue(settingName, toJson(widthMap), 0, QString());
    return result;
}

void FieldsHelper::addChildSelectField(const FieldInfo &parent, QVariantMap &fieldsMap, QVariantMap &groupsMap,
                                       QList<FieldInfo> &result, QList<FieldInfo> &working, int &running,
                                       bool onlyVisible)
{
    // Items without a group belong to the top level only.
    if (!parent.fieldMetaAlias.isEmpty())
        placeDisplayItems(parent.fieldMetaAlias, fieldsMap, groupsMap, result, working, running, onlyVisible);
}

// Numbers the items of one group (the top level for an empty alias) depth
// first: a group before its members, members of a nested group before the
// later members of the enclosing one.
void FieldsHelper::placeDisplayItems(const QString &groupAlias, QVariantMap &fieldsMap, QVariantMap &groupsMap,
                                     QList<FieldInfo> &result, QList<FieldInfo> &working, int &running,
                                     bool onlyVisible)
{
    // For a top-level group G, a field a inside it and a top-level field b, sorted in that
    // sequence, G gets 10, a gets 20 and b gets 30. A field is reached only through its group, so
    // members of a group missing from working get no entry.
    for (int i = 0; i < working.size(); ++i) {
        const FieldInfo item = working.at(i);
        if (item.properties.value(QStringLiteral("alreadyUse")).toBool() || item.fieldGroupMetaAlias != groupAlias)
            continue;
        const QVariantMap entry{{keyOrder, running * 10}, {keyVisible, defaultVisible(item)}};
        // Marked before descending, so no item is numbered twice and the recursion ends even if
        // groups lead back to one another.
        working[i].properties.insert(QStringLiteral("alreadyUse"), true);
        ++running;
        if (item.properties.value(QStringLiteral("isGroup")).toBool()) {
            groupsMap.insert(item.fieldMetaAlias, entry);
            addChildSelectField(item, fieldsMap, groupsMap, result, working, running, onlyVisible);
        } else {
            fieldsMap.insert(item.fieldMetaAlias, entry);
            // A field that is hidden by default still has its entry and number by now, so its
            // place is kept for the day the user shows it.
            if (entry.value(keyVisible).toBool() || !onlyVisible) {
                FieldInfo copy = item;
                copy.properties.remove(QStringLiteral("alreadyUse"));
                copy.properties.insert(keySom, entry);
                result.append(copy);
            }
        }
    }
}

// A given list is taken as it is; an empty one means the fields of the current setting, and if
// that yields nothing, all of fields. The select names, query aliases and meta aliases are filled
// in step, so one index fits all three.
void FieldsHelper::setFields(const QList<FieldInfo> &list)
{
    selectNames.clear();
    selectAliases.clear();
    selectMetaAliases.clear();
    // The leading "*" puts the expressions one place further than the aliases: the field at index
    // 0 of selectMetaAliases is at index 1 of querySelectList.
    querySelectList = QStringList{QStringLiteral("*")};
    joinList.clear();
    displayedFields = list.isEmpty() ? getDisplayedFields(setting, fields, fieldGroups, true, QString()) : list;
    if (displayedFields.isEmpty())
        displayedFields = fields;
    for (int i = displayedFields.size() - 1; i >= 0; --i) {
        const QString alias = displayedFields.at(i).fieldMetaAlias;
        // "cc" is the property that getColumnCaption prefers to the field's comment.
        if (captionOverrides.contains(alias))
            displayedFields[i].properties.insert(QStringLiteral("cc"), captionOverrides.value(alias));
        // A hidden field (a password hash) is never a column, whatever a
        // setting says.
        if ((visibilityOverrides.contains(alias) && !visibilityOverrides.value(alias))
            || zvfields::isNeverShown(displayedFields.at(i)))
            displayedFields.removeAt(i);
    }
    // A field not meant for select remains a displayed column but adds neither an expression nor
    // joins to the query.
    for (const FieldInfo &field : qAsConst(displayedFields)) {
        if (!field.forSelect)
            continue;
        selectNames.append(field.fieldName);
        selectAliases.append(field.fieldQueryAlias);
        selectMetaAliases.append(field.fieldMetaAlias);
        querySelectList.append(QStringLiteral("%1 AS %2").arg(field.fieldQuery.valueQuery, field.fieldQueryAlias));
        // Several fields may need the same join, and repeating it would put the same table into
        // the query twice. The first occurrence fixes the order.
        for (const QString &join : field.fieldQuery.joins)
            if (!joinList.contains(join))
                joinList.append(join);
    }
    // Called last, when the displayed fields, aliases, expressions and joins already agree with
    // each other.
    if (fieldsListener)
        fieldsListener();
}

void FieldsHelper::setFieldGroups(const QList<FieldInfo> &groups)
{
    displayedFieldGroups =
        groups.isEmpty() ? getDisplayedFieldGroups(setting, fields, fieldGroups, true, QString()) : groups;
    if (displayedFieldGroups.isEmpty())
        displayedFieldGroups = fieldGroups;
}

// Refreshes the fields, then the groups, then the header, and leaves filters and sorts alone;
// reloadSettings resets those too.
void FieldsHelper::setupFields()
{
    setFields(QList<FieldInfo>());
    setFieldGroups(QList<FieldInfo>());
    setHeader();
}

void FieldsHelper::reloadSettings()
{
    setFields(QList<FieldInfo>());
    setFieldGroups(QList<FieldInfo>());
    setFilters(QVariantList());
    setSorts(QVariantList(), true);
    setHeader();
}

void FieldsHelper::saveDisplayedFieldsAndGroups(const QVariantMap &fieldsMap, const QVariantMap &groupsMap)
{
    const QString text = toJson(QVariantMap{{keySelectFields, fieldsMap}, {keySelectFieldGroups, groupsMap}});
    // Both kinds get the same text because getDisplayedFields lets kind 1 overrule kind 2. Were
    // kind 1 left as it was, an earlier column order would win over the one just chosen.
    writeSetting(2, text);
    writeSetting(1, text);
    setFields(getDisplayedFields(setting, fields, fieldGroups, true, text));
    setFieldGroups(getDisplayedFieldGroups(setting, fields, fieldGroups, true, text));
    setHeader();
}

// Removing kind 2 is enough to bring back the default order and widths: without it
// getDisplayedFields takes its default branch and rewrites kinds 1 and 0. The fields on display do
// not change until the settings are reloaded.
void FieldsHelper::clearSettings()
{
    deleteSetting(2);
    deleteSetting(4);
    removeFilters(false);
    deleteSetting(4);
}

// ---- column settings -------------------------------------------------------------------------------

QHeaderView *FieldsHelper::viewHeader() const
{
    // Later checks overwrite earlier ones, so a table view wins over a table widget, and that over
    // a tree. The header from setColumnsHeader is the last resort, and the result may be null,
    // which the callers check.
    QHeaderView *header = nullptr;
    if (treeWidget)
        header = treeWidget->header();
    if (tableWidget)
        header = tableWidget->horizontalHeader();
    if (tableView)
        header = tableView->horizontalHeader();
    if (!header)
        header = columnsHeader.data();
    return header;
}

// Lets a helper that was given no view of its own still save column order and widths from a header
// elsewhere.
void FieldsHelper::setColumnsHeader(QHeaderView *header)
{
    columnsHeader = header;
}

bool FieldsHelper::lastSectionStretched() const
{
    return (treeWidget && treeWidget->header()->stretchLastSection())
        || (tableWidget && tableWidget->horizontalHeader()->stretchLastSection())
        || (tableView && tableView->horizontalHeader()->stretchLastSection())
        || (!treeWidget && !tableWidget && !tableView && columnsHeader && columnsHeader->stretchLastSection());
}

bool FieldsHelper::saveFieldsOrder()
{
    // While the header is being set up, its section changes are not the user's, and saving them
    // would overwrite the stored order. False tells the caller that nothing was saved for this
    // reason.
    if (headerSetupMode)
        return false;
    if (!displayedFields.isEmpty()) {
        QHeaderView *header = viewHeader();
        QVariantMap entries;
        // i is the logical section, which matches the position in displayedFields; visualIndex is
        // where the user sees it. With A, B, C and C dragged to the front, the saved orders are A
        // 1, B 2 and C 0.
        for (int i = 0; i < displayedFields.size(); ++i)
            entries.insert(displayedFields.at(i).fieldMetaAlias,
                           QVariantMap{{keyOrder, header ? header->visualIndex(i) : 0}, {keyVisible, true}});
        writeSetting(1, toJson(QVariantMap{{keySelectFields, entries}}));
        resizeWidgets();
    }
    return true;
}

bool FieldsHelper::saveFieldsWidth()
{
    if (headerSetupMode)
        return false;
    QHeaderView *header = viewHeader();
    const bool stretched = lastSectionStretched();
    bool changed = false;
    QVariantMap widths;
    for (int i = 0; i < displayedFields.size(); ++i) {
        // A stretched width follows the size of the view rather than a choice of the user, so the
        // last field is left out of the map. getDisplayedFields gives a field without a saved
        // width 100.
        if (stretched && i == displayedFields.size() - 1)
            continue;
        const int size = header ? header->sectionSize(i) : 0;
        if (size != displayedFields.at(i).fieldWidth) {
            displayedFields[i].fieldWidth = size;
            changed = true;
        }
        widths.insert(displayedFields.at(i).fieldMetaAlias, displayedFields.at(i).fieldWidth);
    }
    // The map holds the unchanged widths too, because the write replaces the whole setting. If no
    // width differs, nothing is written and the widgets are not resized.
    if (changed) {
        writeSetting(0, toJson(widths));
        resizeWidgets();
    }
    return true;
}

void FieldsHelper::setDefaultFieldsWidth()
{
    // Covers the fields that are not on display at the moment as well. Just the stored widths
    // change; the columns on screen keep theirs until the settings are read again.
    QList<FieldInfo> ordered = fields;
    std::stable_sort(ordered.begin(), ordered.end(), FieldInfo::lessThenByOrder);
    QVariantMap widths;
    for (const FieldInfo &field : qAsConst(ordered))
        widths.insert(field.fieldMetaAlias, field.fieldWidth);
    writeSetting(0, toJson(widths));
}

// getColumnCaption and getFields see the new caption at once, the displayed fields after the next
// setFields.
void FieldsHelper::setColumnCaption(const QString &fieldMetaAlias, const QString &caption)
{
    captionOverrides.insert(fieldMetaAlias, caption);
}

QString FieldsHelper::getColumnCaption(const QString &fieldMetaAlias) const
{
    // The override comes first, then a non-empty "cc", then the field's comment. An alias found
    // nowhere gives an empty string.
    if (captionOverrides.contains(fieldMetaAlias))
        return captionOverrides.value(fieldMetaAlias);
    for (const FieldInfo &field : allFields) {
        if (field.fieldMetaAlias != fieldMetaAlias)
            continue;
        const QString cc = field.properties.value(QStringLiteral("cc")).toString();
        return cc.isEmpty() ? field.comment : cc;
    }
    return QString();
}

// Takes a column away at the next setFields if false. True just cancels such an override and does
// not add a field that the setting leaves out.
void FieldsHelper::setColumnVisible(const QString &fieldMetaAlias, bool visible)
{
    visibilityOverrides.insert(fieldMetaAlias, visible);
}

bool FieldsHelper::getColumnVisible(const QString &fieldMetaAlias) const
{
    // The override is answered as it stands, even if setFields has not applied it yet. Without
    // one, a field is visible when it is among the displayed ones.
    if (visibilityOverrides.contains(fieldMetaAlias))
        return visibilityOverrides.value(fieldMetaAlias);
    for (const FieldInfo &field : displayedFields)
        if (field.fieldMetaAlias == fieldMetaAlias)
            return true;
    return false;
}
