// The collection panel: items from menu element records, clicks, selection.
#include "navigation/collectionview.h"

#include "objects/objects_p.h"

#include "flowlayout.h"
#include "guihelper.h"
#include "stylehelper.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>

using zvobjects::codecText;

namespace {

ObjectBaseCreator *makeCollectionViewCreator()
{
    return new CollectionViewCreator();
}

const bool registered = [] {
    ObjectBaseCreator::registerInternalCreatorFactory(false, 62, &makeCollectionViewCreator);
    return true;
}();

bool sameElement(const QVariantMap &a, const QVariantMap &b)
{
    return a.value(QStringLiteral("execMethod")) == b.value(QStringLiteral("execMethod"))
           && a.value(QStringLiteral("param")) == b.value(QStringLiteral("param"));
}

} // namespace

CollectionView::CollectionView(const ObjectPropertyList &properties)
{
    Q_UNUSED(registered)
    setObjectName(QStringLiteral("CollectionView"));
    mainFrame = new QFrame();
    mainFrame->setObjectName(QStringLiteral("collectionViewFrame"));
    itemsLayout = new FlowLayout(mainFrame, 6, 6, 6, 270);
    setProperties(properties);
}

CollectionView::~CollectionView()
{
    destructWidget();
}

QString CollectionView::getObjectClassAlias() const
{
    return codecText("Коллекция");
}

QWidget *CollectionView::getWidget() const
{
    return mainFrame.data();
}

void CollectionView::destructWidget()
{
    if (mainFrame)
        mainFrame->deleteLater();
    mainFrame = nullptr;
    itemFrames.clear();
}

QFrame *CollectionView::itemAt(int index) const
{
    return index >= 0 && index < itemFrames.size() ? itemFrames.at(index).data() : nullptr;
}

void CollectionView::clearCollection()
{
    for (const QPointer<QFrame> &item : qAsConst(itemFrames)) {
        if (!item)
            continue;
        itemsLayout->removeWidget(item);
        item->hide();
        // An item may be removed while its own click is handled.
        item->deleteLater();
    }
    itemFrames.clear();
}

void CollectionView::fillCollection(QVariantList items)
{
    if (!mainFrame)
        return;
    clearCollection();
    for (const QVariant &value : items) {
        const QVariantMap m = value.toMap();
        auto *item = new QFrame(mainFrame);
        item->setObjectName(QStringLiteral("collectionElementForCentralFrame"));
        item->setFrameShape(QFrame::StyledPanel);
        item->setProperty("itemProperties", m);
        item->setProperty("centralItem", true);
        item->setProperty("collectionItem", true);
        for (const char *key : {"param", "text", "execMethod", "purpose", "addMethod"})
            item->setProperty(key, m.value(QLatin1String(key)));
        item->setToolTip(m.value(QStringLiteral("toolTipCentral")).toString());
        auto *layout = new QVBoxLayout(item);
        auto *image = new QLabel(item);
        image->setObjectName(QStringLiteral("imageLabel"));
        image->setFixedSize(48, 48);
        image->setScaledContents(true);
        if (guiHelper)
            image->setPixmap(QPixmap::fromImage(guiHelper->loadImageFromData(
                m.value(QStringLiteral("imageCentral")), QStringLiteral("default_image"))));
        auto *caption = new QLabel(m.value(QStringLiteral("textCentral")).toString(), item);
        caption->setObjectName(QStringLiteral("collectionElementCaption"));
        caption->setWordWrap(true);
        layout->addWidget(image, 0, Qt::AlignHCenter);
        layout->addWidget(caption, 0, Qt::AlignHCenter);
        item->installEventFilter(this);
        itemsLayout->addWidget(item);
        item->show();
        itemFrames.append(item);
    }
    if (selectedItemIndex >= itemFrames.size())
        selectedItemIndex = -1;
}

void CollectionView::markItem(QFrame *item, bool selected)
{
    if (!item)
        return;
    const QVariantMap r = item->property("itemProperties").toMap();
    item->setProperty("menuSelected", selected);
    item->setProperty("showIndicator", selected && r.value(QStringLiteral("purpose")) != QLatin1String("procedure"));
    if (styleHelper)
        styleHelper->refreshStyleSheet(item);
}

void CollectionView::setSelection(QVariant menuProps)
{
    const QVariantMap m = menuProps.toMap();
    for (int i = 0; i < itemFrames.size(); ++i) {
        if (!itemFrames.at(i) || !sameElement(itemFrames.at(i)->property("itemProperties").toMap(), m))
            continue;
        if (i != selectedItemIndex) {
            markItem(itemAt(selectedItemIndex), false);
            markItem(itemFrames.at(i), true);
            selectedItemIndex = i;
        }
        return;
    }
}

bool CollectionView::eventFilter(QObject *watched, QEvent *event)
{
    auto *item = qobject_cast<QFrame *>(watched);
    if (item && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && itemFrames.contains(item)) {
        const QVariant record = item->property("itemProperties");
        setSelection(record);
        emit menuSelected(record);
        return true;
    }
    return ObjectWidget::eventFilter(watched, event);
}

CollectionViewCreator::CollectionViewCreator()
{
    objectClass = QStringLiteral("collectionView");
    objectDescription = codecText("Коллекция");
    objectIconName = QStringLiteral("components/components_collection_view");
}

ObjectBase *CollectionViewCreator::construct(const ObjectPropertyList &properties)
{
    return new CollectionView(properties);
}
