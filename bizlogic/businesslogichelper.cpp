// The business-logic registry: creators from the business plug-ins and the
// built-in kinds, the live logics, the operation entry points (local and
// from a forwarded request), the GUI relay and the dictionaries of scripts
// and templates.
#include "businesslogichelper.h"

#include "basebusinesslogic.h"
#include "basebusinesslogiccreator.h"
#include "businesslogichelperscripthelpermodule.h"
#include "dbutils.h"
#include "log.h"
#include "objectbasetemplate.h"
#include "objectdatahelper.h"
#include "scripthelper.h"
#include "systemutils.h"
#include "zvconstants.h"

#include <QDir>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>

#ifdef ZVBIZLOGIC_WITH_SECURITY
#include "securityhelper.h"
#endif

// Null until createBusinessLogicHelper() runs. Code that may run earlier has to test it, as the
// template methods of BaseBusinessLogic do.
BusinessLogicHelper *businessLogicHelper = nullptr;

namespace {

const char refusalObjectName[] = "RefusedBusinessLogic";

// Stands in for the logic of an object the current user may not run: every
// operation fails with the reason, shown once per operation, and nothing
// else happens.
class RefusedBusinessLogic : public BaseBusinessLogic
{
public:
    // The class has no Q_OBJECT and so no meta-object of its own to be told apart by; the object
    // name set here does that job.
    RefusedBusinessLogic(const ObjectInfo &object, const ObjectInfo &parent, const QString &alias,
                         const QString &reason)
        : BaseBusinessLogic(object, parent, alias), refusal(reason)
    {
        setObjectName(QLatin1String(refusalObjectName));
    }
    // Ends with operationFinished, as a failed operation would, so whoever waits for the outcome
    // gets a result carrying the reason. Without systemUtils the message is left out, but the
    // failure is still logged and reported.
    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override
    {
        ZV_LOG(Log::ErrorMessages) << "BusinessLogicHelper::Operation" << operation << "refused:" << refusal;
        if (systemUtils)
            systemUtils->showErrorMessage(refusal, QString(), QString(), QStringLiteral("Нет прав"), 0, 3);
        operationFinished(operation,
                          ObjectOperationResult(QString::fromLatin1(zv::operationResultFail), refusal, refusal, 3, 0),
                          properties);
    }
    BaseBusinessLogic *executeChildOperation(const QString &operation, const ObjectPropertyList &properties) override
    {
        executeOperation(operation, properties);
        return this;
    }
    // No form is offered for a refused object. The request overload of
    // BusinessLogicHelper::getObjectTemplate turns this null into an empty map.
    ObjectBaseTemplate *getObjectTemplate(const ObjectPropertyList &) override { return nullptr; }

    QString refusal;
};

void registerBusinessLogicMetaTypes()
{
    // One flag for the whole process: further helpers skip the registration.
    static bool done = false;
    if (done)
        return;
    done = true;
    // Qt finds these types by the text used in signal and slot signatures when it has to store
    // arguments, as for a queued call. The names must therefore match those signatures, scope
    // included.
    qRegisterMetaType<ObjectHelper::ObjectInfo>("ObjectHelper::ObjectInfo");
    qRegisterMetaType<ObjectPropertyList>("ObjectPropertyList");
    // A type alias is not seen as such by the textual lookup, so the name
    // ObjectHelper::ObjectOperation is registered separately for the QString behind it.
    qRegisterMetaType<QString>("ObjectHelper::ObjectOperation");
    qRegisterMetaType<ObjectOperationResult>("ObjectOperationResult");
    qRegisterMetaType<QList<quint64>>("QList<quint64>");
}

// Short form for the log lines, such as "dict_item 5". It leaves out the uuid, so two records
// without an id look alike here.
QString infoText(const ObjectHelper::ObjectInfo &info)
{
    return QStringLiteral("%1 %2").arg(info.objectPurpose).arg(info.objectId);
}

} // namespace

BusinessLogicHelper::BusinessLogicHelper(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("BusinessLogicHelper"));
    // Done in the constructor, so the types are known before init() makes its connection.
    registerBusinessLogicMetaTypes();
}

BusinessLogicHelper::~BusinessLogicHelper()
{
    deleteBusinessLogics();
}

// Run once the other helpers exist: each step tests the ones it needs and does less, or nothing,
// without them. The object helper matters most, since without it plug-ins cannot wait for their
// keys. A dictionary not found here is looked for again by its getter.
void BusinessLogicHelper::init()
{
    connectHelpersSignals();
    loadPlugins();
    addModulesToScriptHelper();
    addQtScriptsDictObjectDataUnit();
    addTemplatesDictObjectDataUnit();
}

void BusinessLogicHelper::connectHelpersSignals()
{
    // Without systemUtils there is no emitter to connect to. The unique connection keeps a
    // repeated init() from linking the slot twice.
    if (!systemUtils)
        return;
    // A direct connection: the text is written through the pointer before
    // the emitter reads it.
    connect(systemUtils, SIGNAL(getScriptTextInBusinessLogic(QString, QString, QString, QString *)), this,
            SLOT(getScriptText(QString, QString, QString, QString *)), Qt::UniqueConnection);
}

