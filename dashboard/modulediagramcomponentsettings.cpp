/*
 * Builds a tree of object kinds, each row with a check mark, a colour and a layout, and turns it
 * into a flat list of settings. fillData creates the rows by walking the units objectHelper
 * returns, and the rows themselves hold the values in item roles. Clicks and delegate edits change
 * those roles for one row or a whole branch, and on_pbAcceptClicked reads them back through
 * getSettings. The root row carries the defaults, so its entry travels apart from the list. Until
 * fillData has run there is no root row, and accept emits nothing.
 */
#include "modulediagramcomponentsettings.h"

#include "itemdelegates.h"
#include "systemutils.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextCodec>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Column 0 keeps the purpose here, and getSettings reads it as the type of the row and as the
// parent type of its children.
const int PurposeRole = Qt::UserRole + 1;
// Column 1 keeps its QColor under this role; newItem, setItemsColor and getSettings must agree on
// it.
const int ColorRole = Qt::UserRole + 80;
} // namespace

// The struct owns none of these objects: Qt's parent chain does, so deleting it frees only the
// pointers.
struct ModuleDiagramComponentSettingsWidget::Ui
{
    QVBoxLayout *verticalLayout;
    QHBoxLayout *horizontalLayout;
    QPushButton *pbAccept;
    QTreeWidget *treeComponents;
};

ModuleDiagramComponentSettingsWidget::ModuleDiagramComponentSettingsWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui)
    , defaultFormerType(QLatin1String(ModuleDiagramKeys::FormerArchimedeanSpiral))
    , defaultFormerName(QStringLiteral("Архимед"))
{
    // Both types are arguments of applySettings or its list, and a queued connection can carry
    // only registered types.
    qRegisterMetaType<ModuleDiagramItemSettings>();
    qRegisterMetaType<QList<ModuleDiagramItemSettings>>();
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ModuleDiagramComponentSettingsWidget"));
    resize(347, 439);
    setStyleSheet(QString());
    setWindowTitle(QStringLiteral("Form"));
    ui->verticalLayout = new QVBoxLayout(this);
    ui->verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    ui->verticalLayout->setContentsMargins(0, 0, 0, 0);
    ui->horizontalLayout = new QHBoxLayout();
    ui->horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    ui->pbAccept = new QPushButton(QStringLiteral("Применить"), this);
    ui->pbAccept->setObjectName(QStringLiteral("pbAccept"));
    ui->horizontalLayout->addWidget(ui->pbAccept);
    ui->horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    ui->verticalLayout->addLayout(ui->horizontalLayout);
    ui->treeComponents = new QTreeWidget(this);
    ui->treeComponents->setObjectName(QStringLiteral("treeComponents"));
    ui->treeComponents->setStyleSheet(QStringLiteral("border: 1px solid gray"));
    ui->treeComponents->setColumnCount(3);
    ui->treeComponents->setHeaderLabels({QStringLiteral("Компоненты"), QStringLiteral("Цвет"),
                                         QStringLiteral("Компоновщик")});
    ui->verticalLayout->addWidget(ui->treeComponents);

    // newItem makes the whole row editable, so the caption column needs a read-only delegate of
    // its own.
    auto *captions = new LineEditDelegate(this);
    captions->setReadOnly(true);
    ui->treeComponents->setItemDelegateForColumn(0, captions);
    auto *colours = new ComboBoxDelegate(this);
    colours->setColorItems(true);
    colours->enableFilterItems(false);
    colours->setItems(QColor::colorNames());
    ui->treeComponents->setItemDelegateForColumn(1, colours);
    connect(colours, &ComboBoxDelegate::itemDataChanged, this, &ModuleDiagramComponentSettingsWidget::on_itemDataChanged);
    auto *formers = new ComboBoxDelegate(this);
    formers->enableFilterItems(false);
    // Each pair is a key and the name shown for it. The first pair repeats defaultFormerType and
    // defaultFormerName, so a new row starts with a choice that is in the list.
    formers->setDataItems({{QLatin1String(ModuleDiagramKeys::FormerArchimedeanSpiral), QStringLiteral("Архимед")},
                           {QLatin1String(ModuleDiagramKeys::FormerFibonacciSpiral), QStringLiteral("Фибоначчи")},
                           {QLatin1String(ModuleDiagramKeys::FormerTree), QStringLiteral("Дерево")}});
    ui->treeComponents->setItemDelegateForColumn(2, formers);
    connect(formers, &ComboBoxDelegate::itemDataChanged, this, &ModuleDiagramComponentSettingsWidget::on_itemDataChanged);
    connect(ui->treeComponents, &QTreeWidget::clicked, this, &ModuleDiagramComponentSettingsWidget::on_treeViewClicked);
    connect(ui->pbAccept, &QPushButton::clicked, this, &ModuleDiagramComponentSettingsWidget::on_pbAcceptClicked);
}

