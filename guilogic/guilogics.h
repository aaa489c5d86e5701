/*
 * Declares pairs of a GUI logic class and a creator whose create returns it as a BaseGuiLogic
 * pointer. The logics form a shallow tree: the function, register and part kinds derive from the
 * dictionary logic of the same shape, table from table and item from item, metadata derives from
 * the dictionary table, and XSD items stand directly on BaseGuiLogic. The creators do not follow
 * that tree; each derives directly from BaseGuiLogicCreator. A caller asks a creator for its
 * purpose, calls create with the object and its parent, and works with the result through the base
 * type or a cast.
 */
#pragma once

#include "zvguilogic_global.h"

#include "baseguilogic.h"
#include "baseguilogiccreator.h"

// The GUI logics of the common object kinds and their creators. Each logic
// behaves exactly like BaseGuiLogic; its own class tells the kind of a GUI
// logic (qobject_cast, class name, object name) and is the base of plug-in
// logics of that kind. Each creator registers under the type alias of its
// object purpose ("Метаданные" for metadata objects) followed by ".*".

class ZVGUILOGIC_EXPORT DictTableGuiLogic : public BaseGuiLogic
{
    Q_OBJECT

public:
    // Both infos go unchanged to BaseGuiLogic, the object's first and its parent's second;
    // swapping them still compiles because the types are equal.
    DictTableGuiLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo);
    ~DictTableGuiLogic() override;
};

class ZVGUILOGIC_EXPORT DictTableGuiLogicCreator : public BaseGuiLogicCreator
{
    Q_OBJECT

public:
    DictTableGuiLogicCreator();
    // Evaluated on each call, so the answer may differ before and after objectHelper is set.
    QString getDestinationPurpose() override;
    // The static type is BaseGuiLogic whatever the kind; callers that need the kind use
    // qobject_cast, which relies on Q_OBJECT in each logic class. Without that macro a class would
    // report the meta-object of its base.
    BaseGuiLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                         const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};

// Sibling of DictTableGuiLogic, not a subclass: a qobject_cast from one to the other gives null,
// so code that handles both tables and items has to test for each.
class ZVGUILOGIC_EXPORT DictItemGuiLogic : public BaseGuiLogic
{
    Q_OBJECT

public:
    DictItemGuiLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo);
    ~DictItemGuiLogic() override;
};

class ZVGUILOGIC_EXPORT DictItemGuiLogicCreator : public BaseGuiLogicCreator
{
    Q_OBJECT

public:
    DictItemGuiLogicCreator();
    QString getDestinationPurpose() override;
    BaseGuiLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                         const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};

// Also matches a qobject_cast to DictTableGuiLogic, so a chain of tests has to ask for
// FunctionTableGuiLogic first or the dictionary branch takes it.
class ZVGUILOGIC_EXPORT FunctionTableGuiLogic : public DictTableGuiLogic
{
    Q_OBJECT

public:
    FunctionTableGuiLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo);
    ~FunctionTableGuiLogic() override;
};

class ZVGUILOGIC_EXPORT FunctionTableGuiLogicCreator : public BaseGuiLogicCreator
{
    Q_OBJECT

public:
    FunctionTableGuiLogicCreator();
    QString getDestinationPurpose() override;
    BaseGuiLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                         const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};

// Passes as a DictItemGuiLogic in casts but not as a FunctionTableGuiLogic; the table and the item
// of one kind meet only in BaseGuiLogic.
class ZVGUILOGIC_EXPORT FunctionItemGuiLogic : public DictItemGuiLogic
{
    Q_OBJECT

public:
    FunctionItemGuiLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo);
    ~FunctionItemGuiLogic() override;
};

class ZVGUILOGIC_EXPORT FunctionItemGuiLogicCreator : public BaseGuiLogicCreator
{
    Q_OBJECT

public:
    FunctionItemGuiLogicCreator();
    QString getDestinationPurpose() override;
    BaseGuiLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                         const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};

// Counts as a DictTableGuiLogic in casts, so changes to that class reach metadata objects too.
class ZVGUILOGIC_EXPORT MetaGuiLogic : public DictTableGuiLogic
{
    Q_OBJECT

public:
    MetaGuiLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo);
    ~MetaGuiLogic() override;
};

class ZVGUILOGIC_EXPORT MetaGuiLogicCreator : public BaseGuiLogicCreator
{
    Q_OBJECT

public:
    MetaGuiLogicCreator();
    QString getDestinationPurpose() override;
    BaseGuiLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                         const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};

class ZVGUILOGIC_EXPORT RegisterTableGuiLogic : public DictTableGuiLogic
{
    Q_OBJECT

public:
    RegisterTableGuiLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo);
    ~RegisterTableGuiLogic() override;
};

// Derives from BaseGuiLogicCreator, not from DictTableGuiLogicCreator, so an override added to the
// dictionary creator does not carry over to registers.
class ZVGUILOGIC_EXPORT RegisterTableGuiLogicCreator : public BaseGuiLogicCreator
{
    Q_OBJECT

public:
    RegisterTableGuiLogicCreator();
    QString getDestinationPurpose() override;
    BaseGuiLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                         const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};

class ZVGUILOGIC_EXPORT RegisterItemGuiLogic : public DictItemGuiLogic
{
    Q_OBJECT

public:
    RegisterItemGuiLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo);
    ~RegisterItemGuiLogic() override;
};

class ZVGUILOGIC_EXPORT RegisterItemGuiLogicCreator : public BaseGuiLogicCreator
{
    Q_OBJECT

public:
    RegisterItemGuiLogicCreator();
    QString getDestinationPurpose() override;
    BaseGuiLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                         const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};

class ZVGUILOGIC_EXPORT PartTableGuiLogic : public DictTableGuiLogic
{
    Q_OBJECT

public:
    PartTableGuiLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo);
    ~PartTableGuiLogic() override;
};

class ZVGUILOGIC_EXPORT PartTableGuiLogicCreator : public BaseGuiLogicCreator
{
    Q_OBJECT

public:
    PartTableGuiLogicCreator();
    QString getDestinationPurpose() override;
    BaseGuiLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                         const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};

class ZVGUILOGIC_EXPORT PartItemGuiLogic : public DictItemGuiLogic
{
    Q_OBJECT

public:
    PartItemGuiLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo);
    ~PartItemGuiLogic() override;
};

class ZVGUILOGIC_EXPORT PartItemGuiLogicCreator : public BaseGuiLogicCreator
{
    Q_OBJECT

public:
    PartItemGuiLogicCreator();
    QString getDestinationPurpose() override;
    BaseGuiLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                         const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};

// Not a DictItemGuiLogic: a cast to that class gives null, and item handling added there does not
// reach XSD items.
class ZVGUILOGIC_EXPORT XsdItemGuiLogic : public BaseGuiLogic
{
    Q_OBJECT

public:
    XsdItemGuiLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo);
    ~XsdItemGuiLogic() override;
};

class ZVGUILOGIC_EXPORT XsdItemGuiLogicCreator : public BaseGuiLogicCreator
{
    Q_OBJECT

public:
    XsdItemGuiLogicCreator();
    QString getDestinationPurpose() override;
    BaseGuiLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                         const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};