// Loads the plug-ins waiting for the same key before filing the creator. Since the first creator
// of a key wins, a waiting plug-in takes precedence over a built-in creator added later through
// this method.
void BusinessLogicHelper::addBusinessLogicCreator(BaseBusinessLogicCreator *creator)
{
    if (!creator)
        return;
    const QString key = QStringLiteral("%1.%2").arg(creator->getDestinationPurpose(), creator->getDestinationAlias());
    resolveKey(key);
    insertCreator(key, creator);
}

void BusinessLogicHelper::insertCreator(const QString &key, BaseBusinessLogicCreator *creator)
{
    // A second creator for a taken key is passed over and its init() is not called. A new one is
    // filed before init(), so a lookup of its key from inside init() already finds it.
    if (!businessLogicCreators.contains(key)) {
        ZV_LOG(Log::Messages) << "BusinessLogicHelper::Add business logic creator" << key;
        businessLogicCreators.insert(key, creator);
        creator->init();
    }
    if (systemUtils)
        systemUtils->refreshApplication();
}

// Loads one library and files its creator. The declared key is the one the plug-in waited under,
// or empty if it did not wait. A library that fails to load, or whose root object is not a
// creator, is logged and skipped, and the search goes on.
void BusinessLogicHelper::loadPlugin(const QString &file, const QString &declaredKey)
{
    ZV_LOG(Log::Messages) << "BusinessLogicHelper::Load plugin" << file;
    // The loader is local, but destroying it does not unload the library: that takes an explicit
    // unload(). The instance therefore outlives this method.
    QPluginLoader loader(file);
    QObject *instance = loader.instance();
    if (!instance) {
        ZV_LOG(Log::ErrorMessages) << "BusinessLogicHelper::Can't load plugin" << loader.errorString();
        return;
    }
    BaseBusinessLogicCreator *creator = qobject_cast<BaseBusinessLogicCreator *>(instance);
    if (!creator) {
        ZV_LOG(Log::ErrorMessages) << "BusinessLogicHelper:: Skip plugin.";
        return;
    }
    // The key is asked of the creator itself, since the metadata was just a promise made before
    // any of its code ran.
    const QString key = QStringLiteral("%1.%2").arg(creator->getDestinationPurpose(), creator->getDestinationAlias());
    // The key is the one being resolved, so the creator is filed directly. Going through
    // addBusinessLogicCreator would start resolving the same key again.
    if (key == declaredKey) {
        insertCreator(key, creator);
        return;
    }
    // The metadata named another key: the creator goes in as a late one
    // would, after whatever else waits for its key.
    if (!declaredKey.isEmpty())
        ZV_LOG(Log::ErrorMessages) << "BusinessLogicHelper::Plugin" << file << "declares" << declaredKey << "but serves"
                                   << key;
    addBusinessLogicCreator(creator);
}

// Example: with plug-ins waiting for A, K, B, K and the key K asked for, A is passed, the first K
// is loaded and the search restarts; A and B are passed and the second K is loaded. A and B are
// left waiting. Both K plug-ins are loaded, but the first keeps the key.
void BusinessLogicHelper::resolveKey(const QString &key)
{
    // Every waiting plug-in of the key, in the search's order (the first
    // one loaded wins the key, as it did when all were loaded at start).
    for (int index = 0; index < waitingPlugins.size();) {
        if (waitingPlugins.at(index).first != key) {
            ++index;
            continue;
        }
        // Taken off the list before it is loaded: the loading can lead back into this method,
        // which must not find the same entry again.
        const QString file = waitingPlugins.takeAt(index).second;
        loadPlugin(file, key);
        // Loading may have taken others off the list: look again from the start.
        index = 0;
    }
}

// Takes the head and tests the list anew each time, because loading one plug-in can resolve
// another key and remove further entries.
void BusinessLogicHelper::resolveAll()
{
    while (!waitingPlugins.isEmpty()) {
        const QPair<QString, QString> plugin = waitingPlugins.takeFirst();
        loadPlugin(plugin.second, plugin.first);
    }
}

// The way to look a creator up by key. Reading businessLogicCreators directly would miss a plug-in
// that is still waiting. Null means that nobody serves the key.
BaseBusinessLogicCreator *BusinessLogicHelper::creatorFor(const QString &key)
{
    resolveKey(key);
    return businessLogicCreators.value(key);
}

QStringList BusinessLogicHelper::creatorKeys() const
{
    // Listing the keys loads the waiting plug-ins: the registry is the
    // helper's own cache of them, so the answer stays a const one.
    auto *self = const_cast<BusinessLogicHelper *>(this);
    // Without this step the list would lack the keys of plug-ins that are still waiting. After it
    // the waiting list is empty.
    self->resolveAll();
    return businessLogicCreators.keys();
}

// Const for its callers, yet a lookup can load libraries, run the init() of their creators and
// change the registry.
BaseBusinessLogicCreator *BusinessLogicHelper::findCreator(const QString &key) const
{
    return const_cast<BusinessLogicHelper *>(this)->creatorFor(key);
}