ModuleDiagramComponentSettingsWidget::~ModuleDiagramComponentSettingsWidget()
{
    // An editor still open hands its value over when the closing window
    // takes its focus, after this destructor: the panel, its interface gone
    // by then, takes nothing more from the delegates.
    for (ComboBoxDelegate *delegate : findChildren<ComboBoxDelegate *>(QString(), Qt::FindDirectChildrenOnly))
        delegate->disconnect(this);
    // The widgets are still alive here; the QWidget destructor deletes them as children of the
    // panel.
    delete ui;
}

QTreeWidget *ModuleDiagramComponentSettingsWidget::tree() const
{
    return ui->treeComponents;
}

// A null parent makes a top-level row. Each row starts checked, with the default colour and
// layout, and is editable so that the delegates can open their editors.
QTreeWidgetItem *ModuleDiagramComponentSettingsWidget::newItem(QTreeWidgetItem *parent, const QString &caption,
                                                               const QString &purpose) const
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(ui->treeComponents);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setCheckState(0, Qt::Checked);
    item->setText(0, caption);
    // The root row passes a null purpose and so has no PurposeRole; getSettings relies on that to
    // report "root" as the parent type of the rows just below it.
    if (!purpose.isNull())
        item->setData(0, PurposeRole, purpose);
    item->setData(1, ColorRole, defaultColor);
    item->setText(2, defaultFormerName);
    item->setData(2, Qt::UserRole, defaultFormerType);
    return item;
}

// Replaces the whole tree, so earlier marks, colours and layouts are lost. A null filter, or one
// without a component filter, leaves the root row alone in the tree.
void ModuleDiagramComponentSettingsWidget::fillData(QSharedPointer<ModuleFilter> _filter)
{
    filter = _filter;
    // clear() deletes the old items, rootItem among them, so the pointer must be set again at
    // once.
    ui->treeComponents->clear();
    rootItem = newItem(nullptr, QStringLiteral("Компоненты"), QString());
    if (filter && filter->componentFilter) {
        // Depth counts levels including the node's own row: 3 gives the node, its children and its
        // grandchildren, and "dict_tables" gets one level more.
        for (const QSharedPointer<ModuleComponentFilter> &node : qAsConst(filter->componentFilter->childs))
            if (node)
                addComponents(rootItem, ObjectHelper::ObjectInfo(node->object, 0, 0),
                              node->object == QLatin1String("dict_tables") ? 4 : 3);
        rootItem->setExpanded(true);
    }
}

// Adds one row for the object and recurses into its child units. The depth limit is what ends the
// recursion, even if units were to name each other as children.
void ModuleDiagramComponentSettingsWidget::addComponents(QTreeWidgetItem *parent, const ObjectHelper::ObjectInfo &object,
                                                         int depth)
{
    if (depth == 0 || !objectHelper)
        return;
    const ObjectHelper::ObjectUnit unit = objectHelper->findObjectUnit(object);
    QTreeWidgetItem *item =
        newItem(parent, objectHelper->fillObjectCaption(ObjectHelper::ObjectInfo(unit.purpose, 0, 0)), unit.purpose);
    for (const ObjectHelper::ObjectChildUnit &child : unit.childUnits) {
        const ObjectHelper::ObjectUnit childUnit = objectHelper->findObjectUnit(ObjectHelper::ObjectInfo(child.purpose));
        addComponents(item, ObjectHelper::ObjectInfo(childUnit.purpose, 0, 0), depth - 1);
    }
}

// Flattens the branch in pre-order: the item's own entry comes first, then the entries of each
// child branch. A null item gives an empty list.
QList<ModuleDiagramItemSettings> ModuleDiagramComponentSettingsWidget::getSettings(QTreeWidgetItem *item) const
{
    QList<ModuleDiagramItemSettings> list;
    if (!item)
        return list;
    ModuleDiagramItemSettings entry;
    entry.visible = item->checkState(0) == Qt::Checked;
    if (QTreeWidgetItem *parent = item->parent()) {
        entry.parentType = parent->data(0, PurposeRole).toString();
        // A parent without a purpose is the root row. For the root row itself this block is
        // skipped, and its parentType stays as constructed.
        if (entry.parentType.isEmpty())
            entry.parentType = QStringLiteral("root");
    }
    entry.type = item->data(0, PurposeRole).toString();
    entry.itemType = QLatin1String(ModuleDiagramKeys::ItemBase);
    // The key comes from UserRole; the text of column 2 is only the name shown to the user.
    entry.formerType = item->data(2, Qt::UserRole).toString();
    entry.color = qvariant_cast<QColor>(item->data(1, ColorRole));
    list << entry;
    for (int i = 0; i < item->childCount(); ++i)
        list << getSettings(item->child(i));
    return list;
}

