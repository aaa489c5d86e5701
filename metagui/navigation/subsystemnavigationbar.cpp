// The navigation bar: the path of header labels, going back and F1 help.
#include "navigation/subsystemnavigationbar.h"

#include "navigation/baseobjectsource.h"
#include "objectguihelper/objectguihelper.h"
#include "objects/objects_p.h"

#include "flowlayout.h"
#include "log.h"
#include "securityhelper.h"
#include "stylehelper.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

using zvobjects::codecText;

namespace {

// Name the form's object must carry to be found by findObjectSource; the same constant goes into
// the log line, so a failed lookup reports exactly what was searched.
const char sourceName[] = "ИсточникОбъектовЦентральнойКоллекции";

ObjectBaseCreator *makeNavigationBarCreator()
{
    return new SubsystemNavigationBarCreator();
}

// The lambda runs during static initialisation, so the creator's factory is registered before any
// code asks for the class. The constructor mentions the constant only to keep it from counting as
// unused.
const bool registered = [] {
    ObjectBaseCreator::registerInternalCreatorFactory(false, 61, &makeNavigationBarCreator);
    return true;
}();

// Keeps the menu record on the widget as dynamic properties, from which chosenHeaderRecord and
// isChildOf later rebuild it. A key absent from the record gives an invalid QVariant, which in Qt
// clears the property, so it later reads as an empty string or 0.
void storeRecord(QObject *target, const QVariantMap &r)
{
    for (const char *key : {"execMethod", "purpose", "param", "properties"})
        target->setProperty(key, r.value(QLatin1String(key)));
}

} // namespace

SubsystemNavigationBar::SubsystemNavigationBar(const ObjectPropertyList &properties)
{
    Q_UNUSED(registered)
    setObjectName(QStringLiteral("SubsystemNavigationBar"));
    // The frame has no parent here, which is why the destructor and destructWidget both have to
    // schedule its deletion.
    mainFrame = new QFrame();
    mainFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto *layout = new QHBoxLayout(mainFrame);
    layout->setContentsMargins(0, 20, 0, 20);
    headersFrame = new QFrame(mainFrame);
    headersLayout = new FlowLayout(headersFrame, -1, -1, -1, 0);
    headersLayout->setContentsMargins(0, 0, 0, 0);
    headerButton = new QToolButton(mainFrame);
    headerButton->setAutoRaise(false);
    headerButton->setFixedSize(24, 24);
    headerButton->hide();
    headerButton->setObjectName(QStringLiteral("navigatorHeaderButton"));
    if (styleHelper)
        styleHelper->setObjectIcon(headerButton, QStringLiteral("hide"));
    // With the bar as context object the connection ends when the bar dies, although the button
    // lives on until the deferred deletion of mainFrame.
    connect(headerButton.data(), &QToolButton::clicked, this, [this](bool) { onHeaderbuttonClicked(); });
    layout->addWidget(headersFrame);
    layout->addWidget(headerButton);
    setProperties(properties);
}

SubsystemNavigationBar::~SubsystemNavigationBar()
{
    if (mainFrame)
        mainFrame->deleteLater();
}

QString SubsystemNavigationBar::getObjectClassAlias() const
{
    return codecText("НавигаторГлавногоМеню");
}

ObjectPropertyList SubsystemNavigationBar::getProperties() const
{
    return ObjectWidget::getProperties();
}

QWidget *SubsystemNavigationBar::getWidget() const
{
    return mainFrame.data();
}

void SubsystemNavigationBar::refreshWidget()
{
    ObjectWidget::refreshWidget();
    refreshWidgetFinished();
}

// Headers are children of the frame and die with it, so the list of raw pointers is emptied at
// once. headersLayout is not reset; the mainFrame check in addHeaderLabel and the empty list keep
// it from being used afterwards.
void SubsystemNavigationBar::destructWidget()
{
    if (mainFrame)
        mainFrame->deleteLater();
    mainFrame = nullptr;
    headers.clear();
}

// The first header holds only its text label, at position 0. Later ones start with a "|" label, so
// their text is at position 1. This holds because headers are removed from the tail, never from in
// front of others.
QLabel *SubsystemNavigationBar::headerLabelAt(int index) const
{
    QFrame *frame = headerAt(index);
    if (!frame || !frame->layout())
        return nullptr;
    QLayoutItem *item = frame->layout()->itemAt(index == 0 ? 0 : 1);
    return item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
}

// The style sheet can select on the linkLabel property, but Qt does not re-evaluate such selectors
// when a dynamic property changes, hence the explicit refresh.
void SubsystemNavigationBar::setLinkLook(QLabel *label, bool link)
{
    if (!label)
        return;
    label->setProperty("linkLabel", link);
    if (styleHelper)
        styleHelper->refreshStyleSheet(label);
}

