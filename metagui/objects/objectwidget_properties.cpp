/*
 * Turns the settings of a visible form object into a property list and applies such a list to its
 * widget. getProperties and applyWidgetProperties are two halves joined only by property names, so
 * a name changed in one has to change in the other. Some values live in members and others only in
 * the widget, and a property absent from the list leaves its setting as it is. Styles go through
 * applyStyleProperties, which setProperties calls at once and applyWidgetProperties calls again.
 * Applying ends by giving the widget an accessible name, which waits for a parent if there is none
 * yet.
 */
#include "objects/objectwidget.h"

#include "objects/objectscriptproperty.h"

#include "objecttemplateproperties.h"
#include "stylehelper.h"
#include "systemutils.h"
#include "objects/objects_p.h"

#include <QAbstractButton>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMetaEnum>

using zvobjects::codecText;

namespace {

// A screen reader (and the road tests, through the accessibility bus) finds
// a widget by its accessible name. A widget that shows a text of its own is
// named by it; every other one (a field, a table, a panel) is named after
// its form object, unless the form gave it a name.
void nameForAccessibility(QWidget *widget, const QString &objectName);

// Dynamic property that marks a widget on which a NameWhenPlaced is already waiting, so that
// repeated calls do not add a second one.
const char namedWhenPlaced[] = "nameForAccessibilityWhenPlaced";

// Names a widget made without a parent once a container places it: the
// dialogs that make their field frames alone and add them afterwards (the
// options dialog, the template parameters dialog) each named them in their
// own words; every container's addChildWidget gives the widget its parent,
// which is the one moment they share.
class NameWhenPlaced : public QObject
{
public:
    // The widget is also the QObject parent, so a widget destroyed before it is placed takes this
    // object with it.
    NameWhenPlaced(QWidget *widget, const QString &objectName) : QObject(widget), name(objectName)
    {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ParentChange) {
            auto *widget = qobject_cast<QWidget *>(watched);
            // Qt sends ParentChange after the change, so parentWidget is already the new one. If
            // the widget has no parent now, or has one but is still a window, the filter stays and
            // waits for the next change.
            if (widget && widget->parentWidget() && !widget->isWindow()) {
                widget->removeEventFilter(this);
                widget->setProperty(namedWhenPlaced, QVariant());
                // Runs the checks again, so an accessible name given in the meantime is kept. The
                // parent is set by now, so this call cannot start another wait.
                nameForAccessibility(widget, name);
                // Deletion is deferred because this object is still inside its own eventFilter.
                deleteLater();
            }
        }
        // The event is only observed; the widget and its other filters still get it.
        return false;
    }

private:
    QString name;
};

void nameForAccessibility(QWidget *widget, const QString &objectName)
{
    // A name that is already there wins, whether the form or an earlier call set it, so calling
    // this on a later refresh does not change it.
    if (!widget || objectName.isEmpty() || !widget->accessibleName().isEmpty())
        return;
    // A button, a label and a group box are named by their text (a button
    // gets it after this, and an icon button keeps one too).
    if (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLabel *>(widget)
        || qobject_cast<QGroupBox *>(widget))
        return;
    // A window is named by its title; a widget not placed yet is named when
    // a container places it.
    if (!widget->parentWidget()) {
        // The waiting object keeps the name from the first call; a different name passed while it
        // waits is not taken over.
        if (!widget->property(namedWhenPlaced).toBool()) {
            widget->setProperty(namedWhenPlaced, true);
            new NameWhenPlaced(widget, objectName);
        }
        return;
    }
    // A dialog can have a parent and still be a window, so the parent test above is not enough.
    if (widget->isWindow())
        return;
    widget->setAccessibleName(objectName);
}


// Equal to Qt's QWIDGETSIZE_MAX, the maximum a widget has until one is set. As the default of
// maximumWidth and maximumHeight it matches a widget with no limit.
const int widgetSizeLimit = 16777215;

// A style sheet value is either the name of a sheet of the theme or, when it
// looks like a path ("/" inside or ".qss" at the end), a sheet file: an
// absolute path, or one under a storage's templates directory (the
// application's first).
void applyStyleSheet(QWidget *widget, const QString &value)
{
    // An empty value leaves the sheet already on the widget in place; it does not clear it.
    if (value.isEmpty() || !widget)
        return;
    // For example, "dark" is looked up in the theme, while "dark.qss" and "forms/dark" are treated
    // as files.
    const bool isPath = value.contains(QLatin1Char('/')) || value.endsWith(QLatin1String(".qss"));
    if (!isPath) {
        if (styleHelper)
            styleHelper->setStyleSheet(widget, value);
        return;
    }
    // Stays empty when a relative value contains ".." or when neither storage has the file; the
    // widget then keeps the sheet it has.
    QString path;
    if (QDir::isAbsolutePath(value)) {
        path = value;
    } else if (systemUtils && !value.contains(QLatin1String(".."))) {
        // Tries storage 1, then storage 0, and stops at the first file that exists. If both have
        // forms/a.qss, the one from storage 1 is used.
        for (int storage = 1; storage >= 0 && path.isEmpty(); --storage) {
            const QString candidate = QDir(systemUtils->getTemplatesDir(storage)).filePath(value);
            if (QFileInfo::exists(candidate))
                path = candidate;
        }
    }
    if (!path.isEmpty() && systemUtils)
        widget->setStyleSheet(systemUtils->readTextFromFile(path));
}

} // namespace

