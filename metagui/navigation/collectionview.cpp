// The collection panel: its widgets and layouts, filling from menu element
// records, the selection mark, captions, sizes and positions.
#include "navigation/collectionview.h"
#include "navigation/baseobjectsource.h"

#include "objects/objects_p.h"

#include "flowlayout.h"
#include "objectproperty.h"
#include "objectbasetemplate.h"
#include "stylehelper.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using zvobjects::codecText;

namespace {

// The registration takes a pointer to a plain function, and each call returns a new creator.
ObjectBaseCreator *makeCollectionViewCreator()
{
    return new CollectionViewCreator();
}

// Initialising this constant runs the registration when the module is loaded, before any panel can
// be asked for. The two pointer types are registered under the exact names given. The constructor
// mentions the constant so that it does not count as unused.
const bool registered = [] {
    ObjectBaseCreator::registerInternalCreatorFactory(false, 62, &makeCollectionViewCreator);
    qRegisterMetaType<QFrame *>("QFrame*");
    qRegisterMetaType<CollectionView::CollectionItem *>("CollectionItem*");
    return true;
}();

// The first three are the values of the item template that elementType() recognises, and the left
// and central ones also name the templates of the items. The last two name child widgets inside a
// left item and are used as property targets.
const char leftElement[] = "ЭлементКоллекцииЛевогоМеню";
const char centralElement[] = "ЭлементКоллекцииЦентральнойОбласти";
const char droppedElement[] = "ЭлементВыпадающегоМеню";
const char captionName[] = "ПодписьЭлементаЛевогоМеню";
const char indentName[] = "ОтступЭлементаЛевогоМеню";

// Both the method and the param must agree, since several elements may share one of them. Two
// records that lack both keys compare as equal.
bool sameElement(const QVariantMap &a, const QVariantMap &b)
{
    return a.value(QStringLiteral("execMethod")) == b.value(QStringLiteral("execMethod"))
           && a.value(QStringLiteral("param")) == b.value(QStringLiteral("param"));
}

// A target name directs the value to the child widget of that name. This lets one list carry the
// same property twice, as addTreeElement does with labelCaption for the caption and for the
// indent. The returned pointer owns the property.
ObjectPropertyPointer valueProperty(const QString &name, const QVariant &value, bool privateProperty,
                                    const QString &target = QString())
{
    auto *property = new ObjectQVariantProperty(name, value, privateProperty);
    if (!target.isEmpty())
        property->targetNames << target;
    return ObjectPropertyPointer(property);
}

// A flow with the style's spacings, no column width limit and no margins.
FlowLayout *makeFlowLayout()
{
    auto *layout = new FlowLayout(-1, -1, -1, 0);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

// A flow whose items touch each other.
FlowLayout *makeTightFlowLayout(int maxColumnWidth)
{
    FlowLayout *layout = makeFlowLayout();
    layout->setSpacing(0);
    layout->setMaxColumnWidth(maxColumnWidth);
    layout->setHorizontalSpacing(0);
    layout->setVerticalSpacing(0);
    return layout;
}

// The record keys the item components publish as dynamic properties of
// their widget.
void publishRecord(QWidget *widget, const QVariantMap &m)
{
    // getProperties reads these values back from the widgets, and addTreeElement takes the param
    // from here. A key missing in the record gives an invalid value, which removes the dynamic
    // property instead of leaving an old one.
    for (const char *key : {"param", "text", "execMethod", "purpose", "addMethod"})
        widget->setProperty(key, m.value(QLatin1String(key)));
}

// The caption of a central tile in at most two lines of the tile's width:
// wrapped between words, a word or line longer than the room cut at its
// end with an ellipsis (the whole caption in the tip). A centred label
// would otherwise clip a long word at both of its ends.
void fitCentralCaption(QWidget *tile)
{
    // The image in the middle of the tile, above its caption.
    if (auto *image = tile ? tile->findChild<QLabel *>(QStringLiteral("centralItemImage")) : nullptr) {
        // A layout can align only the widgets it manages directly, so the loop climbs from the
        // image to the ancestor that is a direct child of the tile.
        QWidget *held = image;
        while (held->parentWidget() && held->parentWidget() != tile)
            held = held->parentWidget();
        if (held->parentWidget() == tile && tile->layout())
            tile->layout()->setAlignment(held, Qt::AlignHCenter);
    }
    auto *label = tile ? tile->findChild<QLabel *>(QStringLiteral("centralItemCaption")) : nullptr;
    if (!label)
        return;
    // Simplifying turns line breaks and runs of blanks into single spaces, so the split below
    // yields no empty words.
    const QString caption = label->text().simplified();
    // A maximum width of QWIDGETSIZE_MAX means that no limit was set, and the size hint is used
    // instead. With a limit of 150, margins of 5 on both sides and a label margin of 0, the room
    // is 150 - 10 - 4 = 136.
    int room = tile->maximumWidth() < QWIDGETSIZE_MAX ? tile->maximumWidth() : tile->sizeHint().width();
    if (QLayout *layout = tile->layout()) {
        const QMargins margins = layout->contentsMargins();
        room -= margins.left() + margins.right();
    }
    room -= 2 * label->margin() + 4;
    // Leaving here keeps the label's own text and wrapping untouched.
    if (room <= 0 || caption.isEmpty())
        return;
    const QFontMetrics metrics(label->font());
    QStringList lines;
    QString line;
    for (const QString &word : caption.split(QLatin1Char(' '))) {
        const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // The first word of a line is accepted even if it is wider than the room; the elision
        // below shortens it. If "aa bb" fits and "aa bb cc" does not, the lines become "aa bb" and
        // "cc".
        if (line.isEmpty() || metrics.horizontalAdvance(joined) <= room) {
            line = joined;
            continue;
        }
        lines << line;
        line = word;
    }
    // The line still being gathered has not been stored by the loop, so the last one is added
    // here.
    lines << line;
    bool cut = lines.size() > 2;
    if (cut) {
        // Everything after the first line is joined into the second one, so the ellipsis falls at
        // the end of visible text. Lines A, B, C, D become A and "B C D", and the latter is then
        // cut to the room.
        lines[1] = lines.mid(1).join(QLatin1Char(' '));
        lines = lines.mid(0, 2);
    }
    for (QString &text : lines) {
        const QString elided = metrics.elidedText(text, Qt::ElideRight, room);
        // The flag also catches a single long word in a caption of one or two lines, so the tip is
        // offered for every kind of shortening.
        cut = cut || elided != text;
        text = elided;
    }
    // The line break is now in the text itself; with word wrap left on, the label could break the
    // lines again and need a third one.
    label->setWordWrap(false);
    label->setText(lines.join(QLatin1Char('\n')));
    // A tip that came with the record is kept, which is why fillCollection sets the tip before it
    // calls this function.
    if (cut && label->toolTip().isEmpty())
        label->setToolTip(caption);
    // A reader of the screen hears the whole caption.
    label->setAccessibleName(caption);
}

} // namespace

// Builds the fixed frames only. The layout for the items is made later by makeItemsLayout, because
// it depends on the item template and the layout type.
CollectionView::CollectionView(const ObjectPropertyList &properties)
{
    Q_UNUSED(registered)
    setObjectName(QStringLiteral("CollectionView"));
    // The style sheet and the menu type are read here and not in refreshWidget, so in contrast to
    // the template and the object name they do not follow later property changes there.
    if (const auto property = qSharedPointerObjectCast<ObjectQVariantProperty>(
            ObjectProperty::findInList(properties, QStringLiteral("styleSheet"), QString())))
        styleSheet = property->value.toString();
    if (const auto property = qSharedPointerObjectCast<ObjectQVariantProperty>(
            ObjectProperty::findInList(properties, QStringLiteral("menuType"), QString())))
        menuType = property->value.toString();
    // The main frame is created without a parent, and destructWidget disposes of it. The frames
    // placed in its layouts become its children and go with it.
    mainFrame = new QFrame();
    mainFrame->setObjectName(QStringLiteral("baseCollectionView"));
    mainLayout = new QHBoxLayout(mainFrame);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    closeButtonFrame = new QFrame();
    closeButtonFrame->setObjectName(QStringLiteral("closeBtnFrame"));
    closeButtonFrameLayout = new QHBoxLayout(closeButtonFrame);
    closeButtonFrameLayout->setSpacing(0);
    closeButtonFrameLayout->setContentsMargins(6, 0, 0, 0);
    closeButtonFrameLayout->setAlignment(Qt::AlignRight);
    // The caption line takes only its own height; the items take the rest.
    closeButtonFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // This line has no parent yet. Only a drop-down panel inserts it into the main layout, so
    // until then it has to be deleted separately.
    styledLineFrame = new QFrame();
    styledLineFrame->setObjectName(QStringLiteral("styledLineFrame"));
    styledLineFrame->setFixedWidth(5);
    contentFrame = new QFrame();
    contentFrame->setObjectName(QStringLiteral("collectionContentFrame"));
    // The column stacks the caption line above the items. The main layout around it is horizontal,
    // which leaves a place to the left of the column for the styled line.
    columnFrame = new QFrame(mainFrame);
    columnFrame->setObjectName(QStringLiteral("collectionColumnFrame"));
    columnLayout = new QVBoxLayout(columnFrame);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    columnLayout->addWidget(closeButtonFrame);
    columnLayout->addWidget(contentFrame);
    mainLayout->addWidget(columnFrame);
    // The properties are handed over last, when the frames and layouts they may affect exist.
    setProperties(properties);
}

// The tree items go first, because clearing them still uses the items layout and the main frame,
// which destructWidget gives up at the end.
CollectionView::~CollectionView()
{
    // The call deletes each item but does not touch this list, so the loop stays valid; the
    // dangling pointers are dropped right after it.
    for (CollectionItem *item : qAsConst(collectionItems))
        clearChildsCollectionItem(item);
    collectionItems.clear();
    // An element destroyed earlier reads as null through its QPointer, and deleting null does
    // nothing.
    for (const QPointer<ObjectWidget> &element : qAsConst(itemObjectWidgets))
        delete element.data();
    itemObjectWidgets.clear();
    // The line belongs to the main frame once a drop-down panel placed it.
    if (!styledLineInserted)
        delete styledLineFrame;
    destructWidget();
}

QString CollectionView::getObjectClassAlias() const
{
    return codecText("ФреймКоллекции");
}

// Adds the panel's own settings to those of the base class. The items are described from the live
// widgets, so the list reflects what is shown now and not the records once passed in.
ObjectPropertyList CollectionView::getProperties() const
{
    ObjectPropertyList list = ObjectWidget::getProperties();
    const QString group = getObjectClassAlias();
    ObjectQVariantProperty::addOrEditProperty(
        this, list, QStringLiteral("collectionViewItemTemplate"), itemTemplate, codecText("Используемый тип элемента"),
        QString(), group, QStringLiteral("list"),
        {codecText(leftElement), codecText(centralElement), codecText(droppedElement)}, true);
    ObjectQVariantProperty::addOrEditProperty(
        this, list, QStringLiteral("collectionViewLayoutType"), layoutType,
        codecText("Тип используемого компоновщика"), QString(), group, QStringLiteral("list"),
        {codecText("Текучий"), codecText("Горизонтальный"), codecText("Вертикальный")}, true);
    const ElementType type = elementType();
    // The items are written only for left and central panels, and only if the base list does not
    // hold them already, so stored items are not doubled. Rows of the tree are not included, since
    // they are not kept in itemObjectWidgets.
    if ((type == ElementType::Left || type == ElementType::Central)
        && !ObjectProperty::findInList(list, QStringLiteral("collectionViewItems"), QString())) {
        QVariantList items;
        for (const QPointer<ObjectWidget> &element : itemObjectWidgets) {
            QWidget *widget = element ? element->getWidget() : nullptr;
            if (!widget)
                continue;
            QVariantMap item;
            QStringList keys{QStringLiteral("text"), QStringLiteral("execMethod"), QStringLiteral("purpose"),
                             QStringLiteral("param")};
            // A central item also exports its addMethod; the other four keys are shared with the
            // left one.
            if (type == ElementType::Central)
                keys << QStringLiteral("addMethod");
            for (const QString &key : keys)
                item.insert(key, widget->property(key.toUtf8().constData()));
            // The image is not among the dynamic properties of the widget, so it is taken from the
            // element's frameImage property. An element without it gets no "image" key.
            if (const auto image = qSharedPointerObjectCast<ObjectQVariantProperty>(
                    ObjectProperty::findInList(element->getAllProperties(), QStringLiteral("frameImage"), QString())))
                item.insert(QStringLiteral("image"), image->value);
            items.append(item);
        }
        list.append(valueProperty(QStringLiteral("collectionViewItems"), items, true));
    }
    // This reports the current name of the frame, which makeItemsLayout may have changed to
    // "centralCollectionFrame"; refreshWidget writes the property back to the frame.
    ObjectQVariantProperty::addOrEditProperty(this, list, QStringLiteral("collectionObjectName"),
                                              mainFrame ? mainFrame->objectName() : QString(),
                                              codecText("Имя фрейма коллекции"), QStringLiteral("baseCollectionView"),
                                              group, QStringLiteral("string"), QStringList(), true);
    return list;
}

QWidget *CollectionView::getWidget() const
{
    return mainFrame.data();
}

// The frame is deleted from the event loop, but the pointer is dropped at once, so getWidget()
// returns null from here on and a second call changes nothing.
void CollectionView::destructWidget()
{
    if (mainFrame)
        mainFrame->deleteLater();
    mainFrame = nullptr;
    itemFrames.clear();
}

// An empty or unknown template gives None. Then makeItemsLayout creates no layout and
// fillCollection passes over the records.
CollectionView::ElementType CollectionView::elementType() const
{
    if (itemTemplate == codecText(leftElement))
        return ElementType::Left;
    if (itemTemplate == codecText(centralElement))
        return ElementType::Central;
    if (itemTemplate == codecText(droppedElement))
        return ElementType::Dropped;
    return ElementType::None;
}

bool CollectionView::isTreeMenu() const
{
    return menuType == QLatin1String("subsystems_tree");
}

// An index outside the list, including the -1 used for "nothing selected", gives null, as does a
// frame that was destroyed. markFrame accepts null, so setSelection can pass the result straight
// on.
QFrame *CollectionView::itemAt(int index) const
{
    return index >= 0 && index < itemFrames.size() ? itemFrames.at(index).data() : nullptr;
}

// Qt does not re-evaluate style selectors when a dynamic property changes. Setting the sheet again
// makes the marks visible, so this has to follow the markFrame calls.
void CollectionView::applyStyleSheet()
{
    if (styleHelper && mainFrame && !styleSheet.isEmpty())
        styleHelper->setStyleSheet(mainFrame, styleSheet);
}

// Only the two properties are stored here; the look changes when the caller applies the style
// sheet, which allows several frames to be marked for one restyling.
void CollectionView::markFrame(QFrame *frame, bool selected, bool indicator)
{
    if (!frame)
        return;
    frame->setProperty("menuSelected", selected);
    frame->setProperty("showIndicator", indicator);
}

// ---- refresh and layouts --------------------------------------------------------------------

void CollectionView::refreshWidget()
{
    ObjectWidget::refreshWidget();
    // This comes before makeItemsLayout, so on the first refresh the name that a flowing central
    // panel gives its frame has the last word.
    if (const auto property = widgetProperty(QStringLiteral("collectionObjectName")))
        if (mainFrame)
            mainFrame->setObjectName(property->value.toString());
    if (const auto property = widgetProperty(QStringLiteral("collectionViewItemTemplate")))
        itemTemplate = property->value.toString();
    if (const auto property = widgetProperty(QStringLiteral("collectionViewLayoutType")))
        layoutType = property->value.toString();
    // The first refresh builds the layout. Later ones keep it and only remove the flat items, so
    // the panel has to be filled again afterwards; the rows of the tree stay.
    if (itemsLayout)
        clearFlatItems();
    else if (mainFrame)
        makeItemsLayout();
    refreshWidgetFinished();
}

// Chooses the layout for contentFrame and, where the items may need more room than the panel has,
// moves that frame into a scroll area. It relies on running once, while contentFrame still has no
// layout.
void CollectionView::makeItemsLayout()
{
    const ElementType type = elementType();
    if (type == ElementType::None)
        return;
    if (type == ElementType::Dropped) {
        // Position 0 puts the line to the left of the column. The main frame now owns it, and the
        // flag tells the destructor not to delete it again.
        mainLayout->insertWidget(0, styledLineFrame);
        styledLineInserted = true;
    }
    QString layout = layoutType;
    // Only the local copy gets the default: flowing for central items, vertical for the others.
    // The member stays empty, so getProperties still shows that nothing was chosen.
    if (layout.isEmpty())
        layout = type == ElementType::Central ? codecText("Текучий") : codecText("Вертикальный");
    if (layout == codecText("Горизонтальный")) {
        itemsLayout = new QHBoxLayout(contentFrame);
    } else if (layout == codecText("Вертикальный")) {
        if (type == ElementType::Left && isTreeMenu()) {
            // The content frame must leave the column before the scroll area adopts it; the scroll
            // area then takes its place in the column.
            columnLayout->removeWidget(contentFrame);
            auto *scrollArea = new QScrollArea();
            scrollArea->setObjectName(QStringLiteral("leftCollectionScrollArea"));
            scrollArea->verticalScrollBar()->setProperty("menuItem", true);
            scrollArea->setWidgetResizable(true);
            scrollArea->setContentsMargins(0, 0, 0, 0);
            scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            scrollArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            if (styleHelper)
                styleHelper->setStyleSheet(scrollArea, QStringLiteral("mainWindowComponent"));
            auto *box = new QVBoxLayout(contentFrame);
            box->setSpacing(0);
            box->setContentsMargins(0, 0, 0, 0);
            itemsLayout = box;
            // QScrollArea expects the widget to have its layout already, so the box is installed
            // before this call.
            scrollArea->setWidget(contentFrame);
            columnLayout->addWidget(scrollArea);
        } else {
            itemsLayout = new QVBoxLayout(contentFrame);
        }
    } else if (layout == codecText("Текучий")) {
        if (type == ElementType::Left) {
            // The column limit of 270 is the same width that showItemsCaptions restores when the
            // panel is not minimized.
            itemsLayout = makeTightFlowLayout(270);
            contentFrame->setLayout(itemsLayout);
            mainFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        } else if (type == ElementType::Central) {
            itemsLayout = makeFlowLayout();
            contentFrame->setLayout(itemsLayout);
            mainFrame->setObjectName(QStringLiteral("centralCollectionFrame"));
            // Every tile within reach: the flow wraps at the panel's width
            // and the panel scrolls when the rows need more than its height.
            columnLayout->removeWidget(contentFrame);
            auto *scrollArea = new QScrollArea();
            scrollArea->setObjectName(QStringLiteral("centralCollectionScrollArea"));
            scrollArea->setWidgetResizable(true);
            scrollArea->setFrameShape(QFrame::NoFrame);
            scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            scrollArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            scrollArea->setWidget(contentFrame);
            columnLayout->addWidget(scrollArea, 1);
            mainFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        } else {
            columnLayout->removeWidget(contentFrame);
            // In contrast to the other two scroll areas this one is not set to resize its content,
            // so contentFrame keeps the size given by setSCrollAreaSize. A non-null
            // droppedScrollArea also tells addInfoItem and setSCrollAreaSize that this layout is
            // in use.
            droppedScrollArea = new QScrollArea();
            droppedScrollArea->setObjectName(QStringLiteral("droppedCollectionScrollArea"));
            droppedScrollArea->setContentsMargins(0, 0, 0, 0);
            droppedScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            droppedScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            auto *flow = makeTightFlowLayout(0);
            // The items run downwards and continue in further columns, which fits the area's
            // horizontal scrolling with the vertical bar switched off.
            flow->setDirections(Qt::Vertical);
            itemsLayout = flow;
            contentFrame->setLayout(itemsLayout);
            mainFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            droppedScrollArea->setWidget(contentFrame);
            droppedScrollArea->installEventFilter(this);
            columnLayout->addWidget(droppedScrollArea);
        }
    }
    // A plain box layout starts with the margins of the style; left items are to reach the edges
    // of the panel in every layout.
    if (itemsLayout && type == ElementType::Left)
        itemsLayout->setContentsMargins(0, 0, 0, 0);
}

// Removes the items made by finishFlatElement. Rows of the tree are not in these two lists and are
// removed by clearChildsCollectionItem instead.
void CollectionView::clearFlatItems()
{
    for (const QPointer<ObjectWidget> &element : qAsConst(itemObjectWidgets)) {
        if (element)
            element->deleteLater();
    }
    for (const QPointer<QFrame> &frame : qAsConst(itemFrames)) {
        if (!frame)
            continue;
        if (itemsLayout && mainFrame)
            itemsLayout->removeWidget(frame);
        // Deletion waits for the event loop, so the frame is hidden now; otherwise old items could
        // show among the new ones.
        frame->hide();
        // An item may go while its own click is handled.
        frame->deleteLater();
    }
    itemObjectWidgets.clear();
    itemFrames.clear();
    // The marks go with the items: none of the next ones is the selected
    // one, so the next choice is marked wherever it stands.
    selectedItemIndex = -1;
}

// ---- filling ------------------------------------------------------------------------------

ObjectWidget *CollectionView::createElement(const QString &objectClass, const QString &objectName,
                                            const ObjectPropertyList &properties)
{
    // The template is deleted here only if no element was made from it. After a success it must
    // not be deleted here, as the element was built on it.
    auto *objectTemplate = new ObjectBaseTemplate();
    objectTemplate->setObjectType(QStringLiteral("widget"));
    objectTemplate->setObjectClass(objectClass);
    objectTemplate->setObjectName(objectName);
    ObjectWidget *element = ObjectWidgetCreator::createObjectWidget(objectTemplate, properties, nullptr, nullptr, true);
    if (!element)
        delete objectTemplate;
    return element;
}

QWidget *CollectionView::createItemWidget(const QString &objectClass, const QString &objectName,
                                          const ObjectPropertyList &properties, const QVariantMap &m,
                                          ObjectWidget **element)
{
    *element = createElement(objectClass, objectName, properties);
    QWidget *widget = *element ? (*element)->getWidget() : nullptr;
    if (!widget) {
        // An element without a widget is of no use to the panel. It is deleted and the caller's
        // pointer is set to null, so a null return leaves the caller nothing to free.
        delete *element;
        *element = nullptr;
        return nullptr;
    }
    widget->setParent(contentFrame);
    // The complete record stays with the widget; setSelection reads it from here to compare items
    // and to decide on the indicator.
    widget->setProperty("itemProperties", m);
    publishRecord(widget, m);
    return widget;
}

void CollectionView::finishFlatElement(ObjectWidget *element, QWidget *widget)
{
    // Only a QFrame gets an index for the selection and counts in calculateHeight. A widget of
    // another class is still shown, so positions in itemFrames and itemObjectWidgets need not
    // agree.
    if (auto *frame = qobject_cast<QFrame *>(widget))
        itemFrames.append(frame);
    // The tile's look is chosen by this property ([collectionItem="true"]):
    // set before the tile's first polish (when it is shown) it needs no
    // second one; a tile polished already is polished again for it.
    const bool polished = widget->testAttribute(Qt::WA_WState_Polished);
    if (!polished)
        widget->setProperty("collectionItem", true);
    element->refreshWidget();
    element->showWidget();
    if (polished)
        element->setWidgetProperty(QStringLiteral("collectionItem"), true);
    // The widget already has contentFrame as its parent, so even without a layout it would belong
    // to the panel.
    if (itemsLayout)
        itemsLayout->addWidget(widget);
    widget->show();
    itemObjectWidgets.append(element);
}

// Replaces the flat items with new ones made from the records. In a tree menu it adds rows
// instead: top-level rows when currentCollectionItem is null, otherwise the children of that item
// directly below it.
void CollectionView::fillCollection(QVariantList items)
{
    if (itemsLayout) {
        clearFlatItems();
        if (closeButton) {
            // The button and the name label belong to the previous filling. Clearing the pointers
            // also makes getCloseButtonFrameHeight return 0 until new ones exist.
            closeButton->deleteLater();
            if (collectionNameLabel)
                collectionNameLabel->deleteLater();
            closeButton = nullptr;
            collectionNameLabel = nullptr;
        }
    }
    const ElementType type = elementType();
    // Only a drop-down panel has a caption line. Its name is shown just while the panel is
    // minimized, and comes from the first record, so an empty list leaves it blank.
    if (type == ElementType::Dropped) {
        collectionNameLabel = new QLabel();
        collectionNameLabel->setObjectName(QStringLiteral("collectionNameLabel"));
        collectionNameLabel->setVisible(collectionMinimizedFlag);
        if (!items.isEmpty())
            collectionNameLabel->setText(items.first().toMap().value(QStringLiteral("collectionName")).toString());
        closeButton = new QToolButton();
        closeButton->setObjectName(QStringLiteral("droppedCollectionCloseBtn"));
        // Passing this as the context ends the connection when the panel is destroyed, so the
        // captured pointer is not used after that.
        connect(closeButton.data(), &QToolButton::clicked, this, [this](bool) { closeCollection(); });
        closeButtonFrameLayout->addWidget(collectionNameLabel, 1, Qt::AlignLeft);
        closeButtonFrameLayout->addWidget(closeButton);
    }
    // The note appears only in a drop-down panel with a flowing layout; elsewhere addInfoItem
    // returns at once and the panel stays empty.
    if (items.isEmpty()) {
        addInfoItem(codecText("Информация отсутствует"));
        return;
    }
    // Children are indented by six blanks for each level of their parent: under an item of level 2
    // the indent is 12 blanks. Top-level rows have none.
    const QString indent =
        currentCollectionItem ? QString(6 * currentCollectionItem->level, QLatin1Char(' ')) : QString();
    // The offset from the parent's row at which the next child is inserted. It starts at 1, right
    // below the parent, and addTreeElement raises it, so the children keep the order of the
    // records.
    int placement = 1;
    for (const QVariant &value : items) {
        const QVariantMap m = value.toMap();
        if (type == ElementType::Dropped) {
            const bool group = m.value(QStringLiteral("isGroupElement"), false).toBool();
            const int level = m.value(QStringLiteral("level")).toInt();
            // Subsystems and dictionary groups act as headings in the drop-down. They get no event
            // filter further down, so the panel does not watch their events as it does for the
            // other rows.
            const bool header = m.value(QStringLiteral("purpose")).toString() == QLatin1String("subsystem")
                                || m.contains(QStringLiteral("dependingOnDictGroupId"));
            ObjectPropertyList properties{valueProperty(QStringLiteral("labelCaption"),
                                                        m.value(QStringLiteral("textCentral")), true)};
            QString labelName;
            // The object name selects the style of the label. At level 1 a heading takes
            // precedence over a group; a group at level 2 gets "dropMenuTextLabelGroupLvl2". Any
            // level outside 1 to 3 adds no name.
            if (level == 1)
                labelName = header ? QStringLiteral("dropSubsystemTextLabel")
                                   : group ? QStringLiteral("dropMenuTextLabelGroupLvl1")
                                           : QStringLiteral("dropMenuTextLabelLvl1");
            else if (level == 2 || level == 3)
                labelName = (group ? QStringLiteral("dropMenuTextLabelGroupLvl%1") : QStringLiteral("dropMenuTextLabelLvl%1"))
                                .arg(level);
            if (!labelName.isEmpty())
                properties << valueProperty(QStringLiteral("baseLabelLabelObjectName"), labelName, true);
            ObjectWidget *element = nullptr;
            QWidget *widget = createItemWidget(QStringLiteral("baseLabel"), QString(), properties, m, &element);
            if (!widget)
                continue;
            if (!header)
                widget->installEventFilter(this);
            finishFlatElement(element, widget);
            continue;
        }
        // Rows of a tree need a parent and a position, so they take their own path and never reach
        // finishFlatElement.
        if (isTreeMenu() && (type == ElementType::Left || type == ElementType::Central)) {
            addTreeElement(m, indent, &placement);
            continue;
        }
        if (type != ElementType::Left && type != ElementType::Central)
            continue;
        const bool left = type == ElementType::Left;
        ObjectPropertyList properties;
        // The image is not marked as a private property. Left and central items read different
        // keys of the same record, so one record can serve both panels with its own picture and
        // caption for each.
        properties << valueProperty(QStringLiteral("frameImage"),
                                    m.value(left ? QStringLiteral("image") : QStringLiteral("imageCentral")), false);
        properties << valueProperty(QStringLiteral("labelCaption"),
                                    m.value(left ? QStringLiteral("text") : QStringLiteral("textCentral")), false,
                                    left ? codecText(captionName) : QString());
        const QString objectClass =
            left ? QStringLiteral("collectionElementForLeftMenu") : QStringLiteral("collectionElementForCentralFrame");
        ObjectWidget *element = nullptr;
        QWidget *widget =
            createItemWidget(objectClass, codecText(left ? leftElement : centralElement), properties, m, &element);
        if (!widget)
            continue;
        if (left) {
            widget->setProperty("menuItem", true);
            widget->setProperty("menuSelected", false);
            widget->setToolTip(m.value(QStringLiteral("toolTip")).toString());
        } else {
            widget->setProperty("centralItem", true);
            widget->setToolTip(m.value(QStringLiteral("toolTipCentral")).toString());
        }
        widget->installEventFilter(this);
        finishFlatElement(element, widget);
        // This has to come last: it measures the text and font of the caption label, which
        // finishFlatElement has refreshed and shown by then.
        if (!left)
            fitCentralCaption(widget);
    }
    if (isTreeMenu() && !currentCollectionItem && !collectionMinimizedFlag) {
        // The stretch takes the free height below the rows and keeps them together at the top. It
        // is added for the top level only, because children are inserted between existing rows.
        if (auto *box = qobject_cast<QVBoxLayout *>(itemsLayout))
            box->addStretch(0);
    }
    if (selectedItemIndex >= itemFrames.size())
        selectedItemIndex = -1;
}

void CollectionView::addTreeElement(const QVariantMap &m, const QString &indent, int *placement)
{
    // A minimized tree menu gets no rows at all, so a fill in that state adds nothing to
    // collectionItems.
    if (collectionMinimizedFlag)
        return;
    ObjectPropertyList properties;
    properties << valueProperty(QStringLiteral("frameImage"), m.value(QStringLiteral("image")), false);
    properties << valueProperty(QStringLiteral("labelCaption"), m.value(QStringLiteral("text")), false,
                                codecText(captionName));
    // The indent is a caption of blanks for a separate child widget, so the real caption stays
    // free of leading spaces.
    properties << valueProperty(QStringLiteral("labelCaption"), indent, false, codecText(indentName));
    ObjectWidget *element = nullptr;
    QWidget *widget = createItemWidget(QStringLiteral("collectionElementForLeftMenu"), codecText(leftElement),
                                       properties, m, &element);
    if (!widget)
        return;
    // This is the parent's level written as text, one less than the level stored in the item. A
    // top-level row has itemLevel "0" and level 1, its child "1" and 2.
    widget->setProperty("itemLevel", QString::number(currentCollectionItem ? currentCollectionItem->level : 0));
    widget->setProperty("menuItem", true);
    widget->setProperty("menuSelected", false);
    widget->setToolTip(m.value(QStringLiteral("toolTip")).toString());
    widget->installEventFilter(this);
    // The widget is refreshed and shown here and not through finishFlatElement, so it stays out of
    // the flat lists and survives clearFlatItems when the next branch is opened.
    element->refreshWidget();
    element->showWidget();
    element->setWidgetProperty(QStringLiteral("collectionItem"), true);
    if (currentCollectionItem) {
        auto *box = qobject_cast<QVBoxLayout *>(itemsLayout);
        if (box) {
            // With the parent at index 3 the first child goes to 4, the second to 5, and so on;
            // the rows that followed the parent move down.
            const int at = box->indexOf(currentCollectionItem->widgetFrame);
            box->insertWidget(at + *placement, widget);
            ++*placement;
        } else if (itemsLayout) {
            itemsLayout->addWidget(widget);
        }
    } else if (itemsLayout) {
        itemsLayout->addWidget(widget);
    }
    widget->show();
    // The item is a plain pointer owned by the list it is appended to below, and
    // clearChildsCollectionItem is what deletes it.
    auto *item = new CollectionItem;
    item->param = widget->property("param").toULongLong();
    item->objectWidget = element;
    item->widgetFrame = qobject_cast<QFrame *>(widget);
    item->parentItem = currentCollectionItem;
    item->level = currentCollectionItem ? currentCollectionItem->level + 1 : 1;
    if (currentCollectionItem) {
        currentCollectionItem->childItems.append(item);
        // The parent counts as expanded from its first child on; a fill that yields no child
        // leaves the flag alone.
        currentCollectionItem->expanded = true;
    } else {
        collectionItems.append(item);
    }
}

// ---- selection and captions ---------------------------------------------------------------

void CollectionView::setSelection(QVariant menuProps)
{
    const QVariantMap m = menuProps.toMap();
    auto recordOf = [](QFrame *frame) { return frame->property("itemProperties").toMap(); };
    // A chosen procedure is marked without the indicator; every other purpose gets both marks.
    auto indicatorFor = [](const QVariantMap &r) {
        return r.value(QStringLiteral("purpose")).toString() != QLatin1String("procedure");
    };
    // With nothing marked yet there is no old mark to remove. A match ends the call here, while a
    // miss goes on to the minimized tree menu at the end.
    if (selectedItemIndex == -1) {
        for (int i = 0; i < itemFrames.size(); ++i) {
            QFrame *frame = itemFrames.at(i);
            if (!frame || !sameElement(recordOf(frame), m))
                continue;
            markFrame(frame, true, indicatorFor(recordOf(frame)));
            selectedItemIndex = i;
            applyStyleSheet();
            return;
        }
    } else {
        // The menu's own root subsystem chosen: no item is marked.
        const DBSerial menuRoot = BaseObjectSource::menuSubsystemId();
        // The test against 0 keeps a record without a param, which also reads as 0, from matching
        // a menu root that is not set.
        if (m.value(QStringLiteral("param")).toULongLong() == menuRoot && menuRoot != 0) {
            for (const QPointer<QFrame> &frame : qAsConst(itemFrames))
                markFrame(frame, false, false);
            selectedItemIndex = -1;
            applyStyleSheet();
            return;
        }
        // The first matching item wins when the panel shows the same element twice.
        int found = -1;
        for (int i = 0; i < itemFrames.size() && found < 0; ++i) {
            if (itemFrames.at(i) && sameElement(recordOf(itemFrames.at(i)), m))
                found = i;
        }
        // An element that is not in this panel leaves the present mark where it is.
        if (found < 0)
            return;
        // Choosing the marked item again skips the restyling. Otherwise the old mark is removed
        // before the new one is set, so one item at most stays marked.
        if (found != selectedItemIndex) {
            markFrame(itemAt(selectedItemIndex), false, false);
            markFrame(itemFrames.at(found), true, indicatorFor(recordOf(itemFrames.at(found))));
            selectedItemIndex = found;
            applyStyleSheet();
        }
    }
    if (isTreeMenu() && collectionMinimizedFlag && lastTopItemFrame) {
        const QVariantMap r = recordOf(lastTopItemFrame);
        // The last top item keeps its mark only if it stands for a subsystem or a dictionary
        // group; for anything else the same call takes the mark away. The group key is looked for
        // in the nested properties of the record.
        const bool subsystem = r.value(QStringLiteral("purpose")).toString() == QLatin1String("subsystem")
                               || r.value(QStringLiteral("properties")).toMap().contains(
                                   QStringLiteral("dependingOnDictGroupId"));
        markFrame(lastTopItemFrame, subsystem, indicatorFor(r));
        applyStyleSheet();
    }
}

// The captions are toggled, not set from the flag: each call reverses their visibility, so calls
// must come in step with changes of the minimized state. The column width does follow the flag,
// which has to be updated beforehand.
void CollectionView::showItemsCaptions()
{
    if (layoutType == codecText("Текучий")) {
        // The cast gives null both for another kind of layout and for no layout, and the width is
        // then left alone.
        if (auto *flow = dynamic_cast<FlowLayout *>(itemsLayout))
            flow->setMaxColumnWidth(collectionMinimizedFlag ? 40 : 270);
    }
    QList<ObjectWidget *> owners;
    for (const QPointer<ObjectWidget> &element : qAsConst(itemObjectWidgets)) {
        if (element)
            owners.append(element.data());
    }
    if (isTreeMenu()) {
        // Only the top-level rows are collected; the captions of rows below them are not toggled
        // here.
        for (CollectionItem *item : qAsConst(collectionItems)) {
            if (item->objectWidget)
                owners.append(item->objectWidget);
        }
    }
    for (ObjectWidget *owner : qAsConst(owners)) {
        for (const ObjectWidgetPointer &child : owner->getAllChildObjectWidgets(false)) {
            if (!child || child->getObjectName() != codecText(captionName))
                continue;
            ObjectPropertyList list = child->getAllProperties();
            // The property is looked up by the child's name as its target. A caption without a
            // "visible" property is left as it is.
            const auto visible = qSharedPointerObjectCast<ObjectQVariantProperty>(
                ObjectProperty::findInList(list, QStringLiteral("visible"), child->getObjectName()));
            if (!visible)
                continue;
            // The pointer shares the property with the list, so changing the value here changes
            // what setProperties receives on the next step.
            visible->value = !visible->value.toBool();
            child->setProperties(list);
            child->refreshWidget();
        }
    }
}

void CollectionView::addInfoItem(QString itemCaption)
{
    // The note is made for the scrolling drop-down only, and needs the layout that makeItemsLayout
    // creates along with the scroll area.
    if (!droppedScrollArea || !itemsLayout)
        return;
    // The note uses the style name of a heading. It carries no record and gets no event filter, so
    // setSelection sees an empty record for it.
    ObjectWidget *element = createElement(
        QStringLiteral("baseLabel"), QString(),
        {valueProperty(QStringLiteral("labelCaption"), itemCaption, true),
         valueProperty(QStringLiteral("baseLabelLabelObjectName"), QStringLiteral("dropSubsystemTextLabel"), true)});
    QWidget *widget = element ? element->getWidget() : nullptr;
    if (!widget) {
        delete element;
        return;
    }
    widget->setParent(contentFrame);
    // Passing through finishFlatElement puts the note into the flat lists, so the next filling
    // removes it like any other item.
    finishFlatElement(element, widget);
}

// ---- the tree -----------------------------------------------------------------------------

CollectionView::CollectionItem *CollectionView::findCurrentCollectionItem(QFrame *widgetFrame)
{
    // Each top-level branch is searched to its end before the next one. The result is null when
    // the frame belongs to no row of the tree.
    for (CollectionItem *item : qAsConst(collectionItems)) {
        if (CollectionItem *found = findChildCurrentCollectionItem(item, widgetFrame))
            return found;
    }
    return nullptr;
}

CollectionView::CollectionItem *CollectionView::findChildCurrentCollectionItem(CollectionItem *childCollectionItem,
                                                                               QFrame *widgetFrame)
{
    if (!childCollectionItem)
        return nullptr;
    // The item itself is compared before its children. Pass a live frame: null would match an item
    // that has no frame.
    if (childCollectionItem->widgetFrame == widgetFrame)
        return childCollectionItem;
    for (CollectionItem *child : qAsConst(childCollectionItem->childItems)) {
        if (CollectionItem *found = findChildCurrentCollectionItem(child, widgetFrame))
            return found;
    }
    return nullptr;
}

// Frees the whole branch, including the item passed in and not just its children. The caller still
// holds the pointer in its own list and has to remove it there.
void CollectionView::clearChildsCollectionItem(CollectionItem *collectionItem)
{
    if (!collectionItem)
        return;
    // The children go first. Each call deletes a child without changing this list, which is
    // cleared right afterwards.
    for (CollectionItem *child : qAsConst(collectionItem->childItems))
        clearChildsCollectionItem(child);
    collectionItem->childItems.clear();
    // Without this the panel would keep a pointer to the deleted item, and the next filling would
    // use it as the parent of new rows.
    if (currentCollectionItem == collectionItem)
        currentCollectionItem = nullptr;
    // The widgets may be gone with a window that held the panel.
    if (collectionItem->widgetFrame && mainFrame) {
        if (itemsLayout)
            itemsLayout->removeWidget(collectionItem->widgetFrame);
        collectionItem->widgetFrame->hide();
    }
    // The element goes through the event loop, since the row may be removed while one of its own
    // events is handled; the item itself has no events and is deleted directly.
    if (collectionItem->objectWidget)
        collectionItem->objectWidget->deleteLater();
    delete collectionItem;
}

// ---- sizes and positions ------------------------------------------------------------------

int CollectionView::calculateHeight()
{
    // The sum of the height hints, as if the flat items stood in a single column: three items of
    // 24 give 72. Destroyed frames are skipped, and spacing and margins are not counted.
    int height = 0;
    for (const QPointer<QFrame> &frame : qAsConst(itemFrames)) {
        if (frame)
            height += frame->sizeHint().height();
    }
    return height;
}

int CollectionView::getItemHeight()
{
    // The first item stands for all of them. An empty panel, or a first frame that is gone, gives
    // 0, so do not divide by the result unchecked.
    return itemFrames.isEmpty() || !itemFrames.first() ? 0 : itemFrames.first()->sizeHint().height();
}

int CollectionView::getCloseButtonFrameHeight()
{
    // Without the close button the caption line has nothing to show and counts as 0, although its
    // frame always exists.
    return closeButton ? closeButtonFrame->sizeHint().height() : 0;
}

void CollectionView::setWidgetPosition(int x, int y)
{
    if (!mainFrame)
        return;
    if (mainFrame->isHidden())
        mainFrame->show();
    mainFrame->move(x, y);
}

void CollectionView::setWidgetSize(int width, int height)
{
    // A fixed size sets both the minimum and the maximum, so the surrounding layout can no longer
    // resize the panel and every later change has to come through here.
    if (mainFrame)
        mainFrame->setFixedSize(width, height);
}

void CollectionView::setSCrollAreaSize(int width, int height)
{
    // The size goes to the content inside the scroll area, not to the area itself. In the other
    // layouts contentFrame is sized by its surroundings, so the call is ignored there.
    if (droppedScrollArea)
        contentFrame->setFixedSize(width, height);
}

bool CollectionView::getCollectionMinimizedFlag()
{
    return collectionMinimizedFlag;
}

int CollectionView::getCurrentItemPos()
{
    return currentItemPos;
}

int CollectionView::getOldItemPos()
{
    return oldItemPos;
}

void CollectionView::setOldItemPos(int pos)
{
    // The panel only stores this position for its user; nothing is moved by setting it.
    oldItemPos = pos;
}

// ---- the creator --------------------------------------------------------------------------

CollectionViewCreator::CollectionViewCreator()
{
    objectClass = QStringLiteral("collectionView");
    objectDescription = codecText("ФреймКоллекции");
    objectIconName = QStringLiteral("components/components_base_label");
}

ObjectBase *CollectionViewCreator::construct(const ObjectPropertyList &properties)
{
    // The constructor applies the properties itself, so the view is returned ready for use, and
    // the caller takes ownership of it.
    return new CollectionView(properties);
}
