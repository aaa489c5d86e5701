// The window of the procedure "TableCompare" and the loading of one side of
// a comparison.
#include "tablecomparedialog.h"

#include "datasource/basedatasource.h"
#include "table/basetablemodel.h"

#include "calendarwidget.h"
#include "dbutils.h"
#include "modeltablecompare.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "queryexecutor.h"
#include "stylehelper.h"
#include "systemutils.h"
#include "tablescompare.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using ObjectInfo = ObjectHelper::ObjectInfo;

// Prepares two dictionaries for comparison and loads the rows of both. appendTable puts a
// dictionary into the lists of both sides; a choice there fills modelLeft or modelRight with its
// fields, and prepareFieldMapping opens combo boxes that pair left fields with right ones.
// on_runCompare turns the ticked pairs into two field lists of the same order, has
// loadCompareModel query each side and shows the results in a TablesCompare window. Column 2 of
// modelLeft holds the pairing as a target number, where 0 means no target; the delegate, the
// mapping and the loading all depend on that number.
const QString positionsTable = QStringLiteral("location_classifiers");
// These roles belong to the name items in column 0. The target cells in column 2 use the same
// numbers for other values: the target number at Qt::UserRole, then caption, meta alias and query
// alias. The two sets must not be mixed.
const int roleMeta = Qt::UserRole;
const int roleQuery = Qt::UserRole + 1;
const int roleSystem = Qt::UserRole + 2;
const int rolePlain = Qt::UserRole + 3;

// Without objectHelper the result is a default ObjectInfo, which the callers pass on untested.
ObjectInfo tableByAlias(const QString &alias)
{
    return objectHelper ? objectHelper->getObjectByAlias(alias, ObjectInfo(QStringLiteral("dict_table")),
                                                         ObjectInfo(QStringLiteral("dict_tables")))
                        : ObjectInfo();
}

// System fields are set in italics, the others in a heavier weight and dark blue. styleEntry gives
// the combo entries the same look, so the two have to change together.
void styleItem(QStandardItem *item, bool systemField)
{
    QFont font = item->font();
    if (systemField) {
        font.setItalic(true);
    } else {
        font.setWeight(75);
        item->setForeground(QColor(0, 0, 100));
    }
    item->setFont(font);
}

// The look is stored as data of the one entry; setting the font on the combo itself would change
// all its entries.
void styleEntry(QComboBox *combo, int index, bool systemField)
{
    QFont font = combo->font();
    if (systemField) {
        font.setItalic(true);
    } else {
        font.setWeight(75);
        combo->setItemData(index, QColor(0, 0, 100), Qt::ForegroundRole);
    }
    combo->setItemData(index, font, Qt::FontRole);
}

QToolButton *toolButton(const QString &name, const QString &tip)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setText(QStringLiteral("..."));
    button->setToolTip(tip);
    return button;
}

// The widget takes the spare width of its row, so its place in the layout decides to which edge
// the neighbours are pushed.
QWidget *spacer()
{
    auto *widget = new QWidget;
    widget->setFixedHeight(20);
    widget->setMinimumWidth(40);
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    return widget;
}

} // namespace

// ---- the mapping combo --------------------------------------------------------------------------

void TableCompareComboDeligat::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    const QVariant colour = index.data(Qt::ForegroundRole);
    // The colour goes into all three groups, so the text keeps it whether the window is active,
    // inactive or disabled.
    if (colour.canConvert<QBrush>() && colour.value<QBrush>().color().isValid())
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            opt.palette.setColor(group, QPalette::Text, colour.value<QBrush>().color());
    opt.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    // The cell holds a target number and the caption is looked up: a cell with 3 shows the caption
    // of item 3. An empty cell converts to 0, the blank item.
    drawDisplay(painter, opt, opt.rect, items.value(index.data(Qt::DisplayRole).toInt()).caption);
    drawFocus(painter, opt, opt.rect);
}

// Copies the items into a new combo, each with its key as user data for setEditorData to find. The
// copy does not follow later changes of items, so an open editor has to be closed and opened again
// after them.
QWidget *TableCompareComboDeligat::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                                const QModelIndex &) const
{
    auto *combo = new QComboBox(parent);
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        combo->addItem(it.value().caption, it.key());
        styleEntry(combo, combo->count() - 1, it.value().systemField);
    }
    return combo;
}

// Shows the target number stored at Qt::UserRole. An unset role reads as 0 and selects the blank
// entry; a number without an entry leaves the combo as it is.
void TableCompareComboDeligat::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    const int found = combo->findData(index.data(Qt::UserRole).toInt());
    if (found >= 0)
        combo->setCurrentIndex(found);
}

