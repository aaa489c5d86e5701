#pragma once

#include "zvmetagui_global.h"

#include "fieldinfo.h"

#include <QMap>
#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>

class AdvancedLineEdit;
class HierarchicalHeaderModel;
class QPixmap;
class HierarchicalHeaderView;
class HierarchicalTableModel;
class HierarchicalTableView;
class HierarchicalTableWidget;
class HierarchicalTreeWidget;
class HierarchicalTreeWidgetItem;
class QHeaderView;
class QStandardItem;
class QTableView;
class QTableWidget;
class QTableWidgetItem;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

// Roles of the header items the fields helper builds.
namespace FieldsHeaderRoles {
enum {
    GroupMetaAliasRole = Qt::UserRole + 10,
    ViewOrderRole = Qt::UserRole + 20,
    FilteredRole = Qt::UserRole + 40,
    SortNumberRole = Qt::UserRole + 41,
    AscendingOrderRole = Qt::UserRole + 42,
    HasColumnNumberRole = Qt::UserRole + 50,
    ColumnNumberItemRole = Qt::UserRole + 60,
    PartTableFieldRole = Qt::UserRole + 70,
    FieldMetaAliasRole = Qt::UserRole + 80
};
}

// Roles of the data cells of table and tree views (the same numbers mean
// other things on header items).
namespace FieldCellRoles {
enum {
    FieldKeyRole = Qt::UserRole + 60,
    ValueRole = Qt::UserRole + 80,
    ValueTypeRole = Qt::UserRole + 90,
    ValidRole = Qt::UserRole + 100,
    CellWidgetRole = Qt::UserRole + 130,
    ShowViewButtonRole = Qt::UserRole + 140,
    CellPixmapRole = Qt::UserRole + 170
};
}

// The fields, groups, user settings (widths, order, display, sorts,
// filters), multi-level header and meta-query parts of one table or tree
// view. Made by fillFieldsHelper and owned by the view's component. The
// user settings go through globalUserSettings under the helper's setting
// name, one compact JSON text per kind (0 widths, 1 order, 2 display,
// 3 sorts, 4 filters). GUI thread only.
class ZVMETAGUI_EXPORT FieldsHelper : public QObject
{
    Q_OBJECT

public:
    typedef void (*FieldListAdjuster)(QList<FieldInfo> &fields);

    FieldsHelper(const QString &purpose, const QString &setting, const QString &selection,
                 FieldListAdjuster adjuster, HierarchicalTreeWidget *treeWidget, HierarchicalTableWidget *tableWidget,
                 HierarchicalTableView *tableView, HierarchicalTableModel *tableModel);
    ~FieldsHelper() override;

    static FieldsHelper *fillFieldsHelper(const QString &purpose, HierarchicalTreeWidget *treeWidget,
                                          HierarchicalTableWidget *tableWidget, HierarchicalTableView *tableView,
                                          HierarchicalTableModel *tableModel, const QString &settingSuffix,
                                          const QString &extraSelection, FieldListAdjuster adjuster,
                                          const QList<FieldInfo> &extraFields, bool clearSavedSettings,
                                          bool admitAllFields);

    // ---- fields and groups ------------------------------------------------------
    void addField(const FieldInfo &field, bool admit);
    void addFieldGroup(const FieldInfo &group);
    void reloadFields();
    void clear();
    FieldInfo getField(int index) const;
    int getFieldIndex(const QString &fieldMetaAlias) const;
    QList<FieldInfo> getAllFields() const;
    QList<FieldInfo> getFields() const;
    QList<FieldInfo> getFieldGroups() const;
    QList<FieldInfo> getDisplayedFieldsList() const { return displayedFields; }
    int totalFieldsCount() const;
    int columnCount() const;
    QList<FieldInfo> getReloadedFields(const QList<FieldInfo> &fields) const;
    QMap<QString, QString> getReloadedFieldCaptions() const { return captionOverrides; }
    QMap<QString, bool> getReloadedFieldVisibilities() const { return visibilityOverrides; }

    // ---- names, parameters and flags --------------------------------------------
    QString getPurpose() const { return purpose; }
    void setPurpose(const QString &value) { purpose = value; }
    QString getSetting() const { return setting; }
    void setSetting(const QString &value) { setting = value; }
    void updateSetting(const QString &dataPurpose, const QString &settingSuffix);
    static QString makeSettingName(const QString &dataPurpose, const QString &settingSuffix);
    QString getTableSettingName(const QString &suffix) const;
    QVariantMap getDataSourceParams() const { return dataSourceParams; }
    void setDataSourceParams(const QVariantMap &params) { dataSourceParams = params; }
    void setNoFilter(bool value) { noFilter = value; }
    void setNoSelect(bool value) { noSelect = value; }
    void setNoSort(bool value) { noSort = value; }
    void setShowColumnNumbers(bool value);
    bool isShowColumnNumbers() const { return showColumnNumbers; }
    bool isHeaderSetupMode() const { return headerSetupMode; }
    void setMaxColumnWidth(int value) { maxColumnWidth = value; }
    void setUseMetaBaseUtilsForLineEdit(AdvancedLineEdit *lineEdit);