void BusinessLogicHelper::loadPlugins()
{
    // Storage 1 is searched before storage 0, so of two plug-ins waiting for the same key the one
    // from storage 1 comes first in the list and wins.
    for (int storage : {1, 0}) {
        const QString path = QStringLiteral("%1/%2").arg(systemUtils ? systemUtils->getDataDir(storage) : QString(),
                                                         QStringLiteral("plugins/business"));
        ZV_LOG(Log::Messages) << "BusinessLogicHelper::Loading plugins from data storage"
                              << (systemUtils ? systemUtils->getDataStorageName(storage) : QString()) << "from path"
                              << path;
        QDir dir;
        // A missing folder costs just the plug-ins of this storage; the other storage and the
        // built-in creators are still handled.
        if (!dir.cd(path)) {
            ZV_LOG(Log::ErrorMessages) << "BusinessLogicHelper::Can't change dir" << path;
            continue;
        }
        const QStringList files = dir.entryList(QDir::Files, QDir::Unsorted);
        for (const QString &file : files) {
            // Judges by the file name alone, so other files in the folder are passed over without
            // being opened.
            if (!QLibrary::isLibrary(file))
                continue;
            const QString absolutePath = dir.absoluteFilePath(file);
            // A plug-in whose metadata names the key it serves ("destination":
            // the object type or the type alias, and the alias) waits until
            // the key is asked for, registered by another creator or the keys
            // are listed; it is loaded then, before the registry answers. The
            // key is made now, with the type alias the creator itself would
            // have given now. Without the object helper the creators make
            // their own fallbacks: they are loaded at once, as are plug-ins
            // without the metadata.
            const QJsonObject destination = QPluginLoader(absolutePath)
                                                .metaData()
                                                .value(QStringLiteral("MetaData"))
                                                .toObject()
                                                .value(QStringLiteral("destination"))
                                                .toObject();
            // Reading the metadata does not run the code of the plug-in. Absent entries read as
            // empty strings, which lead to the immediate load below.
            const QString alias = destination.value(QStringLiteral("alias")).toString();
            const QString objectType = destination.value(QStringLiteral("objectType")).toString();
            QString typeAlias = destination.value(QStringLiteral("typeAlias")).toString();
            // An object type overrides a type alias written beside it, because the alias in force
            // is the one the object helper gives.
            if (!objectType.isEmpty() && objectHelper)
                typeAlias = objectHelper->getObjectTypeAlias(objectType);
            // Waiting needs a complete key. With the alias "A" and the type alias "T" the plug-in
            // waits for "T.A"; with no alias it is loaded now. A plug-in naming an object type is
            // also loaded now if there is no object helper, even when it names a type alias as
            // well.
            if (!alias.isEmpty() && !typeAlias.isEmpty() && (objectType.isEmpty() || objectHelper)) {
                const QString key = QStringLiteral("%1.%2").arg(typeAlias, alias);
                ZV_LOG(Log::Messages) << "BusinessLogicHelper::Plugin waits for its key" << absolutePath << key;
                waitingPlugins.append(qMakePair(key, absolutePath));
                continue;
            }
            loadPlugin(absolutePath, QString());
        }
    }
    // The built-in creators come after both storages. Each call first loads the plug-ins waiting
    // for the same "<type alias>.*" key, so those replace the built-in creator already at start,
    // while plug-ins for single objects go on waiting.
    addBusinessLogicCreator(new DictItemBusinessLogicCreator());
    addBusinessLogicCreator(new DictTableBusinessLogicCreator());
    addBusinessLogicCreator(new FunctionItemBusinessLogicCreator());
    addBusinessLogicCreator(new FunctionTableBusinessLogicCreator());
    addBusinessLogicCreator(new MetaBusinessLogicCreator());
    addBusinessLogicCreator(new PartItemBusinessLogicCreator());
    addBusinessLogicCreator(new PartTableBusinessLogicCreator());
    addBusinessLogicCreator(new ProcedureBusinessLogicCreator());
    addBusinessLogicCreator(new RegisterItemBusinessLogicCreator());
    addBusinessLogicCreator(new RegisterTableBusinessLogicCreator());
    addBusinessLogicCreator(new ReportBusinessLogicCreator());
    addBusinessLogicCreator(new VirtualPartTableBusinessLogicCreator());
    addBusinessLogicCreator(new XsdItemBusinessLogicCreator());
}

// Builds the index key of a logic. Object "dict_item" 5 with uuid "u1", parent "dict_table" 7
// without a uuid and alias "A" give "dict_item|5|u1|dict_table|7||A". Empty parts keep their bars,
// so the positions do not shift. Other properties are not in the key, so equal keys do not prove
// equal objects.
QString BusinessLogicHelper::logicKey(const ObjectHelper::ObjectInfo &objectInfo,
                                      const ObjectHelper::ObjectInfo &parentObjectInfo, const QString &objectAlias)
{
    // Made in one pass: every record operation looks its logics up a few
    // times.
    const QLatin1String uuid(zv::objectUuidProperty);
    // The empty test spares the lookup for the many infos that carry no properties; the result is
    // the same empty string.
    const QString objectUuid =
        objectInfo.properties.isEmpty() ? QString() : objectInfo.properties.value(uuid).toString();
    const QString parentUuid =
        parentObjectInfo.properties.isEmpty() ? QString() : parentObjectInfo.properties.value(uuid).toString();
    const QChar bar(QLatin1Char('|'));
    QString key;
    // Beyond the texts, the key holds six bars and two numbers of at most 20 characters each, 46
    // in all, so the reserved space is enough and the string grows without reallocation.
    key.reserve(objectInfo.objectPurpose.size() + parentObjectInfo.objectPurpose.size() + objectUuid.size() +
                parentUuid.size() + objectAlias.size() + 48);
    // "<purpose>|<id>|<uuid>|", the object's and then the parent's.
    const auto appendObject = [&key, bar](const ObjectHelper::ObjectInfo &info, const QString &infoUuid) {
        key += info.objectPurpose;
        key += bar;
        key += QString::number(info.objectId);
        key += bar;
        key += infoUuid;
        key += bar;
    };
    appendObject(objectInfo, objectUuid);
    appendObject(parentObjectInfo, parentUuid);
    key += objectAlias;
    return key;
}