// Stores the choice under the roles that are read later. With entry 3 chosen, the cell gets 3 as
// its text, which paint reads, and 3 at Qt::UserRole, which setEditorData and both loading steps
// read. The next three roles keep the caption and the aliases, so on_runCompare can build the
// right field list without asking the delegate.
void TableCompareComboDeligat::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo || combo->currentIndex() < 0)
        return;
    const int current = combo->currentIndex();
    // The combo index is used as the key. This holds as long as the keys run from 0 without gaps
    // and the entries were added in key order; prepareFieldMapping numbers them without gaps.
    const TableCompareComboItem item = items.value(current);
    model->setData(index, combo->currentData(), Qt::EditRole);
    model->setData(index, current, Qt::UserRole);
    model->setData(index, item.caption, Qt::UserRole + 1);
    model->setData(index, item.metaAlias, Qt::UserRole + 2);
    model->setData(index, item.queryAlias, Qt::UserRole + 3);
    // Picking a target ticks the field in column 0 and the blank entry unticks it. The box can
    // still be changed by hand, so a tick alone does not prove that there is a target.
    model->setData(index.sibling(index.row(), 0), current == 0 ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

void TableCompareComboDeligat::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                    const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

// ---- the dialog -------------------------------------------------------------------------------

TableCompareDialog::TableCompareDialog(QWidget *parent)
    : QDialog(parent)
{
    // The form comes first, because the code below uses the ui pointers that buildForm fills.
    buildForm();
    setWindowFlags(Qt::Window);
    if (styleHelper) {
        for (QToolButton *button : {ui.tbClearCurrentRight, ui.tbClearCurrentLeft, ui.tbClearDateLeft, ui.tbClearDateRight})
            button->setIcon(styleHelper->getIcon(QStringLiteral("menu/del_compare")));
        for (QToolButton *button : {ui.tbShowCalendarLeft, ui.tbShowCalendarRight})
            button->setIcon(styleHelper->getIcon(QStringLiteral("menu/etc_compare")));
        styleHelper->setStyleSheet(this, QStringLiteral("tableCompare"));
    }
    // The calendars have no parent, so the destructor has to delete them. As popups they close on
    // a click elsewhere, which leaves the date as it was.
    calendarLeft = new CalendarWidget(true, false, true);
    calendarRight = new CalendarWidget(true, false, true);
    for (CalendarWidget *calendar : {calendarLeft, calendarRight})
        calendar->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);

    comboDelegate = new TableCompareComboDeligat(this);
    // The delegate serves the target column alone; the name and key columns keep the default one,
    // which draws their check boxes.
    ui.tableViewLeft->setItemDelegateForColumn(2, comboDelegate);
    ui.tableViewLeft->setSelectionMode(QAbstractItemView::SingleSelection);
    ui.tableViewLeft->setSelectionBehavior(QAbstractItemView::SelectRows);
    modelLeft = new QStandardItemModel(this);
    // modelRight is shown in no view. It supplies the entries of the combos and, rebuilt by
    // on_runCompare, the field list of the right query.
    modelRight = new QStandardItemModel(this);
    ui.tableViewLeft->setModel(modelLeft);

    connect(ui.comboBoxLeft, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TableCompareDialog::on_currentIndexChangedLeft);
    connect(ui.comboBoxRight, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TableCompareDialog::on_currentIndexChangedRight);
    connect(ui.pbRunCompare, &QPushButton::clicked, this, &TableCompareDialog::on_runCompare);
    connect(ui.tbClearCurrentLeft, &QToolButton::clicked, this, &TableCompareDialog::on_delTableLeft);
    connect(ui.tbClearCurrentRight, &QToolButton::clicked, this, &TableCompareDialog::on_delTableRight);
    connect(ui.cbTypeLeft, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TableCompareDialog::on_currIndexChangedLeft);
    connect(ui.cbTypeRight, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TableCompareDialog::on_currIndexChangedRight);
    connect(ui.tbClearDateLeft, &QToolButton::clicked, this, &TableCompareDialog::on_clickedClearDateLeft);
    connect(ui.tbClearDateRight, &QToolButton::clicked, this, &TableCompareDialog::on_clickedClearDateRight);
    connect(ui.tbShowCalendarLeft, &QToolButton::clicked, this, &TableCompareDialog::on_clickedShowCalendarLeft);
    connect(ui.tbShowCalendarRight, &QToolButton::clicked, this, &TableCompareDialog::on_clickedShowCalendarRight);
    connect(calendarLeft, &CalendarWidget::currentDateChanged, this, &TableCompareDialog::on_calendarClickedLeft);
    connect(calendarRight, &CalendarWidget::currentDateChanged, this, &TableCompareDialog::on_calendarClickedRight);
    connect(ui.pbReset, &QPushButton::clicked, this, &TableCompareDialog::on_clickedReset);

    // Meta aliases of the fields marked as system ones by fillFieldsModel. The mark changes how a
    // field looks in the table and in the combos; whether it is ticked for a table mapped to
    // itself depends on rolePlain instead.
    systemFields = QStringList{
        QStringLiteral("Классификатор"),          QStringLiteral("ПризнакГруппы"),
        QStringLiteral("УУИД"),                   QStringLiteral("Код"),
        QStringLiteral("ДатаСоздания"),           QStringLiteral("СозданоПользователем"),
        QStringLiteral("ДатаИзменения"),          QStringLiteral("ИзмененоПользователем"),
        QStringLiteral("Аббревиатура"),           QStringLiteral("ПризнакАрхивнойЗаписи"),
        QStringLiteral("КонтрольнаяСуммаЗаписи"), QStringLiteral("НаименованиеКраткое"),
        QStringLiteral("НаименованиеПолное"),     QStringLiteral("ДатаВведенияВДействие"),
        QStringLiteral("ДатаПрекращенияДействия"), QStringLiteral("ИдентификаторРодительскойЗаписи"),
        QStringLiteral("Версия"),                 QStringLiteral("Наименование"),
        QStringLiteral("ПометкаУдаления"),        QStringLiteral("КодПозицииКлассификатора"),
        QStringLiteral("УникальныйКодКлассификатора")};
    // The order of these entries is the recordChoice that loadCompareModel tests: 0 actual, 1
    // archived, 2 all. The signals are connected by now, so the first entry added becomes current
    // and runs the slot that enables the date widgets.
    for (QComboBox *type : {ui.cbTypeLeft, ui.cbTypeRight})
        type->addItems({QStringLiteral("Актуальные"), QStringLiteral("Архивные"), QStringLiteral("Все")});
}

