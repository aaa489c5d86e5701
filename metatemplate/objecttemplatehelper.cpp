/*
 * Resolves a template name to a file path or to script text held in a dictionary row. Each search
 * goes from the specific key, made of the template name and the object alias, to the bare template
 * name; with file lookup on, files are tried before the dictionary at both levels. The returned
 * string tells where the template was found, while the text arrives through the data argument only
 * when a dictionary row supplied it. fillTemplateData chooses between the file route and the
 * dictionary route and runs the choice for up to two names. The global helpers may be null, and
 * the code then skips the step that needs them.
 */
#include "objecttemplatehelper.h"

#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "querybindvalue.h"
#include "scripthelper.h"
#include "systemutils.h"

#include <QDir>

ObjectTemplateHelper *objectTemplateHelper = nullptr;

void createObjectTemplateHelper()
{
    // The global pointer is null until this has run, so code that uses it has to come later.
    objectTemplateHelper = new ObjectTemplateHelperProxy();
}

namespace {

const QString templatesAlias = QStringLiteral("Шаблоны");
const QString fieldKey = QStringLiteral("ПсевдонимОбъекта");
const QString fieldOverloaded = QStringLiteral("ПризнакПерегруженногоФайла");
const QString fieldUseScript = QStringLiteral("ИспользоватьСкрипт");
const QString fieldText = QStringLiteral("ТекстСкрипта");
const QString fieldFolder = QStringLiteral("НазначениеСкриптаПапка");
const QString unknownResult = QStringLiteral("Неизвестный");
const QString keyBindName = QStringLiteral("templateKey");

QString templateNameOf(const QString &name, const QVariantMap &params)
{
    // An explicit name wins; an empty one falls back to objectTypeAlias, and if that is missing
    // too the result is an empty name.
    return name.isEmpty() ? params.value(QStringLiteral("objectTypeAlias")).toString() : name;
}

QString objectKey(const QString &name, const QVariantMap &params)
{
    // Both parts go into a single arg call, so a percent sequence inside a name is not taken for a
    // placeholder. Name Form with objectAlias Client gives "Form.Client"; without an alias the key
    // keeps its dot, "Form.".
    return QStringLiteral("%1.%2").arg(templateNameOf(name, params),
                                       params.value(QStringLiteral("objectAlias")).toString());
}

bool fileExists(const QString &path)
{
    // Without systemUtils every file counts as absent and the lookups move on to the dictionary.
    return systemUtils ? systemUtils->findFile(path) : false;
}

} // namespace

ObjectTemplateHelper::ObjectTemplateHelper(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("ObjectTemplateHelper"));
}

void ObjectTemplateHelper::preInit()
{
    addModulesToScriptHelper();
}

void ObjectTemplateHelper::addModulesToScriptHelper()
{
    // Registration happens only if scriptHelper already exists, so it must be created before
    // preInit runs; a later one is not picked up by itself.
    if (scriptHelper)
        scriptHelper->registerModule(QStringLiteral("objectTemplateHelper"),
                                     new ObjectTemplateHelperScriptHelperModule());
}

void ObjectTemplateHelper::setUseScriptsFromFiles(bool value)
{
    useScriptsFromFilesSwitch = value;
}

bool ObjectTemplateHelper::useScriptsFromFiles() const
{
    return useScriptsFromFilesSwitch;
}

// The kind selects two things at once: 0 and 2 use the directory of getTemplatesDir(1), 1 and 3
// that of getTemplatesDir(0); 0 and 1 name the file by the full key, 2 and 3 by the template name
// alone. An empty result means there is no usable path.
QString ObjectTemplateHelper::generateTemplateFilePath(unsigned int kind, const QString &templateName,
                                                       const QVariant &params)
{
    if (kind > 3 || !systemUtils)
        return QString();
    const QVariantMap map = params.toMap();
    // The "gui" default applies only when the key is absent; an extension passed as empty stays
    // empty.
    const QString extension = map.value(QStringLiteral("fileExtension"), QStringLiteral("gui")).toString();
    const QString additionalPath = map.value(QStringLiteral("additionalPath")).toString();
    const QString templatesDir = systemUtils->getTemplatesDir((kind == 0 || kind == 2) ? 1 : 0);
    QString directory = templatesDir;
    if (!additionalPath.isEmpty())
        directory += QLatin1Char('/') + additionalPath;
    const QString baseName = kind <= 1 ? objectKey(templateName, map) : templateNameOf(templateName, map);
    const QString path = QStringLiteral("%1/%2.%3").arg(directory, baseName, extension);
    // The names come from script parameters: a path that leads out of the
    // templates directory ("../", an absolute part) names no template.
    const QString root = QDir::cleanPath(templatesDir) + QLatin1Char('/');
    // The slash closing root matters: with root "/a/templates/" a path that cleans to
    // "/a/templates2/x.gui" is refused. cleanPath works on the text alone, so the file need not
    // exist.
    if (!QDir::cleanPath(path).startsWith(root) || path.contains(QChar(0)))
        return QString();
    return path;
}

