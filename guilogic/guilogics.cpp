/*
 * Gives each object kind a GUI logic class and a creator that builds it. A creator answers two
 * questions: which purpose it serves, through getDestinationPurpose, and which object to make for
 * it, through create. All the purposes except the metadata one are looked up through typeAliasOf,
 * which depends on the shared objectHelper, so that helper has to be set before a purpose is asked
 * for. The logic constructors hand both object infos to their base class and add only an object
 * name.
 */
#include "guilogics.h"

#include "objecthelper.h"
#include "systemutils.h"

#include <QTextCodec>

namespace {

// Looks the alias up afresh on each call and keeps no copy, so the answer follows the state of
// objectHelper at that moment. Without an objectHelper the result is a null string, not an error,
// so an empty purpose may only mean that the helper was not there yet. The purpose must be Latin-1
// text, since QLatin1String turns each byte into one character.
QString typeAliasOf(const char *purpose)
{
    return objectHelper ? objectHelper->getObjectTypeAlias(QLatin1String(purpose)) : QString();
}

} // namespace

DictTableGuiLogic::DictTableGuiLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo)
    : BaseGuiLogic(_objectInfo, _parentObjectInfo)
{
    // Runs before the body of a derived constructor, so a subclass replaces this name with its
    // own: a FunctionTableGuiLogic is called "DictTableGuiLogic" first and "FunctionTableGuiLogic"
    // once built.
    setObjectName(QStringLiteral("DictTableGuiLogic"));
}

DictTableGuiLogic::~DictTableGuiLogic() = default;

DictTableGuiLogicCreator::DictTableGuiLogicCreator() = default;

QString DictTableGuiLogicCreator::getDestinationPurpose()
{
    return typeAliasOf("dict_table");
}

BaseGuiLogic *DictTableGuiLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                   const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    // The creator keeps no pointer to the new object; the caller of create gets the only one
    // handed out here.
    return new DictTableGuiLogic(objectInfo, parentObjectInfo);
}

DictItemGuiLogic::DictItemGuiLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo)
    : BaseGuiLogic(_objectInfo, _parentObjectInfo)
{
    setObjectName(QStringLiteral("DictItemGuiLogic"));
}

DictItemGuiLogic::~DictItemGuiLogic() = default;

DictItemGuiLogicCreator::DictItemGuiLogicCreator() = default;

QString DictItemGuiLogicCreator::getDestinationPurpose()
{
    return typeAliasOf("dict_item");
}

BaseGuiLogic *DictItemGuiLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                   const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    return new DictItemGuiLogic(objectInfo, parentObjectInfo);
}

FunctionTableGuiLogic::FunctionTableGuiLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo)
    : DictTableGuiLogic(_objectInfo, _parentObjectInfo)
{
    // Overwrites the name the DictTableGuiLogic constructor has just set; a subclass that skips
    // this step would carry the name of its base.
    setObjectName(QStringLiteral("FunctionTableGuiLogic"));
}

FunctionTableGuiLogic::~FunctionTableGuiLogic() = default;

FunctionTableGuiLogicCreator::FunctionTableGuiLogicCreator() = default;

QString FunctionTableGuiLogicCreator::getDestinationPurpose()
{
    return typeAliasOf("function_table");
}

BaseGuiLogic *FunctionTableGuiLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                   const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    return new FunctionTableGuiLogic(objectInfo, parentObjectInfo);
}

FunctionItemGuiLogic::FunctionItemGuiLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo)
    : DictItemGuiLogic(_objectInfo, _parentObjectInfo)
{
    setObjectName(QStringLiteral("FunctionItemGuiLogic"));
}

FunctionItemGuiLogic::~FunctionItemGuiLogic() = default;

FunctionItemGuiLogicCreator::FunctionItemGuiLogicCreator() = default;

QString FunctionItemGuiLogicCreator::getDestinationPurpose()
{
    return typeAliasOf("function_item");
}

BaseGuiLogic *FunctionItemGuiLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                   const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    return new FunctionItemGuiLogic(objectInfo, parentObjectInfo);
}

MetaGuiLogic::MetaGuiLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo)
    : DictTableGuiLogic(_objectInfo, _parentObjectInfo)
{
    setObjectName(QStringLiteral("MetaGuiLogic"));
}

MetaGuiLogic::~MetaGuiLogic() = default;

