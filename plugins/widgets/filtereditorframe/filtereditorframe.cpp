/*
 * Sets up the filter editor's frame, with one fixed "and" block and a hint inside it, and feeds it
 * from the object's properties. Construction reads the properties first, then builds the main
 * block and the hint, which depend on them. setProperties() merely stores values; refreshWidget()
 * hooks the root widget's mouse events, reads the properties stored under the object's own name
 * and rebuilds the saved filter tree in the main block. The registry, a map from widgets to their
 * elements, serves focus tracking, child listing and destruction alike.
 */
#include "filtereditorframe.h"
#include "filtereditorframe_p.h"

#include "objectbasetemplate.h"
#include "objecthelper.h"
#include "stylehelper.h"

#include <QApplication>
#include <QFrame>
#include <QVBoxLayout>

namespace zvfilterframe {

const char *const mimeJson = "mime_json";

// Looks a property up through objectHelper or, without it, directly in the list. A property that
// is missing or is not an ObjectQVariantProperty gives found = false and an invalid QVariant.
// Callers test found rather than the value, so that a setting that is absent leaves their present
// value alone, while one given as false or empty still takes effect.
QVariant propertyValue(const ObjectPropertyList &list, const QString &name, const QString &objectName, bool *found)
{
    const ObjectPropertyPointer property = objectHelper ? objectHelper->findProperty(list, name, objectName)
                                                        : ObjectProperty::findInList(list, name, objectName);
    const auto value = qSharedPointerObjectCast<ObjectQVariantProperty>(property);
    if (found)
        *found = !value.isNull();
    return value ? value->value : QVariant();
}

ObjectPropertyPointer valueProperty(const QString &name, const QVariant &value)
{
    return ObjectPropertyPointer(new ObjectQVariantProperty(name, value));
}

} // namespace zvfilterframe

using namespace zvfilterframe;

namespace {

// The hint of the empty main block unless the form gives its own.
QString defaultHintText()
{
    return QStringLiteral("Для фильтрации переместите элемент из панели слева в данную рабочую область");
}

} // namespace

// The order matters: the default hint is set before setProperties() so that the form can replace
// it, and the main block comes after, because quickFiltersMode decides its caption.
FilterEditorFrame::FilterEditorFrame(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("FilterEditorFrame"));
    hintText = defaultHintText();
    mainFrame = new QFrame();
    mainFrame->setObjectName(QStringLiteral("FilterEditorFrame"));
    mainFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    mainLayout = new QVBoxLayout(mainFrame);
    mainLayout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);

    // The frame listens to its own signals, so a drop bin signal connected to them reaches these
    // slots without knowing the slots.
    connect(this, &FilterEditorFrame::enterOnTrashBox, this, &FilterEditorFrame::on_enterOnTrashBox);
    connect(this, &FilterEditorFrame::mouseReleaseOnTrashBox, this, &FilterEditorFrame::on_mouseReleaseOnTrashBox);
    connect(this, &FilterEditorFrame::leaveFromTrashBox, this, &FilterEditorFrame::on_leaveFromTrashBox);

    // The qualified name states which version runs: during construction, a virtual call would not
    // reach an override in a derived class anyway.
    FilterEditorFrame::setProperties(properties);
    // The condition the user works in is the one an option goes to.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // Focus usually lands on an inner input, so the walk goes up the parents to the first
        // widget registered as a filter element. If none is found, or focus leaves the application
        // (now is null), currentElement stays, and an option chosen elsewhere still has its
        // target.
        for (QWidget *widget = now; widget; widget = widget->parentWidget()) {
            ObjectWidget *element = registry.value(widget).data();
            if (element && isFilterElement(element)) {
                currentElement = element;
                return;
            }
        }
    });

    const QString caption =
        quickFiltersMode ? QString() : ObjectBase::getRequirementCaption(operatorAnd, ObjectBase::getAllOperators());
    // The three flags make the main block neither deletable nor movable, but open to drops: it is
    // the fixed root of the tree.
    mainBlock = createConditionBlock(operatorAnd, caption, QStringLiteral("mainFilterOperator"), false, false, true);
    if (mainBlock) {
        mainBlockWidget = mainBlock->getWidget();
        if (mainBlockWidget) {
            mainBlockWidget->setObjectName(QStringLiteral("FrameOfMainConditionBlockFrame"));
            mainBlockWidget->setMouseTracking(true);
            mainBlockWidget->setParent(mainFrame);
            mainLayout->addWidget(mainBlockWidget);
        }
    }
    // This first call also creates the hint label, so it has to follow the creation of the main
    // block.
    setHintVisible(true);
}