// Appends one header without asking whether it continues the path; makeHeaders decides that. The
// record is stored on both the frame, read by the back button, help and isChildOf, and the label,
// read on a click.
void SubsystemNavigationBar::addHeaderLabel(QVariant menuProperties)
{
    if (!mainFrame)
        return;
    const QVariantMap r = menuProperties.toMap();
    auto *frame = new QFrame();
    if (styleHelper)
        styleHelper->setStyleSheet(frame, QStringLiteral("mainFrameMenuLinkLabels"));
    frame->setToolTip(r.value(QStringLiteral("toolTip")).toString());
    storeRecord(frame, r);
    frame->setProperty("text", r.value(QStringLiteral("text")));
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!headers.isEmpty()) {
        headerButton->show();
        layout->addWidget(new QLabel(QStringLiteral("|")));
        // Runs before the new frame joins the list, so the earlier headers become links and the
        // new last one does not.
        for (int i = 0; i < headers.size(); ++i)
            setLinkLook(headerLabelAt(i), true);
    }
    auto *label = new QLabel(r.value(QStringLiteral("text")).toString());
    storeRecord(label, r);
    // QLabel already has a "text" property of its own, so the record's text is kept under another
    // name. The frame has none and uses "text", which is why chosenHeaderRecord takes the key as
    // an argument.
    label->setProperty("textLabel", r.value(QStringLiteral("text")));
    // The level equals the header's index and stays right because removals only shorten the tail.
    label->setProperty("level", headers.size());
    label->installEventFilter(this);
    layout->addWidget(label);
    headersLayout->addWidget(frame);
    headers.append(frame);
    label->setMinimumWidth(label->sizeHint().width());
}

void SubsystemNavigationBar::setObjectSource(BaseObjectSource *source)
{
    objectSource = source;
}

// A source set explicitly wins. The pointer is guarded, so once that source is deleted the lookup
// by name takes over; its result is not stored, and each call searches again.
BaseObjectSource *SubsystemNavigationBar::findObjectSource() const
{
    if (objectSource)
        return objectSource.data();
    ObjectBase *root = getRootObject();
    if (!root || !objectGuiHelper)
        return nullptr;
    auto *source = qobject_cast<BaseObjectSource *>(objectGuiHelper->getObjectByName(
        root, QStringLiteral("baseObjectSource"), codecText(sourceName)));
    if (!source)
        ZV_LOG(Log::ObjectsErrors) << "SubsystemNavigationBar: the form has no object source" << codecText(sourceName);
    return source;
}

// Asks the source for the children of the element stored in the header and looks for the record
// among them. A null source or header means no.
bool SubsystemNavigationBar::isChildOf(BaseObjectSource *source, QFrame *header, const QVariantMap &r) const
{
    if (!source || !header)
        return false;
    const ObjectHelper::ObjectInfo element(header->property("purpose").toString(),
                                           header->property("param").toULongLong(), 0,
                                           header->property("properties").toMap());
    const quint64 recordId = r.value(QStringLiteral("properties")).toMap().value(QStringLiteral("recordId")).toULongLong();
    for (const ObjectHelper::SubsystemChildObjectInfo &child : source->getChildObjectInfos(element)) {
        // A child that depends on a dictionary element is matched by recordId alone, and only if
        // it is a group element; the comparison by object id and alias below does not apply to it.
        if (child.params.contains(QStringLiteral("dependingOnDictElementInfoMap"))) {
            const QVariantMap e = child.params.value(QStringLiteral("dependingOnDictElementInfoMap")).toMap();
            if (e.value(QStringLiteral("isGroupElement")).toBool()
                && e.value(QStringLiteral("recordId")).toULongLong() == recordId)
                return true;
            continue;
        }
        if (securityHelper && !securityHelper->isAccessCurrentUser(child.objectInfo, QStringLiteral("VIEW")))
            continue;
        const QString alias = objectHelper ? objectHelper->fillObjectAlias(child.objectInfo, ObjectHelper::ObjectInfo())
                                           : QString();
        // A missing param converts to 0 and would equal an object id of 0, so isValid demands that
        // the record really has one. The alias must match as well as the id.
        if (r.value(QStringLiteral("param")).toULongLong() == child.objectInfo.objectId
            && r.value(QStringLiteral("param")).isValid()
            && r.value(QStringLiteral("execMethod")).toString() == alias)
            return true;
    }
    return false;
}

void SubsystemNavigationBar::removeHeader(int index)
{
    if (index < 0 || index >= headers.size())
        return;
    QFrame *frame = headers.takeAt(index);
    headersLayout->removeWidget(frame);
    // Out of the layout the frame would stay visible at its old place until the event loop deletes
    // it. Deletion is deferred because this can run inside a mouse event of a header label.
    frame->hide();
    frame->deleteLater();
}

