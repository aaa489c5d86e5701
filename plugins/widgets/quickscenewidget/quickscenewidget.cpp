#include "quickscenewidget.h"

#include "log.h"
#include "objecthelper.h"
#include "objectproperty.h"
#include "objecttemplatehelper.h"
#include "stylehelper.h"
#include "systemutils.h"

#include <QDir>
#include <QFileInfo>
#include <QJSValue>
#include <QOpenGLContext>
#include <QSGRendererInterface>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlError>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QUrl>

namespace {

// Without OpenGL (an offscreen screen, a server without GL) the scene graph
// would end the program at the first exposed scene: it then draws in
// software, unless a backend was chosen already (QT_QUICK_BACKEND).
void chooseSceneGraphBackend()
{
    static bool chosen = false;
    if (chosen)
        return;
    chosen = true;
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !QQuickWindow::sceneGraphBackend().isEmpty())
        return;
    QOpenGLContext probe;
    if (!probe.create())
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
}

} // namespace

QuickSceneWidget::QuickSceneWidget(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("QuickSceneWidget"));
    chooseSceneGraphBackend();
    view = new QQuickView();
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    QQmlContext *context = view->rootContext();
    context->setContextProperty(QStringLiteral("quickWidget"), this);
    context->setContextProperty(QStringLiteral("systemUtils"), systemUtils);
    context->setContextProperty(QStringLiteral("styleHelper"), styleHelper);
    // The root object stays for the view's life; each scene is made in it.
    // Given a new source the view would delete the scene at once, also from
    // inside one of that scene's own handlers (a scene asking the widget for
    // the next one), which ends the program.
    host = new QQuickItem();
    view->setContent(QUrl(), nullptr, host);
    connect(host.data(), &QQuickItem::widthChanged, this, &QuickSceneWidget::fitScene);
    connect(host.data(), &QQuickItem::heightChanged, this, &QuickSceneWidget::fitScene);
    container = QWidget::createWindowContainer(view);
    container->setFocusPolicy(Qt::TabFocus);
    ObjectWidget::setProperties(properties);
    connect(view->engine(), &QQmlEngine::quit, container.data(), &QWidget::close);
}

QuickSceneWidget::~QuickSceneWidget()
{
    // The scene and its component go before the view takes its engine with
    // it; the container owns the view's window once it embeds it.
    delete scene.data();
    delete sceneComponent.data();
    delete container.data();
    delete view.data();
}

QString QuickSceneWidget::getObjectClassAlias() const
{
    return QString::fromUtf8("ПросмотрQML");
}

ObjectPropertyList QuickSceneWidget::getProperties() const
{
    ObjectPropertyList list = ObjectWidget::getProperties();
    ObjectQVariantProperty::addOrEditProperty(this, list, QStringLiteral("qmlPath"), qmlFileName,
                                              QString::fromUtf8("Путь к QML файлу"), QString(),
                                              getObjectClassAlias(), QStringLiteral("string"), QStringList(), true);
    return list;
}

QWidget *QuickSceneWidget::getWidget() const
{
    return container.data();
}

void QuickSceneWidget::showWidget()
{
    if (view)
        view->setVisible(true);
}

QVariant QuickSceneWidget::findValue(const char *name) const
{
    const QString n = QLatin1String(name);
    const ObjectPropertyPointer found = objectHelper ? objectHelper->findProperty(properties, n, getObjectName())
                                                     : ObjectProperty::findInList(properties, n, getObjectName());
    const auto property = qSharedPointerObjectCast<ObjectQVariantProperty>(found);
    return property ? property->value : QVariant();
}

void QuickSceneWidget::refreshWidget()
{
    ObjectWidget::refreshWidget();
    const QVariant path = findValue("qmlPath");
    if (path.isValid())
        setQmlFileName(path.toString());
    const QVariant data = findValue("qmlData");
    if (data.isValid() && view && scene)
        QMetaObject::invokeMethod(scene, "setValue", Q_ARG(QVariant, data));
    if (!container)
        return;
    const struct
    {
        const char *name;
        void (QWidget::*set)(int);
    } limits[] = {{"minimumWidth", &QWidget::setMinimumWidth},
                  {"maximumWidth", &QWidget::setMaximumWidth},
                  {"minimumHeight", &QWidget::setMinimumHeight},
                  {"maximumHeight", &QWidget::setMaximumHeight}};
    for (const auto &limit : limits) {
        const QVariant v = findValue(limit.name);
        if (v.isValid())
            (container.data()->*limit.set)(v.toInt());
    }
}

void QuickSceneWidget::release()
{
    // Deferred deletions run in the order they are asked for: the scene and
    // its component before the view and its engine.
    releaseScene();
    if (view)
        view->setParent(static_cast<QWindow *>(nullptr));
    if (view)
        view->deleteLater();
    if (container)
        container->deleteLater();
    view = nullptr;
    container = nullptr;
}

void QuickSceneWidget::destructWidget()
{
    release();
}

void QuickSceneWidget::releaseScene()
{
    // Out of the window now, deleted once control is back in the event
    // loop: the scene may be running the handler that asked for the next.
    if (scene) {
        scene->setVisible(false);
        scene->setParentItem(nullptr);
        scene->deleteLater();
    }
    if (sceneComponent)
        sceneComponent->deleteLater();
    scene = nullptr;
    sceneComponent = nullptr;
}

