#pragma once

#include "basebusinesslogiccreator.h"
#include "dictbusinesslogic.h"

#include <QPointer>

// The logic of the function item "ОбменДанными" (the exchange journal):
// decides which exchange window opens. "GET" of a new item asks for the
// operation; "GET" of a journal row opens the window that wrote it; the
// operations "uploadOperation", "downloadOperation" and
// "arbitraryUploadOperation" open their windows directly.
class ExchangePackageBusinessLogic : public FunctionItemBusinessLogic
{
    Q_OBJECT

public:
    ExchangePackageBusinessLogic(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo);
    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override;

    // The operations the options allow, in the order the dialog offers them.
    static QStringList offeredOperations();

    // Opens the window of an operation caption; the window, or null when
    // the caption names none this build has.
    QWidget *openWindow(const QString &operation);

signals:
    void saveCompleted();
};

class ExchangePackageBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.ExchangePackageBusinessLogicCreator" FILE "exchangepackagebusinesslogic.json")
    Q_INTERFACES(BaseBusinessLogicCreator)

public:
    QString getDestinationPurpose() override;
    QString getDestinationAlias() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};