// An empty bar takes any record as its root. Otherwise a child of the last header extends the
// path, and a child of the first one replaces everything after it: with A, B, C and a record under
// A the result is A, D. Any other record leaves the bar unchanged.
void SubsystemNavigationBar::makeHeaders(QVariant menuProperties)
{
    BaseObjectSource *source = findObjectSource();
    const QVariantMap r = menuProperties.toMap();
    if (headers.isEmpty()) {
        addHeaderLabel(menuProperties);
        return;
    }
    if (!source)
        return;
    if (isChildOf(source, headers.last(), r)) {
        addHeaderLabel(menuProperties);
        return;
    }
    // With a single header, first and last are the same and the test above has already failed, so
    // two are needed here.
    if (headers.size() >= 2 && isChildOf(source, headers.first(), r)) {
        while (headers.size() > 1)
            removeHeader(headers.size() - 1);
        addHeaderLabel(menuProperties);
    }
}

void SubsystemNavigationBar::clearNavigationBar()
{
    while (!headers.isEmpty())
        removeHeader(headers.size() - 1);
    if (headerButton)
        headerButton->hide();
}

QVariantMap SubsystemNavigationBar::chosenHeaderRecord(const QObject *header, const char *textKey)
{
    QVariantMap m;
    if (!header)
        return m;
    m.insert(QStringLiteral("execMethod"), header->property("execMethod").toString());
    m.insert(QStringLiteral("text"), header->property(textKey).toString());
    m.insert(QStringLiteral("purpose"), header->property("purpose").toString());
    // The id is always put in as quint64, whatever type the menu record held, so receivers of
    // selectMenuItem get one type.
    m.insert(QStringLiteral("param"), QVariant::fromValue<quint64>(header->property("param").toULongLong()));
    m.insert(QStringLiteral("properties"), header->property("properties"));
    return m;
}

bool SubsystemNavigationBar::eventFilter(QObject *watched, QEvent *event)
{
    auto *label = qobject_cast<QLabel *>(watched);
    if (!label || event->type() != QEvent::MouseButtonPress)
        return ObjectWidget::eventFilter(watched, event);
    // The clicked header is about to become the last one, the current position, so it stops
    // looking like a link.
    setLinkLook(label, false);
    const int level = label->property("level").toInt();
    if (level == 0 && headerButton)
        headerButton->hide();
    // A press on the last header changes nothing in the path; it is consumed without a signal.
    if (level + 1 == headers.size())
        return true;
    const int later = headers.size() - level - 1;
    // Each removal shifts the rest down, so the same index is used every time: with four headers
    // and a click on level 1, index 2 is removed twice.
    for (int i = 0; i < later; ++i)
        removeHeader(level + 1);
    // Sent after trimming, so receivers already see the shortened path.
    emit selectMenuItem(chosenHeaderRecord(label, "textLabel"));
    return ObjectWidget::eventFilter(watched, event);
}

// Drops the last header and announces the one before it: A, B, C becomes A, B and B is sent. When
// only the root is left there is nowhere to go back to, so the button goes and the root loses its
// link look.
void SubsystemNavigationBar::onHeaderbuttonClicked()
{
    if (headers.size() < 2)
        return;
    removeHeader(headers.size() - 1);
    emit selectMenuItem(chosenHeaderRecord(headers.last(), "text"));
    if (headers.size() == 1) {
        headerButton->hide();
        setLinkLook(headerLabelAt(0), false);
    }
}

void SubsystemNavigationBar::showHelp()
{
    if (headers.isEmpty() || !objectGuiHelper)
        return;
    QFrame *last = headers.last();
    const ObjectHelper::ObjectInfo element(last->property("purpose").toString(),
                                           last->property("param").toULongLong(), 0);
    const QVariantMap p = last->property("properties").toMap();
    const QString alias = p.value(QStringLiteral("dependingOnDictDictMetaAlias")).toString();
    // An entry tied to a dictionary record has its help under a name made of alias and record id,
    // such as "goods.15" for alias "goods" and record 15. Without an alias the help is found by
    // purpose and id.
    if (p.value(QStringLiteral("isDependingOnDict"), false).toBool() && !alias.isEmpty()) {
        objectGuiHelper->showHelp(
            QStringLiteral("%1.%2").arg(alias).arg(p.value(QStringLiteral("recordId")).toULongLong()), false);
        return;
    }
    objectGuiHelper->showHelp(element, ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo(), false);
}

// Only a bare F1 is taken, even when there is no header to show help for; F1 with Shift or any
// other modifier returns 0, like every key not handled here.
int SubsystemNavigationBar::processKeyPress(int key, int modifiers)
{
    if (key == Qt::Key_F1 && modifiers == Qt::NoModifier) {
        showHelp();
        return 3;
    }
    return 0;
}

SubsystemNavigationBarCreator::SubsystemNavigationBarCreator()
{
    objectClass = QStringLiteral("subsystemNavigationBar");
    objectDescription = codecText("Навигатор главного меню");
    objectIconName = QStringLiteral("components/components_base_label");
}

ObjectBase *SubsystemNavigationBarCreator::construct(const ObjectPropertyList &properties)
{
    return new SubsystemNavigationBar(properties);
}
