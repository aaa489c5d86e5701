/*
 * Shows the object hierarchy as a tree that can be narrowed by kind, alias and search text, and
 * turns the current item into an alias text. Each refresh rebuilds the whole tree: build() starts
 * at the root and addObjectItem() descends recursively, dropping branches that are filtered out or
 * do not match. The view buttons and the search frame both go through applyViewModeAndSearch(),
 * which takes over their state, rebuilds and restores the selection. The selection settings must
 * be set before the refresh that is to use them.
 */
#include "aliaseditobjectswidget.h"

#include "controller/baseframes.h"
#include "log.h"
#include "objectproperty.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QSpacerItem>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Static, so that a panel created later in the same run starts with the view mode last applied.
bool AliasEditObjectsWidget::lastShowAliases = false;
bool AliasEditObjectsWidget::lastShowNamesAndAliases = false;

namespace {

// The object name is more than a label: the click slots are connected through it. The icon set
// here stays when there is no style helper to replace it.
QToolButton *makeToggle(QWidget *parent, const char *objectName, const QString &text)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(objectName));
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setIconSize(QSize(24, 20));
    button->setText(text);
    button->setToolTip(text);
    button->setIcon(QIcon(QStringLiteral(":/icons/icons/edit_view.png")));
    return button;
}

ObjectPropertyPointer privateProperty(const char *name, const QVariant &value)
{
    return ObjectPropertyPointer(new ObjectQVariantProperty(QLatin1String(name), value, true));
}

} // namespace

AliasEditObjectsWidget::AliasEditObjectsWidget(QWidget *parent) : QFrame(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("AliasEditObjectsWidget"));
    resize(500, 300);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setWindowTitle(QStringLiteral("Form"));

    layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("objectsWidgetLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    buttonsFrame = new QFrame(this);
    buttonsFrame->setObjectName(QStringLiteral("objectsButtonsFrame"));
    buttonsFrame->setFrameShape(QFrame::StyledPanel);
    buttonsFrame->setFrameShadow(QFrame::Raised);
    auto *buttonsLayout = new QHBoxLayout(buttonsFrame);
    buttonsLayout->setObjectName(QStringLiteral("objectsButtonsFrameLayout"));
    buttonsLayout->setSpacing(0);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    showAliasesButton = makeToggle(buttonsFrame, "objectsShowAliasesToolButton",
                                   QStringLiteral("Отображать псевдонимы вместо наименования"));
    showNamesAndAliasesButton = makeToggle(buttonsFrame, "objectsShowNamesAndAliasesToolButton",
                                           QStringLiteral("Отображать псевдонимы и наименования одновременно"));
    buttonsLayout->addWidget(showAliasesButton);
    buttonsLayout->addWidget(showNamesAndAliasesButton);
    buttonsLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(buttonsFrame);

    tree = new QTreeWidget(this);
    tree->setObjectName(QStringLiteral("objectsTreeWidget"));
    tree->setColumnCount(1);
    tree->setHeaderLabels(QStringList{QStringLiteral("Наименование")});
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    tree->setAlternatingRowColors(true);
    tree->setIconSize(QSize(24, 24));
    tree->setSortingEnabled(true);
    tree->setAllColumnsShowFocus(true);
    // addObjectItem gives the items no editable flag, so these triggers open no editor.
    tree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    layout->addWidget(tree);
    // Connects the on_<object name>_<signal> slots, so it must come after the buttons and the tree
    // exist and have their names. Renaming an object or its slot alone breaks the connection
    // without a compile error.
    QMetaObject::connectSlotsByName(this);

    searchFrame = new BaseSearchFrame(ObjectPropertyList{
        privateProperty("autoSearchTimerInterval", 3000),
        privateProperty("searchPlaceholder", QStringLiteral("Наименование сущности")),
        privateProperty("searchMinWidth", 150), privateProperty("searchMaxWidth", 300),
        privateProperty("searchStretch", 5)});
    searchFrame->refreshWidget();
    connect(searchFrame, QOverload<QVariantMap>::of(&BaseSearchFrame::search), this,
            &AliasEditObjectsWidget::search);
    // Inserted at the tree's own index, which places the search directly above it.
    if (searchFrame->getWidget())
        layout->insertWidget(layout->indexOf(tree), searchFrame->getWidget(), 0);

    // Takes over the remembered view mode. setChecked() does not emit clicked(), so this starts no
    // rebuild.
    showAliases = lastShowAliases;
    showNamesAndAliases = lastShowNamesAndAliases;
    showAliasesButton->setChecked(showAliases);
    showNamesAndAliasesButton->setChecked(showNamesAndAliases);
    if (styleHelper) {
        styleHelper->setObjectIcon(showAliasesButton, QStringLiteral("menu/show_aliases"));
        styleHelper->setObjectIcon(showNamesAndAliasesButton, QStringLiteral("menu/show_names_and_aliases"));
    }
}