void ModuleDiagramComponentSettingsWidget::on_pbAcceptClicked()
{
    if (!rootItem)
        return;
    QList<ModuleDiagramItemSettings> list = getSettings(rootItem);
    // getSettings puts the item it was given first, so with a root row the list is never empty and
    // its first entry is the root's.
    const ModuleDiagramItemSettings defaults = list.takeFirst();
    emit applySettings(list, defaults);
}

// Gives the whole branch the mark of the clicked row. The view has already toggled a clicked check
// box when it emits clicked, so the state read here is the new one.
void ModuleDiagramComponentSettingsWidget::on_treeViewClicked(QModelIndex _modelIndex)
{
    if (!_modelIndex.isValid())
        return;
    ui->treeComponents->setCurrentIndex(_modelIndex);
    QTreeWidgetItem *item = ui->treeComponents->currentItem();
    if (!item)
        return;
    const bool checked = item->checkState(0) == Qt::Checked;
    setChecked(item, checked);
    // A checked row needs checked ancestors, while clearing a row leaves its ancestors as they
    // are.
    if (checked && item->parent())
        setParentChecked(item->parent());
}

// Offers to copy an edited colour or layout to the rows below. The column comes from the index but
// the row is the tree's current item, and a row without children raises no question.
void ModuleDiagramComponentSettingsWidget::on_itemDataChanged(const QModelIndex &_index)
{
    QTreeWidgetItem *item = ui->treeComponents->currentItem();
    if (!item || item->childCount() == 0 || !systemUtils)
        return;
    // The question is a narrow literal, so it goes through the codec of systemUtils to become a
    // QString. An answer other than 0 applies the change to the branch.
    auto ask = [](const char *question) {
        return systemUtils->showQuestionMessage(systemUtils->getCodec()->toUnicode(question), QString(), QString(),
                                                QString(), QStringList(), 0, 4, true);
    };
    if (_index.column() == 1) {
        if (ask("Применить цвет ко всем элементам?") != 0)
            setItemsColor(item, qvariant_cast<QColor>(item->data(1, ColorRole)));
    } else if (_index.column() == 2) {
        if (ask("Применить компоновщик ко всем элементам?") != 0)
            setItemsFormer(item, item->text(2), item->data(2, Qt::UserRole).toString());
    }
}

// Splits the width 50 : 20 : 30 and takes 5 pixels off the last column. At the initial width of
// 347 the columns get 173, 69 and 99 pixels, 341 together.
void ModuleDiagramComponentSettingsWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    ui->treeComponents->setColumnWidth(0, int(w * 0.5));
    ui->treeComponents->setColumnWidth(1, int(w * 0.2));
    ui->treeComponents->setColumnWidth(2, int(w - w * 0.7 - 5));
}

void ModuleDiagramComponentSettingsWidget::setItemsColor(QTreeWidgetItem *item, const QColor &color)
{
    item->setData(1, ColorRole, color);
    for (int i = 0; i < item->childCount(); ++i)
        setItemsColor(item->child(i), color);
}

// Name and key must change together: the column shows the name, while getSettings passes on the
// key.
void ModuleDiagramComponentSettingsWidget::setItemsFormer(QTreeWidgetItem *item, const QString &name, const QString &key)
{
    item->setData(2, Qt::DisplayRole, name);
    item->setData(2, Qt::EditRole, name);
    item->setData(2, Qt::UserRole, key);
    for (int i = 0; i < item->childCount(); ++i)
        setItemsFormer(item->child(i), name, key);
}

void ModuleDiagramComponentSettingsWidget::setChecked(QTreeWidgetItem *item, bool checked)
{
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    for (int i = 0; i < item->childCount(); ++i)
        setChecked(item->child(i), checked);
}

// Starts with the given item itself and climbs until parent() returns null at the top level.
void ModuleDiagramComponentSettingsWidget::setParentChecked(QTreeWidgetItem *item)
{
    for (; item; item = item->parent())
        item->setCheckState(0, Qt::Checked);
}
