// The level table of the script-reachable classes, and the gate that asks
// it where a call from a script enters a wrapped object.
#include "scriptslotlevels.h"

#include "scripthelper.h"

#include "log.h"

#include <QHash>
#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaType>
#include <QPointer>
#include <QReadWriteLock>
#include <QScriptContext>
#include <QScriptEngine>
#include <QSet>

#include <algorithm>

namespace {

constexpr int ownLevel = 0;
constexpr int userLevel = ScriptHelper::limitedLevel;
constexpr int trusted = ScriptHelper::trustedLevel;

// ---- the table ------------------------------------------------------------------------
//
// One list per class and level. Level 0 ("ownLevel"): the method touches
// nothing outside the script's own objects and values. Level 1
// ("userLevel"): it reads or writes what the user reaches under his own
// rights anyway (meta queries, the guarded writes, metadata look-ups, the
// rows of a data unit, dialogs, the storages' scripts). The trusted level:
// anything else (the program's shared state, options and settings,
// caches, local files, processes, privilege mode, deleting shared
// objects). A method missing here needs the trusted level too, but every
// method of a class a script below trust reaches is listed
// (tst_scriptslotlevels fails otherwise), so that each is decided.
struct Row
{
    const char *className;
    int level;
    const char *names;
};

const Row builtInRows[] = {
    // Every QObject's own: deleting it, and its two signals.
    {"QObject", trusted, "deleteLater destroyed objectNameChanged"},

    // ---- "scriptHelper" ----
    {"ScriptHelper", ownLevel,
     // engines, modules (each judged by its own level) and runs at the
     // caller's level
     "getModule getModuleObject createObject getScriptLevel setScriptLevel executeScriptByName executeScript "
     "executeScriptForObjectProperties evaluateScript isHaveDebug haveDefineIdentifier checkSyntaxExt "
     // dates
     "convertToDateTime convertDateTimeStringToFormat addDays addMonths addYears addSecs addMSecs getCurrentDate "
     "getCurrentDateTime getCurrentDateTimePlusSecs getCurrentDateTimePlusMSecs getDifferenceBetweenDates "
     "getDifferenceWithCurrentDate yearsBetween "
     // texts, hashes, encodings, RSA with a key given as text, JSON, numbers
     "toCamel removeAllSpaces getReplacedString getTrimmedString getSimplifiedString contains getCryptographicHash "
     "generateUuid versionId stringToBase64 stringFromBase64 toUnicode fromUnicode encryptWithPublicRSA "
     "encryptWithPrivateRSA decryptWithPublicRSA decryptWithPrivateRSA mapToJson mapFromJson listToJson "
     "listFromJson numeralFormat numeralUnformat getLogLevelFromLogLevels getLogLevelsFromLogLevel getOsType "
     "isWindowsOs isLinuxOs mSleep"},
    {"ScriptHelper", userLevel,
     // the log and the event loop
     "debug processEvent "
     // script look-ups, inside the storages and the scripts dictionary
     "includeScript getFunctionsFromFile executeScriptFromFile getScriptText getTextTemplatesScript "
     // messages, questions and the wait dialog
     "error warning information question askQuestion html htmlWithExec inputDialog showWaitDialog "
     "showWaitDialogWithDelay hideWaitDialog restoreWaitDialog changeWaitDialogText changeWaitDialogDetailedText "
     "setupWaitDialogProgress setupWaitDialogDetailedProgress refreshWaitDialog refreshDetailedWaitDialog "
     "setWaitDialogMode getWaitDialogMode setShowErrorMessages getLastErrorMessageInformativeText "
     "getLastErrorMessageDetailedText "
     // the program and the user (no password at any level)
     "getApplicationName getApplicationVersion getPlatformVersion getMetaDataVersion getCurrentUserInfo getLogLevel "
     "getMaxLogLevel getLogLevelInfoMap"},
    {"ScriptHelper", trusted,
     // runs from local files, the debugger
     "evaluateScriptFromFile evaluateScriptWithParams enableScriptDebuggerOnErrors getEnableScriptDebuggerOnErrors "
     "enableScriptDebuggerOnExec getEnableScriptDebuggerOnExec exceptionCatched debuggerCreatedInGui "
     "hideDebuggerInGui "
     // files, directories, archives and processes
     "readDataFromFile readTextFromFile writeDataToFile appendDataToFile writeTextToFile appendTextToFile copyFile "
     "renameFile removeFile calculateFileHash isFile isFileExists getAbsolutePath getAbsoluteDir "
     "getAbsoluteFilePath getFileNameByAbsPath getFileType isDir isDirExists dirIsReadable copyDir removeDir "
     "renameDir changeDir cdUpDir prepareDir getDirEntryList getDirEntryListDirs getDirEntryListFiles "
     "getDirEntryListDirsAndFiles getListFileNamesInDirectory makeUniqueTempDir killUniqueTempDir zipCompress "
     "zipDecompress execProcessExt execProcess runPythonScript getFileName getFileNames viewFile "
     // the host, the environment, directories and paths
     "getApplicationPath getCurrentHost getEnironmentVar haveCmdArg getDataDir getHomeDir getCurrentDir "
     "getUserAppLocalDataDirPath getTmpDir getTemporaryDir generateTmpFilePath getLastDir setLastDir "
     "setLastFileName getPostgresDir setPostgresDir "
     // the log level and the process-wide variables
     "setNewLogLevel setGlobalVariable getGlobalVariable"},

    // ---- the script's own objects ----
    {"ScriptCallbacker", ownLevel, "setValue getValue isAccepted accept ignore"},

    // ---- "objectDataHelper" ----
    {"ObjectDataHelperScriptHelperModule", ownLevel,
     "findObjectProperty isLinkedType isLinkedTypeFieldInfo getFieldEditTypeIcons getInitialInternalId "
     "getObjectField getDataUnitCountMetaQueryStr"},
    {"ObjectDataHelperScriptHelperModule", userLevel,
     // data units: obtained, refreshed, paged, read and changed in memory
     "haveDataUnitsOperation getContentDataUnit getContentDataUnitByAlias getMetaDataUnit refreshContentDataUnit "
     "refreshContentDataUnitWithCount refreshContentDataUnitForInsert prepareContentDataUnitDataItems "
     "refreshContentDataUnitItemCalcFields getContentDataUnitDataItems getContentDataUnitEmptyDataItem "
     "setContentDataUnitDataItems setContentDataUnitDataItemsCount findContentDataUnitDataItem "
     "findContentDataUnitDataItemById getContentDataUnitDataField getContentDataUnitDataFieldMap "
     "getContentDataUnitFieldValue getContentDataUnitFieldView getContentDataUnitFieldType "
     "setContentDataUnitDataField setContentDataUnitDataFieldMap setContentDataUnitFieldValue "
     "setContentDataUnitFieldView setContentDataUnitFieldType isContentDataUnitFieldTypeIsLinkedType "
     "getContentDataUnitObjectFields getContentDataUnitObjectFieldsWithDefaultValues "
     "getContentDataUnitObjectFieldGroups getContentDataUnitObjectField getContentDataUnitProperties "
     "getContentDataUnitProperty getContentDataUnitTableView getContentDataUnitTableFilters "
     "isContentDataUnitPrivilegeMode setContentDataUnitPrefilled isContentDataUnitPrefilled "
     "getDataUnitMetaQueryStr "
     // meta queries under the user's rights (privilege and native SQL
     // refused by the slots below the trusted level)
     "execMetaQuery execMetaQueryForReuse execMetaQuerySimple execPreparedMetaQuery "
     // metadata and type look-ups, the user's own settings, saved filters
     "getObjectInfo getObjectInfoByAlias fillObjectAlias findObjectChilds findTypeAliasById getTypeId getTypeAlias "
     "getFieldTypeId getFieldTypeAlias getTypeEditTypeByAlias getTypeTableAliasByAlias getTableAliasByTypeAlias "
     "getTypeAliasByTableAlias getFieldInfo getFieldInfoByTypeAlias getLinkObjectTypeAlias "
     "getViewByValueAndTypeAlias getUuidByValueAndTypeAlias existsDBTable getMenuSubsystemId getOption "
     "getSettingValue getSavedFiltersData convertFieldValueForBind getTableFields getLinkFieldInfoMap "
     "getItemFormFieldsForObject getChangesHistoryFieldsForObject getQueryObjectFields getMetaQueryFields "
     "getObjectItemsDataItems getObjectItemsDataItemsWithStates getObjectItemsTableMetaAlias "
     "checkPositionInheritanceCyrcle "
     // record writes through the guarded writers (the user's record rights)
     "insertObject insertObjectWithUUID insertObjects updateObject saveObject deleteObject deleteObjects "
     "deleteContentDataUnitObjects "
     // releasing what the script owns: a unit of its own namespace, a kept
     // query it made (the slots refuse the program's below the trusted
     // level)
     "deleteContentDataUnit clearPreparedMetaQuery"},
    {"ObjectDataHelperScriptHelperModule", trusted,
     // privilege mode, options, settings, features and caches, local
     // files, codes rewritten over a whole table
     "setContentDataUnitPrivilegeMode setOption saveOption "
     "setSettingValue saveAllFunctionalFeaturesValues updateStatusModelsCache calcCodesByHierarchy uploadFileToDb "
     "uploadFileToUploads replaceFileInUploads loadFileFromDB loadFileFromDBById"},

    // ---- the data units "objectDataHelper" hands out ----
    {"ObjectDataUnit", userLevel,
     "isEmpty getDataPurpose getDataUnit getObjectInfo getParentObjectInfo getUniqueObjectInfo "
     "getVirtualPartObjectInfo setVirtualPartObjectInfo isRefreshed reset setPrefilledType getPrefilledType "
     "setPrefilled setPrefilledWithFields isPrefilled setGenerateIdOnPrefill isGenerateIdOnPrefill "
     "setGenerateSerialNumberOnPrefill isGenerateSerialNumberOnPrefill setAlreadyPrefilled getAlreadyPrefilled "
     "reloadDataUnit clearDataItems refresh getInsertQuery prepareDataItems loadDataItems makeEmptyDataItem "
     "findDataItem fillFieldInfoValue fillBasementValue getDataItemsCount getDataUnitTableView "
     "getPreparedDataItemsCount getWhereConditions getSortOrders getParsedSortOrders "
     "isParsedSortOrdersValidForQuery sort getObjectItemNumbers getObjectDataItem getObjectDataItemById "
     "getObjectDataItemNumberById getObjectFieldInfo getObjectDataField getDataItemFieldValue getDataItemFieldView "
     "getDataItemFieldType getObjectFieldValue getObjectFieldView getObjectFieldType getObjectFields "
     "getObjectFieldGroups getObjectFieldsWithValues getObjectFieldsWithDefaultValues getObjectFieldMetaAliases "
     "getObjectFieldGroupMetaAliases fillDataFieldsIndex getDataFieldsIndex getObjectField setDataItemsCount "
     "recalcDataItemsNumbers setLimit setNeedUseWhereInsteadOfOffset setDoNotUseOffset setObjectDataItem "
     "setObjectDataItemEmptyItem removeObjectDataItem removeObjectDataItemById setObjectDataField "
     "setObjectFieldValue setObjectFieldView setObjectFieldType setObjectFieldValid setObjectFieldInfo "
     "setObjectFieldsInfo setObjectFields setObjectFieldGroups setObjectField"},

    // ---- a task's own object ("objectTask") ----
    {"TaskObject", ownLevel, "getParam getParamView setParam addParam"},
    // the daemon's report of a failed script
    {"TaskObject", trusted, "exceptionCatchedScript"},

    // ---- the exchange's rule-script objects ----
    {"ObjectExchange", ownLevel,
     "getProperty dateTimeFormat dateFormat setProperty addProperty setPropertyAttribute addRecordPart "
     "addRecordPartType getRecordPart getRecordPartRows setRecordPartPropertyAttribute"},
    {"ParametersExchange", ownLevel, "getParam setParam addParam"},
};

using Levels = QHash<QByteArray, int>;

struct Table
{
    QReadWriteLock lock;
    QHash<QByteArray, Levels> builtIn;
    QHash<const QMetaObject *, Levels> listed;
    // ownMethodsLevel by class, forgotten when a class is listed.
    QHash<const QMetaObject *, int> ownLevels;

