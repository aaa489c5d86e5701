#include "stylehelper.h"

#include "log.h"
#include "systemutils.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QMenu>
#include <QRegularExpression>
#include <QStyle>
#include <QVector>
#include <QWidget>

StyleHelper *styleHelper = nullptr;

namespace {

const QRegularExpression &importExpression()
{
    static const QRegularExpression expression(QStringLiteral("@import '(?<name>.+)'"));
    return expression;
}

const QRegularExpression &pathExpression()
{
    static const QRegularExpression expression(
        QString::fromUtf8(u8"@path '(?<name>[а-яА-Яa-zA-Z0-9_\\/\\-\\\\]+)'"));
    return expression;
}

QString importDirective(const QString &name)
{
    return QStringLiteral("@import '%1'").arg(name);
}

QString pathDirective(const QString &name)
{
    return QStringLiteral("@path '%1'").arg(name);
}

// The part after the last marker, cut before its first ".".
QString nameAfter(const QString &path, const QString &marker)
{
    QString name = path;
    const int at = name.lastIndexOf(marker);
    if (at >= 0)
        name = name.mid(at + marker.size());
    const int dot = name.indexOf(QLatin1Char('.'));
    return dot >= 0 ? name.left(dot) : name;
}

template <typename T>
QList<QPointer<T>> liveEntries(const QList<QPointer<T>> &list)
{
    QList<QPointer<T>> result;
    for (const QPointer<T> &entry : list)
        if (entry)
            result << entry;
    return result;
}

// Takes the object out of every list but the one of keepName; the caller
// then lists it under keepName once.
template <typename T>
void forgetElsewhere(QMap<QString, QList<QPointer<T>>> &registry, T *object, const QString &keepName)
{
    for (auto it = registry.begin(); it != registry.end(); ++it) {
        if (it.key() == keepName)
            continue;
        it.value().removeAll(QPointer<T>(object));
    }
}

} // namespace

StyleHelper::StyleHelper(QObject *parent) : QObject(parent)
{
    if (!styleHelper)
        styleHelper = this;
    connect(&appStyleSheetWatcher, &QFileSystemWatcher::fileChanged, this, &StyleHelper::reloadAppStyle);
    connect(&styleSheetWatcher, &QFileSystemWatcher::fileChanged, this,
            qOverload<const QString &>(&StyleHelper::reloadStyleSheet));
    connect(&importedStyleSheetWatcher, &QFileSystemWatcher::fileChanged, this,
            qOverload<const QString &>(&StyleHelper::reloadImportedStyleSheet));
    connect(&iconWatcher, &QFileSystemWatcher::fileChanged, this, &StyleHelper::reloadIcon);
    connect(&constantsWatcher, &QFileSystemWatcher::fileChanged, this, &StyleHelper::reloadContants);
}

StyleHelper::~StyleHelper()
{
    if (styleHelper == this)
        styleHelper = nullptr;
}

QString StyleHelper::styleSheetNameOfPath(const QString &path)
{
    return nameAfter(path, QStringLiteral("qss/"));
}

QString StyleHelper::constantFileNameOfPath(const QString &path)
{
    return nameAfter(path, QStringLiteral("const/"));
}

// ---- style sheets ----------------------------------------------------------

QString StyleHelper::loadStyleSheet(const QString &name)
{
    if (!systemUtils)
        return QString();
    int storage = -1;
    const QString path = systemUtils->getStyleSheetPath(name, storage);
    ZV_LOG(Log::Messages) << "StyleHelper::Loading stylesheet" << name << "from data storage"
                          << systemUtils->getDataStorageName(storage) << "from path" << path;
    QString text = makeImports(path);
    bool fromStyleOption = false;
    makePath(text, &fromStyleOption);
    if (fromStyleOption && !styleSheetsWithImagesTakenFromStyleOptions.contains(name))
        styleSheetsWithImagesTakenFromStyleOptions << name;
    styleSheets.insert(name, text);
    return path;
}

// One expansion of a sheet's imports. path holds the sheets being expanded,
// outermost first. A sheet's expanded text depends only on which of the
// sheets its expansion met as imports stand on the path (those are cut):
// expanded keeps every text with the sheets its expansion met and those of
// them that stood on the path, and a text is taken again wherever the same
// of them stand on the path (a sheet imported by many sheets is read and
// expanded once; one whose expansion cut a cycle again wherever the same
// cuts fall: expanded again at every place, such a sheet below a few dozen
// doubling levels took seconds and logged its cut at each place). logged
// holds the cuts told, "sheet -> imported", each told once.
struct StyleHelper::ImportExpansion
{
    struct Text
    {
        QString text;
        QSet<QString> met;
        QSet<QString> onPath;
    };
    QStringList path;
    QHash<QString, QVector<Text>> expanded;
    QSet<QString> logged;
    bool tooLarge = false;
};

