#include "stylehelper.h"

#include "log.h"
#include "systemutils.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QStyle>
#include <QWidget>

StyleHelper *styleHelper = nullptr;

StyleHelper::StyleHelper(QObject *parent) : QObject(parent)
{
    if (!styleHelper)
        styleHelper = this;
}

StyleHelper::~StyleHelper()
{
    if (styleHelper == this)
        styleHelper = nullptr;
}

QString StyleHelper::loadStyleSheet(const QString &name)
{
    if (!systemUtils)
        return QString();
    int storage = -1;
    const QString path = systemUtils->getStyleSheetPath(name, storage);
    styleSheets.insert(name, systemUtils->readTextFromFile(path));
    return path;
}

QString StyleHelper::getStyleSheet(const QString &name)
{
    if (!styleSheets.contains(name))
        loadStyleSheet(name);
    return styleSheets.value(name);
}

void StyleHelper::setStyleSheet(QWidget *widget, const QString &name)
{
    if (!widget)
        return;
    QList<QPointer<QWidget>> &widgets = styleSheetWidgets[name];
    widgets.removeAll(QPointer<QWidget>());
    widgets.append(QPointer<QWidget>(widget));
    widget->setStyleSheet(getStyleSheet(name));
}

void StyleHelper::setAppStyleSheet(const QString &name)
{
    appStyleSheetName = name;
    loadStyleSheet(name);
    if (qApp)
        qApp->setStyleSheet(styleSheets.value(name));
}

void StyleHelper::refreshStyleSheet(QWidget *widget)
{
    if (!widget || !widget->style())
        return;
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

QIcon StyleHelper::getIcon(const QString &name)
{
    if (!systemUtils)
        return QIcon();
    const QString path = systemUtils->getImage(name);
    return path.isEmpty() ? QIcon() : QIcon(path);
}

void StyleHelper::setObjectIcon(QObject *object, const QString &name)
{
    if (!object)
        return;
    const QIcon icon = getIcon(name);
    if (auto *button = qobject_cast<QAbstractButton *>(object))
        button->setIcon(icon);
    else if (auto *action = qobject_cast<QAction *>(object))
        action->setIcon(icon);
    else if (auto *menu = qobject_cast<QMenu *>(object))
        menu->setIcon(icon);
    else
        return;
    QList<QPointer<QObject>> &objects = iconObjects[name];
    objects.removeAll(QPointer<QObject>());
    objects.append(QPointer<QObject>(object));
}

QList<QWidget *> StyleHelper::getStyleSheetWidgets(const QString &name) const
{
    QList<QWidget *> result;
    for (const QPointer<QWidget> &w : styleSheetWidgets.value(name))
        if (w)
            result << w.data();
    return result;
}

QList<QObject *> StyleHelper::getIconObjects(const QString &name) const
{
    QList<QObject *> result;
    for (const QPointer<QObject> &o : iconObjects.value(name))
        if (o)
            result << o.data();
    return result;
}

void StyleHelper::clear()
{
    styleSheets.clear();
}