    Table()
    {
        for (const Row &row : builtInRows) {
            Levels &levels = builtIn[QByteArray(row.className)];
            for (const QByteArray &name : QByteArray(row.names).split(' '))
                if (!name.isEmpty())
                    levels.insert(name, row.level);
        }
    }
};

Table &table()
{
    static Table instance;
    return instance;
}

int listedLocked(const Table &t, const QMetaObject *objectClass, const QByteArray &name)
{
    for (const QMetaObject *meta = objectClass; meta; meta = meta->superClass()) {
        const auto listed = t.listed.constFind(meta);
        if (listed != t.listed.constEnd()) {
            const auto it = listed->constFind(name);
            if (it != listed->constEnd())
                return it.value();
        }
        const auto builtIn = t.builtIn.constFind(QByteArray(meta->className()));
        if (builtIn != t.builtIn.constEnd()) {
            const auto it = builtIn->constFind(name);
            if (it != builtIn->constEnd())
                return it.value();
        }
    }
    return -1;
}

// The methods Qt Script shows by name: all but the private ones.
bool scriptVisible(const QMetaMethod &method)
{
    return method.access() != QMetaMethod::Private;
}

// The return type of the method a script calls by that name (the last
// declared, as Qt Script looks them up); void when there is none.
int returnTypeOf(const QMetaObject *objectClass, const QByteArray &name)
{
    for (int i = objectClass->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod method = objectClass->method(i);
        if (scriptVisible(method) && method.name() == name)
            return method.returnType();
    }
    return QMetaType::Void;
}

// ---- the gate ---------------------------------------------------------------------

// The options of the wrapper a script holds: no slots (the prototype's
// functions stand for them), no children by name, no methods of the base
// classes (served by the prototype as well).
constexpr QScriptEngine::QObjectWrapOptions gatedOptions =
    QScriptEngine::ExcludeSlots | QScriptEngine::ExcludeChildObjects | QScriptEngine::ExcludeSuperClassMethods
    | QScriptEngine::ExcludeDeleteLater;
// The options of the wrapper the gate calls a method through, which no
// script holds.
constexpr QScriptEngine::QObjectWrapOptions calleeOptions = QScriptEngine::ExcludeChildObjects
    | QScriptEngine::SkipMethodsInEnumeration | QScriptEngine::PreferExistingWrapperObject;

thread_local ScriptSlotLevels::EntryProbe *currentProbe = nullptr;

// The prototypes of the gated wrappers of one engine, by class, for the
// global object they were made under: a kept engine gives each run a
// global object of its own, and a run's changes to a prototype do not
// reach the next run.
class SlotGates : public QObject
{
public:
    explicit SlotGates(QScriptEngine *engine) : QObject(engine) {}

