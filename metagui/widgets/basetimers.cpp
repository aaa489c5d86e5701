// The timer and file watcher objects of forms.
#include "widgets/basetimers.h"

#include "widgets/widgets_p.h"

#include "systemutils.h"

#include <QFileInfo>

using namespace zvwidgets;

// ---- timer -------------------------------------------------------------------------------------

BaseTimer::BaseTimer(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("BaseTimer"));
    // One minute, the same default that getProperties gives for the interval.
    timer.setInterval(60000);
    timer.setSingleShot(false);
    autoStart = false;
    // The slot is virtual and is still dispatched virtually through the member pointer, so a
    // derived class that overrides timeoutHandler receives the ticks without connecting anything.
    connect(&timer, &QTimer::timeout, this, &BaseTimer::timeoutHandler);
    BaseTimer::setProperties(properties);
    // This is the one place where autoStart has an effect. It is read after the properties are
    // applied, so the timer starts with the interval of the form; setting the flag later does not
    // start a timer that stands still.
    if (autoStart)
        timer.start();
}

BaseTimer::~BaseTimer()
{
    timer.stop();
}

QString BaseTimer::getObjectClassAlias() const
{
    return codecText("Таймер");
}

void BaseTimer::setProperties(const ObjectPropertyList &_properties)
{
    // The base call goes first because the lookups read the member list, not the argument. Each
    // missing property keeps the timer's present setting.
    ObjectBase::setProperties(_properties);
    if (const auto property = valueProperty(properties, QStringLiteral("interval"), getObjectName()))
        timer.setInterval(property->value.toInt());
    if (const auto property = valueProperty(properties, QStringLiteral("singleShot"), getObjectName()))
        timer.setSingleShot(property->value.toBool());
    if (const auto property = valueProperty(properties, QStringLiteral("autoStart"), getObjectName()))
        autoStart = property->value.toBool();
}

ObjectPropertyList BaseTimer::getProperties() const
{
    ObjectPropertyList list = ObjectBase::getProperties();
    const QString group = getObjectClassAlias();
    // The caption is spelled as stored templates know it.
    addValueProperty(this, list, "interval", timer.interval(), "Интервал (в милисекундах)", 60000, group, "integer");
    addValueProperty(this, list, "singleShot", timer.isSingleShot(), "Единичный запуск", false, group, "bool");
    addValueProperty(this, list, "autoStart", autoStart, "Автоматический запуск", false, group, "bool");
    return list;
}

void BaseTimer::stop()
{
    if (timer.isActive())
        timer.stop();
}

void BaseTimer::start()
{
    // QTimer::start on a running timer would begin the interval again. With the check, a repeated
    // start leaves the current period alone: a second call 50 seconds into a minute still fires 10
    // seconds later.
    if (!timer.isActive())
        timer.start();
}

bool BaseTimer::isActive()
{
    return timer.isActive();
}

int BaseTimer::getInterval()
{
    return timer.interval();
}

void BaseTimer::setInterval(int interval)
{
    // On a running timer QTimer counts the new interval from this call, so the time already waited
    // is lost.
    timer.setInterval(interval);
}

bool BaseTimer::isSingleShot()
{
    return timer.isSingleShot();
}

void BaseTimer::setSingleShot(bool singleShot)
{
    timer.setSingleShot(singleShot);
}

bool BaseTimer::isAutoStart()
{
    return autoStart;
}

void BaseTimer::setAutoStart(bool _autoStart)
{
    autoStart = _autoStart;
}

void BaseTimer::timeoutHandler()
{
    emit timeout();
}

// ---- file watcher ------------------------------------------------------------------------------