// ---- size policies -------------------------------------------------------------------------

QSizePolicy::Policy ObjectWidget::getSizePolicy(const QString &name)
{
    // The lookup wants the exact enum key, case included: "Expanding" gives
    // QSizePolicy::Expanding, while "expanding" or the full text of an entry from
    // getSizePolicyItems is no key and falls back to Preferred.
    const QMetaEnum policies = QMetaEnum::fromType<QSizePolicy::Policy>();
    bool ok = false;
    const int value = policies.keyToValue(name.toUtf8().constData(), &ok);
    return ok ? static_cast<QSizePolicy::Policy>(value) : QSizePolicy::Preferred;
}

QString ObjectWidget::getSizePolicyString(const QSizePolicy::Policy &policy)
{
    // valueToKey returns null for a value without a key, which the next line replaces with the
    // same fallback that getSizePolicy uses.
    const char *key = QMetaEnum::fromType<QSizePolicy::Policy>().valueToKey(policy);
    return key ? QString::fromLatin1(key) : QStringLiteral("Preferred");
}

QStringList ObjectWidget::getSizePolicyItems()
{
    // The first column has to hold the exact enum keys, because getSizePolicy converts them back;
    // the second is only a caption.
    const char *const rows[][2] = {{"Fixed", "Фиксированая"},
                                   {"Minimum", "Минимальная"},
                                   {"Maximum", "Максимальная"},
                                   {"Preferred", "Предпочтительная"},
                                   {"MinimumExpanding", "Минимально-расширяющаяся"},
                                   {"Expanding", "Расширяющаяся"},
                                   {"Ignored", "Игнорирующая"}};
    QStringList items;
    // The first row gives "Fixed#Фиксированая (Fixed)": the key, a separator, the caption and the
    // key once more. The two-argument form of arg fills both places in one pass.
    for (const auto &row : rows)
        items.append(QStringLiteral("%1#%2 (%1)").arg(QLatin1String(row[0]), codecText(row[1])));
    return items;
}

// ---- the catalogue -----------------------------------------------------------------------------

