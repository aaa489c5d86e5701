/*
 * Gives forms two objects without a look of their own that wrap Qt classes: one passes on the
 * ticks of a QTimer, the other the file and directory changes seen by a QFileSystemWatcher. Both
 * take their settings from a property list in the constructor and give their present state back
 * through getProperties. At run time they are driven through public slots and answer with signals.
 * The creator classes declared at the end build them from a property list.
 */
#pragma once

#include "objects/objectbase.h"
#include "objects/objectbasecreator.h"

#include <QFileSystemWatcher>
#include <QTimer>

// A timer among a form's objects: fires timeout at its interval, once or
// repeatedly, and can start by itself when it is created.
class ZVMETAGUI_EXPORT BaseTimer : public ObjectBase
{
    Q_OBJECT

public:
    explicit BaseTimer(const ObjectPropertyList &properties);
    ~BaseTimer() override;

signals:
    void timeout();

public slots:
    QString getObjectClassAlias() const override;
    void setProperties(const ObjectPropertyList &_properties) override;
    ObjectPropertyList getProperties() const override;
    void stop();
    void start();
    bool isActive();
    int getInterval();
    void setInterval(int interval);
    bool isSingleShot();
    void setSingleShot(bool singleShot);
    bool isAutoStart();
    void setAutoStart(bool _autoStart);

private slots:
    // The base version does nothing but emit timeout, so an override that does not emit it keeps
    // the tick from the form's listeners.
    virtual void timeoutHandler();

private:
    QTimer timer;
    // Read by the constructor only; later changes just show up in getProperties.
    bool autoStart = false;
};

// Watches files and directories named by the template or by scripts and
// reports their changes.
class ZVMETAGUI_EXPORT BaseFileWatcher : public ObjectBase
{
    Q_OBJECT

public:
    explicit BaseFileWatcher(const ObjectPropertyList &properties);
    ~BaseFileWatcher() override;

signals:
    void directoryChanged(QString path);
    void fileChanged(QString path);

public slots:
    QString getObjectClassAlias() const override;
    void setProperties(const ObjectPropertyList &_properties) override;
    ObjectPropertyList getProperties() const override;
    bool addPath(QString path);
    bool removePath(QString path);
    // Unlike the single-path slots, the list versions return the paths that could not be added or
    // removed, so an empty list means success.
    QStringList addPaths(QStringList paths);
    QStringList removePaths(QStringList paths);
    QStringList directories();
    QStringList files();

private:
    QFileSystemWatcher watcher;
};

// Declares a creator without its bodies; those come from ZV_DEFINE_CONTAINER_CREATOR in the source
// file, under the same class name.
#define ZV_DECLARE_OBJECT_CREATOR(Name)                                                                               \
    class ZVMETAGUI_EXPORT Name : public ObjectBaseCreator                                                            \
    {                                                                                                                 \
    public:                                                                                                           \
        Name();                                                                                                       \
        ObjectBase *construct(const ObjectPropertyList &properties) override;                                         \
    };

ZV_DECLARE_OBJECT_CREATOR(BaseTimerCreator)
ZV_DECLARE_OBJECT_CREATOR(BaseFileWatcherCreator)
