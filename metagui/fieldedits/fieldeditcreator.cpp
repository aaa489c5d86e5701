/*
 * Keeps a registry from edit type keys to creator objects and uses it to build the editor that
 * suits a field. The first creator registered for a key keeps it, so the order of loading is the
 * order of precedence: plug-ins come before the second group of built-in creators, and the first
 * group beats them only if it is registered earlier. Plug-ins that declare their types are merely
 * listed at the search. Each way into the registry therefore resolves the waiting plug-ins it
 * concerns before it reads or inserts, which keeps the precedence as if they had been loaded when
 * found.
 */
#include "fieldedits/fieldeditcreator.h"

#include "fieldedits/fieldcodeedits.h"
#include "fieldedits/fieldcomplexedit.h"
#include "fieldedits/fielddicttextedit.h"
#include "fieldedits/fieldflowedits.h"
#include "fieldedits/fieldjsonedit.h"
#include "fieldedits/fieldimageedit.h"
#include "fieldedits/fieldlistedits.h"
#include "fieldedits/fieldmultilineedit.h"
#include "fieldedits/fieldnumberedit.h"
#include "fieldedits/fieldpropertieslistedit.h"
#include "fieldedits/fieldsimpleedits.h"
#include "fieldedits/fieldtextedit.h"
#include "fieldedits/pathfieldedit.h"

#include "log.h"
#include "objects/objects_p.h"
#include "systemutils.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QPluginLoader>

#include <algorithm>