BaseBusinessLogic *BusinessLogicHelper::findBusinessLogic(const ObjectHelper::ObjectInfo &objectInfo,
                                                          const ObjectHelper::ObjectInfo &parentObjectInfo,
                                                          const QString &objectAlias)
{
    // The index narrows the search to the logics with the same purposes,
    // ids, uuids and alias; the first of them in creation order that is
    // equal in full is the one.
    const QList<BaseBusinessLogic *> candidates =
        businessLogicsByKey.values(logicKey(objectInfo, parentObjectInfo, objectAlias));
    // The order in which the index returns candidates is not relied on: the position in
    // businessLogics decides. With equal logics at positions 4 and 2, met in that order, the one
    // at 2 is returned.
    BaseBusinessLogic *found = nullptr;
    int foundIndex = -1;
    for (BaseBusinessLogic *logic : candidates) {
        // The full comparison is needed because the key covers just one of the properties.
        if (!(logic->getObjectInfo() == objectInfo && logic->getParentObjectInfo() == parentObjectInfo
              && logic->getObjectAlias() == objectAlias))
            continue;
        if (!found) {
            found = logic;
            continue;
        }
        // The position of the first match is looked up when a second one turns up. Usually there
        // is one match, and the linear search through the list is saved.
        if (foundIndex < 0)
            foundIndex = businessLogics.indexOf(found);
        const int index = businessLogics.indexOf(logic);
        if (index < foundIndex) {
            found = logic;
            foundIndex = index;
        }
    }
    return found;
}

// Files the logic in three places that must stay in step: the list in creation order, the index by
// key, and the key under which each logic was filed. Null is ignored, so callers may pass on
// whatever a creator returned.
void BusinessLogicHelper::addLogic(BaseBusinessLogic *logic)
{
    if (!logic)
        return;
    businessLogics.append(logic);
    const QString key = logicKey(logic->getObjectInfo(), logic->getParentObjectInfo(), logic->getObjectAlias());
    businessLogicsByKey.insert(key, logic);
    // The key is remembered because the identity of the logic may change later, and the index
    // entry can be removed only under the key it was filed with.
    businessLogicKeys.insert(logic, key);
}

// An empty string means that the logic may be handed out; any other text is the reason shown to
// the user. A build without the security part refuses nothing here.
QString BusinessLogicHelper::refusalFor(const ObjectHelper::ObjectInfo &objectInfo,
                                        const ObjectHelper::ObjectInfo &parentObjectInfo) const
{
    // Only procedures and reports are judged here: records are judged by
    // their rights at every write (the guarded writes, the translator), and
    // a record's logic must be there to say so.
    const bool procedure = objectInfo.objectPurpose == QLatin1String("procedure");
    const bool report = objectInfo.objectPurpose == QLatin1String("report");
    if (!procedure && !report)
        return QString();
#ifdef ZVBIZLOGIC_WITH_SECURITY
    // A missing security helper means no refusal, the same as a granted "VIEW" right.
    if (!securityHelper || securityHelper->isAccessCurrentUser(objectInfo, parentObjectInfo, QStringLiteral("VIEW")))
        return QString();
    const QString caption =
        objectHelper ? objectHelper->fillObjectCaption(objectInfo, false, DBUtils::defaultConnectionName) : QString();
    const QString alias =
        objectHelper ? objectHelper->fillObjectAlias(objectInfo, parentObjectInfo, false, DBUtils::defaultConnectionName)
                     : QString();
    // The caption names the object in the message; the alias takes its place when the caption is
    // empty.
    return QStringLiteral("У Вас нет прав на %1 «%2»")
        .arg(procedure ? QStringLiteral("выполнение процедуры") : QStringLiteral("просмотр отчета"),
             caption.isEmpty() ? alias : caption);
#else
    Q_UNUSED(parentObjectInfo)
    return QString();
#endif
}

// Accepts null, which is not a refusal, so a result of createBusinessLogic can be tested directly.
bool BusinessLogicHelper::isRefusal(const BaseBusinessLogic *businessLogic)
{
    return businessLogic && businessLogic->objectName() == QLatin1String(refusalObjectName);
}

BaseBusinessLogic *BusinessLogicHelper::refusedLogic(const ObjectHelper::ObjectInfo &objectInfo,
                                                     const ObjectHelper::ObjectInfo &parentObjectInfo,
                                                     const QString &objectAlias)
{
    const QString reason = refusalFor(objectInfo, parentObjectInfo);
    if (reason.isEmpty())
        return nullptr;
    const QString key = logicKey(objectInfo, parentObjectInfo, objectAlias);
    auto *refused = static_cast<RefusedBusinessLogic *>(refusedLogics.value(key));
    if (!refused) {
        refused = new RefusedBusinessLogic(objectInfo, parentObjectInfo, objectAlias, reason);
        refusedLogics.insert(key, refused);
    }
    refused->refusal = reason;
    return refused;
}

