// The GUI-logic registry with its plug-ins, and the cache of live GUI logics.
#include "guilogichelper.h"

#include "baseguilogic.h"
#include "baseguilogiccreator.h"
#include "guilogichelperscripthelpermodule.h"
#include "guilogics.h"

#include "dbutils.h"
#include "log.h"
#include "scripthelper.h"
#include "securityhelper.h"
#include "systemutils.h"

#include <QDir>
#include <QLibrary>
#include <QPluginLoader>
#include <QPointer>
#include <QTextCodec>

GuiLogicHelper *guiLogicHelper = nullptr;

namespace {

// Tells the user why no logic was given; without systemUtils the refusal is silent and the caller
// sees only the null.
void refuse(const char *text)
{
    if (!systemUtils)
        return;
    systemUtils->hideWaitDialog(QString(), true);
    // The text arrives as raw bytes and is decoded with the application's codec, so the literals
    // passed in must be stored in the encoding that this codec reads.
    systemUtils->showErrorMessage(systemUtils->getCodec()->toUnicode(text), QString(), QString(), QString(), 0, 3);
}

} // namespace

GuiLogicHelper::GuiLogicHelper(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("GuiLogicHelper"));
}

GuiLogicHelper::~GuiLogicHelper()
{
    // Deletes the cached logics, and with them their forms, while the helper's own members still
    // exist.
    deleteGuiLogics();
}

void GuiLogicHelper::addGuiLogicCreator(BaseGuiLogicCreator *creator)
{
    if (creator) {
        const QString alias = creator->getDestinationAlias();
        const QString key = QStringLiteral("%1.%2").arg(creator->getDestinationPurpose(), alias);
        // A creator whose key is taken is neither stored nor initialised, and it stays with the
        // caller; loadPlugins relies on this for the built-in ones.
        if (!guiLogicCreators.contains(key)) {
            ZV_LOG(Log::Messages) << "GuiLogicHelper::Add gui business logic creator" << key;
            guiLogicCreators.insert(key, creator);
            // Runs after the insert, so init can already find its creator in the registry.
            creator->init();
        }
    }
    if (systemUtils)
        systemUtils->refreshApplication();
}

void GuiLogicHelper::loadPlugins()
{
    // Storage 1 is read before storage 0. As the first creator under a key stays, a plug-in from
    // storage 1 wins over one with the same key from storage 0.
    for (int storage = 1; storage >= 0; --storage) {
        const QString path = QStringLiteral("%1/%2").arg(systemUtils ? systemUtils->getDataDir(storage) : QString(),
                                                         QStringLiteral("plugins/gui"));
        ZV_LOG(Log::Messages) << "GuiLogicHelper::Loading plugins from data storage"
                              << (systemUtils ? systemUtils->getDataStorageName(storage) : QString())
                              << "from path" << path;
        QDir dir{QString()};
        // A storage without the plug-in directory is logged and skipped; the other storage and the
        // built-in creators are still loaded.
        if (!dir.cd(path)) {
            ZV_LOG(Log::ErrorMessages) << "GuiLogicHelper::Can't change dir" << path;
            continue;
        }
        for (const QString &fileName : dir.entryList(QDir::Files, QDir::Unsorted)) {
            // Judges by the file name alone, so a file with a library suffix may still fail to
            // load below.
            if (!QLibrary::isLibrary(fileName))
                continue;
            const QString filePath = dir.absoluteFilePath(fileName);
            ZV_LOG(Log::Messages) << "GuiLogicHelper::Load plugin" << filePath;
            // The loader is local, but its destructor does not unload the library, so the instance
            // stays valid after the loop moves on.
            QPluginLoader loader(filePath);
            QObject *instance = loader.instance();
            if (!instance) {
                ZV_LOG(Log::ErrorMessages) << "GuiLogicHelper::Can't load plugin" << loader.errorString();
                continue;
            }
            if (auto *creator = qobject_cast<BaseGuiLogicCreator *>(instance))
                addGuiLogicCreator(creator);
            else
                ZV_LOG(Log::ErrorMessages) << "GuiLogicHelper:: Skip plugin.";
        }
    }

    // A built-in creator whose key a plug-in already holds is not kept.
    const auto addBuiltIn = [this](BaseGuiLogicCreator *creator) {
        addGuiLogicCreator(creator);
        // After a lost key the new pointer is not among the registered values, which is how the
        // lambda knows that nobody took it over.
        if (!guiLogicCreators.values().contains(creator))
            delete creator;
    };
    // The built-in creators come after the plug-ins, so a plug-in with the same key replaces a
    // built-in one.
    addBuiltIn(new DictItemGuiLogicCreator());
    addBuiltIn(new DictTableGuiLogicCreator());
    addBuiltIn(new FunctionItemGuiLogicCreator());
    addBuiltIn(new FunctionTableGuiLogicCreator());
    addBuiltIn(new MetaGuiLogicCreator());
    addBuiltIn(new PartItemGuiLogicCreator());
    addBuiltIn(new PartTableGuiLogicCreator());
    addBuiltIn(new RegisterItemGuiLogicCreator());
    addBuiltIn(new RegisterTableGuiLogicCreator());
    addBuiltIn(new XsdItemGuiLogicCreator());
}

