/*
 * Implements a tool button that can run a script and gather other tool buttons in a drop-down
 * menu, a menu entry with its own help button, and a row of text buttons. Form properties are
 * applied in refreshWidget, which may run many times and so updates or rebuilds the widgets. A
 * child tool button is represented in its parent's menu by an action, and signals between child,
 * action and parent keep text, visibility and check state in step. Checkable children act as an
 * exclusive group, and a click on the parent moves to the next one.
 */
#include "containers/basebuttons.h"

#include "containers/containers_p.h"

#include "guihelper.h"
#include "log.h"
#include "objecttemplateproperties.h"
#include "scripthelper.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPixmap>
#include <QResizeEvent>
#include <QScriptEngine>

using namespace zvcontainers;

namespace {

void applySheet(QWidget *widget, const char *name)
{
    if (styleHelper && widget)
        styleHelper->setStyleSheet(widget, QLatin1String(name));
}

void restyleWidget(QWidget *widget)
{
    if (styleHelper && widget)
        styleHelper->refreshStyleSheet(widget);
}

// Key of the dynamic property that ties a menu action to its child button; addChildWidget writes
// it, childOf and childActions read it.
const char childButtonProperty[] = "childToolButton";

} // namespace

// ---- action with help ----------------------------------------------------------------------------

ActionWithHelp::ActionWithHelp(QObject *parent) : QWidgetAction(parent)
{
    setObjectName(QStringLiteral("ActionWithHelp"));
    mainButton = new QPushButton();
    mainButton->setObjectName(QStringLiteral("actionMainButton"));
    mainButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    mainButton->setProperty("hovered", false);
    mainButton->setProperty("hasIcon", false);
    // Hover events, which the event filter relies on, are delivered to the widget only with this
    // attribute.
    mainButton->setAttribute(Qt::WA_Hover);
    mainButton->installEventFilter(this);
    connect(mainButton.data(), &QPushButton::clicked, this, &QAction::trigger);
    layout = new QHBoxLayout(mainButton);
    layout->setObjectName(QStringLiteral("actionMainButtonLayout"));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignRight);
    // The help button lies inside the main button, so a click on it goes to the help button and
    // does not trigger the action.
    helpButton = new QToolButton(mainButton);
    helpButton->setObjectName(QStringLiteral("actionHelpButton"));
    helpButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    helpButton->setAutoRaise(true);
    helpButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    if (styleHelper)
        helpButton->setIcon(styleHelper->getIcon(QStringLiteral("menu/help_for_action")));
    helpButton->setVisible(false);
    helpButton->setProperty("hovered", false);
    helpButton->setAttribute(Qt::WA_Hover);
    helpButton->installEventFilter(this);
    connect(helpButton.data(), &QToolButton::clicked, this, &ActionWithHelp::onHelpButtonClicked);
    layout->addWidget(helpButton);
    applySheet(mainButton, "actionWithHelp");
    setDefaultWidget(mainButton);
}

ActionWithHelp::~ActionWithHelp() = default;

// Hides the non-virtual QAction::setText: through a QAction pointer only the action's text changes
// and the button keeps the old one, which is why refreshMenuAction casts and sets both.
void ActionWithHelp::setText(const QString &text)
{
    QWidgetAction::setText(text);
    if (mainButton)
        mainButton->setText(text);
}

void ActionWithHelp::setIcon(const QIcon &icon)
{
    QWidgetAction::setIcon(icon);
    if (!mainButton)
        return;
    mainButton->setIcon(icon);
    mainButton->setProperty("hasIcon", !icon.isNull());
}

// The text lives in a property of the help button, where adjustSize and onHelpButtonClicked read
// it; an empty text hides the button.
void ActionWithHelp::setHelpText(const QString &helpText)
{
    if (!helpButton)
        return;
    helpButton->setProperty("helpText", helpText);
    helpButton->setVisible(!helpText.isEmpty());
}

void ActionWithHelp::setButtonForExecScript(BaseToolButton *button)
{
    toolButton = button;
}

// Call after setText and setHelpText, since both feed the width. The text width gets 24 pixels
// added and 16 more when there is a help text: 100 becomes 124, or 140 with help.
void ActionWithHelp::adjustSize()
{
    if (!mainButton || !helpButton)
        return;
    // Polishing applies the style sheet's font first; otherwise the text could be measured with a
    // different font from the one shown.
    mainButton->ensurePolished();
    helpButton->ensurePolished();
    const int textWidth = QFontMetrics(mainButton->font())
                              .boundingRect(QRect(0, 0, 1024, 24), Qt::TextSingleLine, mainButton->text())
                              .width();
    int width = textWidth + 24;
    if (!helpButton->property("helpText").toString().isEmpty())
        width += 16;
    mainButton->setMinimumWidth(width);
}