AliasEditObjectsWidget::~AliasEditObjectsWidget()
{
    // The search frame is an object widget without a parent; its widget is
    // a child of this panel (gone with it, or scheduled by the frame).
    delete searchFrame;
}

// Only stores the settings; the tree shows them after the next refresh().
void AliasEditObjectsWidget::setSelectionSettings(bool _restrictToKinds, const QStringList &_valueTemplates,
                                                  const QStringList &_shownKinds, const QStringList &_selectableKinds,
                                                  const QMap<QString, QStringList> &_aliasFilters)
{
    restrictToKinds = _restrictToKinds;
    valueTemplates = _valueTemplates;
    shownKinds = _shownKinds;
    selectableKinds = _selectableKinds;
    aliasFilters = _aliasFilters;
}

void AliasEditObjectsWidget::refresh()
{
    // The wait dialog runs the events at every item built: a search asked
    // for meanwhile (the search frame's timer) is built once this build is
    // done. Built inside it, it cleared the items this one went on filling.
    if (building) {
        // A flag is enough instead of a queue: however many requests arrive during a build, one
        // more build with the latest settings covers them.
        rebuildAsked = true;
        return;
    }
    building = true;
    do {
        // Cleared before the build, not after it, or a request made during the build would be
        // lost.
        rebuildAsked = false;
        build();
    } while (rebuildAsked);
    building = false;
}

// Fills the tree from scratch. There is no return between showing and hiding the wait dialog; an
// early exit added here would have to hide it as well.
void AliasEditObjectsWidget::build()
{
    ZV_LOG(Log::Messages) << "AliasEditObjectsWidget::Refresh";
    const bool openInEditor = systemUtils && systemUtils->getGlobalVariable(QStringLiteral("openInEditor")).toBool();
    QString waitDialog;
    if (systemUtils) {
        waitDialog = systemUtils->showWaitDialog(false, false);
        systemUtils->setupWaitDialogProgress(QStringLiteral("Очистка дерева объектов"), 0);
    }
    tree->clear();
    if (systemUtils)
        systemUtils->setupWaitDialogProgress(QStringLiteral("Загрузка кэша объектов"), 0);
    const ObjectHelper::ObjectInfo root(QStringLiteral("root"));
    if (objectHelper && (openInEditor || !restrictToKinds))
        objectHelper->addObjectToCache(root);
    if (systemUtils)
        systemUtils->setupWaitDialogProgress(QStringLiteral("Загрузка дерева объектов"), 0);
    // The result is null when the root is refused or when nothing in the whole tree matches the
    // search; the tree is then empty.
    if (QTreeWidgetItem *rootItem = addObjectItem(root, nullptr, false))
        rootItem->setExpanded(true);
    tree->sortItems(0, Qt::AscendingOrder);
    // Remembers which search text the tree now shows, so that search() can skip a needless
    // rebuild.
    appliedSearchText = searchText;
    // With "openInEditor" set, the caches are emptied again after the build, so the next one does
    // not reuse them.
    if (openInEditor && objectHelper) {
        objectHelper->clearObjectCaches();
        objectHelper->clearObjectsCaches();
    }
    if (systemUtils)
        systemUtils->hideWaitDialog(QString(), true);
}