ObjectDataUnit *ObjectTemplateHelper::templatesDataUnit(QPointer<ObjectDataUnit> dataUnit)
{
    // A live unit from the caller is used as it is, without the refresh done below for one fetched
    // here.
    if (dataUnit)
        return dataUnit.data();
    if (!objectHelper || !objectDataHelper)
        return nullptr;
    const ObjectHelper::ObjectInfo object =
        objectHelper->getObjectByAlias(templatesAlias, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                       ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
    if (object.isEmpty())
        return nullptr;
    ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(object, ObjectHelper::ObjectInfo(),
                                                                ObjectHelper::ObjectInfo());
    if (unit)
        unit->refresh(false);
    return unit;
}

// Runs the keyed query; true when a usable row was found (its text is then
// in data), found says whether any row came back.
bool ObjectTemplateHelper::queryDictionary(ObjectDataUnit *unit, const QString &key, const QString &sortField,
                                           bool &found)
{
    // The key travels as a bind value so that no character of it changes the condition.
    const QStringList where{QStringLiteral("%1.%2 = :%3").arg(templatesAlias, fieldKey, keyBindName)};
    const QStringList sort{QStringLiteral("%1.%2 %3").arg(templatesAlias, sortField, QStringLiteral("DESC NULLS LAST"))};
    // Only row 0 is read afterwards, so the sort decides which of several rows with the same key
    // counts.
    unit->refresh(where, QueryBindValueList{QueryBindValue(keyBindName, key)}, sort, QStringList(), QStringList(),
                  true);
    found = unit->getDataItemsCount() > 0;
    // If row 0 has the use-script flag off the answer is false, even when a later row has it on.
    return found && unit->getObjectFieldValue(fieldUseScript, 0).toBool();
}

// Tries the files of the full key, then its dictionary row, then hands over to the general search.
// A file hit returns the path and leaves data untouched; a row hit fills data and returns the
// row's folder value.
QString ObjectTemplateHelper::getTemplateFileNameOrTemplateDataFromDb(QByteArray &data, const QString &templateName,
                                                                      const QVariant &params,
                                                                      QPointer<ObjectDataUnit> dataUnit)
{
    for (unsigned int kind : {0u, 1u}) {
        const QString path = generateTemplateFilePath(kind, templateName, params);
        if (fileExists(path))
            return path;
    }
    ObjectDataUnit *unit = templatesDataUnit(dataUnit);
    if (!unit)
        return getGeneralTemplateFileNameOrTemplateDataFromDb(data, templateName, params, nullptr);
    bool found = false;
    if (queryDictionary(unit, objectKey(templateName, params.toMap()), fieldKey, found)) {
        data = unit->getObjectFieldValue(fieldText, 0).toString().toUtf8();
        return unit->getObjectFieldValue(fieldFolder, 0).toString();
    }
    // Passing the unit on spares the general search from fetching and refreshing it again.
    return getGeneralTemplateFileNameOrTemplateDataFromDb(data, templateName, params, unit);
}

QString ObjectTemplateHelper::getGeneralTemplateFileNameOrTemplateDataFromDb(QByteArray &data,
                                                                             const QString &templateName,
                                                                             const QVariant &params,
                                                                             QPointer<ObjectDataUnit> dataUnit)
{
    for (unsigned int kind : {2u, 3u}) {
        const QString path = generateTemplateFilePath(kind, templateName, params);
        if (fileExists(path))
            return path;
    }
    // This path is the fallback answer although the file test above has failed for it, so a
    // returned path does not prove that the file exists.
    const QString platformPath = generateTemplateFilePath(3, templateName, params);
    ObjectDataUnit *unit = templatesDataUnit(dataUnit);
    if (!unit)
        return platformPath;
    bool found = false;
    if (queryDictionary(unit, templateNameOf(templateName, params.toMap()), fieldOverloaded, found)) {
        data = unit->getObjectFieldValue(fieldText, 0).toString().toUtf8();
        return unit->getObjectFieldValue(fieldFolder, 0).toString();
    }
    return platformPath;
}

QString ObjectTemplateHelper::getTemplateDataFromDb(QByteArray &data, const QString &templateName,
                                                    const QVariant &params, QPointer<ObjectDataUnit> dataUnit)
{
    ObjectDataUnit *unit = templatesDataUnit(dataUnit);
    if (!unit)
        return unknownResult;
    const QVariantMap map = params.toMap();
    bool found = false;
    // The second query runs only if the first gave no usable row, so the reads below see the unit
    // as the successful query left it. The returned key therefore tells which of the two matched.
    if (!queryDictionary(unit, objectKey(templateName, map), fieldOverloaded, found)
        && !queryDictionary(unit, templateNameOf(templateName, map), fieldOverloaded, found))
        return unknownResult;
    data = unit->getObjectFieldValue(fieldText, 0).toString().toUtf8();
    return QStringLiteral("%1/%2").arg(unit->getObjectFieldValue(fieldFolder, 0).toString(),
                                       unit->getObjectFieldValue(fieldKey, 0).toString());
}

void ObjectTemplateHelper::fillTemplateData(QByteArray &data, QString &firstResult, QString &secondResult,
                                            const QString &firstName, const QString &secondName,
                                            const QVariant &params, QPointer<ObjectDataUnit> dataUnit)
{
    // The useScriptsFromFiles parameter overrides the member switch for this call only.
    const bool fromFiles =
        params.toMap().value(QStringLiteral("useScriptsFromFiles"), useScriptsFromFilesSwitch).toBool();
    const auto lookup = [&](const QString &name) {
        return fromFiles ? getTemplateFileNameOrTemplateDataFromDb(data, name, params, dataUnit)
                         : getTemplateDataFromDb(data, name, params, dataUnit);
    };
    if (!firstName.isEmpty())
        firstResult = lookup(firstName);
    // The test is on data, not on firstResult: a file hit leaves data as it was, so with data
    // empty on entry the second name is looked up as well and both results are set.
    if (data.isEmpty())
        secondResult = lookup(secondName);
}

ObjectTemplateHelperProxy::ObjectTemplateHelperProxy(QObject *parent)
    : ObjectTemplateHelper(parent)
{
}

ObjectTemplateHelperScriptHelperModule::ObjectTemplateHelperScriptHelperModule(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("ObjectTemplateHelperScriptHelperModule"));
}