// Qt does not re-evaluate style rules when a dynamic property changes, so the sheet is set again
// after each hover event.
void ActionWithHelp::restyle()
{
    applySheet(mainButton, "actionWithHelp");
}

bool ActionWithHelp::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    const bool hover = type == QEvent::HoverEnter || type == QEvent::HoverMove || type == QEvent::HoverLeave;
    if (mainButton && watched == mainButton.data()) {
        // The filter sees the release before the button does, so a parent that is a widget, such
        // as the menu, is asked to close before the button handles its click.
        if (type == QEvent::MouseButtonRelease) {
            if (auto *widget = qobject_cast<QWidget *>(parent()))
                widget->close();
        }
        if (hover) {
            const bool on = type != QEvent::HoverLeave;
            mainButton->setProperty("hovered", on);
            if (helpButton)
                helpButton->setProperty("hovered", on);
        }
    } else if (helpButton && watched == helpButton.data() && hover) {
        helpButton->setProperty("superHovered", type != QEvent::HoverLeave);
    }
    if (hover)
        restyle();
    return QWidgetAction::eventFilter(watched, event);
}

void ActionWithHelp::onHelpButtonClicked()
{
    if (!helpButton || !systemUtils)
        return;
    const QString help = helpButton->property("helpText").toString();
    // With a script button attached, the help message doubles as a prompt: a true result runs the
    // script. The pointer is tested again because it can change while the message is shown.
    if (toolButton) {
        if (systemUtils->showHtmlMessage(help, QString(), false, true, 0) && toolButton)
            toolButton->execScript();
    } else {
        systemUtils->showHtmlMessage(help, QString(), false, false, 0);
    }
}

// ---- tool button ---------------------------------------------------------------------------------

BaseToolButton::BaseToolButton(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("BaseToolButton"));
    toolButton = new QToolButton();
    toolButton->setObjectName(QStringLiteral("baseToolButton"));
    toolButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolButton->setAutoRaise(true);
    toolButton->setIconSize(QSize(24, 24));
    toolButton->setMinimumSize(toolButton->iconSize());
    toolButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    toolButton->setCheckable(false);
    text.clear();
    setText(text);
    minimumChildCount = 2;
    imagePath.clear();
    setIcon(imagePath);
    // Slots run in the order of connection, so clicked() goes out before toggled emits pressed and
    // released and sets the check state. A script bound to clicked is therefore started before the
    // handlers of those signals.
    connect(toolButton.data(), &QToolButton::clicked, this, [this]() { emit clicked(); });
    connect(toolButton.data(), &QToolButton::clicked, this, &BaseToolButton::toggled);
    font = toolButton->font();
    font.setPointSize(10);
    toolButton->setFont(font);
    ObjectWidget::setProperties(properties);
}

BaseToolButton::~BaseToolButton()
{
    // A virtual call in a destructor does not reach further overrides, and the qualified name
    // makes that plain. destructWidget clears its pointers, so it can have run before.
    BaseToolButton::destructWidget();
}

QString BaseToolButton::getObjectClassAlias() const
{
    return codecText("Кнопка");
}

ObjectPropertyList BaseToolButton::getProperties() const
{
    ObjectPropertyList list = ObjectWidget::getProperties();
    const QString group = getObjectClassAlias();
    const QToolButton *button = toolButton.data();
    addValueProperty(this, list, "buttonText", text, "Текст кнопки", QString(), group, "string");
    addValueProperty(this, list, "buttonCheckedText", checkedText, "Текст кнопки в нажатом состоянии", QString(),
                     group, "string");
    addValueProperty(this, list, "buttonToolTip", button ? button->toolTip() : QString(), "Подсказка кнопки",
                     QString(), group, "string");
    addValueProperty(this, list, "buttonShowText",
                     button && button->toolButtonStyle() == Qt::ToolButtonTextBesideIcon,
                     "Отображать текст кнопки", false, group, "bool");
    addValueProperty(this, list, "buttonHelpTextName", helpText, "Текст справки кнопки (в формате HTML)", QString(),
                     group, "string");
    addValueProperty(this, list, "buttonScriptName", scriptName, "Имя скрипта", QString(), group, "string");
    addValueProperty(this, list, "buttonAutoRaise", button ? button->autoRaise() : true, "Плоская кнопка", true,
                     group, "bool");
    addValueProperty(this, list, "buttonCheckable", button && button->isCheckable(), "Кнопка может зажиматься",
                     false, group, "bool");
    addValueProperty(this, list, "buttonImagePath", imagePath, "Путь к картинке кнопки", QString(), group, "string");
    addValueProperty(this, list, "buttonObjectName", button ? button->objectName() : QString(),
                     "Имя виджета кнопки", QStringLiteral("baseToolButton"), group, "string");
    addValueProperty(this, list, "fontSize", font.pointSize(), "Высота шрифта текста кнопки", 10, group,
                     "integer");
    addValueProperty(this, list, "minimumChildButtonCountForShowMenu", minimumChildCount,
                     "Мин. кол-во доч. кнопок для показа меню", 2, group, "integer");
    return list;
}