void GuiLogicHelper::addModulesToScriptHelper()
{
    // Without scriptHelper the module is left out and not added later by itself, so scriptHelper
    // has to exist before init is called.
    if (scriptHelper)
        scriptHelper->registerModule(QStringLiteral("guiLogicHelper"), new GuiLogicHelperScriptHelperModule(nullptr));
}

void GuiLogicHelper::init()
{
    loadPlugins();
    addModulesToScriptHelper();
}

// ---- the cache ------------------------------------------------------------------------------

BaseGuiLogic *GuiLogicHelper::createGuiLogic(const ObjectHelper::ObjectInfo &objectInfo,
                                             const ObjectHelper::ObjectInfo &parentObjectInfo, bool skipRightsCheck)
{
    // The right to see the object is the current user's now: a logic made
    // for it earlier (under another user, or before the rights changed) is
    // asked for again, never taken as a decision once made.
    if (BaseGuiLogic *found = findGuiLogic(objectInfo, parentObjectInfo)) {
        if (!skipRightsCheck && securityHelper
            && !securityHelper->isAccessCurrentUser(objectInfo, parentObjectInfo, QStringLiteral("VIEW"))) {
            refuse("У Вас нет прав на выполнение данной операции!");
            return nullptr;
        }
        return found;
    }
    ZV_LOG(Log::Messages) << "GuiLogicHelper::Create gui logic for" << objectInfo.objectPurpose << objectInfo.objectId
                          << "parent" << parentObjectInfo.objectPurpose << parentObjectInfo.objectId;
    if (objectInfo.properties.contains(QStringLiteral("uuid")))
        ZV_LOG(Log::ObjectsData) << "GuiLogicHelper::New object uuid"
                                 << objectInfo.properties.value(QStringLiteral("uuid")).toString();

    // An object purpose without a data unit is refused before the rights are asked and before any
    // alias is worked out.
    if (!objectHelper || objectHelper->findObjectUnit(objectInfo.objectPurpose).isEmpty()) {
        refuse("Не найден модуль данных объекта!");
        return nullptr;
    }
    if (!skipRightsCheck && securityHelper
        && !securityHelper->isAccessCurrentUser(objectInfo, parentObjectInfo, QStringLiteral("VIEW"))) {
        refuse("У Вас нет прав на выполнение данной операции!");
        return nullptr;
    }

    const QString typeAlias = objectHelper->fillObjectTypeAlias(objectInfo, false, DBUtils::defaultConnectionName);
    const QString objectAlias =
        objectHelper->fillObjectAlias(objectInfo, parentObjectInfo, false, DBUtils::defaultConnectionName);
    // The most specific creator wins. For type alias "A" and object alias "B" the keys "A.B" and
    // then "A.*" are tried, and if neither is registered a plain BaseGuiLogic is made.
    BaseGuiLogicCreator *creator = guiLogicCreators.value(QStringLiteral("%1.%2").arg(typeAlias, objectAlias));
    if (!creator)
        creator = guiLogicCreators.value(QStringLiteral("%1.%2").arg(typeAlias, QStringLiteral("*")));
    BaseGuiLogic *logic = creator ? creator->create(objectInfo, parentObjectInfo)
                                  : new BaseGuiLogic(objectInfo, parentObjectInfo);
    // A creator may decline by returning null; nothing is cached then, and the next request tries
    // again.
    if (!logic)
        return nullptr;
    // From here the cache owns the logic: callers get a borrowed pointer, and deleteGuiLogic is
    // what ends it.
    guiLogics.append(logic);
    return logic;
}