// Adds an item with its subtree and returns it, or null if nothing was kept. An item stays if it
// matches, if an ancestor matched, or if a descendant was kept. Searching for "ord" keeps a table
// "Orders" with all its fields; if only a field matches, its ancestors stay as the way to it.
QTreeWidgetItem *AliasEditObjectsWidget::addObjectItem(const ObjectHelper::ObjectInfo &objectInfo,
                                                       QTreeWidgetItem *parentItem, bool parentMatched)
{
    if (!objectHelper)
        return nullptr;
    const QString purpose = objectInfo.objectPurpose;
    // A refused kind ends the whole branch: its children are not looked at, even if their kinds
    // are listed.
    if (restrictToKinds && !shownKinds.contains(purpose))
        return nullptr;
    const QString alias = objectHelper->fillObjectAlias(objectInfo, ObjectHelper::ObjectInfo(), false);
    // Only kinds that have an entry are filtered; others pass with whatever alias they have.
    if (aliasFilters.contains(purpose) && !aliasFilters.value(purpose).contains(alias))
        return nullptr;
    // The search works on the caption as displayed, so an alias is found only in a view mode that
    // shows aliases.
    const QString caption = getObjectItemCaption(objectInfo, alias);
    // The search text is a plain text: no pattern, only a substring.
    const bool matched = parentMatched || caption.toUpper().contains(searchText.toUpper());
    const ObjectHelper::ObjectUnit unit = objectHelper->findObjectUnit(purpose);
    if (unit.isEmpty())
        return nullptr;

    // The constructor puts the item into the tree at once, so the children can attach to it before
    // it is known whether it stays.
    auto *item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(tree);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (unit.forSubsystem)
        flags |= Qt::ItemIsDragEnabled;
    item->setFlags(flags);
    item->setText(0, caption);
    if (styleHelper)
        item->setIcon(0, styleHelper->getIcon(unit.getImage(objectInfo, false)));
    item->setData(0, IdRole, QVariant::fromValue<quint64>(objectInfo.objectId));
    item->setData(0, PurposeRole, purpose);
    item->setData(0, CheckedRole, false);
    item->setData(0, AliasRole, alias);
    if (systemUtils)
        systemUtils->refreshWaitDialog(-1, true);

    // A child kind with a select query gives one item per object found. One without a query gives
    // a single item for the kind itself, made with this object's id, and the recursion goes on
    // below it.
    for (const ObjectHelper::ObjectChildUnit &child : unit.childUnits) {
        if (!child.selectQuery.isEmpty()) {
            const QList<ObjectHelper::ObjectInfo> children =
                objectHelper->findObjectChilds(objectInfo, ObjectHelper::ObjectInfo(child.purpose), false);
            for (const ObjectHelper::ObjectInfo &childInfo : children)
                addObjectItem(childInfo, item, matched);
        } else {
            addObjectItem(ObjectHelper::ObjectInfo(child.purpose, objectInfo.objectId, 0), item, matched);
        }
    }
    // This can be decided only after the children have been tried. Deleting the item also takes it
    // out of its parent or the tree.
    if (!matched && item->childCount() == 0) {
        delete item;
        return nullptr;
    }
    return item;
}

// The second button adds the other text in brackets, the first decides which one leads. For alias
// "goods" and name "Товары": both on gives "goods (Товары)", only the second "Товары (goods)",
// only the first "goods", none "Товары".
QString AliasEditObjectsWidget::getObjectItemCaption(const ObjectHelper::ObjectInfo &objectInfo,
                                                     const QString &alias) const
{
    const QString name = objectHelper->fillObjectCaption(objectInfo, false);
    // Tested first, because each of the two later tests would also be true when both buttons are
    // on. The two-argument arg() fills both places in one pass, so a "%2" inside an alias is not
    // replaced.
    if (showAliases && showNamesAndAliases)
        return QStringLiteral("%1 (%2)").arg(alias, name);
    if (showNamesAndAliases)
        return QStringLiteral("%1 (%2)").arg(name, alias);
    if (showAliases)
        return alias;
    return name;
}

QString AliasEditObjectsWidget::getSelectedAlias() const
{
    return getItemAlias(tree->currentItem());
}

void AliasEditObjectsWidget::setCurrentAlias(const QString &alias)
{
    selectItemByAlias(nullptr, alias);
}

// A null item is not selectable, so losing the current item also switches the choice off.
bool AliasEditObjectsWidget::isSelectableItem(QTreeWidgetItem *item) const
{
    return item && selectableKinds.contains(item->data(0, PurposeRole).toString());
}