ObjectPropertyList BaseToolButton::getFastConnectionSignalProperties() const
{
    ObjectPropertyList list = ObjectWidget::getFastConnectionSignalProperties();
    const QString group = getObjectClassAlias();
    // The leading 2 is the code that Qt's SIGNAL() macro puts before a signature, so the string
    // can be used in a text-based connect.
    const char *const rows[][3] = {
        {"2clicked()", "Сигнал клика мышкой", "Возникает при клике мышкой по кнопке"},
        {"2pressed(bool)", "Сигнал нажатия кнопки", "Возникает для кнопки, которая может зажиматься"},
        {"2released(bool)", "Сигнал отжатия кнопки", "Возникает для кнопки, которая может зажиматься"},
        {"2stateChanged(bool)", "Сигнал изменения состояния кнопки", "Возникает для кнопки, которая может зажиматься"}};
    for (const auto &row : rows)
        ObjectSignalProperty::addOrEditProperty(this, list, QLatin1String(row[0]), codecText(row[1]),
                                                codecText(row[2]), group, true, true);
    return list;
}

QWidget *BaseToolButton::getWidget() const
{
    return toolButton.data();
}

void BaseToolButton::refreshWidget()
{
    ObjectWidget::refreshWidget();
    if (!toolButton) {
        refreshWidgetFinished();
        return;
    }
    // A property that is missing leaves its field or widget setting as it was; the same holds for
    // the ones below.
    if (const auto property = widgetProperty(QStringLiteral("buttonText")))
        text = property->value.toString();
    if (const auto property = widgetProperty(QStringLiteral("buttonCheckedText")))
        checkedText = property->value.toString();
    // Runs before the tooltip property is applied: setText fills an empty tooltip with the text,
    // and an explicit tooltip then replaces it.
    setText(toolButton->isChecked() && !checkedText.isEmpty() ? checkedText : text);
    if (const auto property = widgetProperty(QStringLiteral("buttonToolTip")))
        toolButton->setToolTip(property->value.toString());
    if (const auto property = widgetProperty(QStringLiteral("buttonShowText")))
        toolButton->setToolButtonStyle(property->value.toBool() ? Qt::ToolButtonTextBesideIcon
                                                                : Qt::ToolButtonIconOnly);
    if (const auto property = widgetProperty(QStringLiteral("buttonHelpTextName")))
        helpText = property->value.toString();
    if (const auto property = widgetProperty(QStringLiteral("buttonScriptName"))) {
        scriptName = property->value.toString();
        // Exactly one connection, however often the form refreshes.
        disconnect(this, &BaseToolButton::clicked, this, &BaseToolButton::execScript);
        connect(this, &BaseToolButton::clicked, this, &BaseToolButton::execScript);
    }
    if (const auto property = widgetProperty(QStringLiteral("buttonAutoRaise")))
        toolButton->setAutoRaise(property->value.toBool());
    if (const auto property = widgetProperty(QStringLiteral("buttonCheckable")))
        toolButton->setCheckable(property->value.toBool());
    if (const auto property = widgetProperty(QStringLiteral("buttonImagePath")))
        imagePath = property->value.toString();
    setIcon(imagePath);
    // Applied after the image path, so image data given directly wins over it.
    if (const auto property = widgetProperty(QStringLiteral("buttonImage"))) {
        if (guiHelper) {
            const QImage image = guiHelper->loadImageFromData(property->value, QStringLiteral("default_image"));
            toolButton->setIcon(QIcon(QPixmap::fromImage(image)));
        }
    }
    if (const auto property = widgetProperty(QStringLiteral("buttonObjectName"))) {
        toolButton->setObjectName(property->value.toString());
        restyleWidget(toolButton);
    }
    if (const auto property = widgetProperty(QStringLiteral("fontSize"))) {
        const int size = property->value.toInt();
        // Text that is no number converts to 0 and is ignored here, as a font needs a point size
        // of at least 1.
        if (size >= 1) {
            font.setPointSize(size);
            toolButton->setFont(font);
        }
    }
    if (const auto property = widgetProperty(QStringLiteral("minimumChildButtonCountForShowMenu")))
        minimumChildCount = property->value.toInt();
    refreshWidgetFinished();
}