    // ---- displayed fields and groups per setting -------------------------------
    QList<FieldInfo> getDisplayedFields(const QString &settingName, const QList<FieldInfo> &fields,
                                        const QList<FieldInfo> &groups, bool onlyVisible, QString settingText);
    QList<FieldInfo> getDisplayedFieldGroups(const QString &settingName, const QList<FieldInfo> &fields,
                                             const QList<FieldInfo> &groups, bool onlyVisible,
                                             QString settingText);
    void addChildSelectField(const FieldInfo &parent, QVariantMap &fieldsMap, QVariantMap &groupsMap,
                             QList<FieldInfo> &result, QList<FieldInfo> &workingList, int &runningNumber,
                             bool onlyVisible);
    void setFields(const QList<FieldInfo> &fields);
    // Told after every setFields: a component whose columns are the
    // displayed fields lays them out anew (one listener; an empty function
    // removes it).
    void setFieldsListener(std::function<void()> listener) { fieldsListener = std::move(listener); }
    void setFieldGroups(const QList<FieldInfo> &groups);
    void setupFields();
    void reloadSettings();
    void saveDisplayedFieldsAndGroups(const QVariantMap &fieldsMap, const QVariantMap &groupsMap);
    void clearSettings();

    // ---- column settings ----------------------------------------------------------
    bool saveFieldsOrder();
    // The header whose logical sections are the displayed fields, for a
    // view the helper was not made for (the table component's own view):
    // the column order and widths are read from it when no view is set.
    void setColumnsHeader(QHeaderView *header);
    bool saveFieldsWidth();
    void setDefaultFieldsWidth();
    void setColumnCaption(const QString &fieldMetaAlias, const QString &caption);
    QString getColumnCaption(const QString &fieldMetaAlias) const;
    void setColumnVisible(const QString &fieldMetaAlias, bool visible);
    bool getColumnVisible(const QString &fieldMetaAlias) const;

    // ---- filters ----------------------------------------------------------------
    void setFilters(const QVariantList &filters);
    void setupFilters();
    QVariantList getFilters() const { return filterList; }
    void saveFilters(const QVariantList &filters);
    void addFilter(const FieldInfo &filterField);
    void addFilters(const QVariantList &elements);
    void removeFilter(const FieldInfo &filterField, const QString &conditionValue);
    void removeFilters(bool editable);
    bool compareFilters(const QList<FieldInfo> &filterFields, bool editable);
    bool haveEditableFilters() const;
    QString getFilter(const FieldInfo &filterField) const;
    static QStringList getFilterFieldMetaAliases(const QVariantList &elements);
    // A condition on a field of a part table (or of the table behind a
    // virtual part table) keeps the main records that have such a row:
    // "<main>.Код IN (SELECT <part>.<link> FROM <part> AS <part> WHERE
    // (<condition>))", the link being the part's field that names the main
    // record ("Ссылка" of a part table).
    static QString partRowCondition(const QString &mainTableMetaAlias, const QString &partTableMetaAlias,
                                    const QString &linkFieldMetaAlias, const QString &condition);
    bool addCurrentFilter(const QVariant &column, const QVariant &value, const QVariant &type,
                          const QVariant &view);
    QString filterForSelect() const;
    QString filterForSelectForPureSql() const;
    QString filterForShow() const;

    // ---- sorts and meta-query parts ---------------------------------------------
    void addSort(const FieldInfo &sort);
    void insertSort(int position, const FieldInfo &sort);
    void removeSort(int position);
    void removeSorts();
    QList<FieldInfo> getSorts() const { return sortList; }
    QList<FieldInfo> getSortFields(const QString &fallbackMetaAlias) const;
    QList<FieldInfo> getDefaultSorts() const;
    int getMainSortFieldIndex() const;
    void setSorts(const QVariantList &sorts, bool fromSettings);
    void saveSorts();
    void saveSorts(const QVariantList &sorts);
    QStringList sortsForSelect() const;
    static QVariant getHeaderSortsData(const QList<FieldInfo> &sorts);
    static FieldInfo makeRecordCodeSort(const QString &order);
    static bool isAllowedSortOrder(const QString &order);
    QString fieldsForSelect() const;
    QString fieldsForQuery() const;
    int fieldsForSelectCount() const { return selectNames.size(); }
    int findFieldForSelect(const QString &alias) const { return selectAliases.indexOf(alias); }
    QList<int> getFieldsForSelectOrder() const;
    QString getJoinsForSelect() const { return joinText; }
    void setJoinsForSelect(const QString &joins) { joinText += joins; }
    void setJoinsForSelectToQuery(QString &query) const;
    QString joinsForQuery() const { return joinList.join(QStringLiteral("\n")); }
    void setWhereForSelect(const QString &where);
    QString getWhereForSelect() const { return whereText; }
    void setAdditionalSelection(const QString &name, const QString &condition);
    QString additionalSelectionForSelect() const;
    QStringList getSelectMetaAliases() const { return selectMetaAliases; }
    static QStringList getFieldsFromMultiLine(const QString &text);
    static QString setFieldsToMultiLine(const QStringList &items);