// on_runCompare makes this window and deletes it after exec(), so there is one to return only
// while that call runs.
TablesCompare *TableCompareDialog::comparisonWindow() const
{
    return compareWindow.data();
}

TableCompareDialog::~TableCompareDialog()
{
    delete calendarLeft;
    delete calendarRight;
}

void TableCompareDialog::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TableCompareDialog"));
    resize(1074, 618);
    setWindowTitle(QStringLiteral("Подготовка таблиц к сравнению"));

    // Builds the panel of one side and stores its widgets in the members of form for that side.
    // The right panel mirrors the left one: the remove button and the type and date widgets stand
    // at the outer edge of each. It has to run for both sides before the constructor connects the
    // widgets.
    const auto side = [](bool left, Form &form) {
        auto *panel = new QWidget;
        panel->setObjectName(left ? QStringLiteral("layoutWidget") : QStringLiteral("layoutWidget_2"));
        auto *column = new QVBoxLayout(panel);
        column->setContentsMargins(0, 0, 0, 0);
        auto *titleRow = new QHBoxLayout;
        auto *title = new QLabel(left ? QStringLiteral("Исходная таблица") : QStringLiteral("Целевая таблица"));
        title->setObjectName(left ? QStringLiteral("label") : QStringLiteral("label_2"));
        titleRow->addWidget(title);
        titleRow->addWidget(spacer());
        column->addLayout(titleRow);

        auto *tableRow = new QHBoxLayout;
        auto *tables = new QComboBox;
        tables->setObjectName(left ? QStringLiteral("comboBoxLeft") : QStringLiteral("comboBoxRight"));
        QToolButton *remove = toolButton(left ? QStringLiteral("tbClearCurrentLeft") : QStringLiteral("tbClearCurrentRight"),
                                         QStringLiteral("Удалить позицию из списка"));
        if (left) {
            tableRow->addWidget(remove);
            tableRow->addWidget(tables, 1);
        } else {
            tableRow->addWidget(tables, 1);
            tableRow->addWidget(remove);
        }
        column->addLayout(tableRow);

        auto *choiceRow = new QHBoxLayout;
        auto *type = new QComboBox;
        type->setObjectName(left ? QStringLiteral("cbTypeLeft") : QStringLiteral("cbTypeRight"));
        auto *on = new QLabel(QStringLiteral("на"));
        on->setObjectName(left ? QStringLiteral("lLeft") : QStringLiteral("lRight"));
        auto *blank = new QLabel;
        blank->setObjectName(left ? QStringLiteral("lLeft_2") : QStringLiteral("lRight_2"));
        auto *date = new QLineEdit;
        date->setObjectName(left ? QStringLiteral("leDateLeft") : QStringLiteral("leDateRight"));
        // Nothing can be typed here, so the text is either empty or a date written by the calendar
        // slots.
        date->setReadOnly(true);
        QToolButton *calendar = toolButton(left ? QStringLiteral("tbShowCalendarLeft") : QStringLiteral("tbShowCalendarRight"),
                                           QStringLiteral("Показать календарь"));
        QToolButton *clear = toolButton(left ? QStringLiteral("tbClearDateLeft") : QStringLiteral("tbClearDateRight"),
                                        QStringLiteral("Сбросить дату"));
        if (!left)
            choiceRow->addWidget(spacer());
        for (QWidget *widget : QList<QWidget *>{type, on, blank, date, calendar, clear})
            choiceRow->addWidget(widget);
        if (left)
            choiceRow->addWidget(spacer());
        column->addLayout(choiceRow);

        if (left) {
            form.comboBoxLeft = tables;
            form.tbClearCurrentLeft = remove;
            form.cbTypeLeft = type;
            form.lLeft = on;
            form.leDateLeft = date;
            form.tbShowCalendarLeft = calendar;
            form.tbClearDateLeft = clear;
        } else {
            form.comboBoxRight = tables;
            form.tbClearCurrentRight = remove;
            form.cbTypeRight = type;
            form.lRight = on;
            form.leDateRight = date;
            form.tbShowCalendarRight = calendar;
            form.tbClearDateRight = clear;
        }
        return panel;
    };

    // The layout is installed on the dialog, and the widgets added to it get parents through the
    // layouts and splitters. Qt therefore deletes them with the dialog, and the ui pointers own
    // nothing.
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_4"));
    auto *splitter2 = new QSplitter(Qt::Horizontal);
    splitter2->setObjectName(QStringLiteral("splitter_2"));
    auto *main = new QWidget;
    main->setObjectName(QStringLiteral("layoutWidget_3"));
    auto *mainColumn = new QVBoxLayout(main);
    mainColumn->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->addWidget(side(true, ui));
    splitter->addWidget(side(false, ui));
    mainColumn->addWidget(splitter);
    ui.tableViewLeft = new QTableView;
    ui.tableViewLeft->setObjectName(QStringLiteral("tableViewLeft"));
    mainColumn->addWidget(ui.tableViewLeft);
    splitter2->addWidget(main);
    outer->addWidget(splitter2, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout_3"));
    ui.pbReset = new QPushButton(QStringLiteral("В исходное состояние"));
    ui.pbReset->setObjectName(QStringLiteral("pbReset"));
    ui.chbAddEmptyRows = new QCheckBox(QStringLiteral("Добавлять пустые строки"));
    ui.chbAddEmptyRows->setObjectName(QStringLiteral("chbAddEmptyRows"));
    ui.chbAddEmptyRows->setChecked(true);
    ui.pbRunCompare = new QPushButton(QStringLiteral("Сравнить"));
    ui.pbRunCompare->setObjectName(QStringLiteral("pbRunCompare"));
    buttons->addWidget(ui.pbReset);
    buttons->addWidget(spacer());
    buttons->addWidget(ui.chbAddEmptyRows);
    buttons->addWidget(ui.pbRunCompare);
    outer->addLayout(buttons);
}