void BaseToolButton::destructWidget()
{
    ObjectWidget::destructWidget();
    if (movie)
        movie->deleteLater();
    movie = nullptr;
    if (holderFrame)
        holderFrame->deleteLater();
    holderFrame = nullptr;
    // deleteLater leaves the button alive until control returns to the event loop, so this can run
    // inside one of its own signals. The menu is a child of the button and goes with it.
    if (toolButton)
        toolButton->deleteLater();
    toolButton = nullptr;
}

bool BaseToolButton::isCanAddChild() const
{
    return true;
}

QString BaseToolButton::getText() const
{
    return toolButton ? toolButton->text() : QString();
}

// Fills the tooltip only while it is empty: after "Save" and then "Store" the button reads "Store"
// and the tooltip stays "Save". The field text is not changed, so the next refreshWidget shows the
// stored text again.
void BaseToolButton::setText(const QString &_text)
{
    if (!toolButton)
        return;
    toolButton->setText(_text);
    if (toolButton->toolTip().isEmpty())
        toolButton->setToolTip(_text);
    emit refreshParentButtonMenuAction();
}

QString BaseToolButton::getToolTip() const
{
    return toolButton ? toolButton->toolTip() : QString();
}

void BaseToolButton::setToolTip(const QString &_text)
{
    if (toolButton)
        toolButton->setToolTip(_text);
}

QString BaseToolButton::getHelpText() const
{
    return helpText;
}

void BaseToolButton::setHelpText(const QString &_helpText)
{
    helpText = _helpText;
}

QString BaseToolButton::getScriptName() const
{
    return scriptName;
}

// Only stores the name; the connection from clicked to execScript is made by refreshWidget when
// the form gives a script name.
void BaseToolButton::setScriptName(const QString &_scriptName)
{
    scriptName = _scriptName;
}

QIcon BaseToolButton::getIcon() const
{
    return toolButton ? toolButton->icon() : QIcon();
}

QString BaseToolButton::getImagePath() const
{
    return imagePath;
}

// Leaves imagePath alone, so the icon lasts until refreshWidget or setCheckState sets the icon
// from the path again.
void BaseToolButton::setIcon(const QIcon &icon)
{
    if (toolButton)
        toolButton->setIcon(icon);
}

void BaseToolButton::setIcon(const QString &iconPath)
{
    if (!toolButton)
        return;
    if (imagePath.isEmpty()) {
        toolButton->setIcon(QIcon());
        return;
    }
    if (styleHelper)
        styleHelper->setObjectIcon(toolButton, iconPath);
    if (!iconPath.isEmpty())
        imagePath = iconPath;
}

void BaseToolButton::setCheckable(bool checkable)
{
    if (toolButton)
        toolButton->setCheckable(checkable);
}

bool BaseToolButton::isCheckable() const
{
    return toolButton && toolButton->isCheckable();
}

// A button that is not checkable reports too: a click gives pressed(false) and released(true), and
// setCheckState then returns without stateChanged.
void BaseToolButton::toggled(bool checked)
{
    emit pressed(checked);
    emit released(!checked);
    setCheckState(checked);
}

// Goes through toggled, so a change made by code emits the same signals as a click, except
// clicked.
void BaseToolButton::setChecked(bool checked)
{
    toggled(checked);
}

bool BaseToolButton::isChecked() const
{
    return toolButton && toolButton->isChecked();
}

