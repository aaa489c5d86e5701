// A GUI-logic plug-in that takes the key of the dictionary items.
#include "baseguilogiccreator.h"
#include "guilogics.h"

#include "objecthelper.h"

// The object name is the mark by which a test recognises this logic; the base class keeps it a
// dictionary-item logic for qobject_cast.
class TestItemGuiLogic : public DictItemGuiLogic
{
    Q_OBJECT

public:
    TestItemGuiLogic(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo)
        : DictItemGuiLogic(objectInfo, parentObjectInfo)
    {
        setObjectName(QStringLiteral("TestItemGuiLogic"));
    }
};

class TestItemGuiLogicCreator : public BaseGuiLogicCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID BaseGuiLogicCreator_iid)
    Q_INTERFACES(BaseGuiLogicCreator)

public:
    // Leaves a dynamic property behind, so that a test can see from outside that init() was
    // called.
    void init() override { setProperty("initialised", true); }
    QString getDestinationPurpose() override
    {
        // The alias is looked up at call time, and without an object helper the purpose is empty.
        return objectHelper ? objectHelper->getObjectTypeAlias(QStringLiteral("dict_item")) : QString();
    }
    BaseGuiLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                         const ObjectHelper::ObjectInfo &parentObjectInfo) override
    {
        return new TestItemGuiLogic(objectInfo, parentObjectInfo);
    }
};

#include "testguilogicplugin.moc"
