#pragma once

#include "zvgui_global.h"

#include <QIcon>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// Named style sheets and icons of the current theme. A widget given a sheet
// by name, and an object given an icon by name, is remembered under that
// name so that it can be restyled when the theme's files change.
//
// So far: sheets are read from the "qss" directories of the themes (first
// existing file of the application storage, then of the platform storage)
// and cached by name; icons are the theme images of that name. Imports,
// image paths inside sheets, constants, file watching and theme switching
// are still to come.
class ZVGUI_EXPORT StyleHelper : public QObject
{
    Q_OBJECT

public:
    explicit StyleHelper(QObject *parent = nullptr);
    ~StyleHelper() override;

    QString getStyleSheet(const QString &name);
    QString loadStyleSheet(const QString &name);
    void setStyleSheet(QWidget *widget, const QString &name);
    void setAppStyleSheet(const QString &name);
    void refreshStyleSheet(QWidget *widget);

    QIcon getIcon(const QString &name);
    // Buttons, actions and menus get the icon; other objects are ignored.
    void setObjectIcon(QObject *object, const QString &name);

    // The widgets and objects remembered under a name (destroyed ones left out).
    QList<QWidget *> getStyleSheetWidgets(const QString &name) const;
    QList<QObject *> getIconObjects(const QString &name) const;

    void clear();

private:
    QMap<QString, QString> styleSheets;
    QMap<QString, QList<QPointer<QWidget>>> styleSheetWidgets;
    QMap<QString, QList<QPointer<QObject>>> iconObjects;
    QString appStyleSheetName;
};

// The one style helper, created by the GUI controller right after the GUI
// helper; null before. The GUI helper skips styling while it is null.
ZVGUI_EXPORT extern StyleHelper *styleHelper;