void BaseToolButton::setCheckState(bool checked)
{
    if (!toolButton || !toolButton->isCheckable())
        return;
    // After a user's click the button has already switched itself and this changes nothing; it
    // matters for calls from code and from menu actions.
    toolButton->setChecked(checked);
    if (!checkedText.isEmpty()) {
        const QString shown = checked ? checkedText : text;
        toolButton->setText(shown);
        if (toolButton->toolTip().isEmpty())
            toolButton->setToolTip(shown);
        emit refreshParentButtonMenuAction();
    }
    if (!imagePath.isEmpty()) {
        // With "menu/save" stored, checking looks for "menu/save-checked" and, if that image
        // exists, setIcon stores that name; unchecking cuts the 8 characters off and restores
        // "menu/save". A second check looks for a doubled suffix and, when there is no such image,
        // keeps the current name.
        const QString suffix = QStringLiteral("-checked");
        QString name = imagePath;
        if (checked) {
            if (systemUtils && !systemUtils->getImage(imagePath + suffix).isEmpty())
                name = imagePath + suffix;
        } else if (imagePath.endsWith(suffix)) {
            imagePath.chop(suffix.size());
            name = imagePath;
        }
        setIcon(name);
    }
    // Sent even when the state was already the same, so receivers must bear repeats.
    emit stateChanged(checked);
}

void BaseToolButton::setGifImage(const QString &gifName)
{
    // Deleted at once, not later, so that no frame of the old movie can overwrite the new icon.
    if (movie)
        delete movie.data();
    movie = nullptr;
    if (!toolButton)
        return;
    const QString path = systemUtils ? systemUtils->getGifImage(gifName) : QString();
    auto *fresh = new QMovie(path, QByteArray(), this);
    if (!path.isEmpty() && fresh->isValid()) {
        movie = fresh;
        connect(fresh, &QMovie::frameChanged, this, &BaseToolButton::onFrameChanged);
        toolButton->setIcon(QIcon(fresh->currentPixmap()));
        fresh->start();
    } else {
        toolButton->setIcon(QIcon(QPixmap()));
        delete fresh;
    }
}

void BaseToolButton::onFrameChanged(int frameNumber)
{
    Q_UNUSED(frameNumber)
    if (movie && movie->isValid() && toolButton)
        toolButton->setIcon(QIcon(movie->currentPixmap()));
}

// Splits at the last dot: "report.print.js" gives "report.print" and "js". A name without a dot
// gives an empty base and is returned whole as the extension.
void BaseToolButton::splitScriptName(const QString &name, QString *baseName, QString *extension)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    *baseName = dot < 0 ? QString() : name.left(dot);
    *extension = name.mid(dot + 1);
}

// Two dots in a row are refused anywhere, so "a..js" fails as well as "../a.js".
bool BaseToolButton::isPlainScriptName(const QString &name)
{
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QLatin1String(".."));
}

void BaseToolButton::execScript()
{
    if (scriptName.isEmpty() || !systemUtils || !scriptHelper)
        return;
    QString baseName;
    QString extension;
    splitScriptName(scriptName, &baseName, &extension);
    // A script is a file of the scripts directory: a name that leads out of it
    // (a path separator or "..") is refused.
    if (!isPlainScriptName(scriptName)) {
        ZV_LOG(Log::ErrorMessages) << "BaseToolButton::Script name refused" << scriptName;
        return;
    }
    const QString scriptText = systemUtils->getScriptText(baseName, QString(), extension);
    const QString functionName = systemUtils->findValue(scriptText, QStringLiteral("function "), QStringLiteral("("),
                                                        QStringLiteral("action"), false);
    QVariantMap globals;
    for (const char *module : {"objectHelper", "objectGuiHelper", "objectDataHelper"})
        globals.insert(QLatin1String(module),
                       QVariant::fromValue<QObject *>(scriptHelper->getModuleObject(QLatin1String(module))));
    ObjectBase *root = getRootObject();
    globals.insert(QStringLiteral("rootObjectWidget"), QVariant::fromValue<QObject *>(root));
    QVariantMap context;
    context.insert(QStringLiteral("objectWidget"), QVariant::fromValue<QObject *>(this));
    context.insert(QStringLiteral("componentObjectWidget"), QVariant::fromValue<QObject *>(getComponentObject()));
    // The root object's engine is handed over when there is one, and is then marked as not to be
    // deleted on exit. Without one, engine is null and both deleteScriptEngineOnExit and
    // simpleSyntax become true.
    QScriptEngine *engine = root ? root->getScriptEngine() : nullptr;
    QVariantMap options;
    options.insert(QStringLiteral("scriptEngine"), QVariant::fromValue<QObject *>(engine));
    options.insert(QStringLiteral("deleteScriptEngineOnExit"), engine == nullptr);
    options.insert(QStringLiteral("useScriptContext"), true);
    options.insert(QStringLiteral("simpleSyntax"), engine == nullptr);
    scriptHelper->executeScript(functionName, scriptText, globals, context, options);
}

void BaseToolButton::toolButtonShowMenu()
{
    if (toolButton)
        toolButton->showMenu();
}

// ---- the child menu ------------------------------------------------------------------------------