void QuickSceneWidget::fitScene()
{
    if (scene && host)
        scene->setSize(host->size());
}

bool QuickSceneWidget::isSafeSceneName(const QString &name)
{
    if (name.trimmed().isEmpty() || name.contains(QChar(0)) || name.contains(QLatin1Char('\\')))
        return false;
    if (QDir::isAbsolutePath(name) || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('~')) ||
        (name.size() > 1 && name.at(1) == QLatin1Char(':')))
        return false;
    for (const QString &part : name.split(QLatin1Char('/'))) {
        if (part == QLatin1String("..") || part.isEmpty())
            return false;
    }
    return true;
}

QString QuickSceneWidget::getQmlFileName()
{
    return qmlFileName;
}

bool QuickSceneWidget::setQmlFileName(QString _relativeQmlFilePath)
{
    bool loaded = false;
    // The name comes from a template or a script and becomes a path under
    // the templates folders and the temporary folder: names that would lead
    // out of them are refused.
    if (!isSafeSceneName(_relativeQmlFilePath)) {
        ZV_LOG(Log::ErrorMessages) << "QuickSceneWidget::Scene name refused" << _relativeQmlFilePath;
    } else if (view) {
        qmlFileName = _relativeQmlFilePath;
        QByteArray data;
        QString first, second;
        if (objectTemplateHelper)
            objectTemplateHelper->fillTemplateData(
                data, first, second, qmlFileName, QString(),
                QVariantMap{{QStringLiteral("fileExtension"), QStringLiteral("qml")},
                            {QStringLiteral("additionalPath"), QStringLiteral("qml")}},
                nullptr);
        QString source;
        if (!data.isEmpty() && systemUtils) {
            const QString tmp = QDir::cleanPath(systemUtils->getTmpDir(true));
            const QString path = QDir::cleanPath(QStringLiteral("%1/%2.qml").arg(tmp, qmlFileName));
            if (path.startsWith(tmp + QLatin1Char('/')) && systemUtils->writeDataToFile(path, data, true))
                source = path;
        } else if (!first.isEmpty() && QFileInfo::exists(first)) {
            source = first;
        } else if (!second.isEmpty() && QFileInfo::exists(second)) {
            source = second;
        }
        if (!source.isEmpty()) {
            // The engine keeps components by their address: a scene written
            // again under the same name is read anew.
            view->engine()->clearComponentCache();
            auto *component = new QQmlComponent(view->engine(), QUrl::fromLocalFile(source), this);
            const quint64 load = ++loads;
            QObject *made = component->isReady() ? component->create(view->rootContext()) : nullptr;
            if (load != loads) {
                // The scene asked for another while it was made (its
                // Component.onCompleted): that one is shown, this one goes.
                if (made)
                    made->deleteLater();
                component->deleteLater();
                showInOwner();
                return scene != nullptr;
            }
            auto *item = qobject_cast<QQuickItem *>(made);
            if (!item) {
                for (const QQmlError &error : component->errors())
                    qWarning().noquote() << error.toString();
                delete made;
            }
            // A scene the engine could not read leaves no root object: it
            // is not loaded, whatever file was found for it.
            releaseScene();
            if (item) {
                item->setParent(host);
                item->setParentItem(host);
                scene = item;
                sceneComponent = component;
                fitScene();
                loaded = true;
            } else {
                component->deleteLater();
            }
        } else {
            ZV_LOG(Log::ErrorMessages) << "QuickSceneWidget::Can't open qml file" << qmlFileName << first << second;
        }
    }
    showInOwner();
    return loaded;
}

void QuickSceneWidget::showInOwner()
{
    // Without a parent the container is a window: shown before an owner's
    // layout has taken it, the scene opened as a window of its own for that
    // moment. A layout that takes it later shows it with the owner.
    if (container && container->parentWidget())
        container->show();
}

void QuickSceneWidget::setValue(const QString &name, const QString &param, const QVariant &value)
{
    if (name == QLatin1String("qmlData") && view && scene)
        QMetaObject::invokeMethod(scene, "setValue", Q_ARG(QVariant, value));
    ObjectWidget::setValue(name, param, value);
}

QVariant QuickSceneWidget::getValue(const QString &name, const QString &param) const
{
    if (name != QLatin1String("qmlData"))
        return ObjectWidget::getValue(name, param);
    if (!view || !scene)
        return QVariant();
    QVariant result;
    if (!QMetaObject::invokeMethod(scene, "getValue", Q_RETURN_ARG(QVariant, result)))
        return QVariant();
    if (result.userType() == qMetaTypeId<QJSValue>())
        result = result.value<QJSValue>().toVariant();
    return result;
}

// ---- the creator -------------------------------------------------------------------------------

QuickSceneWidgetCreator::QuickSceneWidgetCreator()
{
    objectClass = QStringLiteral("quickSceneWidget");
}

QString QuickSceneWidgetCreator::getObjectClass() const
{
    return QStringLiteral("quickSceneWidget");
}

QString QuickSceneWidgetCreator::getObjectDescription() const
{
    return QString::fromUtf8("Просмотр QML");
}

QString QuickSceneWidgetCreator::getObjectGroup() const
{
    return QString::fromUtf8("Плагины");
}

ObjectBase *QuickSceneWidgetCreator::construct(const ObjectPropertyList &properties)
{
    return new QuickSceneWidget(properties);
}