    QScriptValue global;
    QHash<const QMetaObject *, QScriptValue> prototypes;

    static SlotGates *of(QScriptEngine *engine)
    {
        auto *gates = engine->findChild<SlotGates *>(QString(), Qt::FindDirectChildrenOnly);
        return gates ? gates : new SlotGates(engine);
    }
};

QString methodText(const QObject *object, const QByteArray &name, bool helper)
{
    return helper ? QString::fromLatin1(name)
                  : QStringLiteral("%1.%2").arg(QLatin1String(object->metaObject()->className()),
                                                QLatin1String(name));
}

// The level a call of the method on the object needs now: the method's,
// the object's reach level and, for a gated wrapper (which shows them),
// the level of the class's own signals and invokables.
int neededLevel(const QObject *object, const QByteArray &name, bool helper)
{
    const QMetaObject *meta = object->metaObject();
    int needed = ScriptSlotLevels::callLevel(meta, name);
    if (!helper)
        needed = std::max(needed, ScriptSlotLevels::ownMethodsLevel(meta));
    if (scriptHelper)
        needed = std::max(needed, scriptHelper->reachLevel(object));
    return needed;
}

// The one check of a call from a script: the method of that name on the
// object, called with the context's this and arguments through the
// callee wrapper, or refused.
QScriptValue enter(QScriptContext *context, QScriptEngine *engine, QObject *object, const QByteArray &name,
                   const QScriptValue &self, bool helper)
{
    const int level = ScriptHelper::callerLevel(engine);
    const int needed = neededLevel(object, name, helper);
    if (level < needed) {
        ZV_LOG(Log::ErrorMessages) << "ScriptHelper::" << qPrintable(methodText(object, name, helper))
                                   << "refused at script level" << level << "(needs" << needed << ")";
        return ScriptSlotLevels::neutralValue(engine, returnTypeOf(object->metaObject(), name));
    }
    if (currentProbe) {
        currentProbe->entered(object, name);
        return QScriptValue(QScriptValue::UndefinedValue);
    }
    const QScriptValue callee = engine->newQObject(object, QScriptEngine::QtOwnership, calleeOptions);
    QScriptValue method = callee.property(QString::fromLatin1(name));
    if (!method.isFunction())
        return QScriptValue(QScriptValue::UndefinedValue);
    return method.call(self.isQObject() ? self : callee, context->argumentsObject());
}

QScriptValue gatedCall(QScriptContext *context, QScriptEngine *engine)
{
    const QByteArray name = context->callee().data().toString().toLatin1();
    const QScriptValue self = context->thisObject();
    QObject *object = self.toQObject();
    if (!object)
        return context->throwError(QScriptContext::TypeError,
                                   QStringLiteral("%1: this is not a QObject").arg(QString::fromLatin1(name)));
    return enter(context, engine, object, name, self, false);
}

QScriptValue faceCall(QScriptContext *context, QScriptEngine *engine)
{
    const QScriptValue data = context->callee().data();
    QObject *helper = data.property(QStringLiteral("helper")).toQObject();
    const QByteArray name = data.property(QStringLiteral("name")).toString().toLatin1();
    if (!helper)
        return QScriptValue(QScriptValue::UndefinedValue);
    return enter(context, engine, helper, name, QScriptValue(), true);
}

QScriptValue gatePrototype(QScriptEngine *engine, const QMetaObject *objectClass, const QScriptValue &base)
{
    SlotGates *gates = SlotGates::of(engine);
    const QScriptValue global = engine->globalObject();
    if (!gates->global.strictlyEquals(global)) {
        gates->global = global;
        gates->prototypes.clear();
    }
    const auto found = gates->prototypes.constFind(objectClass);
    if (found != gates->prototypes.constEnd())
        return found.value();
    QScriptValue prototype = engine->newObject();
    prototype.setPrototype(base);
    for (const QByteArray &name : ScriptSlotLevels::methodNames(objectClass)) {
        QScriptValue function = engine->newFunction(gatedCall);
        function.setData(QString::fromLatin1(name));
        prototype.setProperty(QString::fromLatin1(name), function, QScriptValue::SkipInEnumeration);
    }
    gates->prototypes.insert(objectClass, prototype);
    return prototype;
}

} // namespace