ObjectPropertyList ObjectWidget::getProperties() const
{
    ObjectPropertyList list = ObjectBase::getProperties();
    // The class is named explicitly, so a subclass that overrides the alias does not move these
    // properties into its own group.
    const QString group = ObjectWidget::getObjectClassAlias();
    const QStringList none;
    // Holds what the calls below share: the list, the group and the decoding of captions through
    // codecText. It captures by reference, so it must not outlive this call.
    const auto add = [&](const char *name, const QVariant &value, const char *caption, const QVariant &defaultValue,
                         const char *editType, const QStringList &values) {
        ObjectQVariantProperty::addOrEditProperty(this, list, QLatin1String(name), value, codecText(caption),
                                                  defaultValue, group, QLatin1String(editType), values, true);
    };
    QWidget *widget = getWidget();
    add("visible", visible, "Видимость", true, "bool", none);
    add("readOnly", readOnly, "Режим \"только чтение\"", false, "bool", none);
    add("acceptDrops", acceptDrops, "Разрешить перетаскивать (Drag&Drop) на этот элемент", false, "bool", none);
    add("showFocusEnabled", showFocusEnabled, "Отображать эффект фокуса", true, "bool", none);
    // There is no member for this one: it is read from the widget's focus policy and is false
    // without a widget.
    add("noFocus", widget && widget->focusPolicy() == Qt::NoFocus, "Не устанавливать фокус", false, "bool", none);
    add("commitAllChangesEnabled", commitAllChangesEnabled, "Выполнять применение всех изменений", false, "bool",
        none);
    add("styleSheet", styleSheet, "Путь к файлу стилей", QString(), "string", none);
    // Value and default go through the same conversion, so a map without overrides gives exactly
    // the default text.
    add("constants", systemUtils->variantMapToJson(constants, true), "Перегруженные константы",
        systemUtils->variantMapToJson(QVariantMap(), true), "json", none);
    // What follows reads from the widget, so an object without one offers only the properties
    // above.
    if (!widget)
        return list;

    // Choices for hotKeyHandler. A group with entries is placed under its heading, such as
    // "###Slots: " followed by the slot names in key order; an empty group adds no heading.
    QStringList handlers;
    ObjectWidget *self = const_cast<ObjectWidget *>(this);
    const QMap<QString, ObjectScriptPropertyPointer> scripts = self->readScripts();
    if (!scripts.isEmpty())
        handlers << QStringLiteral("###Scripts: ") << scripts.keys();
    const QMap<QString, QString> slotMap = self->readSlots();
    if (!slotMap.isEmpty())
        handlers << QStringLiteral("###Slots: ") << slotMap.keys();
    const QMap<QString, QString> signalMap = self->readSignals();
    if (!signalMap.isEmpty())
        handlers << QStringLiteral("###Signals: ") << signalMap.keys();

    // These four are the widget's live limits, so a limit set directly on the widget shows up here
    // as well.
    add("minimumWidth", widget->minimumWidth(), "Минимальная ширина", 20, "integer", none);
    add("maximumWidth", widget->maximumWidth(), "Максимальная ширина", widgetSizeLimit, "integer", none);
    add("minimumHeight", widget->minimumHeight(), "Минимальная высота", 20, "integer", none);
    add("maximumHeight", widget->maximumHeight(), "Максимальная высота", widgetSizeLimit, "integer", none);
    add("autoMinimumSize", autoMinimumSize, "Вычислять минимальный размер виджета по содержимому", false, "bool",
        none);
    add("hotKey", hotKey, "\"Горячая\" клавиша", QString(), "string", none);
    add("hotKey2", hotKey2, "Альтернативня \"горячая\" клавиша", QString(), "string", none);
    add("hotKeyHandler", hotKeyHandler, "Обработчик \"горячей\" клавиши", QString(), "editablelist", handlers);
    ObjectGeometryProperty::addOrEditProperty(this, list, QStringLiteral("geometry"), QRect(0, 0, 0, 0), group, true);
    const QStringList policies = getSizePolicyItems();
    // The current value is the bare key, for example "Preferred", while the choices are longer
    // texts that start with that key.
    add("horizontalSizePolicy", getSizePolicyString(widget->sizePolicy().horizontalPolicy()),
        "Горизонтальная политика растяжения", QStringLiteral("Preferred"), "list", policies);
    add("verticalSizePolicy", getSizePolicyString(widget->sizePolicy().verticalPolicy()),
        "Вертикальная политика растяжения", QStringLiteral("Preferred"), "list", policies);
    add("widgetObjectName", widget->objectName(), "Имя виджета", QString(), "string", none);
    return list;
}

ObjectPropertyList ObjectWidget::getFastConnectionSignalProperties() const
{
    ObjectPropertyList list = ObjectBase::getFastConnectionSignalProperties();
    const QString group = ObjectWidget::getObjectClassAlias();
    // The leading 2 is the code that Qt's SIGNAL macro puts before a signature. The rest must
    // match a signal of the class with parameter types only, as in dataChanged(bool). The compiler
    // does not check these strings, so renaming a signal means changing its row too.
    const char *const rows[][3] = {
        {"2dataChanged(bool)", "Сигнал наличия изменений", "Возникает при изменении данных виджета"},
        {"2enabledChanged(bool)", "Сигнал изменения доступности виджета", "Возникает при изменении доступности виджета"},
        {"2visibleChanged(bool)", "Сигнал изменения видимости виджета", "Возникает при изменении видимости виджета"},
        {"2readOnlyChanged(bool)", "Сигнал изменения режима \"только-чтение\" виджета",
         "Возникает при переключении виджета в режим \"только чтение\" и обратно"},
        {"2widgetsChanged()", "Сигнал изменения списка внутренних виджетов",
         "Возникает при изменении внутренних виджетов"}};
    for (const auto &row : rows)
        ObjectSignalProperty::addOrEditProperty(this, list, QLatin1String(row[0]), codecText(row[1]),
                                                codecText(row[2]), group, true, true);
    return list;
}

void ObjectWidget::setProperties(const ObjectPropertyList &_properties)
{
    // The base class takes the list first, since applyStyleProperties gets no list and looks its
    // values up by name. Only the style sheet and the constants take effect here; the other widget
    // settings wait for applyWidgetProperties.
    ObjectBase::setProperties(_properties);
    applyStyleProperties();
}

// The style sheet (kept once set, even when a later list lacks it) and the
// overridden constants; only an object with a widget has them.
bool ObjectWidget::applyStyleProperties()
{
    QWidget *widget = getWidget();
    if (!widget)
        return false;
    if (const auto property = widgetProperty(QStringLiteral("styleSheet")))
        styleSheet = property->value.toString();
    // Runs even if the list had no styleSheet, so a widget created since the last call also gets
    // the remembered sheet.
    applyStyleSheet(widget, styleSheet);
    // The map is replaced as a whole: an override missing from the new JSON is gone, and
    // getStyleConstant falls back to the theme for it.
    if (const auto property = widgetProperty(QStringLiteral("constants")))
        constants = systemUtils->variantMapFromJson(property->value.toString());
    return true;
}