namespace {

// Keys in QString order (by UTF-16 code units), as QMap keeps them.
QMap<QString, FieldEditCreator *> &registry()
{
    // Made at first use, so it does not depend on the order in which static objects are set up.
    // One creator may stand under several keys, so an entry must not be taken for its sole owner.
    static QMap<QString, FieldEditCreator *> creators;
    return creators;
}

typedef FieldEditCreator *(*CreatorFactory)();

// Gives each creator class a plain function of the same signature, so the table below can hold
// them all and a creator is made only when its row is registered.
template<class T>
FieldEditCreator *makeCreator()
{
    return new T();
}

// The built-in creators in their fixed places: rows 1 to 7 are the first
// group, rows 8 to 32 the second.
struct InternalRow
{
    // Groups are chosen by this number, not by the place in the array.
    int row;
    CreatorFactory factory;
};

const InternalRow internalRows[] = {
    {1, &makeCreator<FieldTextEditCreator>},
    {2, &makeCreator<FieldEditableListEditCreator>},
    {3, &makeCreator<FieldListEditCreator>},
    {4, &makeCreator<FieldCheckBoxEditCreator>},
    {5, &makeCreator<PathFieldEditCreator>},
    {6, &makeCreator<FieldIntegerEditCreator>},
    {7, &makeCreator<FieldScriptEditCreator>},
    {8, &makeCreator<FieldTextWithNullEditCreator>},
    {9, &makeCreator<FieldLongTextEditCreator>},
    {10, &makeCreator<FieldBigLongTextEditCreator>},
    {11, &makeCreator<FieldHtmlEditCreator>},
    {12, &makeCreator<FieldImageEditCreator>},
    {13, &makeCreator<FieldImagePlusEditCreator>},
    {14, &makeCreator<FieldColorEditCreator>},
    {15, &makeCreator<FieldPropertiesListEditCreator>},
    {16, &makeCreator<FieldPriceEditCreator>},
    {17, &makeCreator<FieldFloatEditCreator>},
    {18, &makeCreator<FieldDateTimeEditCreator>},
    {19, &makeCreator<FieldDateEditCreator>},
    {20, &makeCreator<FieldTimeEditCreator>},
    {21, &makeCreator<FieldDictTextEditCreator>},
    {22, &makeCreator<FieldLinkListEditCreator>},
    {23, &makeCreator<FieldComplexEditCreator>},
    {24, &makeCreator<FieldMultyLineEditCreator>},
    {25, &makeCreator<FieldFlowListEditCreator>},
    {26, &makeCreator<FieldLabelCreator>},
    {27, &makeCreator<BannedForEditCellLabelFieldEditCreator>},
    {28, &makeCreator<FieldInvincibleCreator>},
    {29, &makeCreator<FieldOptionEditCreator>},
    {30, &makeCreator<FieldFilterQueryEditCreator>},
    {31, &makeCreator<FieldJsonEditCreator>},
    {32, &makeCreator<FieldQmlEditCreator>},
};

// Both ends are included. The rows go through addFieldEditCreator(), so a waiting plug-in that
// declares the same type is loaded first and keeps the key.
void registerRows(int first, int last)
{
    for (const InternalRow &row : internalRows)
        if (row.row >= first && row.row <= last)
            FieldEditCreator::addFieldEditCreator(row.factory());
}

// Whether a registry key answers a looked-up key: itself, or a key ending
// in '*' whose part before the first '*' begins it.
bool keyAnswers(const QString &registered, const QString &key)
{
    // "string.Ц*" answers "string.Цвет", and "string.*" answers any key that begins with
    // "string.". A star that is not at the end has no special meaning, and such a key must match
    // as a whole.
    if (registered.endsWith(QLatin1Char('*')))
        return key.startsWith(registered.left(registered.indexOf(QLatin1Char('*'))));
    return registered == key;
}

// The plug-ins whose metadata names their edit types ("editTypes" in their
// JSON) wait here, in the order the storage search found them, until a
// type they serve is looked up or registered, or the registry is listed;
// then they are loaded before the registry answers, so that every answer
// is the one it would be had they all been loaded at start.
struct WaitingPlugin
{
    QString file;
    QStringList editTypes;
    // A loaded plug-in stays in the list with this flag set: the indexes hold while loading
    // recurses, and a second search still recognises the file.
    bool loaded = false;
};

QList<WaitingPlugin> &waiting()
{
    static QList<WaitingPlugin> plugins;
    return plugins;
}

// The number of entries not loaded yet. It must change together with the list and the loaded flag,
// because resolve() and resolveAll() return at once when it is 0.
int waitingCount = 0;

// Declared ahead because the plug-in loading needs it; its body follows the class's own methods.
void insertCreator(FieldEditCreator *creator);

// Loads one file and registers its creator. An empty declared list means that the metadata named
// no types. A file that can't be loaded or holds no creator is logged and passed over, and the
// search goes on.
void loadPluginFile(const QString &file, const QStringList &declared)
{
    ZV_LOG(Log::Messages) << "FieldEditCreator::Load plugin" << QFileInfo(file).fileName();
    // The loader may go out of scope: QPluginLoader's destructor does not unload the library, so
    // the instance lives on.
    QPluginLoader loader(file);
    QObject *instance = loader.instance();
    if (!instance) {
        ZV_LOG(Log::ErrorMessages) << "FieldEditCreator::Can't load plugin" << loader.errorString();
        return;
    }
    // qt_metacast() finds the interface by its id string and returns a void pointer already
    // adjusted to it, which is what makes the static_cast valid; it is null when the plug-in does
    // not have the interface.
    auto *creator = static_cast<FieldEditCreator *>(instance->qt_metacast(FieldEditCreator_iid));
    if (!creator) {
        ZV_LOG(Log::ErrorMessages) << "FieldEditCreator:: Skip plugin.";
        return;
    }
    QStringList keys;
    keys << creator->getEditType() << creator->getEditTypes();
    // A creator may leave getEditType() empty and name its types in getEditTypes() alone; the
    // empty key must not be taken for an undeclared type.
    keys.removeAll(QString());
    for (const QString &key : qAsConst(keys)) {
        if (!declared.contains(key)) {
            // The metadata did not name every type: the creator goes in as a
            // late one would, after whatever else waits for its types.
            if (!declared.isEmpty())
                ZV_LOG(Log::ErrorMessages) << "FieldEditCreator::Plugin" << file << "declares" << declared
                                           << "but serves" << keys;
            FieldEditCreator::addFieldEditCreator(creator);
            return;
        }
    }
    // Inserted directly: loadWaitingPlugin() has already loaded the earlier plug-ins that share a
    // type. addFieldEditCreator() would also load the later ones first and let them take the keys.
    insertCreator(creator);
}

// Loads one waiting plug-in after the earlier ones that share a type with it. Say 0 serves "a", 1
// serves "a" and "b", and 2 serves "b": asked for 1, it loads 0 first, and 2 stays waiting. The
// recursion goes only to smaller indexes, so it ends.
void loadWaitingPlugin(int index)
{
    QList<WaitingPlugin> &all = waiting();
    // Needed because an earlier step of the same pass may have loaded this one already.
    if (all.at(index).loaded)
        return;
    // The plug-ins found before it that serve one of its types go first.
    const QStringList types = all.at(index).editTypes;
    for (int other = 0; other < index; ++other) {
        if (all.at(other).loaded)
            continue;
        for (const QString &type : all.at(other).editTypes) {
            if (types.contains(type)) {
                loadWaitingPlugin(other);
                break;
            }
        }
    }
    // Marked before the file is loaded: registering its creator can call resolve() again, which
    // would otherwise come back to this entry and load it twice.
    all[index].loaded = true;
    --waitingCount;
    const QString file = all.at(index).file;
    loadPluginFile(file, types);
}

// Loads the waiting plug-ins with a type that answers the key (or, exact,
// with the key itself).
void resolve(const QString &key, bool exact)
{
    if (waitingCount == 0)
        return;
    QList<WaitingPlugin> &all = waiting();
    // Walks by index and reads the flag afresh each time, since loading one plug-in can load
    // others of the list.
    for (int index = 0; index < all.size(); ++index) {
        if (all.at(index).loaded)
            continue;
        for (const QString &type : all.at(index).editTypes) {
            // For the key "string.Цвет" the loose form also loads a plug-in that declares
            // "string.*"; the exact form loads only one that declares "string.Цвет" itself.
            if (exact ? type == key : keyAnswers(type, key)) {
                loadWaitingPlugin(index);
                break;
            }
        }
    }
}

void resolveAll()
{
    if (waitingCount == 0)
        return;
    // Going up by index keeps the order in which the files were found, so an earlier file wins a
    // shared key.
    for (int index = 0; index < waiting().size(); ++index)
        loadWaitingPlugin(index);
}

// Patterns come before the exact key: with "string.*" and "string.Цвет" both registered,
// "string.Цвет" is answered by "string.*". Among several patterns the first in key order wins, and
// since '*' sorts before letters, "string.*" beats "string.Ц*". The result is null when nothing
// answers.
FieldEditCreator *lookUp(const QString &key)
{
    // Comes before the walk because it can insert into the very map that is walked.
    resolve(key, false);
    const QMap<QString, FieldEditCreator *> &creators = registry();
    for (auto it = creators.cbegin(); it != creators.cend(); ++it) {
        const int star = it.key().indexOf(QLatin1Char('*'));
        if (it.key().endsWith(QLatin1Char('*')) && key.startsWith(it.key().left(star)))
            return it.value();
    }
    return creators.value(key);
}

} // namespace

