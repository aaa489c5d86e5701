// The creator base (also the interface of the business plug-ins) and the
// thirteen built-in creators.
#include "basebusinesslogiccreator.h"

#include "basebusinesslogic.h"
#include "dictbusinesslogic.h"

BaseBusinessLogicCreator::BaseBusinessLogicCreator() : QObject(nullptr)
{
}

BaseBusinessLogicCreator::~BaseBusinessLogicCreator() = default;

void BaseBusinessLogicCreator::init()
{
}

// Together with the alias below this gives the key "*.*". A subclass narrows it by overriding one
// or both methods.
QString BaseBusinessLogicCreator::getDestinationPurpose()
{
    return QStringLiteral("*");
}

QString BaseBusinessLogicCreator::getDestinationAlias()
{
    return QStringLiteral("*");
}

// Builds through the virtual two-argument create, so a subclass that overrides just that one also
// gets its alias set. The alias is in place before the registry files the logic, whose key
// contains it. A null from the subclass is passed on.
BaseBusinessLogic *BaseBusinessLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                                    const ObjectHelper::ObjectInfo &parentObjectInfo,
                                                    const QString &objectAlias)
{
    BaseBusinessLogic *logic = create(objectInfo, parentObjectInfo);
    if (logic)
        logic->setObjectAlias(objectAlias);
    return logic;
}

BaseBusinessLogic *BaseBusinessLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                                    const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    return new BaseBusinessLogic(objectInfo, parentObjectInfo, QString());
}

namespace {

// Asks the object helper at each call, so the answer depends on when it is asked: before the
// helper exists it is an empty string, and the registry key would become ".*".
QString typeAliasOf(const char *purpose)
{
    return objectHelper ? objectHelper->getObjectTypeAlias(QString::fromLatin1(purpose)) : QString();
}

} // namespace

// Kind is pasted into both class names: DictItem defines the methods of
// DictItemBusinessLogicCreator, which makes a DictItemBusinessLogic. The purpose expression lands
// inside the method body, so it is evaluated at each call and not while the library is being
// loaded, when objectHelper may still be null.
#define ZV_BUILTIN_CREATOR(Kind, purposeExpression)                                                         \
    QString Kind##BusinessLogicCreator::getDestinationPurpose()                                             \
    {                                                                                                       \
        return purposeExpression;                                                                           \
    }                                                                                                       \
    BaseBusinessLogic *Kind##BusinessLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,       \
                                                          const ObjectHelper::ObjectInfo &parentObjectInfo) \
    {                                                                                                       \
        return new Kind##BusinessLogic(objectInfo, parentObjectInfo);                                       \
    }

// None of these overrides the alias, so each serves the key "<type alias>.*". Meta has a fixed
// purpose and does not depend on objectHelper.
ZV_BUILTIN_CREATOR(DictItem, typeAliasOf("dict_item"))
ZV_BUILTIN_CREATOR(DictTable, typeAliasOf("dict_table"))
ZV_BUILTIN_CREATOR(FunctionItem, typeAliasOf("function_item"))
ZV_BUILTIN_CREATOR(FunctionTable, typeAliasOf("function_table"))
ZV_BUILTIN_CREATOR(Meta, QStringLiteral("Метаданные"))
ZV_BUILTIN_CREATOR(PartItem, typeAliasOf("part_item"))
ZV_BUILTIN_CREATOR(PartTable, typeAliasOf("part_table"))
ZV_BUILTIN_CREATOR(Procedure, typeAliasOf("procedure"))
ZV_BUILTIN_CREATOR(RegisterItem, typeAliasOf("register_item"))
ZV_BUILTIN_CREATOR(RegisterTable, typeAliasOf("register_table"))
ZV_BUILTIN_CREATOR(Report, typeAliasOf("report"))
ZV_BUILTIN_CREATOR(VirtualPartTable, typeAliasOf("virtual_part_table"))
ZV_BUILTIN_CREATOR(XsdItem, typeAliasOf("xsd_item"))