BaseToolButton *BaseToolButton::childOf(QAction *action)
{
    return action ? action->property(childButtonProperty).value<BaseToolButton *>() : nullptr;
}

// Actions without the property, put into the menu by other code, are left out, so the callers see
// only child buttons.
QList<QAction *> BaseToolButton::childActions() const
{
    QList<QAction *> result;
    if (!menu)
        return result;
    for (QAction *action : menu->actions()) {
        if (action->property(childButtonProperty).isValid())
            result << action;
    }
    return result;
}

void BaseToolButton::addChildWidget(QWidget *childWidget, ObjectWidget *childObjectWidget)
{
    Q_UNUSED(childWidget)
    auto *child = qobject_cast<BaseToolButton *>(childObjectWidget);
    if (!child || !toolButton)
        return;
    if (!menu) {
        holderFrame = new QFrame();
        holderFrame->hide();
        menu = new QMenu(toolButton);
        connect(menu.data(), &QMenu::aboutToShow, this, &BaseToolButton::beforeShowMenu);
        applySheet(menu, "topFrame");
        toolButton->setPopupMode(QToolButton::MenuButtonPopup);
        toolButton->setMenu(menu);
    }
    // Brings the child's text, icon and script name up to date before they are copied into the
    // action.
    child->refreshWidget();
    QAction *action = nullptr;
    // A child with a script gets the entry whose help button can also start that script; the
    // others get an ordinary action.
    if (!child->getScriptName().isEmpty()) {
        auto *entry = new ActionWithHelp(menu);
        entry->setText(child->getText());
        entry->setIcon(child->getIcon());
        entry->setHelpText(child->getHelpText());
        entry->setButtonForExecScript(child);
        entry->adjustSize();
        action = entry;
    } else {
        action = new QAction(child->getIcon(), child->getText(), menu);
    }
    action->setEnabled(child->isEnabled());
    action->setVisible(child->isVisible());
    action->setProperty(childButtonProperty, QVariant::fromValue<BaseToolButton *>(child));
    if (child->isCheckable()) {
        action->setCheckable(true);
        // For a checkable child the action's trigger goes to the child, and the child's
        // stateChanged comes back to the action. QAction::setChecked emits toggled but not
        // triggered, so the circle ends there.
        connect(action, &QAction::triggered, child, &BaseToolButton::triggered);
        connect(child, &BaseToolButton::stateChanged, action, &QAction::setChecked);
        connect(child, &BaseToolButton::stateChanged, this, &BaseToolButton::setChildCheckState);
        // One connection serves all checkable children; a second would make one click move on
        // twice.
        if (!switchingInstalled) {
            connect(this, &BaseToolButton::clicked, this, &BaseToolButton::switchToNextCheckableChild);
            switchingInstalled = true;
        }
    } else {
        // Emitting the child's clicked makes the menu entry act like a click on the child, its
        // script included.
        connect(action, &QAction::triggered, child, [child]() { emit child->clicked(); });
    }
    connect(child, &ObjectWidget::enabledChanged, action, &QAction::setEnabled);
    connect(child, &ObjectWidget::visibleChanged, action, &QAction::setVisible);
    connect(child, &ObjectWidget::visibleChanged, this, &BaseToolButton::onVisibleChildButtonChanged);
    connect(child, &BaseToolButton::refreshParentButtonMenuAction, this, &BaseToolButton::refreshMenuAction);
    menu->addAction(action);
    QResizeEvent resize(QSize(-1, -1), menu->size());
    QApplication::sendEvent(menu, &resize);
    // The hidden frame becomes the parent of the child's own widget, so it does not show beside
    // the menu entry.
    if (QWidget *widget = child->getWidget())
        widget->setParent(holderFrame);
    if (!action->isVisible())
        onVisibleChildButtonChanged();
}

