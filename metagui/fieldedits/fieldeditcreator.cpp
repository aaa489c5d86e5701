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
#include "systemutils.h"

#include <QDir>
#include <QLibrary>
#include <QPluginLoader>

namespace {

// Keys in QString order (by UTF-16 code units), as QMap keeps them.
QMap<QString, FieldEditCreator *> &registry()
{
    static QMap<QString, FieldEditCreator *> creators;
    return creators;
}

typedef FieldEditCreator *(*CreatorFactory)();

template<class T>
FieldEditCreator *makeCreator()
{
    return new T();
}

// The built-in creators in their fixed places: rows 1 to 7 are the first
// group, rows 8 to 32 the second.
struct InternalRow
{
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

void registerRows(int first, int last)
{
    for (const InternalRow &row : internalRows)
        if (row.row >= first && row.row <= last)
            FieldEditCreator::addFieldEditCreator(row.factory());
}

FieldEditCreator *lookUp(const QString &key)
{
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

QString FieldEditCreator::getEditType() const
{
    return QString();
}

QStringList FieldEditCreator::getEditTypes() const
{
    return QStringList();
}

void FieldEditCreator::addFieldEditCreator(FieldEditCreator *creator)
{
    if (!creator)
        return;
    QStringList keys;
    keys << creator->getEditType() << creator->getEditTypes();
    for (const QString &key : keys) {
        if (key.isEmpty() || registry().contains(key))
            continue;
        registry().insert(key, creator);
        ZV_LOG(Log::Messages) << "FieldEditCreator::Add field edit creator" << key;
    }
    if (systemUtils)
        systemUtils->refreshApplication();
}

FieldEditCreator *FieldEditCreator::findFieldEditCreator(const FieldInfo &fieldInfo, bool multiline)
{
    const QString editType = multiline ? QStringLiteral("multyline") : fieldInfo.fieldType.editType;
    FieldEditCreator *creator = lookUp(QStringLiteral("%1.%2").arg(editType, fieldInfo.fieldMetaAlias));
    if (!creator)
        creator = lookUp(QStringLiteral("%1.%2").arg(editType, fieldInfo.fieldName));
    if (!creator)
        creator = registry().value(editType);
    return creator;
}

FieldEdit *FieldEditCreator::createFieldEdit(const FieldInfo &fieldInfo, ChangesChecker *changesChecker,
                                             QWidget *parent, bool multiline)
{
    const QString editType = multiline ? QStringLiteral("multyline") : fieldInfo.fieldType.editType;
    ZV_LOG(Log::Objects) << "FieldEdit::Create field edit" << editType << "for fieldMetaAlias"
                         << fieldInfo.fieldMetaAlias << "and fieldName" << fieldInfo.fieldName;
    FieldEditCreator *creator = findFieldEditCreator(fieldInfo, multiline);
    return creator ? creator->construct(fieldInfo, changesChecker, parent) : nullptr;
}

QStringList FieldEditCreator::getAllFieldEditTypes()
{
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
    return registry().keys();
}

FieldEditCreator *FieldEditCreator::getFieldEditCreator(const QString &key)
{
    return registry().value(key);
}

void FieldEditCreator::loadImportantInternalFieldEditCreators()
{
    registerRows(1, 7);
}

void FieldEditCreator::loadInternalFieldEditCreators()
{
    registerRows(8, 32);
}

void FieldEditCreator::loadFieldEditCreators()
{
    for (int storage = 1; storage >= 0; --storage) {
        if (!systemUtils)
            break;
        const QString path =
            QStringLiteral("%1/%2").arg(systemUtils->getDataDir(storage), QStringLiteral("plugins/fieldedits"));
        ZV_LOG(Log::Messages) << "FieldEditCreator::Loading field edit creators plugins from data storage"
                              << systemUtils->getDataStorageName(storage) << "from path" << path;
        QDir dir;
        if (!dir.cd(path)) {
            ZV_LOG(Log::ErrorMessages) << "FieldEditCreator::Can't change dir" << path;
            continue;
        }
        // In name order, so which file wins a key does not depend on the
        // file system.
        const QStringList files = dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
        for (const QString &file : files) {
            if (!QLibrary::isLibrary(file))
                continue;
            ZV_LOG(Log::Messages) << "FieldEditCreator::Load plugin" << file;
            QPluginLoader loader(dir.absoluteFilePath(file));
            QObject *instance = loader.instance();
            if (!instance) {
                ZV_LOG(Log::ErrorMessages) << "FieldEditCreator::Can't load plugin" << loader.errorString();
                continue;
            }
            if (auto *creator = static_cast<FieldEditCreator *>(instance->qt_metacast(FieldEditCreator_iid)))
                addFieldEditCreator(creator);
            else
                ZV_LOG(Log::ErrorMessages) << "FieldEditCreator:: Skip plugin.";
        }
    }
    loadInternalFieldEditCreators();
}

// ---- the built-in creators --------------------------------------------------------------------

#define ZV_FIELD_EDIT_CREATOR(Creator, key, construction)                                                        \
    QString Creator::getEditType() const { return QStringLiteral(key); }                                        \
    FieldEdit *Creator::construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent) \
    {                                                                                                            \
        return construction;                                                                                     \
    }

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
    return {QStringLiteral("html"), QStringLiteral("formatted_text")};
}

FieldEdit *FieldHtmlEditCreator::construct(const FieldInfo &fieldInfo, ChangesChecker *changesChecker, QWidget *parent)
{
    return new FieldHtmlEdit(fieldInfo, changesChecker, parent);
}

ZV_FIELD_EDIT_CREATOR(FieldImageEditCreator, "image", new FieldImageEdit(fieldInfo, changesChecker, parent))
ZV_FIELD_EDIT_CREATOR(FieldImagePlusEditCreator, "imageplus", new FieldImagePlusEdit(fieldInfo, changesChecker, parent))
