/*
 * Keeps the names of the current, starting and default themes and turns the names of style sheets,
 * images and icons into file paths. Theme names and aliases are matched through a JSON descriptor,
 * read again at every lookup because nothing here caches it. File searches try storage 1 before
 * storage 0 and, within each, useDefault false before true; the first existing file wins. Image,
 * icon and GIF lookups ask the GUI style option first and search the directories only when it is
 * empty.
 */
#include "systemutils.h"
#include "zvconstants.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The extension is given without its dot: a directory ending in "themes", the name "themes" and
// "json" make "themes/themes.json".
QString candidatePath(const QString &dir, const QString &name, const char *extension)
{
    return dir + QLatin1Char('/') + name + QLatin1Char('.') + QLatin1String(extension);
}

} // namespace

// The descriptor lives in the application storage only.
QVariantMap SystemUtils::readThemesDescriptor(bool *exists)
{
    const QString path = candidatePath(getDataDir(1) + QLatin1Char('/') + QLatin1String(zv::themesDirName),
                                       QLatin1String(zv::themesDescriptorName), zv::jsonExtension);
    const bool found = QFileInfo::exists(path);
    if (exists)
        *exists = found;
    // A missing file gives an empty map, so alias lookups simply find nothing. Only the exists
    // flag tells that case from an empty descriptor.
    return found ? variantMapFromJson(readTextFromFile(path)) : QVariantMap();
}

// Asks the GUI side for a style option holding a file path. The answer is
// written through a pointer inside the emit, so it is only asked on the GUI
// thread: a queued delivery would write into a variable long gone.
QString SystemUtils::styleOptionPath(const QString &optionName)
{
    if (!isGuiThread())
        return QString();
    QVariant value;
    // With no receiver connected the value stays invalid and converts to an empty string, which
    // callers take as "no option set".
    emit getStyleOptionValueInGui(optionName, &value);
    return value.toString();
}

QString SystemUtils::getTheme()
{
    return theme;
}

QString SystemUtils::getThemeAlias()
{
    return themeAlias;
}

QString SystemUtils::getStartingTheme()
{
    return startingTheme;
}

QString SystemUtils::getDefaultTheme()
{
    return defaultTheme;
}

// A non-empty alias is stored as given, without a check against the descriptor; an empty one is
// looked up by theme name.
void SystemUtils::setTheme(QString _theme, QString _themeAlias)
{
    theme = _theme;
    if (!_themeAlias.isEmpty()) {
        themeAlias = _themeAlias;
        return;
    }
    const QVariantMap aliases = readThemesDescriptor().value(QStringLiteral("themes")).toMap();
    if (aliases.contains(_theme))
        themeAlias = aliases.value(_theme).toString();
}

// An alias the descriptor lacks changes nothing. Passing the alias on spares setTheme a second
// read of the descriptor.
void SystemUtils::setThemeByAlias(QString _themeAlias)
{
    const QString name = getThemeByAlias(_themeAlias);
    if (!name.isEmpty())
        setTheme(name, _themeAlias);
}

void SystemUtils::setStartingTheme()
{
    bool exists = false;
    const QVariantMap descriptor = readThemesDescriptor(&exists);
    // Without a descriptor the previous starting theme stays; a descriptor without this key sets
    // it to an empty string.
    if (exists)
        startingTheme = descriptor.value(QStringLiteral("startingTheme")).toString();
}

// An unknown alias leaves the default theme empty, since the lookup result is stored unchecked.
void SystemUtils::setDefaultTheme(QString _defaultTheme, bool isAlias)
{
    defaultTheme = isAlias ? getThemeByAlias(_defaultTheme) : _defaultTheme;
}

QStringList SystemUtils::getAllThemes()
{
    QStringList themes;
    for (int storage = 1; storage >= 0; --storage) {
        const QDir dir(getDataDir(storage) + QLatin1Char('/') + QLatin1String(zv::themesDirName));
        if (!dir.exists())
            continue;
        const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &name : names) {
            // A theme present in both storages is listed once, at its place from storage 1.
            if (!themes.contains(name))
                themes << name;
        }
    }
    return themes;
}