FilterEditorFrame::~FilterEditorFrame()
{
    deleteDragPlaceholder();
    // Works on a copy and empties the registry first, so code that runs during the deletions finds
    // no half-destroyed elements there and cannot disturb this loop.
    const QList<ObjectWidgetPointer> elements = registry.values();
    registry.clear();
    // Children first: a block's widget holds the widgets of its children.
    for (auto it = elements.crbegin(); it != elements.crend(); ++it) {
        // The null test skips elements that are already gone. The main block is left out here
        // because it is deleted separately below, before the frame that holds its widget.
        if (*it && it->data() != mainBlock.data())
            delete it->data();
    }
    if (hintLabel)
        delete hintLabel.data();
    if (mainBlock)
        delete mainBlock.data();
    if (mainFrame)
        delete mainFrame.data();
}

QString FilterEditorFrame::getObjectClassAlias() const
{
    return QStringLiteral("ФреймФильтров");
}

// Adds the mode and the hint text to the base list. The table data that setProperties() also reads
// (fields, saved filters, aliases) is not written back here.
ObjectPropertyList FilterEditorFrame::getProperties() const
{
    ObjectPropertyList list = ObjectWidget::getProperties();
    const QString group = getObjectClassAlias();
    ObjectQVariantProperty::addOrEditProperty(this, list, QStringLiteral("filterEditorFrameQuickFiltersMode"),
                                              quickFiltersMode, QStringLiteral("Режим быстрых фильтров"), false,
                                              group, QStringLiteral("bool"), QStringList(), false);
    ObjectQVariantProperty::addOrEditProperty(this, list, QStringLiteral("frameHintText"), hintText,
                                              QStringLiteral("Подпись подсказки основного оператора"),
                                              defaultHintText(), group,
                                              QStringLiteral("string"), QStringList(), false);
    return list;
}

// Runs from the constructor too, when no main block exists yet, so the saved filters are only
// stored here and not turned into elements.
void FilterEditorFrame::setProperties(const ObjectPropertyList &_properties)
{
    ObjectWidget::setProperties(_properties);
    bool found = false;
    QVariant value = propertyValue(_properties, QStringLiteral("filterEditorFrameQuickFiltersMode"), QString(), &found);
    if (found)
        quickFiltersMode = value.toBool();
    value = propertyValue(_properties, QStringLiteral("frameHintText"), QString(), &found);
    if (found)
        hintText = value.toString();
    const ObjectPropertyPointer fields = objectHelper
                                             ? objectHelper->findProperty(_properties, QStringLiteral("allFields"))
                                             : ObjectProperty::findInList(_properties, QStringLiteral("allFields"));
    // "allFields" acts as the gate for everything below: a list without it changes at most the
    // mode and the hint text, and the filters, aliases and count query keep their values.
    if (!fields)
        return;
    if (const auto list = qSharedPointerObjectCast<ObjectFieldsProperty>(fields))
        allFields = list->fieldInfos;
    value = propertyValue(_properties, QStringLiteral("settingFilters"), QString(), &found);
    if (found)
        savedFilters = value.toList();
    value = propertyValue(_properties, QStringLiteral("tableMetaAlias"), QString(), &found);
    if (found)
        tableMetaAlias = value.toString();
    value = propertyValue(_properties, QStringLiteral("tableTypeMetaAlias"), QString(), &found);
    if (found)
        tableTypeMetaAlias = value.toString();
    value = propertyValue(_properties, QStringLiteral("countMetaQueryStr"), QString(), &found);
    if (found)
        countMetaQueryStr = value.toString();
}

QWidget *FilterEditorFrame::getWidget() const
{
    return mainFrame.data();
}

void FilterEditorFrame::addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget)
{
    Q_UNUSED(childObjectWidget)
    if (!childWidget || !mainFrame || !mainLayout)
        return;
    // The layout appends, so such widgets come below the main block, which the constructor added
    // first.
    childWidget->setParent(mainFrame);
    mainLayout->addWidget(childWidget);
}

// The map is ordered by widget address, so this order says nothing about the order of elements in
// the tree.
QList<ObjectBasePointer> FilterEditorFrame::getChildObjects() const
{
    QList<ObjectBasePointer> result;
    for (const ObjectWidgetPointer &element : registry)
        result.append(ObjectBasePointer(element.data()));
    return result;
}

void FilterEditorFrame::destructWidget()
{
    if (!mainFrame)
        return;
    // Deletes the frame at once, together with its layout and the widgets parented to it, among
    // them the main block's. mainLayout is a QPointer and turns null by itself, which
    // addChildWidget() checks for.
    delete mainFrame.data();
    mainFrame.clear();
}