namespace {

// No sheet of a theme comes near it; sheets importing each other twice over
// a few dozen levels would double the text at every level until the process
// aborts.
constexpr int expandedSheetLimit = 1 << 20;

} // namespace

QString StyleHelper::makeImports(const QString &path)
{
    ImportExpansion expansion;
    QSet<QString> met;
    const QString text = makeImports(path, expansion, &met);
    if (!expansion.tooLarge)
        return text;
    ZV_LOG(Log::Messages) << "StyleHelper::Sheet" << styleSheetNameOfPath(path) << "past" << expandedSheetLimit
                          << "characters with its imports, not applied";
    return QString();
}

// Every import is expanded where it stands, also a sheet that another sheet
// of the expansion imports as well (a later rule of the same weight wins in
// QSS, so the place counts). A sheet met again on the path (a cycle, which
// would expand forever) becomes empty text there. *met gets the names of
// every sheet this text's expansion met as an import, cut or not. A text
// past expandedSheetLimit ends the expansion.
QString StyleHelper::makeImports(const QString &path, ImportExpansion &expansion, QSet<QString> *met)
{
    const QString sheetName = styleSheetNameOfPath(path);
    const QString text = systemUtils->readTextFromFile(path, QString());
    QString result = text;
    QStringList &importPath = expansion.path;
    importPath.append(sheetName);
    // The sheets of a set that stand on the path now.
    const auto standing = [&importPath](const QSet<QString> &names) {
        QSet<QString> found;
        for (const QString &name : qAsConst(importPath)) {
            if (names.contains(name))
                found.insert(name);
        }
        return found;
    };

    QSet<QString> handled;
    QRegularExpressionMatchIterator it = importExpression().globalMatch(text);
    while (it.hasNext() && !expansion.tooLarge) {
        const QString name = it.next().captured(QStringLiteral("name"));
        if (handled.contains(name))
            continue;
        handled.insert(name);
        met->insert(name);
        QString imported;
        if (importPath.contains(name)) {
            const QString edge = sheetName + QStringLiteral(" -> ") + name;
            if (!expansion.logged.contains(edge)) {
                expansion.logged.insert(edge);
                ZV_LOG(Log::Messages) << "StyleHelper::Import cycle cut" << importPath.join(QStringLiteral(" -> "))
                                      << "->" << name;
            }
        } else {
            QVector<ImportExpansion::Text> &texts = expansion.expanded[name];
            const ImportExpansion::Text *same = nullptr;
            for (const ImportExpansion::Text &known : qAsConst(texts)) {
                if (standing(known.met) == known.onPath) {
                    same = &known;
                    break;
                }
            }
            if (same) {
                imported = same->text;
                *met += same->met;
            } else {
                int storage = -1;
                const QString importedPath = systemUtils->getStyleSheetPath(name, storage);
                imported = systemUtils->readTextFromFile(importedPath, QString());
                QSet<QString> importedMet;
                if (importExpression().match(imported).hasMatch())
                    imported = makeImports(importedPath, expansion, &importedMet);
                *met += importedMet;
                // The deeper expansion may have added texts of this name.
                expansion.expanded[name].append(
                    ImportExpansion::Text{imported, importedMet, standing(importedMet)});
            }
        }
        if (expansion.tooLarge)
            break;
        const QString directive = importDirective(name);
        const qint64 grown =
            qint64(result.size()) + qint64(result.count(directive)) * (qint64(imported.size()) - directive.size());
        if (grown > expandedSheetLimit) {
            expansion.tooLarge = true;
            break;
        }
        result.replace(directive, imported);
    }
    importPath.removeLast();

    if (!handled.isEmpty()) {
        styleSheetImports.insert(sheetName, handled);
        const QStringList watched = importedStyleSheetWatcher.files();
        for (const QString &name : qAsConst(handled)) {
            int storage = -1;
            const QString importedPath = systemUtils->getStyleSheetPath(name, storage);
            if (storage >= 0 && !watched.contains(importedPath))
                importedStyleSheetWatcher.addPath(importedPath);
        }
    }
    return result;
}