// Aliases follow the key order of the map, that is, sorted by theme name. They come from the
// descriptor, not the directories, so they need not pair up with getAllThemes.
QStringList SystemUtils::getAllThemeAliases()
{
    QStringList aliases;
    const QVariantMap themes = readThemesDescriptor().value(QStringLiteral("themes")).toMap();
    for (auto it = themes.constBegin(); it != themes.constEnd(); ++it)
        aliases << it.value().toString();
    return aliases;
}

QString SystemUtils::getThemeByAlias(QString _themeAlias)
{
    const QVariantMap themes = readThemesDescriptor().value(QStringLiteral("themes")).toMap();
    // The map is walked in key order, so if themes "a" and "b" share an alias, "a" is returned.
    for (auto it = themes.constBegin(); it != themes.constEnd(); ++it) {
        if (it.value().toString() == _themeAlias)
            return it.key();
    }
    return QString();
}

QString SystemUtils::getStyleSheetPath(QString styleSheet, int &dataStorage)
{
    QString candidate;
    // The output parameter is the loop counter itself, so at an early return it already names the
    // storage of the file found.
    for (dataStorage = 1; dataStorage >= 0; --dataStorage) {
        for (bool useDefault : {false, true}) {
            candidate = candidatePath(getQssDir(dataStorage, useDefault), styleSheet, zv::qssExtension);
            if (QFileInfo::exists(candidate))
                return candidate;
        }
    }
    // Nothing found: the last candidate tried, and no storage.
    dataStorage = -1;
    return candidate;
}

QString SystemUtils::getImage(QString name, bool *isImageTakenFromStyleOption)
{
    const QString option = styleOptionPath(name);
    if (!option.isEmpty()) {
        // The flag is written only here; a caller must set it to false beforehand to recognise a
        // file found on disk.
        if (isImageTakenFromStyleOption)
            *isImageTakenFromStyleOption = true;
        return option;
    }
    for (int storage = 1; storage >= 0; --storage) {
        for (bool useDefault : {false, true}) {
            const QString dir = getImagesDir(storage, useDefault);
            // Directory outranks format: an SVG in an earlier directory beats a PNG in a later
            // one.
            for (const char *extension : {zv::pngExtension, zv::svgExtension}) {
                const QString candidate = candidatePath(dir, name, extension);
                if (QFileInfo::exists(candidate))
                    return candidate;
            }
        }
    }
    return QString();
}

QString SystemUtils::getImage(QString name)
{
    return getImage(name, nullptr);
}

// For "mail" the style option asked for is "apps/mail", and the files tried are "apps/mail.png"
// and then "apps/mail.svg" under each images directory.
QString SystemUtils::getIcon(QString name)
{
    const QString option = styleOptionPath(QLatin1String(zv::appIconsDirName) + QLatin1Char('/') + name);
    if (!option.isEmpty())
        return option;
    for (int storage = 1; storage >= 0; --storage) {
        for (bool useDefault : {false, true}) {
            const QString dir = getImagesDir(storage, useDefault) + QLatin1Char('/') + QLatin1String(zv::appIconsDirName);
            for (const char *extension : {zv::pngExtension, zv::svgExtension}) {
                const QString candidate = candidatePath(dir, name, extension);
                if (QFileInfo::exists(candidate))
                    return candidate;
            }
        }
    }
    return QString();
}

QString SystemUtils::getGifImage(QString name)
{
    const QString option = styleOptionPath(name);
    if (!option.isEmpty())
        return option;
    QString candidate;
    for (int storage = 1; storage >= 0; --storage) {
        for (bool useDefault : {false, true}) {
            candidate = candidatePath(getImagesDir(storage, useDefault), name, zv::gifExtension);
            if (QFileInfo::exists(candidate))
                return candidate;
        }
    }
    // Unlike getImage, a failed search returns the last path tried, so a non-empty result does not
    // prove that the file exists.
    return candidate;
}