FieldEditCreator::FieldEditCreator()
{
    setObjectName(QStringLiteral("FieldEditCreator"));
}

FieldEditCreator::~FieldEditCreator() = default;

// The base names no type, and empty keys are not registered, so a creator has to override this
// method or getEditTypes() to be found.
QString FieldEditCreator::getEditType() const
{
    return QString();
}

QStringList FieldEditCreator::getEditTypes() const
{
    return QStringList();
}

namespace {

void insertCreator(FieldEditCreator *creator)
{
    QStringList keys;
    keys << creator->getEditType() << creator->getEditTypes();
    for (const QString &key : keys) {
        // Keys are judged one by one: a creator that finds one of its keys taken still gets the
        // others.
        if (key.isEmpty() || registry().contains(key))
            continue;
        registry().insert(key, creator);
        ZV_LOG(Log::Messages) << "FieldEditCreator::Add field edit creator" << key;
    }
    if (systemUtils)
        systemUtils->refreshApplication();
}

} // namespace

// The way in for creators from outside the waiting list; null is ignored. Waiting plug-ins that
// declare one of its keys were found earlier, so they are loaded first and keep those keys.
void FieldEditCreator::addFieldEditCreator(FieldEditCreator *creator)
{
    if (!creator)
        return;
    QStringList keys;
    keys << creator->getEditType() << creator->getEditTypes();
    for (const QString &key : qAsConst(keys)) {
        if (!key.isEmpty())
            resolve(key, true);
    }
    insertCreator(creator);
}