// ---- the table ------------------------------------------------------------------------

int ScriptSlotLevels::listedLevel(const QMetaObject *objectClass, const QByteArray &name)
{
    if (!objectClass)
        return -1;
    Table &t = table();
    QReadLocker locker(&t.lock);
    return listedLocked(t, objectClass, name);
}

int ScriptSlotLevels::callLevel(const QMetaObject *objectClass, const QByteArray &name)
{
    const int level = listedLevel(objectClass, name);
    return level >= 0 ? level : int(trusted);
}

int ScriptSlotLevels::ownMethodsLevel(const QMetaObject *objectClass)
{
    if (!objectClass)
        return 0;
    Table &t = table();
    {
        QReadLocker locker(&t.lock);
        const auto it = t.ownLevels.constFind(objectClass);
        if (it != t.ownLevels.constEnd())
            return it.value();
    }
    int level = 0;
    for (int i = objectClass->methodOffset(); i < objectClass->methodCount(); ++i) {
        const QMetaMethod method = objectClass->method(i);
        if (scriptVisible(method) && method.methodType() != QMetaMethod::Slot)
            level = std::max(level, callLevel(objectClass, method.name()));
    }
    QWriteLocker locker(&t.lock);
    t.ownLevels.insert(objectClass, level);
    return level;
}

