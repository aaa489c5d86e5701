// Script texts of business logics: the file names in the two data
// storages, the scripts dictionary "СкриптыQt" and the process-wide cache.
#include "basebusinesslogic.h"

#include "businesslogichelper.h"
#include "dbutils.h"
#include "log.h"
#include "querybindvalue.h"
#include "systemutils.h"

#include <QFile>

// Looks up script texts for business logics and remembers the answers in this hash, which all
// instances share. Both getScriptText overloads turn the object and its parent into an alias and
// hand over to scriptTextOfAlias, which asks the hash, then the files, then the scripts
// dictionary. The generate functions supply the names, folders, suffixes and extensions that are
// tried. An empty text is an answer too and is kept, so in this code a changed script is seen
// again only after clearScriptTexts.
QHash<QString, QString> BaseBusinessLogic::scriptTexts;

QStringList BaseBusinessLogic::generateExtensionsByStorageType(int storageType)
{
    // The order counts: the list overload of getScriptText stops at the first extension with a
    // text, so "script" is preferred to "js".
    if (storageType == 0 || storageType == 1)
        return {QStringLiteral("script"), QStringLiteral("js")};
    return {QStringLiteral("js")};
}

QString BaseBusinessLogic::generateRelativePathByStorageType(int storageType)
{
    if (storageType == 0)
        return QStringLiteral("business");
    if (storageType == 1)
        return QStringLiteral("subscriptions");
    // With an empty path the dictionary lookup name gets no folder prefix.
    return QString();
}

QString BaseBusinessLogic::generateScriptNameByStorageType(int storageType, const ObjectInfo &object)
{
    if (storageType != 0 || !objectHelper)
        return QString();
    return QStringLiteral("%1").arg(objectHelper->fillObjectTypeAlias(object, false, DBUtils::defaultConnectionName));
}

namespace {

QString objectAliasOf(const BaseBusinessLogic::ObjectInfo &object, const BaseBusinessLogic::ObjectInfo &parent)
{
    if (!objectHelper || object.isEmpty())
        return QString();
    return objectHelper->fillObjectAlias(object, parent, false, DBUtils::defaultConnectionName);
}

} // namespace

QString BaseBusinessLogic::generateSuffixByAccessType(int accessType, const ObjectInfo &object,
                                                      const ObjectInfo &parent)
{
    const QString alias = objectAliasOf(object, parent);
    // Access types 0 and 1 name the script of one object, 2 and 3 the general one. With alias
    // "Sales", the name "check" becomes "check.Sales" for the first two and stays "check" for the
    // others.
    if (!alias.isEmpty() && (accessType == 0 || accessType == 1))
        return QStringLiteral(".%1").arg(alias);
    return QString();
}

QString BaseBusinessLogic::generateScriptFileName(int accessType, const QString &name, const QString &relativePath,
                                                  const QString &suffix, const QString &extension)
{
    // Together with the suffix this gives the search order: 0 is the object's script in directory
    // 1, 1 the same in directory 0, 2 the general script in directory 1, 3 the general one in
    // directory 0.
    const int storage = (accessType == 0 || accessType == 2) ? 1 : 0;
    const QString dataDir = systemUtils ? systemUtils->getDataDir(storage) : QString();
    // The values are put in by one arg call, so a percent sign inside a name or directory is not
    // taken for a placeholder.
    return QStringLiteral("%1/qtscripts/%2/%3%4.%5").arg(dataDir, relativePath, name, suffix, extension);
}

void BaseBusinessLogic::clearScriptTexts()
{
    scriptTexts.clear();
}

QString BaseBusinessLogic::getScriptText(const QString &name, const QString &relativePath, const QString &extension,
                                         const ObjectInfo &object, const ObjectInfo &parent)
{
    return scriptTextOfAlias(name, relativePath, extension, object, parent, objectAliasOf(object, parent));
}