// Goes from the special to the general. For the type "string" and the alias "Цвет" it tries
// "string.Цвет", then "string." with the field's name, then "string" alone. With multiline the
// field's own type is not looked at: all three steps use "multyline".
FieldEditCreator *FieldEditCreator::findFieldEditCreator(const FieldInfo &fieldInfo, bool multiline)
{
    const QString editType = multiline ? QStringLiteral("multyline") : fieldInfo.fieldType.editType;
    FieldEditCreator *creator = lookUp(QStringLiteral("%1.%2").arg(editType, fieldInfo.fieldMetaAlias));
    if (!creator)
        creator = lookUp(QStringLiteral("%1.%2").arg(editType, fieldInfo.fieldName));
    if (!creator) {
        // The bare type is matched exactly; patterns have had their turn in the two lookups above.
        resolve(editType, true);
        creator = registry().value(editType);
    }
    return creator;
}

FieldEdit *FieldEditCreator::createFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker,
                                             QWidget *parent, bool multiline)
{
    const QString editType = multiline ? QStringLiteral("multyline") : fieldInfo.fieldType.editType;
    ZV_LOG(Log::Objects) << "FieldEdit::Create field edit" << editType << "for fieldMetaAlias"
                         << fieldInfo.fieldMetaAlias << "and fieldName" << fieldInfo.fieldName;
    FieldEditCreator *creator = findFieldEditCreator(fieldInfo, multiline);
    // The result is null when no creator answers the type, so a caller must be ready for a field
    // without an editor.
    return creator ? creator->construct(fieldInfo, changesChecker, parent) : nullptr;
}

// Lists the types as "key#description" in key order. All plug-ins are loaded for it, since a type
// still waiting would be absent from the list. A key without a known description gets a general
// one that names the key.
QStringList FieldEditCreator::getAllFieldEditTypes()
{
    resolveAll();
    const QMap<QString, QString> descriptions = FieldInfo::getFieldEditTypeDescriptions();
    QStringList result;
    for (const QString &key : registry().keys()) {
        QString description = descriptions.value(key);
        if (description.isEmpty())
            description = QStringLiteral("Дополнительный редактор поля типа \"%1\"").arg(key);
        result.append(QStringLiteral("%1#%2").arg(key, description));
    }
    return result;
}

QStringList FieldEditCreator::getFieldEditCreatorKeys()
{
    resolveAll();
    return registry().keys();
}

// Matches the key exactly and does not try patterns: with only "string.*" registered, asking for
// "string.Цвет" gives null.
FieldEditCreator *FieldEditCreator::getFieldEditCreator(const QString &key)
{
    resolve(key, true);
    return registry().value(key);
}

// Has to run before loadFieldEditCreators() if these types are to stay with the built-in creators;
// after it, a plug-in that serves one of them may already hold the key.
void FieldEditCreator::loadImportantInternalFieldEditCreators()
{
    registerRows(1, 7);
}

void FieldEditCreator::loadInternalFieldEditCreators()
{
    registerRows(8, 32);
}

