// The diagram component: a JSON model shown by the module diagram view.
#include "widgets/basediagramwidget.h"

#ifdef ZVMETAGUI_HAS_ZVDASHBOARD

#include "widgets/widgets_p.h"

#include "log.h"
#include "modulediagram.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSharedPointer>

using namespace zvwidgets;

namespace {

typedef QSharedPointer<ModuleDiagramItem> ItemPointer;

QString text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

// Whether the child reaches the parent through children (a link
// parent -> child would close a cycle).
bool reaches(const ItemPointer &from, const ModuleDiagramItem *target)
{
    // An item can be a child of several parents, so visited items are remembered and expanded
    // once, however many paths lead to them.
    QSet<const ModuleDiagramItem *> seen;
    QList<ItemPointer> stack{from};
    while (!stack.isEmpty()) {
        const ItemPointer item = stack.takeLast();
        // The test comes before the seen check and covers the start item, so a link from an item
        // to itself also counts as a cycle.
        if (item.data() == target)
            return true;
        if (seen.contains(item.data()))
            continue;
        seen.insert(item.data());
        stack.append(item->children);
    }
    return false;
}

} // namespace

BaseDiagramWidget::BaseDiagramWidget(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("BaseDiagramWidget"));
    diagramWidget = new ModuleDiagramWidget();
    diagramWidget->setShowSettingsWidget(false);
    diagramWidget->enableSelection(false);
    connect(diagramWidget.data(), &ModuleDiagramWidget::elementSelected, this,
            [this](const QUuid &uuid, const QVariantMap &userData) { onElementSelected(uuid, userData); });
    connect(diagramWidget.data(), &ModuleDiagramWidget::elementActivated, this,
            [this](const QUuid &uuid, const QVariantMap &userData) { onElementActivated(uuid, userData); });
    ObjectWidget::setProperties(properties);
}

BaseDiagramWidget::~BaseDiagramWidget()
{
    // In a destructor virtual calls don't reach derived classes, so a subclass must release its
    // own widgets itself.
    BaseDiagramWidget::destructWidget();
}

QString BaseDiagramWidget::getObjectClassAlias() const
{
    return codecText("ВиджетДиаграммы");
}

ObjectPropertyList BaseDiagramWidget::getProperties() const
{
    return ObjectWidget::getProperties();
}

QWidget *BaseDiagramWidget::getWidget() const
{
    return diagramWidget.data();
}

void BaseDiagramWidget::refreshWidget()
{
    ObjectWidget::refreshWidget();
    refreshWidgetFinished();
}

void BaseDiagramWidget::destructWidget()
{
    // Deletion waits for the event loop, so a call made from one of the diagram's own signals
    // doesn't destroy the sender under it. Clearing the pointer at once makes a second call, such
    // as the destructor's, do nothing.
    if (diagramWidget)
        diagramWidget->deleteLater();
    diagramWidget = nullptr;
}

QColor BaseDiagramWidget::colorFromText(const QString &text)
{
    if (text.size() != 7 || !text.startsWith(QLatin1Char('#')))
        return QColor();
    // The digits are checked here because toInt would also take a sign, and its failure result, 0,
    // would pass as a valid component. "#FF8000" gives 255, 128, 0.
    for (int i = 1; i < 7; ++i) {
        const QChar c = text.at(i).toLower();
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && !(c >= QLatin1Char('a') && c <= QLatin1Char('f')))
            return QColor();
    }
    return QColor(text.midRef(1, 2).toInt(nullptr, 16), text.midRef(3, 2).toInt(nullptr, 16),
                  text.midRef(5, 2).toInt(nullptr, 16));
}

