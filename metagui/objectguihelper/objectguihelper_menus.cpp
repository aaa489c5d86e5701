// Menu actions for metadata objects, pop-up menus and favourites.
#include "objectguihelper/objectguihelper.h"
#include "objectguihelper/objectguihelper_p.h"

#include "containers/basebuttons.h"
#include "objects/objectbase.h"

#include "guihelper.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "projectsettings.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QAction>
#include <QHash>
#include <QIconEngine>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

using namespace zvguihelper;

namespace {

// The icon of a stored image value, decoded when it is first drawn or
// asked about: a menu's actions are made at the login with the menu bar,
// and their pictures are needed only once the menu opens. The picture is
// the one loadImageFromData makes of the value (the theme's default image
// for a value that does not decode).
class StoredImageIconEngine : public QIconEngine
{
public:
    // Keeps the value and decodes nothing, which is what makes building a long menu cheap.
    explicit StoredImageIconEngine(const QVariant &data) : data(data) {}

    // This and the next three methods hand the request to the icon made by loaded(), so whichever
    // of them Qt calls first triggers the decoding.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        loaded().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return loaded().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return loaded().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) const override
    {
        return loaded().availableSizes(mode, state);
    }
    QIconEngine *clone() const override
    {
        // Qt clones the engine when a shared QIcon is about to be changed. Taking over the flag
        // together with the icon spares the copy a second decoding; copying one without the other
        // would give an empty picture or a repeated load.
        auto *copy = new StoredImageIconEngine(data);
        copy->decoded = decoded;
        copy->icon = icon;
        return copy;
    }
    // The key names the kind of engine and is the same for all pictures, so it cannot be used to
    // tell two icons apart.
    QString key() const override { return QStringLiteral("zvStoredImage"); }
    void virtual_hook(int id, void *argument) override
    {
        // QIcon::isNull() arrives through this hook. The answer depends on whether the value
        // decodes, so asking for it loads the picture as well; other hooks go to the base class.
        if (id == QIconEngine::IsNullHook) {
            *static_cast<bool *>(argument) = loaded().isNull();
            return;
        }
        QIconEngine::virtual_hook(id, argument);
    }

private:
    const QIcon &loaded() const
    {
        if (!decoded) {
            // The flag is set before the attempt, so a value that fails to decode is tried once
            // and the icon stays null instead of being decoded again at every repaint.
            decoded = true;
            // A value without text takes the default image from the store shared between engines,
            // not through a decoding of its own.
            if (data.toString().isEmpty()) {
                icon = defaultIcon();
                return icon;
            }
            const QImage image =
                guiHelper ? guiHelper->loadImageFromData(data, QStringLiteral("default_image")) : QImage();
            if (!image.isNull())
                icon = QIcon(QPixmap::fromImage(image));
        }
        return icon;
    }

    // The default image ("default_image" of the theme, or of a style
    // option of that name), decoded once per file it is found in.
    static QIcon defaultIcon()
    {
        if (!guiHelper || !systemUtils)
            return QIcon();
        // Never destroyed: pixmaps must not outlive the application object.
        static auto &icons = *new QHash<QString, QIcon>();
        // The path found at this moment is the key. When the theme or a style option points to
        // another file, the lookup misses and the new picture is loaded, while the old entry stays
        // valid for its own file.
        const QString file = systemUtils->getImage(QStringLiteral("default_image"));
        const auto found = icons.constFind(file);
        if (found != icons.constEnd())
            return found.value();
        QIcon made;
        const QImage image = guiHelper->loadImageFromData(QVariant(), QStringLiteral("default_image"));
        if (!image.isNull())
            made = QIcon(QPixmap::fromImage(image));
        // At 16 files the store is emptied and starts again with the new one. Icons already handed
        // out are not affected, because QIcon shares its data by reference count.
        if (icons.size() >= 16)
            icons.clear();
        // A null icon is stored too, so a default image that cannot be loaded is not tried again
        // for the same file.
        icons.insert(file, made);
        return made;
    }

