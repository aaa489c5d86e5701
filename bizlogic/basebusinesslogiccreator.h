/*
 * Declares the factories through which the registry turns an object and its parent into a business
 * logic. The registry joins the two destination strings of a creator into the key "purpose.alias",
 * files the creator under it and then calls init(). When a logic is needed, it looks for the exact
 * alias first and for "*" next, and calls one of the create overloads on the creator it found. The
 * three-argument create relies on the two-argument one, so a subclass normally overrides the
 * latter together with its destination. Creators keep no state of their own here; the logics they
 * return are filed and later deleted by the registry.
 */
#pragma once

#include "zvbizlogic_global.h"

#include "objecthelper.h"

#include <QObject>
#include <QString>
#include <QtPlugin>

class BaseBusinessLogic;

// A factory of business logics: it names the objects it serves by a
// destination purpose (an object-type alias) and a destination alias (one
// object's alias, or "*" for all objects of that type). The root object of
// every business plug-in is a subclass that implements the interface below.
class ZVBIZLOGIC_EXPORT BaseBusinessLogicCreator : public QObject
{
    Q_OBJECT

public:
    BaseBusinessLogicCreator();
    ~BaseBusinessLogicCreator() override;

public slots:
    // Called by the registry right after the creator has been filed. A creator whose key is
    // already taken is not filed and gets no init() call, so nothing the constructor or destructor
    // relies on should be left to it.
    virtual void init();
    // First half of the registry key. It is read when the creator is registered, so a value that
    // changes later does not move the creator to another key.
    virtual QString getDestinationPurpose();
    // Second half of the registry key. A creator with a concrete alias is preferred to the "*"
    // creator of the same type, because the registry looks for the exact key first.
    virtual QString getDestinationAlias();
    virtual BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                                      const ObjectHelper::ObjectInfo &parentObjectInfo, const QString &objectAlias);
    // Returns a new logic that the registry takes over and deletes. It may return null: the
    // registry then files nothing and hands the null to its caller.
    virtual BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                                      const ObjectHelper::ObjectInfo &parentObjectInfo);
};

// For this type qobject_cast compares this string, not the C++ class. A plug-in class has to list
// the interface in Q_INTERFACES and be built with the same string; otherwise the cast gives null
// and the registry skips the plug-in.
#define BaseBusinessLogicCreator_iid "Vorn.ZV.BaseBusinessLogicCreator/1.0"
Q_DECLARE_INTERFACE(BaseBusinessLogicCreator, BaseBusinessLogicCreator_iid)

// The built-in creators: the destination purpose is the type alias of an
// object purpose (the meta creator's is "Метаданные"), the alias "*".
class ZVBIZLOGIC_EXPORT DictItemBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT

public:
    QString getDestinationPurpose() override;
    using BaseBusinessLogicCreator::create;
    // Declaring one create in a subclass hides the inherited overloads of that name. The using
    // line above brings the three-argument form back, which the registry calls when an alias is
    // given. The classes below repeat the pattern for the same reason.
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};

class ZVBIZLOGIC_EXPORT DictTableBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT

public:
    QString getDestinationPurpose() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};

class ZVBIZLOGIC_EXPORT FunctionItemBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT

public:
    QString getDestinationPurpose() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};

class ZVBIZLOGIC_EXPORT FunctionTableBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT

public:
    QString getDestinationPurpose() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};

class ZVBIZLOGIC_EXPORT MetaBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT

public:
    // The one built-in purpose that is a fixed text, so its key is the same with or without the
    // object helper.
    QString getDestinationPurpose() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};

class ZVBIZLOGIC_EXPORT PartItemBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT

public:
    QString getDestinationPurpose() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};

class ZVBIZLOGIC_EXPORT PartTableBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT

public:
    QString getDestinationPurpose() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};

class ZVBIZLOGIC_EXPORT ProcedureBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT

public:
    QString getDestinationPurpose() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};

class ZVBIZLOGIC_EXPORT RegisterItemBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT

public:
    QString getDestinationPurpose() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};

class ZVBIZLOGIC_EXPORT RegisterTableBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT

public:
    QString getDestinationPurpose() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};

class ZVBIZLOGIC_EXPORT ReportBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT

public:
    QString getDestinationPurpose() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};

class ZVBIZLOGIC_EXPORT VirtualPartTableBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT

public:
    // Virtual part tables have a purpose of their own, "virtual_part_table", so they do not share
    // the key of the "part_table" creator unless the object helper gives both purposes one alias.
    QString getDestinationPurpose() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};

class ZVBIZLOGIC_EXPORT XsdItemBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT

public:
    QString getDestinationPurpose() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};