// Adds a dictionary to both lists and selects it on both sides. After a call for A and one for B
// each list holds A and B with B current, so the fields are mapped B to B until the user picks A
// on one side.
void TableCompareDialog::appendTable(QVariantMap map)
{
    const ObjectInfo table = tableByAlias(map.value(QStringLiteral("objectAlias")).toString());
    if (objectHelper) {
        // These keys are added before the search below, which compares whole maps. With the alias
        // alone the map would not equal a stored one, and a repeated call would list the
        // dictionary twice. Later steps read the keys back from the list: tableName tells the
        // positions table, objectParentAlias goes into the FROM clause.
        map.insert(QStringLiteral("object_caption"),
                   objectHelper->fillObjectCaption(table, true, DBUtils::defaultConnectionName));
        map.insert(QStringLiteral("objectParentAlias"),
                   objectHelper->fillObjectTypeAlias(table, true, DBUtils::defaultConnectionName));
        map.insert(QStringLiteral("tableName"),
                   objectHelper->fillObjectTableName(table, true, DBUtils::defaultConnectionName));
    }
    for (QComboBox *list : {ui.comboBoxRight, ui.comboBoxLeft}) {
        int found = -1;
        for (int i = 0; i < list->count(); ++i)
            if (list->itemData(i).toMap() == map)
                found = i;
        if (found < 0) {
            list->addItem(map.value(QStringLiteral("object_caption")).toString(), map);
            found = list->count() - 1;
        }
        list->setCurrentIndex(found);
    }
    // The combos send no signal when the current index stays the same, so both slots are called
    // directly. A repeated call for the selected dictionary thus reads its fields afresh and drops
    // ticks and targets set by hand.
    on_currentIndexChangedLeft(ui.comboBoxLeft->currentIndex());
    on_currentIndexChangedRight(ui.comboBoxRight->currentIndex());
    prepareFieldMapping();
    show();
}

// Common part of the two list slots. The record type and the date matter to the positions table
// alone, since loadCompareModel adds conditions just for it, so their widgets are hidden for other
// tables. A change on either side rebuilds the whole mapping, because the target numbers count the
// rows of modelRight.
void TableCompareDialog::sideChanged(QComboBox *tables, QStandardItemModel *model,
                                     const QList<QWidget *> &classifierWidgets)
{
    // An empty list has no current data, so the map is empty: the widgets are hidden and the field
    // model ends up without rows.
    const QVariantMap map = tables->currentData().toMap();
    const bool positions = map.value(QStringLiteral("tableName")).toString() == positionsTable;
    for (QWidget *widget : classifierWidgets)
        widget->setVisible(positions);
    fillFieldsModel(model, map);
    prepareFieldMapping();
}

void TableCompareDialog::on_currentIndexChangedLeft(int)
{
    sideChanged(ui.comboBoxLeft, modelLeft,
                {ui.cbTypeLeft, ui.leDateLeft, ui.tbClearDateLeft, ui.tbShowCalendarLeft, ui.lLeft});
}

void TableCompareDialog::on_currentIndexChangedRight(int)
{
    sideChanged(ui.comboBoxRight, modelRight,
                {ui.cbTypeRight, ui.leDateRight, ui.tbClearDateRight, ui.tbShowCalendarRight, ui.lRight});
}