BaseFileWatcher::BaseFileWatcher(const ObjectPropertyList &properties)
{
    setObjectName(QStringLiteral("BaseFileWatcher"));
    BaseFileWatcher::setProperties(properties);
    // A file written anew by rename (the checked file writer, most editors)
    // is a new file under the watched name: the watcher lets the old one
    // go, and the name is watched again so that the next writing is told
    // too. A file removed is told and stays let go.
    connect(&watcher, &QFileSystemWatcher::fileChanged, this, [this](const QString &path) {
        // The path is watched again before the signal goes out, so a slot that asks files()
        // already finds it there. The exists check tells a replaced file from a removed one.
        if (!watcher.files().contains(path) && QFileInfo::exists(path))
            watcher.addPath(path);
        emit fileChanged(path);
    });
    connect(&watcher, &QFileSystemWatcher::directoryChanged, this, &BaseFileWatcher::directoryChanged);
}

BaseFileWatcher::~BaseFileWatcher() = default;

QString BaseFileWatcher::getObjectClassAlias() const
{
    return codecText("НаблюдательФайловойСистемы");
}

void BaseFileWatcher::setProperties(const ObjectPropertyList &_properties)
{
    ObjectBase::setProperties(_properties);
    const auto property = valueProperty(properties, QStringLiteral("buttonsNames"), getObjectName());
    // Without the property, or without systemUtils to split its text into paths, the set of
    // watched paths stays as it is.
    if (!property || !systemUtils)
        return;
    QStringList paths;
    // Paths are only added here. One that was watched before and is missing from the new list
    // stays watched until removePath or removePaths is called for it.
    for (const QString &path : systemUtils->stringListFromStr(property->value.toString()))
        if (!path.isEmpty() && !watcher.files().contains(path) && !watcher.directories().contains(path))
            paths.append(path);
    // QFileSystemWatcher prints a warning when it is given an empty list, which is the usual case
    // when the same properties are applied a second time.
    if (!paths.isEmpty())
        watcher.addPaths(paths);
}

ObjectPropertyList BaseFileWatcher::getProperties() const
{
    ObjectPropertyList list = ObjectBase::getProperties();
    // The list is taken from the watcher and not from the stored property, so it shows what is
    // watched now: paths added by scripts are in it, and a file that was removed from disk is not.
    // Directories come before files, whatever order they were given in.
    const QStringList paths = watcher.directories() + watcher.files();
    // The paths are stored under this name by the templates.
    addValueProperty(this, list, "buttonsNames", systemUtils ? systemUtils->stringListToStr(paths) : QString(),
                     "Отслеживаемые файлы/папки", QString(), getObjectClassAlias(), "stringlist");
    return list;
}

bool BaseFileWatcher::addPath(QString path)
{
    return watcher.addPath(path);
}

bool BaseFileWatcher::removePath(QString path)
{
    return watcher.removePath(path);
}

QStringList BaseFileWatcher::addPaths(QStringList paths)
{
    return watcher.addPaths(paths);
}

QStringList BaseFileWatcher::removePaths(QStringList paths)
{
    return watcher.removePaths(paths);
}

QStringList BaseFileWatcher::directories()
{
    return watcher.directories();
}

QStringList BaseFileWatcher::files()
{
    return watcher.files();
}

// ---- creators ----------------------------------------------------------------------------------

ZV_DEFINE_CONTAINER_CREATOR(BaseTimerCreator, "baseTimer", "Таймер", "components/components_base_timer", "Контроллеры",
                            new BaseTimer(properties))
// The watcher has no icon of its own: the timer's.
ZV_DEFINE_CONTAINER_CREATOR(BaseFileWatcherCreator, "baseFileWatcher", "Наблюдатель файловой системы",
                            "components/components_base_timer", "Контроллеры", new BaseFileWatcher(properties))

namespace {
// Both constants are built during static initialisation, in this order, and each hands the factory
// function of its creator to CreatorPlace.
const CreatorPlace timerPlace(true, 18, &makeCreator<BaseTimerCreator>);
const CreatorPlace fileWatcherPlace(true, 19, &makeCreator<BaseFileWatcherCreator>);
} // namespace