void StyleHelper::makePath(QString &text, bool *isImageTakenFromStyleOption)
{
    QStringList names;
    QRegularExpressionMatchIterator it = pathExpression().globalMatch(text);
    while (it.hasNext())
        names << it.next().captured(QStringLiteral("name"));
    for (const QString &name : qAsConst(names)) {
        bool fromStyleOption = false;
        const QString image = systemUtils->getImage(name, &fromStyleOption);
        if (fromStyleOption && isImageTakenFromStyleOption)
            *isImageTakenFromStyleOption = true;
        text.replace(pathDirective(name), image);
    }
}

QString StyleHelper::getStyleSheet(const QString &name)
{
    if (!styleSheets.contains(name)) {
        const QString path = loadStyleSheet(name);
        if (!path.isEmpty() && QFileInfo::exists(path))
            styleSheetWatcher.addPath(path);
    }
    return styleSheets.value(name);
}

void StyleHelper::setStyleSheet(QWidget *widget, const QString &name)
{
    if (!widget)
        return;
    forgetElsewhere(styleSheetWidgets, widget, name);
    QList<QPointer<QWidget>> &widgets = styleSheetWidgets[name];
    widgets = liveEntries(widgets);
    if (!widgets.contains(QPointer<QWidget>(widget)))
        widgets.append(QPointer<QWidget>(widget));
    widget->setStyleSheet(getStyleSheet(name));
}

void StyleHelper::setAppStyleSheet(const QString &name)
{
    const QStringList watched = appStyleSheetWatcher.files();
    if (!watched.isEmpty())
        appStyleSheetWatcher.removePaths(watched);
    appStyleSheetName = name;
    const QString path = loadStyleSheet(name);
    if (!path.isEmpty() && QFileInfo::exists(path))
        appStyleSheetWatcher.addPath(path);
    // The same text again would only make the style anew and polish every
    // widget once more (after the login, with the user's theme the one the
    // start applied).
    if (qApp && qApp->styleSheet() != styleSheets.value(name))
        qApp->setStyleSheet(styleSheets.value(name));
}