// Returns the live logic of the object or makes one. The registry keeps ownership, so callers
// release it through deleteBusinessLogic and not by deleting it themselves. Null comes back when
// there is no object helper, when the object has no unit, or when the creator made nothing.
BaseBusinessLogic *BusinessLogicHelper::createBusinessLogic(const ObjectHelper::ObjectInfo &objectInfo,
                                                            const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    // The gate comes first: a logic made while the user had the right is
    // not handed to a user who has it not.
    if (BaseBusinessLogic *refused = refusedLogic(objectInfo, parentObjectInfo, QString()))
        return refused;
    // Searches with an empty alias: a live logic that carries an alias is not returned here, even
    // if its object and parent are the same.
    if (BaseBusinessLogic *live = findBusinessLogic(objectInfo, parentObjectInfo, QString()))
        return live;
    // Logics are made and released for every record written without a
    // form: their traces are the objects' data level's, not the default's.
    ZV_LOG(Log::ObjectsData) << "BusinessLogicHelper::Create businessLogic for" << infoText(objectInfo) << "parent"
                             << infoText(parentObjectInfo);
    if (objectInfo.properties.contains(QLatin1String(zv::objectUuidProperty)))
        ZV_LOG(Log::ObjectsData) << "BusinessLogicHelper::New object uuid"
                                 << objectInfo.properties.value(QLatin1String(zv::objectUuidProperty)).toString();
    // An object without a unit gets no logic, not even the plain one made as the last resort
    // below.
    if (!objectHelper || objectHelper->findObjectUnit(objectInfo).isEmpty())
        return nullptr;
    const QString alias =
        objectHelper->fillObjectAlias(objectInfo, parentObjectInfo, false, DBUtils::defaultConnectionName);
    const QString typeAlias = objectHelper->fillObjectTypeAlias(objectInfo, false, DBUtils::defaultConnectionName);
    BaseBusinessLogic *logic = nullptr;
    // Goes from the particular to the general. For the type alias "T" and the alias "A" the keys
    // tried are "T.A" and then "T.*", and a plain BaseBusinessLogic serves if neither has a
    // creator. Each lookup can load a waiting plug-in. A creator that returns null ends the
    // search; the next choice is not tried.
    if (BaseBusinessLogicCreator *creator = creatorFor(QStringLiteral("%1.%2").arg(typeAlias, alias)))
        logic = creator->create(objectInfo, parentObjectInfo);
    else if (BaseBusinessLogicCreator *any = creatorFor(QStringLiteral("%1.*").arg(typeAlias)))
        logic = any->create(objectInfo, parentObjectInfo);
    else
        logic = new BaseBusinessLogic(objectInfo, parentObjectInfo, QString());
    addLogic(logic);
    return logic;
}

// Unlike createBusinessLogic, the alias comes from the caller and must have a creator of its own:
// there is no step down to "T.*" or to a plain logic, and the answer is null instead. The object
// unit is not checked either.
BaseBusinessLogic *BusinessLogicHelper::createBusinessLogicByAlias(const ObjectHelper::ObjectInfo &objectInfo,
                                                                   const ObjectHelper::ObjectInfo &parentObjectInfo,
                                                                   const QString &objectAlias)
{
    if (BaseBusinessLogic *refused = refusedLogic(objectInfo, parentObjectInfo, objectAlias))
        return refused;
    if (BaseBusinessLogic *live = findBusinessLogic(objectInfo, parentObjectInfo, objectAlias))
        return live;
    ZV_LOG(Log::Messages) << "BusinessLogicHelper::Create businessLogic for" << infoText(objectInfo) << "parent"
                          << infoText(parentObjectInfo) << "alias" << objectAlias;
    if (!objectHelper)
        return nullptr;
    const QString typeAlias = objectHelper->fillObjectTypeAlias(objectInfo, false, DBUtils::defaultConnectionName);
    BaseBusinessLogicCreator *creator =
        creatorFor(QStringLiteral("%1.%2").arg(typeAlias, objectAlias));
    if (!creator)
        return nullptr;
    // The three-argument create sets the alias before addLogic files the logic. The key then
    // contains it, and the next call with the same alias finds the live logic.
    BaseBusinessLogic *logic = creator->create(objectInfo, parentObjectInfo, objectAlias);
    addLogic(logic);
    return logic;
}

// Releases one logic and accepts null. The pointer is looked up in the list before anything is
// read through it, so one that is not listed is left alone.
void BusinessLogicHelper::deleteBusinessLogic(BaseBusinessLogic *businessLogic)
{
    if (!businessLogic)
        return;
    // Logics are mostly released soon after they were made: search from
    // the end.
    const int index = businessLogics.lastIndexOf(businessLogic);
    if (index < 0) {
        // A stand-in stays for its key; it is released with the others.
        return;
    }
    ZV_LOG(Log::ObjectsData) << "BusinessLogicHelper::Delete businessLogic for"
                             << infoText(businessLogic->getObjectInfo()) << "parent"
                             << infoText(businessLogic->getParentObjectInfo());
    businessLogics.removeAt(index);
    // Uses the remembered key, not a newly built one, which would miss the entry if the two
    // differed. The logic leaves all three containers before it is deleted, so a lookup during its
    // destruction does not return it.
    businessLogicsByKey.remove(businessLogicKeys.take(businessLogic), businessLogic);
    delete businessLogic;
}

void BusinessLogicHelper::businessLogicIdentityChanged(BaseBusinessLogic *businessLogic)
{
    if (!businessLogic || !businessLogicKeys.contains(businessLogic))
        return;
    businessLogicsByKey.remove(businessLogicKeys.value(businessLogic), businessLogic);
    const QString key = logicKey(businessLogic->getObjectInfo(), businessLogic->getParentObjectInfo(),
                                 businessLogic->getObjectAlias());
    businessLogicsByKey.insert(key, businessLogic);
    businessLogicKeys.insert(businessLogic, key);
}