// Searches both storages and then registers the second group of built-in creators. Storage 1 is
// searched before storage 0, so its plug-ins win the keys that both serve.
void FieldEditCreator::loadFieldEditCreators()
{
    for (int storage = 1; storage >= 0; --storage) {
        // Without systemUtils there is no path to search, but the built-in creators below are
        // still registered.
        if (!systemUtils)
            break;
        const QString path =
            QStringLiteral("%1/%2").arg(systemUtils->getDataDir(storage), QStringLiteral("plugins/fieldedits"));
        ZV_LOG(Log::Messages) << "FieldEditCreator::Loading field edit creators plugins from data storage"
                              << systemUtils->getDataStorageName(storage) << "from path" << path;
        QDir dir;
        // A storage without this directory is logged and the other one is still searched.
        if (!dir.cd(path)) {
            ZV_LOG(Log::ErrorMessages) << "FieldEditCreator::Can't change dir" << path;
            continue;
        }
        // In name order, so which file wins a key does not depend on the
        // file system.
        const QStringList files = dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
        for (const QString &file : files) {
            // Judged by the file name alone, so other files in the directory are not opened.
            if (!QLibrary::isLibrary(file))
                continue;
            const QString filePath = dir.absoluteFilePath(file);
            QList<WaitingPlugin> &all = waiting();
            const auto known = std::find_if(all.cbegin(), all.cend(),
                                            [&filePath](const WaitingPlugin &plugin) { return plugin.file == filePath; });
            // A plug-in met again (a second search) is loaded again as
            // before only once it left the waiting list.
            if (known != all.cend() && !known->loaded)
                continue;
            if (known == all.cend()) {
                const QStringList types = zvobjects::declaredNames(filePath, QStringLiteral("editTypes"));
                // A plug-in that names its types is only noted here, and its library is not loaded
                // until one of them is needed.
                if (!types.isEmpty()) {
                    ZV_LOG(Log::Messages) << "FieldEditCreator::Plugin waits for its types" << file << types;
                    all.append(WaitingPlugin{filePath, types, false});
                    ++waitingCount;
                    continue;
                }
            }
            // The empty list sends the creator through addFieldEditCreator(), so the waiting
            // plug-ins found before it come first for the types they share.
            loadPluginFile(filePath, QStringList());
        }
    }
    // Comes after the search so that a plug-in can replace a creator of this group: one that
    // declares "json" is loaded as the "json" row is registered, and the built-in one finds the
    // key taken.
    loadInternalFieldEditCreators();
}

// ---- the built-in creators --------------------------------------------------------------------

#define ZV_FIELD_EDIT_CREATOR(Creator, key, construction)                                                        \
    QString Creator::getEditType() const { return QStringLiteral(key); }                                        \
    FieldEdit *Creator::construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) \
    {                                                                                                            \
        return construction;                                                                                     \
    }

// Each of these creators serves the one key given and returns a new editor at each call.
// "string.Цвет" is a key of type and field: it gives a string field with that alias or name the
// colour editor, while other string fields fall back to "string".
ZV_FIELD_EDIT_CREATOR(FieldTextEditCreator, "string", new FieldTextEdit(fieldInfo, changesChecker, parent))
ZV_FIELD_EDIT_CREATOR(FieldCheckBoxEditCreator, "bool", new FieldCheckBoxEdit(fieldInfo, changesChecker, parent))
ZV_FIELD_EDIT_CREATOR(PathFieldEditCreator, "pathedit", new PathFieldEdit(fieldInfo, changesChecker, parent))
ZV_FIELD_EDIT_CREATOR(FieldIntegerEditCreator, "integer", new FieldIntegerEdit(fieldInfo, changesChecker, parent))
ZV_FIELD_EDIT_CREATOR(FieldTextWithNullEditCreator, "stringwithnull",
                      new FieldTextWithNullEdit(fieldInfo, changesChecker, parent))
ZV_FIELD_EDIT_CREATOR(FieldLongTextEditCreator, "text", new FieldLongTextEdit(fieldInfo, changesChecker, parent))
ZV_FIELD_EDIT_CREATOR(FieldBigLongTextEditCreator, "bigtext",
                      new FieldBigLongTextEdit(fieldInfo, changesChecker, parent))
ZV_FIELD_EDIT_CREATOR(FieldColorEditCreator, "string.Цвет", new FieldColorEdit(fieldInfo, changesChecker, parent))
ZV_FIELD_EDIT_CREATOR(FieldPriceEditCreator, "rub", new FieldPriceEdit(fieldInfo, changesChecker, parent))
ZV_FIELD_EDIT_CREATOR(FieldFloatEditCreator, "float", new FieldFloatEdit(fieldInfo, changesChecker, parent))
ZV_FIELD_EDIT_CREATOR(FieldDateTimeEditCreator, "timestamp",
                      new FieldDateTimeEdit(fieldInfo, changesChecker, parent, FieldDateTimeEdit::DateTimeEdit))