void BaseToolButton::onVisibleChildButtonChanged()
{
    if (!menu || !toolButton)
        return;
    int visible = 0;
    for (QAction *action : childActions()) {
        BaseToolButton *child = childOf(action);
        if (child && child->isVisible())
            ++visible;
    }
    // With the default minimum of 2 and one visible child out of three, the menu is taken off the
    // button; if a checkable child was ever added, the button itself is hidden too, having nothing
    // to switch between.
    const bool offer = visible >= minimumChildCount;
    if (switchingInstalled)
        toolButton->setVisible(offer);
    toolButton->setPopupMode(offer ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
    // A null menu only detaches the current one; it stays a child of the button and is attached
    // again once enough children are visible.
    toolButton->setMenu(offer ? menu.data() : nullptr);
    restyleWidget(toolButton);
}

void BaseToolButton::refreshMenuAction()
{
    auto *child = qobject_cast<BaseToolButton *>(sender());
    if (!child)
        return;
    for (QAction *action : childActions()) {
        if (childOf(action) == child) {
            action->setText(child->getText());
            if (auto *entry = qobject_cast<ActionWithHelp *>(action))
                entry->setText(child->getText());
            return;
        }
    }
}

void BaseToolButton::triggered(bool checked)
{
    // Choosing the entry that is already checked makes Qt uncheck the action, while the child's
    // own button is still checked. The emission below checks the action again, and without clicked
    // no script runs.
    if (toolButton && toolButton->isChecked() && !checked) {
        // The checked member of the group stays checked.
        emit stateChanged(true);
        return;
    }
    // clicked comes first, so a script started by it still sees the child's old check state.
    emit clicked();
    emit pressed(checked);
    emit released(!checked);
    setCheckState(checked);
}

// When one child becomes checked, the others are unchecked. setCheckState(false) on another child
// re-enters this slot with checked false and returns at once, and the same signal unchecks that
// child's action.
void BaseToolButton::setChildCheckState(bool checked)
{
    auto *source = qobject_cast<BaseToolButton *>(sender());
    if (!source || !checked || !menu)
        return;
    for (QAction *action : childActions()) {
        BaseToolButton *child = childOf(action);
        if (!action->isCheckable() || !action->isChecked() || !child || child == source)
            continue;
        emit child->pressed(false);
        emit child->released(true);
        child->setCheckState(false);
    }
    // The parent takes on the look of the chosen child. The icon is set on the widget directly, so
    // the parent's own imagePath is kept.
    setText(source->getText());
    setToolTip(source->getToolTip());
    if (toolButton)
        toolButton->setIcon(source->getIcon());
}

// Takes the first usable child as a fallback and replaces it by the one right after the checked
// child. With A, B, C and B checked, A is the fallback, B is unchecked and C becomes the target.
// With C checked nothing follows it, so A stays and the round starts again.
void BaseToolButton::switchToNextCheckableChild()
{
    if (!menu)
        return;
    QAction *target = nullptr;
    bool previousChecked = false;
    for (QAction *action : childActions()) {
        // A checked child that is disabled or hidden is passed over here; setChildCheckState
        // unchecks it when the target becomes checked.
        if (!action->isCheckable() || !action->isEnabled() || !action->isVisible())
            continue;
        if (action->isChecked()) {
            action->setChecked(false);
            if (BaseToolButton *child = childOf(action)) {
                emit child->pressed(false);
                emit child->released(true);
                child->setCheckState(false);
            }
            previousChecked = true;
        } else {
            if (previousChecked || !target)
                target = action;
            previousChecked = false;
        }
    }
    // Only the signal is emitted, which leaves the action's state alone; the child's triggered
    // slot sets its own state and stateChanged then checks the action. QAction::trigger would
    // toggle the action itself.
    if (target)
        emit target->triggered(true);
}

// ---- button group --------------------------------------------------------------------------------

BaseButtonGroup::BaseButtonGroup(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("BaseButtonGroup"));
    buttonsNames = QString().split(QLatin1Char(','));
    defaultButtonName.clear();
    frame = new QFrame();
    frame->setObjectName(QStringLiteral("buttonsFrame"));
    layout = new QHBoxLayout(frame);
    layout->setObjectName(QStringLiteral("buttonsFrameLayout"));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    layout->setAlignment(Qt::AlignCenter);
    ObjectWidget::setProperties(properties);
}

BaseButtonGroup::~BaseButtonGroup()
{
    BaseButtonGroup::destructWidget();
}

// Buttons that are gone are skipped, so a position in this list can differ from the index in
// buttonClicked.
QList<QToolButton *> BaseButtonGroup::getButtons() const
{
    QList<QToolButton *> result;
    for (const QPointer<QToolButton> &button : buttons)
        if (button)
            result << button.data();
    return result;
}

QString BaseButtonGroup::getObjectClassAlias() const
{
    return codecText("ГруппаКнопок");
}

ObjectPropertyList BaseButtonGroup::getProperties() const
{
    ObjectPropertyList list = ObjectWidget::getProperties();
    const QString group = getObjectClassAlias();
    addValueProperty(this, list, "buttonsNames", buttonsNames.join(QLatin1Char(',')), "Подписи кнопок", QString(),
                     group, "stringlist");
    addValueProperty(this, list, "defaultButtonName", defaultButtonName, "Кнопка по умолчанию", QString(), group,
                     "string");
    addValueProperty(this, list, "spacing", layout ? layout->spacing() : 20, "Расстояние между кнопоками", 20, group,
                     "integer");
    return list;
}