// Lists the fields of a dictionary, one per row: name with its tick, key box, target cell. The old
// rows go first, so an empty map or an unavailable data unit leaves an empty model and not the
// fields of the table chosen before.
void TableCompareDialog::fillFieldsModel(QStandardItemModel *model, const QVariantMap &map)
{
    model->removeRows(0, model->rowCount());
    model->setColumnCount(3);
    if (map.isEmpty() || !objectDataHelper)
        return;
    const ObjectInfo table = tableByAlias(map.value(QStringLiteral("objectAlias")).toString());
    // A unit of its own, let go afterwards: the dictionary's list unit is
    // the one an open list window of it shows, with that window's filter
    // and rows; refreshing it here put every row of the dictionary there.
    ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(table, ObjectInfo(QStringLiteral("dict_tables")),
                                                                ObjectInfo(QStringLiteral("tablecompare_fields")));
    if (!unit)
        return;
    unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), false);
    // The list is taken by value before the unit is deleted, so the loop below does not depend on
    // the unit.
    const QList<FieldInfo> fields = unit->getObjectFields(false);
    objectDataHelper->deleteObjectDataUnit(unit, true, true);
    for (const FieldInfo &field : fields) {
        auto *name = new QStandardItem(field.description);
        const bool systemField = systemFields.contains(field.fieldMetaAlias);
        name->setData(field.fieldMetaAlias, roleMeta);
        name->setData(field.fieldQueryAlias, roleQuery);
        name->setData(systemField, roleSystem);
        // An empty kind counts as a plain field too.
        name->setData(field.fieldType.fieldKind == QStringLiteral("field") || field.fieldType.fieldKind.isEmpty(),
                      rolePlain);
        styleItem(name, systemField);
        name->setCheckable(true);
        name->setCheckState(Qt::Unchecked);
        name->setEditable(false);
        auto *key = new QStandardItem;
        key->setCheckable(true);
        key->setCheckState(Qt::Unchecked);
        key->setEditable(false);
        auto *target = new QStandardItem;
        // The flag stops the editor a double click would open; prepareFieldMapping opens a lasting
        // one from code, which does not need it.
        target->setEditable(false);
        model->appendRow({name, key, target});
    }
}

// Numbers the right fields, opens a combo for each left field and pairs the fields when both sides
// show the same table. The order matters: createEditor copies the delegate's items, so the old
// editors are closed first and new ones are opened only after the items are complete.
void TableCompareDialog::prepareFieldMapping()
{
    for (int row = 0; row < modelLeft->rowCount(); ++row)
        ui.tableViewLeft->closePersistentEditor(modelLeft->index(row, 2));
    modelLeft->setHorizontalHeaderLabels(
        {QStringLiteral("Поле исходной таблицы"), QStringLiteral("Ключ"), QStringLiteral("Поле целевой таблицы")});
    ui.tableViewLeft->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    ui.tableViewLeft->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);

    comboDelegate->clearItems();
    // Number 0 is the blank entry, so a right field gets its row plus 1. Three right fields give
    // the numbers 1 to 3, and number 2 is the field in row 1.
    comboDelegate->setItem(0, TableCompareComboItem{true, QString(), QString(), QString()});
    for (int row = 0; row < modelRight->rowCount(); ++row) {
        const QModelIndex index = modelRight->index(row, 0);
        comboDelegate->setItem(row + 1, TableCompareComboItem{index.data(roleSystem).toBool(), index.data().toString(),
                                                              index.data(roleMeta).toString(),
                                                              index.data(roleQuery).toString()});
    }
    for (int row = 0; row < modelLeft->rowCount(); ++row) {
        // An earlier target is dropped, because its number may stand for another field of the new
        // right table.
        modelLeft->setData(modelLeft->index(row, 2), 0, Qt::UserRole);
        ui.tableViewLeft->openPersistentEditor(modelLeft->index(row, 2));
    }
    const QString left = ui.comboBoxLeft->currentData().toMap().value(QStringLiteral("objectAlias")).toString();
    const QString right = ui.comboBoxRight->currentData().toMap().value(QStringLiteral("objectAlias")).toString();
    // Different tables leave the pairing to the user. Two sides without a table have equal aliases
    // as well, so the empty alias is tested on its own.
    if (left.isEmpty() || left != right)
        return;
    // The same table on both sides: every field maps to itself.
    for (int row = 0; row < modelLeft->rowCount(); ++row) {
        // The pairing rests on both models listing the fields of that dictionary in the same
        // order: left row 4 gets number 5, which is right row 4.
        const TableCompareComboItem item = comboDelegate->getItem(row + 1);
        QStandardItem *target = modelLeft->item(row, 2);
        target->setData(row + 1, Qt::UserRole);
        target->setData(item.caption, Qt::UserRole + 1);
        target->setData(item.metaAlias, Qt::UserRole + 2);
        target->setData(item.queryAlias, Qt::UserRole + 3);
        QStandardItem *name = modelLeft->item(row, 0);
        const bool plain = name->data(rolePlain).toBool();
        // A field of another kind gets its target but no tick, so it stays out of the comparison
        // until the user ticks it.
        name->setCheckState(plain ? Qt::Checked : Qt::Unchecked);
        // The caption is tested, not the alias, without regard to case or outer blanks; "Код"
        // becomes a key this way.
        if (plain && name->text().trimmed().toUpper() == QStringLiteral("КОД"))
            modelLeft->item(row, 1)->setCheckState(Qt::Checked);
        // The open editor shows the choice.
        ui.tableViewLeft->closePersistentEditor(target->index());
        ui.tableViewLeft->openPersistentEditor(target->index());
    }
}

// The date is used with choice 0 alone. It is cleared for the other choices, so a return to 0
// starts without a date and not with one entered before.
void TableCompareDialog::on_currIndexChangedLeft(int idx)
{
    if (idx != 0)
        ui.leDateLeft->clear();
    for (QWidget *widget : QList<QWidget *>{ui.leDateLeft, ui.tbClearDateLeft, ui.tbShowCalendarLeft})
        widget->setEnabled(idx == 0);
}

void TableCompareDialog::on_currIndexChangedRight(int idx)
{
    if (idx != 0)
        ui.leDateRight->clear();
    for (QWidget *widget : QList<QWidget *>{ui.leDateRight, ui.tbClearDateRight, ui.tbShowCalendarRight})
        widget->setEnabled(idx == 0);
}