BaseGuiLogic *GuiLogicHelper::findGuiLogic(const ObjectHelper::ObjectInfo &objectInfo,
                                           const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    const QList<BaseGuiLogic *> logics = guiLogics;
    for (BaseGuiLogic *logic : logics) {
        // Both infos are read from the logic at each search, so setObjectInfo or
        // setParentObjectInfo on a cached logic changes the pair it is found under.
        if (logic->getObjectInfo() == objectInfo && logic->getParentObjectInfo() == parentObjectInfo)
            return logic;
    }
    return nullptr;
}

void GuiLogicHelper::deleteGuiLogic(BaseGuiLogic *guiLogic)
{
    if (!guiLogic)
        return;
    // The log line reads the object before the list is searched, so the pointer must be to a live
    // logic even if it is not cached.
    ZV_LOG(Log::Messages) << "GuiLogicHelper::Delete gui logic of " << guiLogic->getObjectInfo().objectPurpose
                          << guiLogic->getObjectInfo().objectId;
    for (int i = 0; i < guiLogics.size(); ++i) {
        if (guiLogics.at(i) == guiLogic) {
            // Taken out of the list before the delete, so code that runs while the logic's forms
            // are destroyed cannot find it or delete it twice. A logic that is not in the list is
            // left alone.
            guiLogics.removeAt(i);
            delete guiLogic;
            return;
        }
    }
}

void GuiLogicHelper::deleteGuiLogics()
{
    ZV_LOG(Log::Messages) << "GuiLogicHelper::Delete all gui logics" << guiLogics.size();
    // Takes the last entry afresh each time instead of walking by index, since deleting one logic
    // may remove others as well.
    while (!guiLogics.isEmpty())
        deleteGuiLogic(guiLogics.last());
}

void GuiLogicHelper::deleteGuiLogicsOfObject(const ObjectHelper::ObjectInfo &objectInfo)
{
    ZV_LOG(Log::Messages) << "GuiLogicHelper::Delete all gui logics of " << objectInfo.objectPurpose
                          << objectInfo.objectId;
    for (int i = guiLogics.size() - 1; i >= 0; --i) {
        // One deletion can take further logics with it. Say five are cached and deleting index 4
        // removes two more: two remain, indexes 3 and 2 are skipped, and the walk goes on at 1.
        if (i >= guiLogics.size())
            continue;
        BaseGuiLogic *logic = guiLogics.at(i);
        // Logics that have the object as their parent go too, not only the object's own.
        if (logic->getObjectInfo() == objectInfo || logic->getParentObjectInfo() == objectInfo)
            deleteGuiLogic(logic);
    }
}

bool GuiLogicHelper::findAndCloseDialogs()
{
    // A logic deleted while an earlier logic's question was open is not
    // asked: the walk checks that each one is still cached.
    QList<QPointer<BaseGuiLogic>> logics;
    for (BaseGuiLogic *logic : guiLogics)
        logics.append(logic);
    for (const QPointer<BaseGuiLogic> &logic : logics) {
        if (!logic || !guiLogics.contains(logic.data()))
            continue;
        // The first refusal ends the walk, and the logics after it are not asked.
        if (!logic->findAndCloseDialogs())
            return false;
    }
    return true;
}

ObjectWidget *GuiLogicHelper::findObjectWidget(const ObjectHelper::ObjectInfo &objectInfo,
                                               const ObjectHelper::ObjectInfo &parentObjectInfo,
                                               const QString &objectWidgetClass)
{
    // Only searches the cache, so asking for a form does not create a logic or check rights.
    BaseGuiLogic *logic = findGuiLogic(objectInfo, parentObjectInfo);
    return logic ? logic->findObjectWidget(objectWidgetClass) : nullptr;
}