// The alias must be the one that belongs to object and parent: it goes into the cache key only,
// while the suffixes are worked out again from the two objects. A different alias would file the
// text under the wrong key.
QString BaseBusinessLogic::scriptTextOfAlias(const QString &name, const QString &relativePath,
                                             const QString &extension, const ObjectInfo &object,
                                             const ObjectInfo &parent, const QString &alias)
{
    const QString key = QStringLiteral("%1#%2#%3#%4").arg(name, relativePath, extension, alias);
    const auto cached = scriptTexts.constFind(key);
    if (cached != scriptTexts.constEnd())
        return cached.value();

    // A lookup that could not be answered (a script file that exists but
    // cannot be read, a dictionary read that failed) is not kept as "no
    // script": the script, a subscription's check among them, would stay
    // out of force for the rest of the run.
    bool unanswered = false;
    if (businessLogicHelper && businessLogicHelper->useScriptsFromFiles() && systemUtils) {
        for (int accessType = 0; accessType < 4; ++accessType) {
            const QString fileName = generateScriptFileName(
                accessType, name, relativePath, generateSuffixByAccessType(accessType, object, parent), extension);
            // The first file that exists ends the search, even an empty one, so it hides the more
            // general files and the dictionary.
            if (systemUtils->findFile(fileName)) {
                const QString text = systemUtils->readTextFromFile(fileName);
                ZV_LOG(Log::Messages) << "BaseBusinessLogic::Load arbitrary script from file" << fileName;
                QFile file(fileName);
                // An empty text may come from an empty file or from a failed read, and opening the
                // file tells them apart. The open is tried only when the text is empty.
                if (text.isEmpty() && !file.open(QIODevice::ReadOnly))
                    return QString();
                scriptTexts.insert(key, text);
                return text;
            }
        }
    }

    ObjectDataUnit *unit = businessLogicHelper ? businessLogicHelper->getQtScriptsDictObjectDataUnit().data() : nullptr;
    if (unit) {
        QStringList queried;
        for (int accessType = 0; accessType < 4; ++accessType) {
            const QString folder = relativePath.isEmpty() ? QString() : QStringLiteral("%1/").arg(relativePath);
            const QString lookupAlias = QStringLiteral("%1%2%3").arg(folder, name,
                                                                     generateSuffixByAccessType(accessType, object, parent));
            // The dictionary has no two directories, so access types 0 and 1 give the same name,
            // as do 2 and 3. At most two queries run, and only one when there is no alias.
            if (queried.contains(lookupAlias))
                continue;
            // A row without an extension serves any extension. The sort puts rows flagged as
            // overriding first, and row 0 is the one read below.
            unit->refresh({QStringLiteral("СкриптыQt.ПсевдонимОбъекта = :scriptDBAlias"),
                           QStringLiteral("(СкриптыQt.Расширение = :extension OR СкриптыQt.Расширение IS NULL)"),
                           QStringLiteral("СкриптыQt.ИспользоватьСкрипт")},
                          {QueryBindValue(QStringLiteral("scriptDBAlias"), lookupAlias, QueryBindValue::TypeQueryBind(0)),
                           QueryBindValue(QStringLiteral("extension"), extension, QueryBindValue::TypeQueryBind(0))},
                          {QStringLiteral("СкриптыQt.ПризнакПерегруженногоФайла %1").arg(QStringLiteral("DESC NULLS LAST"))},
                          QStringList(), {QStringLiteral("ТекстСкрипта")}, true);
            if (unit->getDataItemsCount() > 0) {
                const QString text = unit->getObjectFieldValue(QStringLiteral("ТекстСкрипта"), 0).toString();
                scriptTexts.insert(key, text);
                return text;
            }
            if (unit->isCountFailed())
                unanswered = true;
            queried.append(lookupAlias);
        }
    }
    // Keeping the empty text spares the next lookup of a missing script its file checks and
    // queries.
    if (!unanswered)
        scriptTexts.insert(key, QString());
    return QString();
}

QString BaseBusinessLogic::getScriptText(const QString &name, const QString &relativePath,
                                         const QStringList &extensions, const ObjectInfo &object,
                                         const ObjectInfo &parent)
{
    // The alias does not depend on the extension, so it is resolved once for the whole loop.
    const QString alias = objectAliasOf(object, parent);
    for (const QString &extension : extensions) {
        // Files and dictionary are both searched for one extension before the next is tried: a
        // "script" text in the dictionary wins over a "js" file.
        const QString text = scriptTextOfAlias(name, relativePath, extension, object, parent, alias);
        if (!text.isEmpty())
            return text;
    }
    return QString();
}