void StyleHelper::refreshStyleSheet(QWidget *widget)
{
    if (!widget || !widget->style())
        return;
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

void StyleHelper::reapplyStyleSheet(const QString &name)
{
    const QList<QPointer<QWidget>> widgets = liveEntries(styleSheetWidgets.value(name));
    for (const QPointer<QWidget> &widget : widgets) {
        if (!widget)
            continue;
        // Setting the same text again would only polish the widget once more.
        const QString text = getStyleSheet(name);
        if (widget->styleSheet() != text)
            widget->setStyleSheet(text);
    }
}

void StyleHelper::reloadStyleSheet(const QString &path)
{
    const QString name = styleSheetNameOfPath(path);
    if (!styleSheetWidgets.contains(name))
        return;
    if (styleSheetWatcher.files().contains(path))
        styleSheetWatcher.removePath(path);
    styleSheets.remove(name);
    reapplyStyleSheet(name);
}

void StyleHelper::reloadAppStyle(const QString &path)
{
    setAppStyleSheet(styleSheetNameOfPath(path));
}

void StyleHelper::reloadImportedStyleSheet(const QString &path)
{
    QSet<QString> reloaded;
    reloadImportedStyleSheet(styleSheetNameOfPath(path), reloaded);
}

// reloaded keeps a chain of imports that loops from reloading forever.
void StyleHelper::reloadImportedStyleSheet(const QString &name, QSet<QString> &reloaded)
{
    const QStringList importers = styleSheetImports.keys();
    for (const QString &sheet : importers) {
        if (!styleSheetImports.value(sheet).contains(name) || reloaded.contains(sheet))
            continue;
        reloaded.insert(sheet);
        if (sheet == appStyleSheetName)
            reloadAppStyle(sheet);
        else
            reloadStyleSheet(sheet);
        reloadImportedStyleSheet(sheet, reloaded);
    }
}

void StyleHelper::reloadAllStyleSheets()
{
    const QStringList appFiles = appStyleSheetWatcher.files();
    if (!appFiles.isEmpty())
        reloadAppStyle(styleSheetNameOfPath(appFiles.first()));
    const QStringList names = styleSheetWidgets.keys();
    for (const QString &name : names)
        reloadStyleSheet(name);
}

void StyleHelper::reloadAllStyleSheetsWithImagesTakenFromStyleOptions()
{
    const QStringList names = styleSheetsWithImagesTakenFromStyleOptions;
    for (const QString &entry : names) {
        const QString name = styleSheetNameOfPath(entry);
        if (!styleSheetWidgets.contains(name))
            continue;
        styleSheets.remove(name);
        reapplyStyleSheet(name);
    }
}

// ---- constants -------------------------------------------------------------

QStringList StyleHelper::loadConstantMap(const QString &fileName)
{
    if (!systemUtils)
        return QStringList();
    const QStringList paths = systemUtils->getConstantFilePaths(fileName);
    QVariantMap merged;
    for (const QString &path : paths) {
        ZV_LOG(Log::Messages) << "StyleHelper::Loading constant from file" << fileName << "with path" << path;
        const QVariantMap map = systemUtils->variantMapFromJson(systemUtils->readTextFromFile(path, QString()));
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            merged.insert(it.key(), it.value());
    }
    constants.insert(fileName, merged);
    return paths;
}

QVariant StyleHelper::getConstant(const QString &name, const QVariant &defaultValue, const QString &fileName,
                                  const QMap<QString, QVariant> &overrides)
{
    const auto override = overrides.constFind(name);
    if (override != overrides.constEnd())
        return override.value();
    if (!constants.contains(fileName)) {
        const QStringList paths = loadConstantMap(fileName);
        const QStringList watched = constantsWatcher.files();
        for (const QString &path : paths)
            if (!watched.contains(path))
                constantsWatcher.addPath(path);
    }
    const QVariantMap &map = constants[fileName];
    const auto found = map.constFind(name);
    return found != map.constEnd() ? found.value() : defaultValue;
}

void StyleHelper::reloadContants(const QString &path)
{
    const QString fileName = constantFileNameOfPath(path);
    constants.remove(fileName);
    emit constantsReloaded(fileName);
}

void StyleHelper::reloadContantsByFileName(const QString &fileName)
{
    constants.remove(fileName);
    emit constantsReloaded(fileName);
}

void StyleHelper::reloadAllConstants()
{
    const QStringList watched = constantsWatcher.files();
    QSet<QString> names;
    for (const QString &path : watched)
        names.insert(constantFileNameOfPath(path));
    if (!watched.isEmpty())
        constantsWatcher.removePaths(watched);
    for (const QString &name : qAsConst(names)) {
        constants.remove(name);
        emit constantsReloaded(name);
    }
}

// ---- icons -----------------------------------------------------------------

QIcon StyleHelper::getIcon(const QString &name)
{
    const auto cached = icons.constFind(name);
    if (cached != icons.constEnd())
        return cached.value();
    QIcon icon;
    if (systemUtils) {
        const struct {
            QString imageName;
            QIcon::Mode mode;
        } variants[] = {{name, QIcon::Normal},
                        {name + QStringLiteral("-selected"), QIcon::Active},
                        {name + QStringLiteral("-disabled"), QIcon::Disabled}};
        for (const auto &variant : variants) {
            const QString path = systemUtils->getImage(variant.imageName);
            if (path.isEmpty())
                continue;
            icon.addFile(path, QSize(), variant.mode, QIcon::Off);
            if (!iconWatcher.files().contains(path))
                iconWatcher.addPath(path);
            if (!iconNamesByPath.contains(path))
                iconNamesByPath.insert(path, variant.imageName);
        }
    }
    icons.insert(name, icon);
    return icon;
}

QIcon StyleHelper::getWindowIcon(const QString &name)
{
    if (!systemUtils)
        return QIcon();
    const QString path = systemUtils->getIcon(name);
    QIcon icon;
    if (!path.isEmpty())
        icon.addFile(path, QSize(), QIcon::Normal, QIcon::Off);
    return icon;
}

void StyleHelper::applyIcon(QObject *object, const QIcon &icon) const
{
    if (auto *button = qobject_cast<QAbstractButton *>(object))
        button->setIcon(icon);
    if (auto *action = qobject_cast<QAction *>(object))
        action->setIcon(icon);
    if (auto *menu = qobject_cast<QMenu *>(object))
        menu->setIcon(icon);
}

void StyleHelper::setObjectIcon(QObject *object, const QString &name)
{
    const QIcon icon = getIcon(name);
    if (!object)
        return;
    if (!qobject_cast<QAbstractButton *>(object) && !qobject_cast<QAction *>(object)
        && !qobject_cast<QMenu *>(object))
        return;
    applyIcon(object, icon);
    forgetElsewhere(iconObjects, object, name);
    QList<QPointer<QObject>> &objects = iconObjects[name];
    objects = liveEntries(objects);
    if (!objects.contains(QPointer<QObject>(object)))
        objects.append(QPointer<QObject>(object));
}

void StyleHelper::reloadIcon(const QString &path)
{
    const QString name = iconNamesByPath.value(path);
    if (name.isEmpty() || !iconObjects.contains(name))
        return;
    iconWatcher.removePath(path);
    const QList<QPointer<QObject>> objects = liveEntries(iconObjects.value(name));
    if (objects.isEmpty())
        return;
    iconNamesByPath.remove(path);
    icons.remove(name);
    for (const QPointer<QObject> &object : objects)
        if (object)
            applyIcon(object, getIcon(name));
}

void StyleHelper::reloadAllIcons()
{
    const QStringList watched = iconWatcher.files();
    if (!watched.isEmpty())
        iconWatcher.removePaths(watched);
    for (const QString &path : watched)
        reloadIcon(path);
}

// ---- theme -----------------------------------------------------------------

void StyleHelper::reloadAppTheme(const QString &theme)
{
    if (systemUtils) {
        systemUtils->showWaitDialog(false, false);
        systemUtils->setTheme(theme, QString());
    }
    styleSheets.clear();
    const QStringList watched = styleSheetWatcher.files();
    if (!watched.isEmpty())
        styleSheetWatcher.removePaths(watched);
    reloadAllConstants();
    reloadAllIcons();
    reloadAllStyleSheets();
    const QStringList names = styleSheetWidgets.keys();
    for (const QString &name : names)
        reapplyStyleSheet(name);
    if (systemUtils)
        systemUtils->hideWaitDialog(QString(), true);
    ZV_LOG(Log::Messages) << "StyleHelper::reloadAppThemereloadAppTheme to" << theme;
}

void StyleHelper::clear()
{
    styleSheets.clear();
    QStringList files = styleSheetWatcher.files();
    if (!files.isEmpty())
        styleSheetWatcher.removePaths(files);
    styleSheetImports.clear();
    files = importedStyleSheetWatcher.files();
    if (!files.isEmpty())
        importedStyleSheetWatcher.removePaths(files);
    iconNamesByPath.clear();
    icons.clear();
    files = iconWatcher.files();
    if (!files.isEmpty())
        iconWatcher.removePaths(files);
    constants.clear();
    files = constantsWatcher.files();
    if (!files.isEmpty())
        constantsWatcher.removePaths(files);
}

// ---- inspection --------------------------------------------------------------

namespace {

template <typename T>
QList<T *> liveObjects(const QList<QPointer<T>> &list)
{
    QList<T *> result;
    for (const QPointer<T> &entry : list)
        if (entry)
            result << entry.data();
    return result;
}

} // namespace

QList<QWidget *> StyleHelper::getStyleSheetWidgets(const QString &name) const
{
    return liveObjects(styleSheetWidgets.value(name));
}

QList<QObject *> StyleHelper::getIconObjects(const QString &name) const
{
    return liveObjects(iconObjects.value(name));
}

QSet<QString> StyleHelper::getStyleSheetImports(const QString &name) const
{
    return styleSheetImports.value(name);
}

QStringList StyleHelper::getStyleSheetsWithImagesTakenFromStyleOptions() const
{
    return styleSheetsWithImagesTakenFromStyleOptions;
}

QStringList StyleHelper::watchedStyleSheetFiles() const
{
    return styleSheetWatcher.files();
}

QStringList StyleHelper::watchedImportedStyleSheetFiles() const
{
    return importedStyleSheetWatcher.files();
}

QStringList StyleHelper::watchedIconFiles() const
{
    return iconWatcher.files();
}

QStringList StyleHelper::watchedConstantFiles() const
{
    return constantsWatcher.files();
}

QString StyleHelper::getIconNameByPath(const QString &path) const
{
    return iconNamesByPath.value(path);
}

QVariant styleConstant(const QString &name, const QVariant &defaultValue)
{
    if (!styleHelper)
        return defaultValue;
    return styleHelper->getConstant(name, defaultValue, QStringLiteral("default"), QMap<QString, QVariant>());
}