void BusinessLogicHelper::deleteBusinessLogics()
{
    ZV_LOG(Log::Messages) << "BusinessLogicHelper::Delete all business logics" << businessLogics.size();
    // Each one as deleteBusinessLogic deletes it (with its log line), the
    // last made first.
    while (!businessLogics.isEmpty())
        deleteBusinessLogic(businessLogics.last());
    businessLogicsByKey.clear();
    businessLogicKeys.clear();
    qDeleteAll(refusedLogics);
    refusedLogics.clear();
}

ObjectOperationResult BusinessLogicHelper::executeGuiOperation(const ObjectHelper::ObjectInfo &objectInfo,
                                                               const ObjectHelper::ObjectInfo &parentObjectInfo,
                                                               const ObjectHelper::ObjectOperation &operation,
                                                               const ObjectPropertyList &properties)
{
    // Success is the starting value, so the operation counts as successful when no receiver is
    // connected to the signal.
    ObjectOperationResult result(QString::fromLatin1(zv::operationResultSuccess), QString(), QString(), 3, 0);
    emit executeGuiOperationSignal(objectInfo, parentObjectInfo, operation, properties, result);
    return result;
}

void BusinessLogicHelper::refreshGui(const ObjectHelper::ObjectInfo &objectInfo, const ObjectPropertyList &properties)
{
    emit refreshGuiSignal(objectInfo, properties);
}

void BusinessLogicHelper::refreshGuiLogic(const ObjectHelper::ObjectInfo &objectInfo,
                                          const ObjectPropertyList &properties)
{
    // A separate signal from the one refreshGui emits, so receivers can tell the two requests
    // apart.
    emit refreshGuiLogicSignal(objectInfo, properties);
}

void BusinessLogicHelper::addModulesToScriptHelper()
{
    // Without a script helper the module object is not created at all.
    if (scriptHelper)
        scriptHelper->registerModule(QStringLiteral("businessLogicHelper"), new BusinessLogicHelperScriptHelperModule());
}