void FilterEditorFrame::refreshWidget()
{
    ObjectWidget::refreshWidget();
    if (ObjectWidget *root = getRootWidget()) {
        rootWidget = root->getWidget();
        root->installEventFilterOfObject(
            rootWidget, QList<QEvent::Type>{QEvent::MouseButtonRelease, QEvent::MouseMove, QEvent::MouseButtonPress});
        // UniqueConnection matters because a refresh can happen repeatedly; a second connection
        // would handle each mouse event twice.
        connect(root, &ObjectWidget::eventFiltered, this, &FilterEditorFrame::on_moveFilterElement,
                Qt::UniqueConnection);
    }
    // Here the lookups go by the object's own name, whereas setProperties() searches with an empty
    // one.
    const QString name = getObjectName();
    bool found = false;
    QVariant value = propertyValue(properties, QStringLiteral("filtersTableName"), name, &found);
    if (found)
        filtersTableName = value.toString();
    value = propertyValue(properties, QStringLiteral("allFieldsMap"), name, &found);
    // A given map replaces the field list entirely, including fields added by
    // onAddNewFieldInfoList(). Entries that yield an empty FieldInfo are dropped.
    if (found) {
        allFields.clear();
        for (const QVariant &item : value.toList()) {
            const FieldInfo field(item.toMap());
            if (!field.isEmpty())
                allFields.append(field);
        }
    }
    value = propertyValue(properties, QStringLiteral("joinPartsTablesAliasesListForFilters"), name, &found);
    if (found)
        joinedPartTables = value.toStringList();
    value = propertyValue(properties, QStringLiteral("tableMetaAlias"), name, &found);
    if (found)
        tableMetaAlias = value.toString();
    value = propertyValue(properties, QStringLiteral("settingFilters"), name, &found);
    if (found) {
        savedFilters = value.toList();
        // The first entry stands for the main block, which already exists, so only its children
        // under "ch" are restored: with [{ch: [a, b]}], a and b go into mainBlock. This follows
        // the reading of fields and aliases, so those are in place when the elements are rebuilt.
        // An empty list restores nothing.
        if (!savedFilters.isEmpty())
            restoreChildList(mainBlock, savedFilters.first().toMap().value(QStringLiteral("ch")).toList());
    }
    // Passing false marks the state after a refresh as having no changes.
    filterEditorFrameDataChanged(false);
}

void FilterEditorFrame::onAddNewFieldInfoList(QList<FieldInfo> fieldInfoList)
{
    allFields.append(fieldInfoList);
}

// The mode picks the sheet when this is called; widgets styled earlier are not touched by a later
// change of mode.
void FilterEditorFrame::styleWidget(QWidget *widget) const
{
    if (!widget || !styleHelper)
        return;
    styleHelper->setStyleSheet(widget, quickFiltersMode ? QStringLiteral("filterEditorFrameFastFilters")
                                                        : QStringLiteral("filterEditorFrame"));
}

// Creates the label on the first call and afterwards only switches its visibility. Without a main
// block there is nowhere to put it, so the call does nothing.
void FilterEditorFrame::setHintVisible(bool visible)
{
    if (!mainBlock)
        return;
    if (!hintLabel) {
        auto *labelTemplate = new ObjectBaseTemplate();
        labelTemplate->setObjectType(QStringLiteral("widget"));
        labelTemplate->setObjectClass(QStringLiteral("baseLabel"));
        labelTemplate->setObjectName(QStringLiteral("mainFilterOperatorHintLabel"));
        // The name given to the inner label here is the one findChild() looks for below; the two
        // strings must be changed together.
        labelTemplate->addObjectProperty(valueProperty(QStringLiteral("baseLabelLabelObjectName"), QStringLiteral("hintLabel")),
                                         true);
        labelTemplate->addObjectProperty(valueProperty(QStringLiteral("labelCaption"), hintText), true);
        ObjectWidget *label =
            ObjectWidgetCreator::createObjectWidget(labelTemplate, ObjectPropertyList(), nullptr, nullptr, true);
        if (!label) {
            // On failure the template tree is freed here. hintLabel stays null, so the next call
            // tries again.
            ObjectBaseTemplate::deleteTree(labelTemplate);
            return;
        }
        hintLabel = label;
        hintLabel->refreshWidget();
        hintLabel->showWidget();
        if (QWidget *widget = hintLabel->getWidget()) {
            // The hint lies over the block's free area, so drags meant for the block often arrive
            // at this widget, which must therefore accept drops itself.
            widget->setAcceptDrops(true);
            if (QWidget *inner = widget->findChild<QWidget *>(QStringLiteral("hintLabel")))
                inner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            // The hint goes in as a bare widget, with no ObjectWidget that could be taken for a
            // filter element.
            mainBlock->addChildWidget(widget, nullptr);
        }
    }
    hintLabel->setVisible(visible);
}

// ---- the creator -------------------------------------------------------------------------------

FilterEditorFrameCreator::FilterEditorFrameCreator()
{
    objectClass = QStringLiteral("filterEditorFrame");
    objectDescription = QStringLiteral("Редактор фильтров");
    objectGroup = QStringLiteral("Плагины");
}

QString FilterEditorFrameCreator::getObjectClass() const
{
    return objectClass;
}

QString FilterEditorFrameCreator::getObjectDescription() const
{
    return objectDescription;
}

QString FilterEditorFrameCreator::getObjectGroup() const
{
    return objectGroup;
}

ObjectBase *FilterEditorFrameCreator::construct(const ObjectPropertyList &properties)
{
    // The constructor already builds the main block and the hint, so the object returned to the
    // caller has its widget tree before any refresh.
    return new FilterEditorFrame(properties);
}
