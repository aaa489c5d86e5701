#pragma once

// What the GUI controller does for the forms of the database tests:
// operations go to the object's business logic; the logic's GUI refresh
// calls the method named in "refreshMethod" on "refreshReceiver". The
// operations asked for are recorded, with their properties.
#include "objectguihelper/objectguihelper.h"
#include "objects/objectholdingproperties.h"

#include "basebusinesslogic.h"
#include "businesslogichelper.h"
#include "systemutils.h"

#include <QObject>
#include <QStringList>

class GuiRelay : public QObject
{
public:
    GuiRelay()
    {
        connect(objectGuiHelper, &ObjectGuiHelper::executeOperationSignal, this,
                [this](ObjectHelper::ObjectInfo object, ObjectHelper::ObjectInfo parent, QString operation,
                       ObjectPropertyList properties, ObjectOperationResult &result) {
                    operations << operation;
                    lastProperties = properties;
                    BaseBusinessLogic *logic = BaseBusinessLogic::executeOperation(object, parent, operation, properties);
                    if (logic)
                        result = logic->lastOperationResult;
                    else
                        result.result = QStringLiteral("FAIL");
                },
                Qt::DirectConnection);
        connect(objectGuiHelper, &ObjectGuiHelper::executeChildOperationSignal, this,
                [this](ObjectHelper::ObjectInfo object, ObjectHelper::ObjectInfo parent, QString operation,
                       ObjectPropertyList properties, ObjectOperationResult &result) {
                    operations << QStringLiteral("child ") + operation;
                    lastProperties = properties;
                    if (!runChildOperations) {
                        result.result = QStringLiteral("SUCCESS");
                        return;
                    }
                    BaseBusinessLogic *logic =
                        BaseBusinessLogic::executeChildOperation(object, parent, operation, properties);
                    if (logic)
                        result = logic->lastOperationResult;
                    else
                        result.result = QStringLiteral("FAIL");
                },
                Qt::DirectConnection);
        connect(businessLogicHelper, &BusinessLogicHelper::refreshGuiSignal, this,
                [](ObjectHelper::ObjectInfo, ObjectPropertyList properties) {
                    const auto receiver = qSharedPointerObjectCast<ObjectQObjectProperty>(
                        ObjectProperty::findInList(properties, QStringLiteral("refreshReceiver")));
                    const auto method = qSharedPointerObjectCast<ObjectQVariantProperty>(
                        ObjectProperty::findInList(properties, QStringLiteral("refreshMethod")));
                    if (receiver && receiver->object && method)
                        systemUtils->execMethod(receiver->object.data(), method->value.toString(),
                                                Q_ARG(ObjectPropertyList, properties));
                },
                Qt::DirectConnection);
    }

    QStringList operations;
    ObjectPropertyList lastProperties;
    // Off: child operations ("GET", "COPY" that open forms) are only
    // recorded and answered "SUCCESS".
    bool runChildOperations = true;
};