    // ---- header model -------------------------------------------------------------
    void setHeader();
    static QStandardItem *makeFieldsHeaderItem(const QString &caption, const QString &toolTip,
                                               const QString &fieldMetaAlias, const QString &groupMetaAlias,
                                               const QString &parentGroupMetaAlias, int viewOrder, bool filtered,
                                               int sortNumber, bool ascending, bool partTableField,
                                               QList<QStandardItem *> &topItems, const QList<FieldInfo> &groups);
    QStandardItem *makeFieldsHeaderItem(const QString &caption, const QString &toolTip,
                                        const QString &fieldMetaAlias, const QString &groupMetaAlias,
                                        const QString &parentGroupMetaAlias, int viewOrder, bool filtered,
                                        int sortNumber, bool ascending, bool partTableField,
                                        QList<QStandardItem *> &topItems);
    void refreshHeaderData(QStandardItem *item, const QStringList &filteredAliases, const QVariantMap &sortData);
    int addColumnNumbers(int firstNumber, const QList<QStandardItem *> &items);
    HierarchicalHeaderModel *getFieldsHeaderModel() const { return headerModel; }
    HierarchicalHeaderView *getFieldsHeaderView() const;
    bool getIsSectionClickable(int column);

    // ---- sizing, totals row, current row ------------------------------------------
    void resizeAllColumnsToContents();
    static void resizeAllColumnsToContents(QTableView *view, bool sort, int minimumWidth);
    static void resizeAllColumnsToContents(QTableWidget *view, bool sort, int minimumWidth);
    static void resizeAllColumnsToContents(QTreeView *view, bool sort, int minimumWidth);
    static void resizeAllColumnsToContents(QTreeWidget *view, bool sort, int minimumWidth);
    void resizeWidgets();
    void setFieldsTableWidgetBottomMargin(int margin);
    int getFieldsTableWidgetBottomMargin() const { return tableWidgetBottomMargin; }
    void setFieldsTableViewBottomMargin(int margin);
    int getFieldsTableViewBottomMargin() const { return tableViewBottomMargin; }
    void setBasementText(const QString &fieldMetaAlias, const QString &text);
    void setFrozenColumnCount(int count) { frozenColumnCount = count; }
    int getFrozenColumnCount() const { return frozenColumnCount; }
    HierarchicalTableWidget *getBasementTableWigdet() const;
    HierarchicalTableView *getBasementTableView() const;
    HierarchicalTableModel *getBasementTableModel() const { return basementTableModel; }
    HierarchicalTreeWidget *getTreeWidget() const;
    HierarchicalTableWidget *getTableWidget() const;
    HierarchicalTableView *getTableView() const;
    HierarchicalTableModel *getTableModel() const;
    QModelIndex findNewCurrentIndex() const;
    QTableWidgetItem *findNewCurrentItem() const;