QList<QByteArray> ScriptSlotLevels::methodNames(const QMetaObject *objectClass)
{
    QList<QByteArray> names;
    if (!objectClass)
        return names;
    QSet<QByteArray> seen;
    for (int i = 0; i < objectClass->methodCount(); ++i) {
        const QMetaMethod method = objectClass->method(i);
        if (!scriptVisible(method))
            continue;
        const QByteArray name = method.name();
        if (!seen.contains(name)) {
            seen.insert(name);
            names.append(name);
        }
    }
    return names;
}

QStringList ScriptSlotLevels::unlisted(const QMetaObject *objectClass)
{
    QStringList names;
    for (const QByteArray &name : methodNames(objectClass))
        if (listedLevel(objectClass, name) < 0)
            names.append(QString::fromLatin1(name));
    return names;
}

QStringList ScriptSlotLevels::tableClasses()
{
    QStringList names;
    for (const Row &row : builtInRows)
        if (!names.contains(QLatin1String(row.className)))
            names.append(QLatin1String(row.className));
    return names;
}

QHash<QByteArray, int> ScriptSlotLevels::tableRows(const QByteArray &className)
{
    Table &t = table();
    QReadLocker locker(&t.lock);
    return t.builtIn.value(className);
}

void ScriptSlotLevels::list(const QMetaObject *objectClass, int level, const QStringList &names)
{
    if (!objectClass)
        return;
    Table &t = table();
    QWriteLocker locker(&t.lock);
    Levels &levels = t.listed[objectClass];
    for (const QString &name : names)
        levels.insert(name.toLatin1(), level);
    t.ownLevels.clear();
}