void TableCompareDialog::on_clickedClearDateLeft(bool)
{
    ui.leDateLeft->clear();
}

void TableCompareDialog::on_clickedClearDateRight(bool)
{
    ui.leDateRight->clear();
}

void TableCompareDialog::on_clickedShowCalendarLeft(bool)
{
    // A popup is a window of its own and is placed in screen coordinates, here at the lower left
    // corner of the date field.
    calendarLeft->move(ui.leDateLeft->mapToGlobal(QPoint(0, ui.leDateLeft->height())));
    calendarLeft->show();
    calendarLeft->setFocus();
}

void TableCompareDialog::on_clickedShowCalendarRight(bool)
{
    calendarRight->move(ui.leDateRight->mapToGlobal(QPoint(0, ui.leDateRight->height())));
    calendarRight->show();
    calendarRight->setFocus();
}

// Takes the date from the calendar itself and ignores the argument. The format must stay
// dd.MM.yyyy, because loadCompareModel cuts day, month and year out of the text by position.
void TableCompareDialog::on_calendarClickedLeft(const QDate &)
{
    calendarLeft->hide();
    ui.leDateLeft->setText(calendarLeft->getCurrentDate().toString(QStringLiteral("dd.MM.yyyy")));
}

// Works as the left slot does; both texts have to keep the same format.
void TableCompareDialog::on_calendarClickedRight(const QDate &)
{
    calendarRight->hide();
    ui.leDateRight->setText(calendarRight->getCurrentDate().toString(QStringLiteral("dd.MM.yyyy")));
}

// Takes the dictionary off this side's list and leaves the other side's alone. The combo then
// moves to another entry or to none, and its signal refills the fields. On an empty list the index
// is -1 and removeItem does nothing.
void TableCompareDialog::on_delTableLeft(bool)
{
    ui.comboBoxLeft->removeItem(ui.comboBoxLeft->currentIndex());
}

void TableCompareDialog::on_delTableRight(bool)
{
    ui.comboBoxRight->removeItem(ui.comboBoxRight->currentIndex());
}

// Drops ticks, keys and targets by filling both models again; the lists, record types and dates
// stay. The right model has to be read again too, since on_runCompare cuts it down to the compared
// fields. The mapping made by the second call is the one that stays, as both models are full only
// then.
void TableCompareDialog::on_clickedReset(bool)
{
    on_currentIndexChangedLeft(ui.comboBoxLeft->currentIndex());
    on_currentIndexChangedRight(ui.comboBoxRight->currentIndex());
}

// Runs one comparison from the check of the choice to the closing of the result window, and
// returns only after that. The two compare models live for this call alone.
void TableCompareDialog::on_runCompare(bool)
{
    // A ticked field with the blank target is passed over, and so is a paired field that was
    // unticked. loadCompareModel applies the same test to modelLeft, so the columns of the left
    // query are exactly these rows.
    QList<int> qualifying;
    for (int row = 0; row < modelLeft->rowCount(); ++row)
        if (modelLeft->item(row, 0)->checkState() == Qt::Checked && modelLeft->item(row, 2)->data(Qt::UserRole).toInt() != 0)
            qualifying << row;
    if (qualifying.isEmpty()) {
        if (systemUtils)
            systemUtils->showInformationMessage(
                QStringLiteral("Выберите хотя бы одно поле исходной таблицы для которой указано полое целевой таблицы"),
                QString(), QString(), QStringLiteral("Сравнение таблиц"), 0);
        return;
    }
    // modelRight is rebuilt to mirror the qualifying rows, so that a column on the right is the
    // partner of the column at the same position on the left. If left rows 0, 2 and 5 have targets
    // 1, 4 and 2, modelRight gets the right fields 1, 4 and 2 in that order.
    modelRight->removeRows(0, modelRight->rowCount());
    for (int row : qAsConst(qualifying)) {
        QStandardItem *source = modelLeft->item(row, 2);
        auto *name = new QStandardItem(source->data(Qt::UserRole + 1).toString());
        // The values change roles here: the target cell keeps the meta alias at Qt::UserRole + 2
        // and the query alias at + 3, while a name item holds them at roleMeta and roleQuery.
        name->setData(source->data(Qt::UserRole + 2), roleMeta);
        name->setData(source->data(Qt::UserRole + 3), roleQuery);
        name->setCheckable(true);
        name->setCheckState(Qt::Checked);
        auto *key = new QStandardItem;
        key->setCheckable(true);
        // Keys are chosen on the left and copied, so the same column positions are keys on both
        // sides.
        key->setCheckState(modelLeft->item(row, 1)->checkState());
        auto *target = new QStandardItem;
        // A target other than 0 makes loadCompareModel accept the row; on this side the number has
        // no further meaning.
        target->setData(1, Qt::UserRole);
        modelRight->appendRow({name, key, target});
    }
    compareModelLeft = new ModelTableCompare(nullptr);
    compareModelRight = new ModelTableCompare(nullptr);
    if (systemUtils)
        systemUtils->showWaitDialog(false, false);
    // Both sides are loaded by the same method, each with its own list, fields, record type and
    // date. A load that ends early leaves its model without rows, and the window is opened all the
    // same.
    loadCompareModel(compareModelLeft, ui.comboBoxLeft, modelLeft, ui.cbTypeLeft->currentIndex(), ui.leDateLeft->text(),
                     QStringLiteral("Выбираем данные для исходной таблицы"));
    loadCompareModel(compareModelRight, ui.comboBoxRight, modelRight, ui.cbTypeRight->currentIndex(),
                     ui.leDateRight->text(), QStringLiteral("Выбираем данные для целевой таблицы"));
    if (systemUtils)
        systemUtils->hideWaitDialog(QString(), true);

    compareWindow = new TablesCompare(this);
    const QVariantMap left = ui.comboBoxLeft->currentData().toMap();
    const QVariantMap right = ui.comboBoxRight->currentData().toMap();
    const QMap<QString, QString> captions{
        {QStringLiteral("captionForExcelDialog"), left.value(QStringLiteral("objectAlias")).toString()},
        {QStringLiteral("captionLeftTable"), left.value(QStringLiteral("object_caption")).toString()},
        {QStringLiteral("captionRightTable"), right.value(QStringLiteral("object_caption")).toString()}};
    // The window gets pointers to both models. exec() returns when it is closed, and it is deleted
    // before the models it was given.
    compareWindow->runCompare(compareModelLeft, compareModelRight, ui.chbAddEmptyRows->isChecked(), captions);
    compareWindow->exec();
    delete compareWindow.data();
    delete compareModelLeft;
    delete compareModelRight;
    compareModelLeft = nullptr;
    compareModelRight = nullptr;
}