// Climbs from the item towards the top, leaving out the top-level item. Without a fitting template
// the aliases are joined by dots, outermost first. With the template "dict_table.table_field", a
// field "price" in a table "goods" first gives "dict_table.price" and, at the table,
// "goods.price".
QString AliasEditObjectsWidget::getItemAlias(QTreeWidgetItem *item) const
{
    QString result;
    QString chosenTemplate;
    for (QTreeWidgetItem *current = item; current && current->parent(); current = current->parent()) {
        const QString purpose = current->data(0, PurposeRole).toString();
        const QString alias = current->data(0, AliasRole).toString();
        if (chosenTemplate.isEmpty()) {
            for (const QString &text : valueTemplates) {
                // The first template that mentions the kind wins, so the order in the view format
                // matters. The item itself is tried before its ancestors.
                if (!purpose.isEmpty() && text.contains(purpose)) {
                    chosenTemplate = text;
                    // Replaces whatever dotted path has been gathered from the items below.
                    result = text;
                    break;
                }
            }
        }
        if (!chosenTemplate.isEmpty()) {
            if (!purpose.isEmpty())
                result.replace(purpose, alias);
        } else {
            if (!result.isEmpty())
                result.prepend(QLatin1Char('.'));
            result.prepend(alias);
        }
    }
    return result;
}

// Follows a dotted alias downwards, one level per part, from the given item or the first top-level
// one. If a part is missing, the last item found stays current; an empty alias changes nothing.
void AliasEditObjectsWidget::selectItemByAlias(QTreeWidgetItem *item, const QString &alias)
{
    QTreeWidgetItem *current = item ? item : tree->topLevelItem(0);
    if (!current)
        return;
    QStringList parts = alias.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    while (!parts.isEmpty()) {
        QTreeWidgetItem *found = nullptr;
        for (int i = 0; i < current->childCount(); ++i) {
            // Only direct children are compared, and of several with the same alias the first one
            // is taken.
            if (current->child(i)->data(0, AliasRole).toString() == parts.first()) {
                found = current->child(i);
                break;
            }
        }
        if (!found)
            return;
        tree->setCurrentItem(found);
        parts.removeFirst();
        current = found;
    }
}

void AliasEditObjectsWidget::applyViewModeAndSearch()
{
    // Read before the refresh, which deletes the items this alias is gathered from.
    const QString selected = getSelectedAlias();
    lastShowAliases = showAliasesButton->isChecked();
    lastShowNamesAndAliases = showNamesAndAliasesButton->isChecked();
    showAliases = lastShowAliases;
    showNamesAndAliases = lastShowNamesAndAliases;
    searchText = searchFrame->getSearchText();
    refresh();
    // The old items are gone, so the selection is looked up again by alias. If the search has
    // removed the item, the nearest ancestor found on the way becomes current.
    selectItemByAlias(nullptr, selected);
}

void AliasEditObjectsWidget::on_objectsTreeWidget_currentItemChanged(QTreeWidgetItem *objectItem,
                                                                     QTreeWidgetItem *previousObjectItem)
{
    Q_UNUSED(previousObjectItem)
    emit objectSelected(isSelectableItem(objectItem));
}

// Qt sends this signal on a double click or on the platform's activation key, so the keyboard can
// confirm a choice too.
void AliasEditObjectsWidget::on_objectsTreeWidget_itemActivated(QTreeWidgetItem *objectItem, int column)
{
    Q_UNUSED(column)
    if (isSelectableItem(objectItem))
        emit objectDoubleClick();
}

void AliasEditObjectsWidget::on_objectsShowAliasesToolButton_clicked()
{
    // By the time clicked() arrives the button has already changed its state, so the new mode is
    // read from it.
    applyViewModeAndSearch();
}

void AliasEditObjectsWidget::on_objectsShowNamesAndAliasesToolButton_clicked()
{
    applyViewModeAndSearch();
}

// The text is read from the search frame, not from the parameters. A repeated search for the text
// already shown leaves the tree, with its expanded items, as it is.
void AliasEditObjectsWidget::search(QVariantMap parameters)
{
    Q_UNUSED(parameters)
    if (searchFrame->getSearchText() != appliedSearchText)
        applyViewModeAndSearch();
}