// Nodes are first collected by uuid, then linked, then the settings are applied and the root is
// handed to the view. A text without a usable root returns early and leaves both the shown diagram
// and its settings as they were.
void BaseDiagramWidget::setDiargamModel(QString _model)
{
    if (!diagramWidget)
        return;
    // Text that isn't valid JSON, or whose top level isn't an object, becomes an empty object and
    // ends at the root check.
    const QJsonObject model = QJsonDocument::fromJson(_model.toUtf8()).object();

    QHash<QString, ItemPointer> items;
    for (const QJsonValue &value : model.value(QLatin1String("nodes")).toArray()) {
        const QJsonObject node = value.toObject();
        ItemPointer item(new ModuleDiagramItem());
        item->title = text(node, "title");
        item->text = text(node, "text");
        item->type = text(node, "type");
        if (node.contains(QLatin1String("userdata")))
            item->userData = node.value(QLatin1String("userdata")).toObject().toVariantMap();
        // A repeated uuid replaces the earlier node; links are read later, so they attach to the
        // last one.
        items.insert(text(node, "uuid"), item);
    }
    const QString rootKey = text(model, "rootelement");
    // Nodes without a uuid are stored under the empty key, so an empty root key must be refused
    // explicitly or it could match one of them.
    if (rootKey.isEmpty() || !items.contains(rootKey))
        return;
    const ItemPointer root = items.value(rootKey);

    for (const QJsonValue &value : model.value(QLatin1String("links")).toArray()) {
        const QJsonObject link = value.toObject();
        // An unknown uuid gives a null pointer, and the link is skipped.
        const ItemPointer parent = items.value(text(link, "from"));
        const ItemPointer child = items.value(text(link, "to"));
        if (!parent || !child)
            continue;
        // A link that closes a cycle would make the items hold each other
        // for ever: it is dropped.
        if (reaches(child, parent.data())) {
            ZV_LOG(Log::ErrorMessages) << "BaseDiagramWidget::A link that closes a cycle is dropped:"
                                  << text(link, "from") << "->" << text(link, "to");
            continue;
        }
        // The check above sees the links accepted so far, so the order in the JSON decides which
        // one goes: with A to B and B to C in place, C to A is dropped.
        ModuleDiagramItem::link(parent, child);
    }
    items.clear();

    // Settings go in before the model; without this key the view keeps the ones it has.
    if (model.contains(QLatin1String("settings"))) {
        const QJsonObject settings = model.value(QLatin1String("settings")).toObject();
        const QString formerType = text(settings, "defaultformertype");
        const QString itemType = text(settings, "defaultitemtype");
        const QString linkType = text(settings, "defaultlinktype");
        const QString itemColor = text(settings, "defaultitemcolor");
        QList<ModuleDiagramItemSettings> list;
        for (const QJsonValue &value : settings.value(QLatin1String("data")).toArray()) {
            const QJsonObject entry = value.toObject();
            ModuleDiagramItemSettings setting;
            setting.color = QColor();
            setting.visible = true;
            if (entry.contains(QLatin1String("type")))
                setting.type = text(entry, "type");
            if (entry.contains(QLatin1String("parenttype")))
                setting.parentType = text(entry, "parenttype");
            if (entry.contains(QLatin1String("itemtype")))
                setting.itemType = text(entry, "itemtype");
            if (entry.contains(QLatin1String("formertype")))
                setting.formerType = text(entry, "formertype");
            if (entry.contains(QLatin1String("linktype")))
                setting.linkType = text(entry, "linktype");
            // An absent key means visible, but a present value must be a JSON boolean: 1 or the
            // text "true" gives false.
            if (entry.contains(QLatin1String("visible")))
                setting.visible = entry.value(QLatin1String("visible")).isBool()
                                      && entry.value(QLatin1String("visible")).toBool();
            if (entry.contains(QLatin1String("itemcolor")))
                setting.color = colorFromText(text(entry, "itemcolor"));
            list.append(setting);
        }
        // The widget's current defaults are the base, so a default left out or empty in the JSON
        // keeps its earlier value.
        ModuleDiagramItemSettings defaults = diagramWidget->getDefaultSettings();
        if (!formerType.isEmpty())
            defaults.formerType = formerType;
        if (!itemType.isEmpty())
            defaults.itemType = itemType;
        if (!linkType.isEmpty())
            defaults.linkType = linkType;
        if (!itemColor.isEmpty())
            defaults.color = colorFromText(itemColor);
        diagramWidget->setItemSettingList(list, defaults);
    }
    diagramWidget->setDiagramModel(root);
}

void BaseDiagramWidget::onElementSelected(QUuid _uuid, QVariantMap _userData)
{
    // The data is stored before the signal goes out, so a handler that calls
    // getCurrentItemUserData gets the element it is being told about.
    Q_UNUSED(_uuid)
    currentItemUserData = _userData;
    emit elementSelected(currentItemUserData);
}

void BaseDiagramWidget::onElementActivated(QUuid _uuid, QVariantMap _userData)
{
    Q_UNUSED(_uuid)
    currentItemUserData = _userData;
    emit elementActivated(currentItemUserData);
}

QVariantMap BaseDiagramWidget::getCurrentItemUserData()
{
    return currentItemUserData;
}

QString BaseDiagramWidget::rgbToHexString(int _r, int _g, int _b)
{
    // Components are clamped to 0..255 so that the text stays colour text.
    auto part = [](int value) { return QStringLiteral("%1").arg(qBound(0, value, 255), 2, 16, QLatin1Char('0')); };
    // Each part is two lower-case hex digits: 300, -5, 10 gives "#ff000a", which colorFromText
    // reads back as 255, 0, 10.
    return QLatin1Char('#') + part(_r) + part(_g) + part(_b);
}

ZV_DEFINE_CONTAINER_CREATOR(BaseDiagramWidgetCreator, "baseDiagramWidget", "Простая диаграмма",
                            "components/components_base_table", "Контейнеры", new BaseDiagramWidget(properties))

namespace {
const CreatorPlace diagramPlace(false, 13, &makeCreator<BaseDiagramWidgetCreator>);
} // namespace

#endif