// ---- loading one side ------------------------------------------------------------------------------

quint64 TableCompareDialog::getClassifierCode(const QString &alias)
{
    // The result 0 means that there is no classifier: an empty alias gives it silently, an
    // unavailable catalogue or an unknown alias after an error message.
    if (alias.isEmpty())
        return 0;
    ObjectDataUnit *unit = objectDataHelper ? objectDataHelper->getContentDataUnitOnMetaAlias(
                                                  QStringLiteral("Справочник.КаталогКлассификаторов"), true)
                                            : nullptr;
    if (!unit) {
        if (systemUtils)
            systemUtils->showErrorMessage(QStringLiteral("Ошибка получения справочника <b>Каталог классификаторов</b>"),
                                          QString(), QString(), QString(), 0, 3);
        return 0;
    }
    // The alias is bound: a presentation alias is text of the catalogue.
    unit->refresh(QStringList{QStringLiteral("КаталогКлассификаторов.ПсевдонимПредставления = :alias")},
                  QueryBindValueList{QueryBindValue(QStringLiteral("alias"), alias)}, QStringList(), QStringList(),
                  QStringList(), true);
    // If several catalogue rows carry the alias, the first one is taken.
    if (unit->getDataItemsCount() > 0)
        return unit->getObjectFieldValue(QStringLiteral("Код"), 0).toULongLong();
    if (systemUtils)
        systemUtils->showErrorMessage(QStringLiteral("Ошибка получения записи справочника <b>Каталог классификаторов</b>"),
                                      QString(), QString(), QString(), 0, 3);
    return 0;
}