// Works in two parts. Settings before the applyStyleProperties check do not need a widget, the
// ones after it do. Visible, readOnly and acceptDrops go through virtual setters, so a subclass
// can react, while the rest are written straight to members or to the widget.
void ObjectWidget::applyWidgetProperties()
{
    if (const auto property = widgetProperty(QStringLiteral("visible"))) {
        // With openInTemplateEditor on, the visible value is not applied, so an object configured
        // as hidden is not hidden by this step.
        const auto editor = widgetProperty(QStringLiteral("openInTemplateEditor"));
        if (!(editor && editor->value.toBool()))
            setVisible(property->value.toBool());
    }
    if (const auto property = widgetProperty(QStringLiteral("readOnly")))
        setReadOnly(property->value.toBool());
    if (const auto property = widgetProperty(QStringLiteral("acceptDrops")))
        setAcceptDrops(property->value.toBool());
    if (const auto property = widgetProperty(QStringLiteral("showFocusEnabled")))
        showFocusEnabled = property->value.toBool();
    if (const auto property = widgetProperty(QStringLiteral("noFocus"))) {
        // Only true acts. False leaves the focus policy the widget already has, since no earlier
        // policy is remembered that could be restored.
        if (property->value.toBool() && getWidget())
            getWidget()->setFocusPolicy(Qt::NoFocus);
    }
    if (const auto property = widgetProperty(QStringLiteral("commitAllChangesEnabled")))
        commitAllChangesEnabled = property->value.toBool();

    // Past this point the widget is known to exist, so it is used without further null tests.
    if (!applyStyleProperties())
        return;
    QWidget *widget = getWidget();
    // Geometry has a property class of its own, so it is fetched from the list and cast; the cast
    // gives null for a property of another type.
    if (const auto geometry = qSharedPointerObjectCast<ObjectGeometryProperty>(
            ObjectProperty::findInList(properties, QStringLiteral("geometry"), getObjectName()))) {
        // A null geometry is skipped, and the widget keeps its position and size.
        if (!geometry->isNull())
            widget->setGeometry(geometry->getRect());
    }
    // Limits follow the geometry, and Qt resizes a widget that breaks a new limit: a width of 50
    // set above grows to 80 when minimumWidth is 80.
    if (const auto property = widgetProperty(QStringLiteral("minimumWidth")))
        widget->setMinimumWidth(property->value.toInt());
    if (const auto property = widgetProperty(QStringLiteral("maximumWidth")))
        widget->setMaximumWidth(property->value.toInt());
    if (const auto property = widgetProperty(QStringLiteral("minimumHeight")))
        widget->setMinimumHeight(property->value.toInt());
    if (const auto property = widgetProperty(QStringLiteral("maximumHeight")))
        widget->setMaximumHeight(property->value.toInt());
    if (const auto property = widgetProperty(QStringLiteral("autoMinimumSize")))
        autoMinimumSize = property->value.toBool();
    if (const auto property = widgetProperty(QStringLiteral("hotKey")))
        hotKey = property->value.toString();
    if (const auto property = widgetProperty(QStringLiteral("hotKey2")))
        hotKey2 = property->value.toString();
    if (const auto property = widgetProperty(QStringLiteral("hotKeyHandler")))
        hotKeyHandler = property->value.toString();
    if (const auto property = widgetProperty(QStringLiteral("horizontalSizePolicy"))) {
        // sizePolicy returns a copy, so the change has to be set back. Starting from the current
        // policy keeps the other direction and the stretch factors.
        QSizePolicy policy = widget->sizePolicy();
        policy.setHorizontalPolicy(getSizePolicy(property->value.toString()));
        widget->setSizePolicy(policy);
    }
    if (const auto property = widgetProperty(QStringLiteral("verticalSizePolicy"))) {
        QSizePolicy policy = widget->sizePolicy();
        policy.setVerticalPolicy(getSizePolicy(property->value.toString()));
        widget->setSizePolicy(policy);
    }
    if (const auto property = widgetProperty(QStringLiteral("widgetObjectName"))) {
        const QString name = property->value.toString();
        // An empty name is ignored, so the widget keeps the object name it has, which style sheet
        // selectors and findChild calls can depend on.
        if (!name.isEmpty())
            widget->setObjectName(name);
    }
    // Passes the name of the form object, not the widgetObjectName value set just above.
    nameForAccessibility(widget, getObjectName());
}
