#pragma once

#include "zvgui_global.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QIcon>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

class QWidget;

// The look of the program: named style sheets, style constants and icons of
// the current theme, found in the theme directories of the application and
// the platform storage (SystemUtils gives the search orders).
//
// Sheets may carry two directives: "@import 'name'" (replaced by the named
// sheet, its own imports expanded) and "@path 'image'" (replaced by the path
// of the theme image). Every file read is watched; a changed sheet, imported
// sheet, constants file or icon image is read again and re-applied to the
// widgets and objects that were given it by name. reloadAppTheme switches
// the theme and re-applies everything remembered.
//
// A widget has one named sheet and an object one named icon: naming another
// one moves it to the new name, so a reload of the old name (or a theme
// switch) never puts the old sheet or icon back.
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

    QVariant getConstant(const QString &name, const QVariant &defaultValue, const QString &fileName,
                         const QMap<QString, QVariant> &overrides);
    QStringList loadConstantMap(const QString &fileName);
    QIcon getIcon(const QString &name);
    QIcon getWindowIcon(const QString &name);
    // Buttons, actions and menus get the icon; other objects are ignored.
    void setObjectIcon(QObject *object, const QString &name);
    void reloadAppTheme(const QString &theme);
    void clear();

    // The widgets and objects remembered under a name (destroyed ones left out).
    QList<QWidget *> getStyleSheetWidgets(const QString &name) const;
    QList<QObject *> getIconObjects(const QString &name) const;
    // The sheets a sheet imports directly, as the last read found them.
    QSet<QString> getStyleSheetImports(const QString &name) const;
    QStringList getStyleSheetsWithImagesTakenFromStyleOptions() const;

    // Watched files, for callers that check what a reload will react to.
    QStringList watchedStyleSheetFiles() const;
    QStringList watchedImportedStyleSheetFiles() const;
    QStringList watchedIconFiles() const;
    QStringList watchedConstantFiles() const;
    QString getIconNameByPath(const QString &path) const;

    // Sheet name of a path: after the last "qss/", before the first ".".
    static QString styleSheetNameOfPath(const QString &path);
    // Constants file name of a path: after the last "const/", before the first ".".
    static QString constantFileNameOfPath(const QString &path);

signals:
    // A constants file was dropped from the cache and will be read again at
    // the next lookup; painters that cache their output repaint on it.
    void constantsReloaded(const QString &fileName);

public slots:
    void reloadAppStyle(const QString &path);
    void reloadStyleSheet(const QString &path);
    void reloadAllStyleSheets();
    void reloadAllStyleSheetsWithImagesTakenFromStyleOptions();
    void reloadImportedStyleSheet(const QString &path);
    void reloadIcon(const QString &path);
    void reloadAllIcons();
    void reloadContants(const QString &path);
    void reloadContantsByFileName(const QString &fileName);
    void reloadAllConstants();

private:
    QString makeImports(const QString &path);
    struct ImportExpansion;
    QString makeImports(const QString &path, ImportExpansion &expansion, QSet<QString> *met);
    void makePath(QString &text, bool *isImageTakenFromStyleOption);
    void reloadImportedStyleSheet(const QString &name, QSet<QString> &reloaded);
    void applyIcon(QObject *object, const QIcon &icon) const;
    void reapplyStyleSheet(const QString &name);

    QString appStyleSheetName;
    QMap<QString, QString> styleSheets;
    QStringList styleSheetsWithImagesTakenFromStyleOptions;
    QMap<QString, QString> iconNamesByPath;
    QHash<QString, QIcon> icons;
    QMap<QString, QVariantMap> constants;
    QMap<QString, QList<QPointer<QWidget>>> styleSheetWidgets;
    QMap<QString, QList<QPointer<QObject>>> iconObjects;
    QMap<QString, QSet<QString>> styleSheetImports;
    QFileSystemWatcher appStyleSheetWatcher;
    QFileSystemWatcher styleSheetWatcher;
    QFileSystemWatcher importedStyleSheetWatcher;
    QFileSystemWatcher iconWatcher;
    QFileSystemWatcher constantsWatcher;
};

// The one style helper, created by the GUI controller right after the GUI
// helper; null before. The GUI helper skips styling while it is null.
ZVGUI_EXPORT extern StyleHelper *styleHelper;

// A constant of the constants file "default" with no overrides, or the
// default value while there is no style helper: the common way the widgets
// read their colours.
ZVGUI_EXPORT QVariant styleConstant(const QString &name, const QVariant &defaultValue);