    const QVariant data;
    // Mutable because availableSizes() is const and still may be the first call that has to
    // decode.
    mutable bool decoded = false;
    mutable QIcon icon;
};

// An element's icon: its image value (a PNG, base64), decoded when it is
// first drawn (StoredImageIconEngine) and kept by the value (the same
// picture serves many elements). An element without a picture of its own
// shows the default image, looked up when it is first drawn (a style
// option may give it), so a menu made whole looks nothing up.
QIcon iconOf(const QVariant &imageData)
{
    const QString text = imageData.isNull() ? QString() : imageData.toString();
    if (!guiHelper)
        return QIcon();
    // An engine of its own is made for each element without a picture, and it is left out of the
    // store below. A stored one would keep the default image of its first drawing even after the
    // theme has changed.
    if (text.isEmpty())
        return QIcon(new StoredImageIconEngine(QVariant()));
    // Never destroyed: pixmaps must not outlive the application object.
    static auto &icons = *new QHash<QString, QIcon>();
    // The whole text of the image is the key, so two elements share an icon exactly when their
    // stored values are equal.
    const QString key = QStringLiteral("data:") + text;
    const auto found = icons.constFind(key);
    if (found != icons.constEnd())
        return found.value();
    // QIcon takes ownership of the engine. Copies of this icon share that engine, so the first
    // drawing of one of them decodes the picture for the others as well.
    const QIcon icon(new StoredImageIconEngine(imageData));
    // The limit bounds the memory held by pictures that are no longer used. Emptying the store
    // costs a new decoding at most, since icons in use keep their own reference.
    if (icons.size() >= 512)
        icons.clear();
    icons.insert(key, icon);
    return icon;
}

} // namespace

// The action is a child of the helper and lives until the helper goes, unless the caller deletes
// it. Purpose and id travel on it as dynamic properties, which identify the object when the action
// is triggered. Without objectHelper it has an empty caption and the default picture.
QAction *ObjectGuiHelper::createObjectAction(const ObjectHelper::ObjectInfo &objectInfo)
{
    const QString caption = objectHelper ? objectHelper->fillObjectCaption(objectInfo, false,
                                                                           DBUtils::defaultConnectionName)
                                         : QString();
    auto *action = new QAction(caption, this);
    action->setProperty("purpose", objectInfo.objectPurpose);
    action->setProperty("id", QVariant::fromValue<qulonglong>(objectInfo.objectId));
    action->setProperty("imageData", objectHelper ? objectHelper->fillObjectImageData(
                                                        objectInfo, false, false, DBUtils::defaultConnectionName)
                                                  : QVariant());
    action->setIcon(iconOf(action->property("imageData")));
    return action;
}

// The variant for an element of a subsystem: the caption, description and pictures given by the
// element win, and the object's own fill in those left empty. The action again belongs to the
// helper.
QAction *ObjectGuiHelper::createObjectAction(const ObjectHelper::SubsystemChildObjectInfo &childInfo)
{
    const ObjectHelper::ObjectInfo &object = childInfo.objectInfo;
    const QString caption = !childInfo.caption.isEmpty() || !objectHelper
                                ? childInfo.caption
                                : objectHelper->fillObjectCaption(object, false, DBUtils::defaultConnectionName);
    auto *action = new QAction(caption, this);
    action->setToolTip(!childInfo.description.isEmpty() || !objectHelper
                           ? childInfo.description
                           : objectHelper->fillObjectDescription(object, false, DBUtils::defaultConnectionName));
    action->setProperty("purpose", object.objectPurpose);
    action->setProperty("id", QVariant::fromValue<qulonglong>(object.objectId));
    action->setProperty("execChildLogic", childInfo.execChildLogic);
    // The flag picks the menu variant of the object's picture. Without objectHelper the element's
    // own value is returned even when it is empty, and iconOf then shows the default image.
    const auto imageOf = [&](const QVariant &own, bool menu) {
        if (!own.toString().isEmpty() || !objectHelper)
            return own;
        return objectHelper->fillObjectImageData(object, menu, false, DBUtils::defaultConnectionName);
    };
    action->setProperty("imageData", imageOf(childInfo.image, false));
    // The menu picture is left on the action as a property; the icon set below comes from
    // "imageData".
    action->setProperty("menuImageData", imageOf(childInfo.menuImage, true));
    action->setIcon(iconOf(action->property("imageData")));
    return action;
}

// Shows the items as a pop-up menu and waits for the user. The chosen action's data reaches this
// method through the member menuActionData, which onMenuActionTriggered fills while exec() is
// still running.
QVariant ObjectGuiHelper::showMenu(QPoint pos, QVariantList items)
{
    // Cleared first, so that closing the menu without a choice returns an invalid value and not
    // the choice made in an earlier menu.
    menuActionData = QVariant();
    auto *menu = new QMenu();
    for (const QVariant &entry : items) {
        const QVariantMap item = entry.toMap();
        auto *action = new QAction(item.value(QStringLiteral("text")).toString(), menu);
        action->setData(item.value(QStringLiteral("data")));
        if (styleHelper)
            action->setIcon(styleHelper->getIcon(item.value(QStringLiteral("icon")).toString()));
        connect(action, SIGNAL(triggered()), this, SLOT(onMenuActionTriggered()));
        menu->addAction(action);
    }
    // QMenu::exec() without arguments opens at the widget's current position, so the move must
    // come before it.
    menu->move(pos);
    menu->exec();
    // The actions are children of the menu and go with it. The chosen data was copied into the
    // member by then.
    menu->deleteLater();
    return menuActionData;
}