    // ---- cell widgets and tree rows -----------------------------------------------
    static QString getCellWidget(const FieldInfo &field);
    // The picture of a cell drawn as that widget kind ("CheckBox",
    // "HtmlLabel", "ImageLabel", "NumberSlider") and, for HTML and images,
    // its tool tip; false for a kind without a picture.
    // HTML and image values are laid out or decoded once and kept (by the
    // value's text); an HTML value past BoundedRichText's bounds shows its
    // plain text, a picture past BoundedImage's the default image, and an
    // image's tool tip is its cell picture (at most 400 pixels a side).
    static bool cellPicture(const QString &kind, const QVariant &value, const FieldInfo &field, QPixmap *picture,
                            QVariant *toolTip);
    // How many HTML and image values cellPicture has laid out or decoded.
    static int cellPicturesMade();
    static int getFieldAlignment(const FieldType &type, const QString &format = QString());
    // Whether the field takes the type a row holds ("useFieldEditByCurrentType"
    // in its "ps"), and the field for such a row: the common type's field
    // type and its "ve", "vf", "ltp", "ltid", "ltma" and "lfma" in place of
    // the field's own; the field as it is for an empty or unknown type.
    static bool takesRowType(const FieldInfo &field);
    static FieldInfo fieldOfRowType(FieldInfo field, const QString &typeAlias);
    static HierarchicalTreeWidgetItem *addItem(const QStringList &viewTexts, const QVariantList &values,
                                               const QVariantList &valueTypes, const QStringList &cellWidgets,
                                               const QStringList &fieldKeys, HierarchicalTreeWidget *tree,
                                               HierarchicalTreeWidgetItem *parent);
    static void createCellWidgets(HierarchicalTreeWidgetItem *item, int column, HierarchicalTreeWidget *tree);
    static QTreeWidgetItem *findItem(quint64 id, QTreeWidgetItem *item);
    static QTreeWidgetItem *findItem(quint64 id, QTreeWidget *tree);

signals:
    void setUseMetaBaseUtilsForWidget(QWidget *widget);

private slots:
    void fieldsHeaderViewIsSectionClickable(int section, bool *clickable);
    void fieldsTableWidgetSectionMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex);
    void fieldsTableViewSectionMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex);

private:
    QString readSetting(int kind) const;
    void writeSetting(int kind, const QString &value) const;
    void deleteSetting(int kind) const;
    QHeaderView *viewHeader() const;
    bool lastSectionStretched() const;
    void fillFilters(QVariantList &topLevel, const QVariantMap &element);
    void placeDisplayItems(const QString &groupAlias, QVariantMap &fieldsMap, QVariantMap &groupsMap,
                           QList<FieldInfo> &result, QList<FieldInfo> &working, int &running, bool onlyVisible);
    QVariantList sanitizedSavedFilters(const QVariantList &saved) const;
    // The field fieldMetaAlias of the part table partTableMetaAlias of this
    // helper's table (virtualPart names a virtual part table, whose rows
    // live in partTableMetaAlias) and the part's link field; false when the
    // table has no such part or field.
    bool findPartField(const QString &partTableMetaAlias, const QString &virtualPart, const QString &fieldMetaAlias,
                       FieldInfo *field, QString *linkFieldMetaAlias) const;
    // The field a link path "A.B" (at most three links deep, as the filter
    // dialog offers them) leads to from this helper's fields, named by the
    // path over this helper's table; false when a step is no link or the
    // field is not there.
    bool findLinkedField(const QString &path, FieldInfo *field) const;
    void marksOf(const FieldInfo &field, const QStringList &filtered, const QVariantMap &sortData, bool *isFiltered,
                 int *sortNumber, bool *ascending) const;
    HierarchicalHeaderView *makeHeader(QWidget *parentView);
    void makeBasementFor(QWidget *view);

    QString purpose;
    QString setting;
    QVariantMap dataSourceParams;
    QMap<QString, QString> additionalSelections;
    int maxColumnWidth = 100;
    // The views belong to their component and may go before the helper.
    QPointer<HierarchicalTreeWidget> treeWidget;
    QPointer<HierarchicalTableWidget> tableWidget;
    int tableWidgetBottomMargin = 0;
    QPointer<HierarchicalTableView> tableView;
    QPointer<HierarchicalTableModel> tableModel;
    int tableViewBottomMargin = 0;
    QPointer<HierarchicalHeaderView> headerView;
    HierarchicalHeaderModel *headerModel = nullptr;
    QPointer<HierarchicalTableWidget> basementTableWidget;
    QPointer<HierarchicalTableView> basementTableView;
    HierarchicalTableModel *basementTableModel = nullptr;
    QList<FieldInfo> allFields;
    QList<FieldInfo> fields;
    QList<FieldInfo> fieldGroups;
    QList<FieldInfo> displayedFields;
    QList<FieldInfo> displayedFieldGroups;
    QVariantList filterList;
    QList<FieldInfo> sortList;
    QMap<QString, QString> captionOverrides;
    QMap<QString, bool> visibilityOverrides;
    QStringList selectNames;
    QStringList selectAliases;
    QStringList selectMetaAliases;
    QStringList querySelectList;
    QStringList joinList;
    QStringList metaConditions;
    QStringList sqlConditions;
    QStringList shownConditions;
    QString joinText;
    QString whereText = QStringLiteral("TRUE");
    bool headerSetupMode = false;
    bool showColumnNumbers = false;
    bool noSelect = false;
    bool noSort = false;
    bool noFilter = false;
    int frozenColumnCount = 0;
    FieldListAdjuster adjuster = nullptr;
    QList<HierarchicalHeaderModel *> ownedHeaderModels;
    QPointer<QHeaderView> columnsHeader;
    std::function<void()> fieldsListener;
};