void BaseButtonGroup::refreshWidget()
{
    ObjectWidget::refreshWidget();
    // Empty names are dropped: "Yes,,No" makes two buttons, with indexes 0 and 1.
    if (const auto property = widgetProperty(QStringLiteral("buttonsNames")))
        buttonsNames = property->value.toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (const auto property = widgetProperty(QStringLiteral("defaultButtonName")))
        defaultButtonName = property->value.toString();
    if (const auto property = widgetProperty(QStringLiteral("spacing")); property && layout)
        layout->setSpacing(property->value.toString().toInt());
    // A refresh asked for from a button's own click (a handler of
    // buttonClicked that renames the buttons) must not delete that button
    // inside its own mouse handling: the old buttons leave at once and go
    // when control is back in the event loop.
    for (const QPointer<QToolButton> &button : buttons) {
        if (!button)
            continue;
        if (layout)
            layout->removeWidget(button.data());
        button->hide();
        // The old button lives on until the event loop runs, and must not report clicks to this
        // group any more.
        button->disconnect(this);
        button->deleteLater();
    }
    buttons.clear();
    if (frame && layout) {
        for (const QString &name : buttonsNames) {
            auto *button = new QToolButton(frame);
            button->setObjectName(QStringLiteral("buttonsFrameButton"));
            button->setText(name);
            // Focus picks the button that keyPressed answers for on Return or Enter.
            if (name == defaultButtonName)
                button->setFocus(Qt::OtherFocusReason);
            connect(button, &QToolButton::clicked, this, &BaseButtonGroup::onButtonClicked);
            layout->addWidget(button, 0);
            // One entry per name and in the same order, so the index sent by buttonClicked is the
            // position in buttonsNames.
            buttons << button;
        }
    }
    refreshWidgetFinished();
}

void BaseButtonGroup::destructWidget()
{
    ObjectWidget::destructWidget();
    // The buttons are children of the frame and go with it; the QPointers in the list then turn
    // null.
    if (frame)
        frame->deleteLater();
    frame = nullptr;
}

QWidget *BaseButtonGroup::getWidget() const
{
    return frame.data();
}

QList<QWidget *> BaseButtonGroup::getWidgets() const
{
    QList<QWidget *> result = ObjectWidget::getWidgets();
    for (QToolButton *button : getButtons())
        result << button;
    return result;
}

void BaseButtonGroup::keyPressed(int key, int modifiers)
{
    Q_UNUSED(modifiers)
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    for (int i = 0; i < buttons.size(); ++i) {
        if (buttons.at(i) && buttons.at(i)->hasFocus()) {
            emit buttonClicked(i);
            return;
        }
    }
}

// Changes the shown text only: buttonsNames keeps the old name and the next refreshWidget brings
// it back. An index out of range is ignored.
void BaseButtonGroup::setButtonText(int index, QString text)
{
    if (index >= 0 && index < buttons.size() && buttons.at(index))
        buttons.at(index)->setText(text);
}

void BaseButtonGroup::onButtonClicked()
{
    auto *button = qobject_cast<QToolButton *>(sender());
    for (int i = 0; i < buttons.size(); ++i) {
        if (button && buttons.at(i).data() == button) {
            emit buttonClicked(i);
            return;
        }
    }
}

ZV_DEFINE_CONTAINER_CREATOR(BaseToolButtonCreator, "baseToolButton", "Кнопка панели инструментов",
                            "components/components_base_tool_button", nullptr, new BaseToolButton(properties))
ZV_DEFINE_CONTAINER_CREATOR(BaseButtonGroupCreator, "baseButtonGroup", "Группа кнопок",
                            "components/components_base_button_group", nullptr, new BaseButtonGroup(properties))

namespace {
// Objects at namespace scope: their constructors run during static initialisation, so no function
// here has to be called for them.
const CreatorPlace toolButtonPlace(true, 9, &makeCreator<BaseToolButtonCreator>);
const CreatorPlace buttonGroupPlace(true, 10, &makeCreator<BaseButtonGroupCreator>);
// Registers the pointer type by name with Qt's meta-type system; menu actions hold a value of this
// type in their childToolButton property.
const int toolButtonType = qRegisterMetaType<BaseToolButton *>("BaseToolButton*");
} // namespace