void ObjectGuiHelper::onMenuActionTriggered()
{
    // sender() is set while a signal is being delivered. A plain call of this slot leaves the
    // stored value as it was.
    if (auto *action = qobject_cast<QAction *>(sender()))
        menuActionData = action->data();
}

// Answers two questions at once: whether a favourites dictionary exists, and whether it holds this
// object for the current user. Both stay false when the dictionary's unit is not there.
QVariantMap ObjectGuiHelper::presenceInFavorites(QString &tableMetaAlias, DBSerial objectId,
                                                 DataHelper::TaskPurpose objectPurpose)
{
    QVariantMap result{{QStringLiteral("tableUseFavorites"), false}, {QStringLiteral("tableIsFavorites"), false}};
    ObjectDataUnit *unit =
        contentUnit(findDictionary(text("Избранное")), ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
    if (!unit)
        return result;
    if (!unit->isRefreshed())
        unit->refresh(false);
    const quint64 userId = globalProjectSettings.getUser().id;
    // The user id 0 stands for no user. Such entries are looked for with IS NULL, because in SQL a
    // comparison by "=" does not find null.
    const QStringList conditions{text("Избранное.ПсевдонимОбъекта = :tableMetaAlias"),
                                 text("Избранное.КодОбъекта = :objectId"),
                                 text("Избранное.ТипОбъекта = :objectPurpose"),
                                 userId != 0 ? text("Избранное.Пользователь = :currentUserId")
                                             : text("Избранное.Пользователь IS NULL")};
    const QueryBindValueList binds{QueryBindValue(QStringLiteral("tableMetaAlias"), tableMetaAlias),
                                   QueryBindValue(QStringLiteral("objectId"), QVariant::fromValue<quint64>(objectId)),
                                   QueryBindValue(QStringLiteral("objectPurpose"), objectPurpose),
                                   QueryBindValue(QStringLiteral("currentUserId"), QVariant::fromValue<quint64>(userId))};
    unit->refresh(conditions, binds, QStringList(), QStringList(), QStringList(), true);
    result.insert(QStringLiteral("tableUseFavorites"), true);
    result.insert(QStringLiteral("tableIsFavorites"), unit->getDataItemsCount() >= 1);
    return result;
}

QMenu *ObjectGuiHelper::makeToolButtonMenu(ObjectBase *component, const QString &items, QWidget *parent)
{
    // Empty parts are dropped, so "" and ",," give null and no menu. A list whose names match no
    // button still gives a menu, just without actions.
    const QStringList names = items.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (names.isEmpty())
        return nullptr;
    auto *menu = new QMenu(parent);
    addToolButtonActions(menu, component, names);
    return menu;
}

// Appends one action per named button of the component, in the order of the names. Names that do
// not lead to a button are skipped, as are all of them when the component is null. The menu itself
// must exist.
void ObjectGuiHelper::addToolButtonActions(QMenu *menu, ObjectBase *component, const QStringList &names,
                                           bool followButtons)
{
    for (const QString &raw : names) {
        const QString name = raw.trimmed();
        if (name == QLatin1String("separator")) {
            // A separator is added just after a real action. The list
            // "separator,a,separator,separator,b" gives a, one line, b; the same holds when the
            // button between two separators is not found.
            if (!menu->actions().isEmpty() && !menu->actions().last()->isSeparator())
                menu->addSeparator();
            continue;
        }
        auto *button = component ? qobject_cast<BaseToolButton *>(
                                       component->findObjectInChildObjects(name, QStringLiteral("baseToolButton")))
                                 : nullptr;
        if (!button)
            continue;
        // Icon, text and the two states are copied from the button now. Without followButtons,
        // later changes of the button do not reach the action, which suits a menu built anew for
        // each opening.
        QAction *action = menu->addAction(button->getIcon(), button->getText());
        action->setEnabled(button->isEnabled());
        action->setVisible(button->isVisible());
        // Choosing the action counts as a click on the button, so the logic stays in one place. Qt
        // drops the connection when either side is destroyed.
        connect(action, &QAction::triggered, button, &BaseToolButton::clicked);
        if (followButtons) {
            // For a menu that outlives the moment of its making, the action follows the button's
            // enabled and visible states. Its icon and text remain those copied above.
            connect(button, &ObjectWidget::enabledChanged, action, &QAction::setEnabled);
            connect(button, &ObjectWidget::visibleChanged, action, &QAction::setVisible);
        }
    }
}