ZV_FIELD_EDIT_CREATOR(FieldDateEditCreator, "date", new FieldDateEdit(fieldInfo, changesChecker, parent))
ZV_FIELD_EDIT_CREATOR(FieldTimeEditCreator, "time", new FieldTimeEdit(fieldInfo, changesChecker, parent))
ZV_FIELD_EDIT_CREATOR(FieldDictTextEditCreator, "link", new FieldDictTextEdit(fieldInfo, changesChecker, parent))
ZV_FIELD_EDIT_CREATOR(FieldLabelCreator, "label", new FieldLabelEdit(fieldInfo, changesChecker, parent))
ZV_FIELD_EDIT_CREATOR(BannedForEditCellLabelFieldEditCreator, "bannedforeditcelllabel",
                      new BannedForEditCellLabelFieldEdit(fieldInfo, changesChecker, parent))
ZV_FIELD_EDIT_CREATOR(FieldInvincibleCreator, "invisible", new FieldInvincibleEdit(fieldInfo, changesChecker, parent))
ZV_FIELD_EDIT_CREATOR(FieldEditableListEditCreator, "editablelist",
                      new FieldEditableListEdit(fieldInfo, changesChecker, parent))
ZV_FIELD_EDIT_CREATOR(FieldListEditCreator, "list", new FieldListEdit(fieldInfo, changesChecker, parent))
ZV_FIELD_EDIT_CREATOR(FieldOptionEditCreator, "option", new FieldOptionEdit(fieldInfo, changesChecker, parent))
ZV_FIELD_EDIT_CREATOR(FieldFilterQueryEditCreator, "filterQuery",
                      new FieldFilterQueryEdit(fieldInfo, changesChecker, parent))
ZV_FIELD_EDIT_CREATOR(FieldPropertiesListEditCreator, "propertieslist",
                      new FieldPropertiesListEdit(fieldInfo, changesChecker, parent))
ZV_FIELD_EDIT_CREATOR(FieldMultyLineEditCreator, "multyline",
                      new FieldMultiLineEdit(fieldInfo, changesChecker, parent))
ZV_FIELD_EDIT_CREATOR(FieldScriptEditCreator, "script", new FieldScriptEdit(fieldInfo, changesChecker, parent))
ZV_FIELD_EDIT_CREATOR(FieldLinkListEditCreator, "linklist", new FieldLinkListEdit(fieldInfo, changesChecker, parent))
ZV_FIELD_EDIT_CREATOR(FieldComplexEditCreator, "complex", new FieldComplexEdit(fieldInfo, changesChecker, parent))
ZV_FIELD_EDIT_CREATOR(FieldFlowListEditCreator, "stringlist", new FieldEditFlowList(fieldInfo, changesChecker, parent))
ZV_FIELD_EDIT_CREATOR(FieldJsonEditCreator, "json", new FieldJsonEdit(fieldInfo, changesChecker, parent))
ZV_FIELD_EDIT_CREATOR(FieldQmlEditCreator, "qmledit", new FieldQmlEdit(fieldInfo, changesChecker, parent))

QStringList FieldHtmlEditCreator::getEditTypes() const
{
    // One creator under two keys, which the macro can't express because it defines getEditType()
    // with a single key.
    return {QStringLiteral("html"), QStringLiteral("formatted_text")};
}

// Both types get the same editor class; what tells them apart is the edit type inside fieldInfo.
FieldEdit *FieldHtmlEditCreator::construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent)
{
    return new FieldHtmlEdit(fieldInfo, changesChecker, parent);
}

// The two keys are separate: without a star "image" does not answer "imageplus", so each needs a
// creator of its own.
ZV_FIELD_EDIT_CREATOR(FieldImageEditCreator, "image", new FieldImageEdit(fieldInfo, changesChecker, parent))
ZV_FIELD_EDIT_CREATOR(FieldImagePlusEditCreator, "imageplus", new FieldImagePlusEdit(fieldInfo, changesChecker, parent))