// Builds the query of one side, runs it and stores the rows as display texts. Columns follow the
// row order of the field model; names, the column descriptions and the cells of a row share that
// order, so one index serves all three. The columns are set before the query, so a load that stops
// early still has them.
void TableCompareDialog::loadCompareModel(ModelTableCompare *model, QComboBox *tables, QStandardItemModel *fields,
                                          int recordChoice, const QString &dateText, const QString &progressText)
{
    QString date;
    // Turns the text of the date field into the form used in the query: "31.12.2023" becomes
    // "2023-12-31". An empty field is too short and leaves the date empty.
    if (dateText.size() > 9)
        date = dateText.right(4) + QLatin1Char('-') + dateText.mid(3, 2) + QLatin1Char('-') + dateText.left(2);
    const QVariantMap map = tables->currentData().toMap();
    const QString alias = map.value(QStringLiteral("objectAlias")).toString();

    QString text = QStringLiteral("SELECT ");
    QStringList names;
    QList<int> keyColumns;
    CompareFieldList columns;
    for (int row = 0; row < fields->rowCount(); ++row) {
        if (fields->item(row, 0)->checkState() != Qt::Checked || fields->item(row, 2)->data(Qt::UserRole).toInt() == 0)
            continue;
        const QString name = fields->item(row, 0)->data(roleMeta).toString();
        // The size is read before the name is appended, so it is the position of this column: a
        // key on the second chosen field is stored as 1.
        if (fields->item(row, 1)->checkState() == Qt::Checked)
            keyColumns << names.size();
        // The three arguments are put in at one pass, so a percent sign inside a name is not taken
        // for a marker, and %3 is filled twice. Alias T with the fields A and B gives "T.A AS A,
        // T.B AS B".
        text += QStringLiteral("%1%2.%3 AS %3").arg(names.isEmpty() ? QStringLiteral(" ") : QStringLiteral(", "), alias, name);
        names << name;
        CompareField column;
        column.name = fields->item(row, 0)->text();
        column.columnAlias = name;
        // Columns start as data; the key ones are switched after the rows are read, when their
        // widths are known.
        column.type = FieldData;
        column.visibled = true;
        columns << column;
    }
    model->setColumnCount(names.size());
    model->fields = columns;
    text += QStringLiteral(" FROM ") + map.value(QStringLiteral("objectParentAlias")).toString() + QLatin1Char('.') + alias
            + QStringLiteral(" AS ") + alias;
    // A code of 0 ends the load before any query, whichever table was chosen.
    const quint64 classifier = getClassifierCode(alias);
    if (classifier == 0)
        return;
    if (map.value(QStringLiteral("tableName")).toString() == positionsTable) {
        // The rows are cut to this classifier, and the choices below narrow them further with AND.
        // Choice 2 adds nothing, so actual and archived positions come together.
        text += QStringLiteral(" WHERE (") + alias + QStringLiteral(".Классификатор='") + QString::number(classifier)
                + QStringLiteral("') ");
        const QString blanks32(32, QLatin1Char(' '));
        if (recordChoice == 1) {
            text += QStringLiteral("AND (") + alias + QStringLiteral(".ПризнакАрхивнойЗаписи = true)");
        } else if (recordChoice == 0 && !date.isEmpty()) {
            // Takes the positions in force on the date, with both ends included and an absent end
            // left open. For 2023-12-31 a position begun on 2020-01-01 without an end is taken,
            // and one that ended on 2022-06-30 is not. The archive flag plays no part here. The
            // runs of blanks are only spacing.
            text += QStringLiteral("AND ((((") + alias + QStringLiteral(".ДатаВведенияВДействие IS NULL)") + blanks32
                    + QStringLiteral("OR ((") + alias + QStringLiteral(".ДатаВведенияВДействие IS NOT NULL)")
                    + QString(36, QLatin1Char(' ')) + QStringLiteral("AND (") + alias
                    + QStringLiteral(".ДатаВведенияВДействие<='") + date + QStringLiteral("')))")
                    + QString(28, QLatin1Char(' ')) + QStringLiteral("AND ((") + alias
                    + QStringLiteral(".ДатаПрекращенияДействия IS NULL)") + QString(33, QLatin1Char(' '))
                    + QStringLiteral("OR ((") + alias + QStringLiteral(".ДатаПрекращенияДействия IS NOT NULL)")
                    + QString(37, QLatin1Char(' ')) + QStringLiteral("AND (") + alias
                    + QStringLiteral(".ДатаПрекращенияДействия>='") + date + QStringLiteral("')))))");
        } else if (recordChoice == 0) {
            // Without a date the archive flag decides, and NULL counts as not archived. The
            // brackets around the OR are needed: AND binds tighter, and without them rows of other
            // classifiers with a NULL flag would come in.
            text += QStringLiteral("AND (") + alias + QStringLiteral(".ПризнакАрхивнойЗаписи = false") + blanks32
                    + QStringLiteral("OR ") + alias + QStringLiteral(".ПризнакАрхивнойЗаписи IS NULL)");
        }
    }
    if (!queryExecutor)
        return;
    const QueryExecutor::QueryResult result =
        queryExecutor->execQuery(text, QueryExecutor::QueryParams(3, names), false, QueryBindValueList(),
                                 QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    if (systemUtils) {
        systemUtils->setupWaitDialogProgress(progressText, result.size());
        systemUtils->refreshWaitDialog(0, true);
    }
    if (!result.result)
        return;
    model->rows.reserve(result.size());
    // Both lists have one entry per key column, in the order of keyColumns: whether the key is an
    // integer, and the longest text met so far.
    QList<bool> integerKey;
    QList<int> widths;
    for (int k = 0; k < keyColumns.size(); ++k) {
        integerKey << false;
        widths << 0;
    }
    int count = 0;
    for (const QVariant &record : result.records) {
        ++count;
        // The progress moves at each hundredth record, so a long result is not slowed by a refresh
        // for every row.
        if (count % 100 == 0 && systemUtils)
            systemUtils->refreshWaitDialog(count, true);
        QVector<QString> row;
        row.reserve(names.size());
        // The cells as the lists show them: flags as a check mark, dates in
        // the program's format, links by their view.
        // A view that is only the value's own text ("false", an ISO date)
        // is no view.
        for (const QString &name : qAsConst(names)) {
            const QVariant value = result.getRecordValue(name, record);
            const QString view = result.getRecordView(name, record).toString();
            row << BaseTableModel::displayText(FieldInfo(), value, view == value.toString() ? QString() : view);
        }
        for (int k = 0; k < keyColumns.size(); ++k) {
            const QVariant view = result.getRecordView(names.at(keyColumns.at(k)), record);
            // The first record decides for the whole column. If its view has no integer type, for
            // instance because it is empty, the width of that key stays 0.
            if (count == 1) {
                const int type = view.userType();
                integerKey[k] = type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::LongLong
                                || type == QMetaType::ULongLong;
            }
            // The display text is measured, as this is what the model stores. Keys shown as 7, 42
            // and 1305 give a width of 4.
            if (integerKey.at(k))
                widths[k] = qMax(widths.at(k), row.at(keyColumns.at(k)).size());
        }
        model->rows.append(row);
    }
    // The loop counter runs over the keys, and keyColumns gives the column that each belongs to.
    // This comes after the rows because a width is final only with the last record; keys that are
    // not integers get 0. An empty result still marks its key columns.
    for (int k = 0; k < keyColumns.size(); ++k) {
        model->fields[keyColumns.at(k)].type = FieldKey;
        model->fields[keyColumns.at(k)].justified = widths.at(k);
    }
    model->rows.squeeze();
}