MetaGuiLogicCreator::MetaGuiLogicCreator() = default;

// Does not go through typeAliasOf: the purpose is a fixed text, so the answer does not depend on
// objectHelper.
QString MetaGuiLogicCreator::getDestinationPurpose()
{
    // toUnicode reads the bytes of the narrow literal in the codec of systemUtils, so that codec
    // has to match the encoding the literal is compiled in. In UTF-8 the ten letters take 20
    // bytes; a UTF-8 codec gives back ten characters, a single-byte one would give 20 wrong ones.
    // The QStringLiteral branch needs no codec, as its text is already UTF-16 in the program.
    return systemUtils ? systemUtils->getCodec()->toUnicode("Метаданные") : QStringLiteral("Метаданные");
}

BaseGuiLogic *MetaGuiLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                   const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    return new MetaGuiLogic(objectInfo, parentObjectInfo);
}

RegisterTableGuiLogic::RegisterTableGuiLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo)
    : DictTableGuiLogic(_objectInfo, _parentObjectInfo)
{
    setObjectName(QStringLiteral("RegisterTableGuiLogic"));
}

RegisterTableGuiLogic::~RegisterTableGuiLogic() = default;

RegisterTableGuiLogicCreator::RegisterTableGuiLogicCreator() = default;

QString RegisterTableGuiLogicCreator::getDestinationPurpose()
{
    return typeAliasOf("register_table");
}

BaseGuiLogic *RegisterTableGuiLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                   const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    return new RegisterTableGuiLogic(objectInfo, parentObjectInfo);
}

RegisterItemGuiLogic::RegisterItemGuiLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo)
    : DictItemGuiLogic(_objectInfo, _parentObjectInfo)
{
    setObjectName(QStringLiteral("RegisterItemGuiLogic"));
}

RegisterItemGuiLogic::~RegisterItemGuiLogic() = default;

RegisterItemGuiLogicCreator::RegisterItemGuiLogicCreator() = default;

QString RegisterItemGuiLogicCreator::getDestinationPurpose()
{
    return typeAliasOf("register_item");
}

BaseGuiLogic *RegisterItemGuiLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                   const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    return new RegisterItemGuiLogic(objectInfo, parentObjectInfo);
}

PartTableGuiLogic::PartTableGuiLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo)
    : DictTableGuiLogic(_objectInfo, _parentObjectInfo)
{
    setObjectName(QStringLiteral("PartTableGuiLogic"));
}

PartTableGuiLogic::~PartTableGuiLogic() = default;

PartTableGuiLogicCreator::PartTableGuiLogicCreator() = default;

QString PartTableGuiLogicCreator::getDestinationPurpose()
{
    return typeAliasOf("part_table");
}

BaseGuiLogic *PartTableGuiLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                   const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    // Has to build the same kind that getDestinationPurpose names: only this class pairs the two,
    // and the compiler accepts any BaseGuiLogic subclass here.
    return new PartTableGuiLogic(objectInfo, parentObjectInfo);
}

PartItemGuiLogic::PartItemGuiLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo)
    : DictItemGuiLogic(_objectInfo, _parentObjectInfo)
{
    setObjectName(QStringLiteral("PartItemGuiLogic"));
}

PartItemGuiLogic::~PartItemGuiLogic() = default;

PartItemGuiLogicCreator::PartItemGuiLogicCreator() = default;

QString PartItemGuiLogicCreator::getDestinationPurpose()
{
    return typeAliasOf("part_item");
}

BaseGuiLogic *PartItemGuiLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                   const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    return new PartItemGuiLogic(objectInfo, parentObjectInfo);
}

// Passes the infos straight to BaseGuiLogic, unlike the function, register and part items, so
// nothing done in the DictItemGuiLogic constructor applies here.
XsdItemGuiLogic::XsdItemGuiLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo)
    : BaseGuiLogic(_objectInfo, _parentObjectInfo)
{
    setObjectName(QStringLiteral("XsdItemGuiLogic"));
}

XsdItemGuiLogic::~XsdItemGuiLogic() = default;

XsdItemGuiLogicCreator::XsdItemGuiLogicCreator() = default;

QString XsdItemGuiLogicCreator::getDestinationPurpose()
{
    return typeAliasOf("xsd_item");
}

BaseGuiLogic *XsdItemGuiLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                   const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    return new XsdItemGuiLogic(objectInfo, parentObjectInfo);
}
