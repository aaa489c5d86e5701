// A business plug-in of the platform storage for the registry test: it serves
// the suppliers dictionary and marks the logics it makes by their name.
#include "basebusinesslogic.h"
#include "basebusinesslogiccreator.h"

#include <QtPlugin>

class PlatformCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT
#ifdef TEST_PLUGIN_DECLARED
    Q_PLUGIN_METADATA(IID BaseBusinessLogicCreator_iid FILE "testcreator.json")
#else
    Q_PLUGIN_METADATA(IID BaseBusinessLogicCreator_iid)
#endif
    Q_INTERFACES(BaseBusinessLogicCreator)

public:
    QString getDestinationPurpose() override { return QStringLiteral("Справочник"); }
    QString getDestinationAlias() override { return QStringLiteral("Поставщики"); }
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override
    {
        auto *logic = new BaseBusinessLogic(objectInfo, parentObjectInfo, QString());
        logic->setObjectName(QStringLiteral("PlatformPluginLogic"));
        return logic;
    }
};

#include "platformcreator.moc"