// ---- the gate -----------------------------------------------------------------------

QScriptValue ScriptSlotLevels::wrap(QScriptEngine *engine, QObject *object)
{
    if (!engine)
        return QScriptValue();
    if (!object)
        return engine->nullValue();
    QScriptValue wrapper = engine->newQObject(object, QScriptEngine::QtOwnership, gatedOptions);
    wrapper.setPrototype(gatePrototype(engine, object->metaObject(), wrapper.prototype()));
    return wrapper;
}

QScriptValue ScriptSlotLevels::helperFace(QScriptEngine *engine, QObject *helper)
{
    if (!engine || !helper)
        return QScriptValue();
    QScriptValue face = engine->newObject();
    const QScriptValue helperValue = engine->newQObject(helper, QScriptEngine::QtOwnership, calleeOptions);
    for (const QByteArray &name : methodNames(helper->metaObject())) {
        QScriptValue function = engine->newFunction(faceCall);
        QScriptValue data = engine->newObject();
        data.setProperty(QStringLiteral("helper"), helperValue);
        data.setProperty(QStringLiteral("name"), QString::fromLatin1(name));
        function.setData(data);
        face.setProperty(QString::fromLatin1(name), function);
    }
    return face;
}

QScriptValue ScriptSlotLevels::neutralValue(QScriptEngine *engine, int returnType)
{
    switch (returnType) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return QScriptValue(QString());
    case QMetaType::Bool:
        return QScriptValue(false);
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QScriptValue(-1);
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
        return engine->newArray();
    case QMetaType::QVariantMap:
        return engine->newObject();
    default:
        return QScriptValue(QScriptValue::UndefinedValue);
    }
}

ScriptSlotLevels::EntryProbe::EntryProbe(Probe probe) : probe(std::move(probe)), previous(currentProbe)
{
    currentProbe = this;
}

ScriptSlotLevels::EntryProbe::~EntryProbe()
{
    currentProbe = previous;
}