// Finds a dictionary table by its alias and returns its refreshed data unit. The result is null if
// a helper is missing, the alias is unknown or no unit is given; callers have to test it.
QPointer<ObjectDataUnit> BusinessLogicHelper::dictionaryUnit(const QString &alias)
{
    if (!objectHelper || !objectDataHelper)
        return nullptr;
    const ObjectHelper::ObjectInfo object = objectHelper->getObjectByAlias(
        alias, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")), ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
    // Id 0 marks an object that was not found, so no unit is requested for it.
    if (object.objectId == 0)
        return nullptr;
    QPointer<ObjectDataUnit> unit = objectDataHelper->getContentDataUnit(object, ObjectHelper::ObjectInfo(),
                                                                         ObjectHelper::ObjectInfo());
    // Refreshed once, when the unit is obtained. The getters below return the kept unit without
    // refreshing it again.
    if (unit)
        unit->refresh(false);
    return unit;
}

void BusinessLogicHelper::addQtScriptsDictObjectDataUnit()
{
    qtScriptsDictObjectDataUnit = dictionaryUnit(QStringLiteral("СкриптыQt"));
}

void BusinessLogicHelper::addTemplatesDictObjectDataUnit()
{
    templatesDictObjectDataUnit = dictionaryUnit(QStringLiteral("Шаблоны"));
}

QPointer<ObjectDataUnit> BusinessLogicHelper::getQtScriptsDictObjectDataUnit()
{
    // A QPointer turns null when its unit is deleted, so this test covers both a dictionary not
    // found earlier and a unit destroyed since. While the dictionary is missing, each call repeats
    // the search.
    if (!qtScriptsDictObjectDataUnit)
        addQtScriptsDictObjectDataUnit();
    return qtScriptsDictObjectDataUnit;
}

QPointer<ObjectDataUnit> BusinessLogicHelper::getTemplatesDictObjectDataUnit()
{
    // The same renewal as for the scripts: the template methods ask here each time and need not
    // keep the unit themselves.
    if (!templatesDictObjectDataUnit)
        addTemplatesDictObjectDataUnit();
    return templatesDictObjectDataUnit;
}

void BusinessLogicHelper::showUseScriptsFromFilesWarning()
{
    // Lives as long as the process and is not stored, so the message can appear again after a
    // restart.
    static bool ask = true;
    if (!ask || !systemUtils)
        return;
    const int answer = systemUtils->showQuestionMessage(
        QStringLiteral("Редактор метаданных запущен в режиме чтения шаблонов и скриптов из БД. Возможность "
                       "использования шаблонов и скриптов из файлов отстутствует."),
        QStringLiteral("Для установки другого режима используйте опции командной строки."), QString(), QString(),
        {QStringLiteral("Просмотр#default"), QStringLiteral("Больше не напоминать#escape")}, 0, 4, true);
    // Answer 1 silences the message; any other answer lets it come up at the next call.
    if (answer == 1)
        ask = false;
}

void BusinessLogicHelper::showErrorMessageIfNoTableInDb(const ObjectHelper::ObjectInfo &objectInfo)
{
    if (!objectHelper || !objectDataHelper || !systemUtils)
        return;
    // Other kinds of object return silently. The check also comes before existsDBTable, so that
    // one is not asked about ids that do not belong to a dictionary table.
    if (objectHelper->getSimpleObjectInfo(objectInfo).objectPurpose != QLatin1String("dict_table"))
        return;
    if (objectDataHelper->existsDBTable(objectInfo.objectId))
        return;
    systemUtils->showInformationMessage(
        QStringLiteral("Объект метаданных <b>%1</b> был добавлен в список метаданных, но еще не создан в БД.")
            .arg(objectHelper->fillObjectCaption(objectInfo, false, DBUtils::defaultConnectionName)),
        QStringLiteral("Перестройте БД и повторите попытку.\nЕсли ошибка повторится, обратитесь к Администратору системы."),
        QString(), QStringLiteral("Ошибка просмотра объекта метаданных"), 10);
}

// ---- operation entry points -------------------------------------------------

void BusinessLogicHelper::executeOperation(ObjectHelper::ObjectInfo objectInfo,
                                           ObjectHelper::ObjectInfo parentObjectInfo,
                                           ObjectHelper::ObjectOperation operation, ObjectPropertyList properties,
                                           bool)
{
    // The flag is left unnamed because this class runs everything in its own process;
    // BusinessLogicHelperProxy is the one that reads it.
    BaseBusinessLogic::executeOperation(objectInfo, parentObjectInfo, operation, properties);
}

void BusinessLogicHelper::executeOperation(ObjectHelper::ObjectInfo objectInfo,
                                           ObjectHelper::ObjectInfo parentObjectInfo,
                                           ObjectHelper::ObjectOperation operation, ObjectPropertyList properties)
{
    // The false means that callers of the short form stay local. To have an operation forwarded
    // they must use the form with the flag.
    executeOperation(objectInfo, parentObjectInfo, operation, properties, false);
}

void BusinessLogicHelper::executeOperation(QVariantMap paramsMap)
{
    // Unpacks a forwarded request. The keys "oi", "poi", "o" and "p" must match those written by
    // BusinessLogicHelperProxy::requestMap. The false makes the receiving side run the operation
    // itself and not forward it once more.
    executeOperation(ObjectHelper::ObjectInfo(paramsMap.value(QStringLiteral("oi")).toMap()),
                     ObjectHelper::ObjectInfo(paramsMap.value(QStringLiteral("poi")).toMap()),
                     paramsMap.value(QStringLiteral("o")).toString(),
                     ObjectBaseTemplate::getObjectPropertiesFromVariantList(paramsMap.value(QStringLiteral("p")).toList()),
                     false);
}

void BusinessLogicHelper::executeChildOperation(ObjectHelper::ObjectInfo objectInfo,
                                                ObjectHelper::ObjectInfo parentObjectInfo,
                                                ObjectHelper::ObjectOperation operation,
                                                ObjectPropertyList properties, bool)
{
    // Goes to the static method of the logic class, as executeOperation does; the flag has no
    // effect here either.
    BaseBusinessLogic::executeChildOperation(objectInfo, parentObjectInfo, operation, properties);
}

void BusinessLogicHelper::executeChildOperation(ObjectHelper::ObjectInfo objectInfo,
                                                ObjectHelper::ObjectInfo parentObjectInfo,
                                                ObjectHelper::ObjectOperation operation,
                                                ObjectPropertyList properties)
{
    executeChildOperation(objectInfo, parentObjectInfo, operation, properties, false);
}

void BusinessLogicHelper::executeChildOperation(QVariantMap paramsMap)
{
    // Reads the same request keys as the executeOperation overload for a map, and is kept local in
    // the same way.
    executeChildOperation(ObjectHelper::ObjectInfo(paramsMap.value(QStringLiteral("oi")).toMap()),
                          ObjectHelper::ObjectInfo(paramsMap.value(QStringLiteral("poi")).toMap()),
                          paramsMap.value(QStringLiteral("o")).toString(),
                          ObjectBaseTemplate::getObjectPropertiesFromVariantList(
                              paramsMap.value(QStringLiteral("p")).toList()),
                          false);
}

ObjectBaseTemplate *BusinessLogicHelper::getObjectTemplate(ObjectHelper::ObjectInfo objectInfo,
                                                           ObjectHelper::ObjectInfo parentObjectInfo,
                                                           ObjectPropertyList properties)
{
    return BaseBusinessLogic::getObjectTemplate(objectInfo, parentObjectInfo, properties);
}

ObjectBaseTemplate *BusinessLogicHelper::getObjectTemplate(QString objectAlias, ObjectPropertyList properties)
{
    // Without the object helper the alias cannot be resolved, and an empty object info goes on to
    // the lookup of the logic.
    const ObjectHelper::ObjectInfo object = objectHelper ? objectHelper->getObjectByAlias(objectAlias)
                                                         : ObjectHelper::ObjectInfo();
    return getObjectTemplate(object, ObjectHelper::ObjectInfo(), properties);
}

QVariant BusinessLogicHelper::getObjectTemplate(QVariantMap paramsMap)
{
    const ObjectPropertyList properties =
        ObjectBaseTemplate::getObjectPropertiesFromVariantList(paramsMap.value(QStringLiteral("p")).toList());
    ObjectBaseTemplate *objectTemplate = nullptr;
    // A request with the key "a" names the object by alias, and "oi" and "poi" are then not read.
    // The requests made by requestMap have no "a" and take the second branch.
    if (paramsMap.contains(QStringLiteral("a")))
        objectTemplate = getObjectTemplate(paramsMap.value(QStringLiteral("a")).toString(), properties);
    else
        objectTemplate = getObjectTemplate(ObjectHelper::ObjectInfo(paramsMap.value(QStringLiteral("oi")).toMap()),
                                           ObjectHelper::ObjectInfo(paramsMap.value(QStringLiteral("poi")).toMap()),
                                           properties);
    // An empty map stands for "no template", since the answer travels as a QVariant and not as a
    // pointer.
    if (!objectTemplate)
        return QVariantMap();
    const QVariantMap map = objectTemplate->toMap();
    // The template was made for this request alone. It is copied into the map first and then
    // deleted with its whole tree, as no caller receives the pointer.
    ObjectBaseTemplate::deleteTree(objectTemplate);
    return map;
}

void BusinessLogicHelper::getScriptText(QString scriptName, QString relativePath, QString extension,
                                        QString *scriptText)
{
    // Answers through the pointer because the request arrives as a signal. The empty object infos
    // mean that the script is looked up by name, path and extension, without an object.
    if (scriptText)
        *scriptText = BaseBusinessLogic::getScriptText(scriptName, relativePath, extension,
                                                       ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
}

// ---- application-server proxy -----------------------------------------------

BusinessLogicHelperProxy::BusinessLogicHelperProxy(QObject *parent) : BusinessLogicHelper(parent)
{
}

// Packs a call into the map that the QVariantMap overloads of BusinessLogicHelper unpack. A key
// renamed here has to be renamed there too.
QVariantMap BusinessLogicHelperProxy::requestMap(const ObjectHelper::ObjectInfo &objectInfo,
                                                 const ObjectHelper::ObjectInfo &parentObjectInfo,
                                                 const QString &operation, const ObjectPropertyList &properties,
                                                 bool withOperation) const
{
    QVariantMap map;
    map.insert(QStringLiteral("oi"), objectInfo.toMap(false));
    map.insert(QStringLiteral("poi"), parentObjectInfo.toMap(false));
    // Left out for template requests, whose receiver does not read an operation.
    if (withOperation)
        map.insert(QStringLiteral("o"), operation);
    map.insert(QStringLiteral("p"), ObjectBaseTemplate::getObjectPropertiesToVariantList(properties));
    return map;
}

void BusinessLogicHelperProxy::executeOperation(ObjectHelper::ObjectInfo objectInfo,
                                                ObjectHelper::ObjectInfo parentObjectInfo,
                                                ObjectHelper::ObjectOperation operation,
                                                ObjectPropertyList properties, bool execOnAppServer)
{
    // Forwarding needs the flag, systemUtils and an existing application server. If one of them is
    // missing, the operation runs locally, so callers may set the flag without checking for a
    // server.
    if (execOnAppServer && systemUtils && systemUtils->isAppServerExist()) {
        // The leading "1" is the code that the SLOT() macro of Qt puts before a slot signature.
        // The rest must match the overload that takes the map.
        systemUtils->makeAppServerRequest(this, QStringLiteral("1executeOperation(QVariantMap)"),
                                          requestMap(objectInfo, parentObjectInfo, operation, properties, true));
        // Leaves before the local call, which would otherwise carry out the operation a second
        // time.
        return;
    }
    BusinessLogicHelper::executeOperation(objectInfo, parentObjectInfo, operation, properties, false);
}

void BusinessLogicHelperProxy::executeChildOperation(ObjectHelper::ObjectInfo objectInfo,
                                                     ObjectHelper::ObjectInfo parentObjectInfo,
                                                     ObjectHelper::ObjectOperation operation,
                                                     ObjectPropertyList properties, bool execOnAppServer)
{
    // The same conditions as for executeOperation, with the child slot named in the request.
    if (execOnAppServer && systemUtils && systemUtils->isAppServerExist()) {
        systemUtils->makeAppServerRequest(this, QStringLiteral("1executeChildOperation(QVariantMap)"),
                                          requestMap(objectInfo, parentObjectInfo, operation, properties, true));
        return;
    }
    BusinessLogicHelper::executeChildOperation(objectInfo, parentObjectInfo, operation, properties, false);
}

ObjectBaseTemplate *BusinessLogicHelperProxy::getObjectTemplate(ObjectHelper::ObjectInfo objectInfo,
                                                                ObjectHelper::ObjectInfo parentObjectInfo,
                                                                ObjectPropertyList properties)
{
    // There is no flag for templates: whenever an application server exists, it is the one that is
    // asked.
    if (!systemUtils || !systemUtils->isAppServerExist())
        return BusinessLogicHelper::getObjectTemplate(objectInfo, parentObjectInfo, properties);
    const QVariant answer =
        systemUtils->makeAppServerRequest(this, QStringLiteral("1getObjectTemplate(QVariantMap)"),
                                          requestMap(objectInfo, parentObjectInfo, QString(), properties, false));
    // Rebuilds the template from the map, and the caller owns the new object. On this path the
    // result is not null: an empty answer becomes a template made from an empty map, whereas the
    // local path can return nullptr.
    return new ObjectBaseTemplate(answer.toMap());
}

void createBusinessLogicHelper()
{
    // Creates the proxy in all cases, since it decides at each call whether to forward. It has no
    // parent object to delete it, and init() is a separate step that is not done here.
    businessLogicHelper = new BusinessLogicHelperProxy();
}
